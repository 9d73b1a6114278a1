#pragma once

// Thin RAII layer over the Firebird client's object-oriented API. The client
// library is loaded when a connection opens, so a workstation without it still
// starts and reports the problem like any other connection error.

#include "db/Prise.h"
#include "db/Sql.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fb {

// A failure of the database layer; the text is the server's own message.
class Erreur : public std::runtime_error {
public:
    // A failure of this layer, which carries no code.
    explicit Erreur(const QString& texte) : std::runtime_error(texte.toStdString()) {}
    // A failure the client library or the server reported.
    Erreur(const QString& texte, QList<qint64> codes, QString sqlstate)
        : std::runtime_error(texte.toStdString()), m_codes(std::move(codes)), m_sqlstate(std::move(sqlstate))
    {
    }

    QString texte() const { return QString::fromStdString(what()); }
    // The error codes of the status (isc_... of <iberror.h>), most general first.
    const QList<qint64>& codes() const { return m_codes; }
    qint64 code() const { return m_codes.value(0); }
    bool contient(qint64 code) const { return m_codes.contains(code); }
    // Five characters; empty when the failure has none.
    const QString& sqlstate() const { return m_sqlstate; }
    // The link to the server is gone (a restart, a cut, a server shut down):
    // another attachment may work where this one no longer can.
    bool liaisonPerdue() const;

private:
    QList<qint64> m_codes;
    QString m_sqlstate;
};

// A failure told in other words (texte), keeping the codes of cause when it is
// the database's.
Erreur reformulee(const QString& texte, const std::exception& cause);

template <class I>
struct Liberer {
    void operator()(I* p) const { p->release(); }
};
// Owns one reference to a Firebird interface.
template <class I>
using Ref = std::unique_ptr<I, Liberer<I>>;

class Bibliotheque {
public:
    // Throws Erreur when the library or its entry point cannot be found.
    explicit Bibliotheque(const QString& chemin);
    Firebird::IMaster* master() const { return m_master; }

    // The failure a status holds, with its text, codes and SQLSTATE. The
    // frames of an EXECUTE BLOCK are left out of its stack trace: the operator
    // reads what the failing statement gives, and the trigger it ran, if any.
    Erreur erreur(Firebird::IStatus* statut) const;

private:
    using SqlState = void (*)(char*, const intptr_t*);

    QLibrary m_lib;
    Firebird::IMaster* m_master = nullptr;
    SqlState m_sqlstate = nullptr;
};

// Runs one API call with a status that turns failures into Erreur.
class Statut {
public:
    explicit Statut(const Bibliotheque& bibliotheque);
    ~Statut();
    Statut(const Statut&) = delete;
    Statut& operator=(const Statut&) = delete;

    template <class F>
    auto operator()(F&& appel) {
        try {
            return appel(&m_enveloppe);
        } catch (const Firebird::FbException& e) {
            throw m_bibliotheque.erreur(e.getStatus());
        }
    }
    // The same call, its failure left as the client library reports it.
    template <class F>
    auto brut(F&& appel) { return appel(&m_enveloppe); }

private:
    const Bibliotheque& m_bibliotheque;
    Firebird::ThrowStatusWrapper m_enveloppe;
};

// The attachment. Parameters are the ordered key=value list of the start-up
// (User_Name, Password, CharacterSet, Database, Server, and RoleName and
// WireCrypt when they are there; others are ignored). With a server, only
// the client's remote provider is tried.
class Connexion {
public:
    Connexion();
    ~Connexion();
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;

    void ouvrir(const QString& cheminBibliotheque, const QStringList& parametres);
    // A new attachment with the parameters of the last ouvrir(), the old one
    // dropped: for a link that was lost.
    void rouvrir();
    // Whether rouvrir() has parameters: once ouvrir() was called, until fermer().
    bool peutRouvrir() const { return !m_parametres.isEmpty(); }
    // Detaches, and forgets the parameters.
    void fermer();
    bool estOuverte() const { return bool(m_attachement); }

    const Bibliotheque& bibliotheque() const;
    Firebird::IAttachment* attachement() const;

    // From any thread, for a program that stops: the server cancels the
    // operation running on this connection, and every later call that would
    // work (open, start, prepare, execute, fetch, commit) fails at once with
    // isc_cancelled. Releases (rollback, close, free, detach) still run.
    void interrompre();
    // The same for every connection of the process, those opened later too.
    static void interrompreToutes();
    // The first half of interrompreToutes(), for a signal handler: touches one
    // lock-free flag only. Every later call that would work fails at once; the
    // running one goes on until interrompreToutes() cancels it.
    static void marquerToutesInterrompues() noexcept;
    // Throws the failure of an interrupted connection.
    void verifierNonInterrompue() const;

    // From any thread, for a server that no longer answers: shuts the
    // attachment's socket down, so that the call waiting for the server fails
    // at once with the client's network error, and every later call of the
    // attachment too; the server rolls its transactions back when it hears
    // of it. false when the attachment has no socket known (a local one).
    bool couper();
    // Cut since it opened: fermer() then releases it without a failure.
    bool estCoupee() const { return m_coupee; }

    // How long opening an attachment waits for the server (isc_dpb_connect_timeout):
    // over a link that forwards nothing, it would otherwise wait for good.
    void limiterAttenteOuverture(std::chrono::seconds limite) { m_attenteOuverture = limite; }

    // A link on which each round trip costs more than reading many rows (the
    // quickest of a few pings as the attachment opened took 10 ms or more):
    // a few fetches of large rows then beat many of small ones.
    bool liaisonLente() const { return m_allerRetour >= std::chrono::milliseconds(10); }

    // "Server:Database", or the bare database when no server is given.
    static QString cible(const QStringList& parametres);

private:
    std::unique_ptr<Bibliotheque> m_bibliotheque;
    QString m_cheminBibliotheque;
    QStringList m_parametres;
    Ref<Firebird::IAttachment> m_attachement;
    // Guards m_attachement against interrompre() from another thread; never
    // held during a call to the server.
    std::mutex m_garde;
    std::atomic<bool> m_interrompue{false};
    // Guarded by m_garde like the attachment, and kept until its detach returns.
    Prise m_prise;
    std::atomic<bool> m_coupee{false};
    std::chrono::microseconds m_allerRetour{0};
    std::chrono::seconds m_attenteOuverture{60};
};

class Transaction {
public:
    // Lecture and Ecriture read what is committed when each row is read;
    // Instantane reads, for all its statements, the database as it stood
    // when it started (a read-only snapshot).
    enum class Mode { Lecture, Ecriture, Instantane };
    Transaction(Connexion& connexion, Mode mode) : m_connexion(connexion), m_mode(mode) {}
    ~Transaction() { abandonner(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void demarrer();
    void valider();
    void annuler();
    // Rolls back and releases whatever is left, never throws: for failure paths.
    void abandonner() noexcept;
    bool estActive() const { return bool(m_transaction); }

    Connexion& connexion() const { return m_connexion; }
    Firebird::ITransaction* handle() const;

private:
    Connexion& m_connexion;
    Mode m_mode;
    Ref<Firebird::ITransaction> m_transaction;
};

// A started transaction, rolled back when this object goes unless valider()
// committed it first.
class TransactionEnCours {
public:
    explicit TransactionEnCours(Transaction& transaction) : m_transaction(transaction) {}
    ~TransactionEnCours() { m_transaction.abandonner(); }
    TransactionEnCours(const TransactionEnCours&) = delete;
    TransactionEnCours& operator=(const TransactionEnCours&) = delete;

    void valider() { m_transaction.valider(); }

private:
    Transaction& m_transaction;
};

// A statement and its cursor, run in one transaction. Rows are read into one
// buffer whose layout is fixed at open: integer columns as 64-bit integers,
// everything else as text in the connection's character set.
class Requete {
public:
    explicit Requete(Transaction& transaction) : m_transaction(transaction) {}
    ~Requete() { abandonner(); }
    Requete(const Requete&) = delete;
    Requete& operator=(const Requete&) = delete;

    // Releases the statement prepared from the previous text, if any: the next
    // open or execute prepares this one.
    void definirSql(const Sql& sql);
    void preparer();
    void ouvrir();
    bool finDeDonnees() const { return m_fin; }
    void suivant();
    void fermer();
    void liberer();
    void executer();
    // Closes and releases whatever is left, never throws: for failure paths.
    void abandonner() noexcept;

    // Column position by name; throws when the statement has no such column.
    int indice(const char* nom) const;
    bool estNul(int colonne) const;
    qint64 entier(int colonne) const;   // 0 when NULL
    QString texte(int colonne) const;   // empty when NULL

private:
    struct Colonne {
        QByteArray nom;
        unsigned type;
        unsigned decalage;
        unsigned decalageNul;
    };
    const Bibliotheque& bibliotheque() const;
    void verifierLigne(int colonne) const;

    Transaction& m_transaction;
    QString m_sql;
    Ref<Firebird::IStatement> m_instruction;
    Ref<Firebird::IMessageMetadata> m_format;
    Ref<Firebird::IResultSet> m_curseur;
    std::optional<Statut> m_statutLecture;  // one for all the fetches of a cursor
    std::vector<Colonne> m_colonnes;
    std::vector<unsigned char> m_tampon;
    bool m_fin = true;
};

// Runs lecture in a read-only transaction of its own, started on transaction
// and committed after it, its query released. On failure the query and the
// transaction are released before the error goes on, so that the next read
// can start afresh.
template <class Lecture>
void lire(Transaction& transaction, Requete& requete, Lecture&& lecture)
{
    transaction.demarrer();
    try {
        lecture();
        requete.liberer();
        transaction.valider();
    } catch (...) {
        requete.abandonner();
        transaction.abandonner();
        throw;
    }
}

}  // namespace fb
