#pragma once

// Thin RAII layer over the Firebird client's object-oriented API. The client
// library is loaded when a connection opens, so a workstation without it still
// starts and reports the problem like any other connection error.

#include "db/Sql.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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
    // The place, among the statements of Requete::executerGroupes, of the one
    // that failed; -1 when the failure is not one statement's.
    qsizetype instruction() const { return m_instruction; }
    void situer(qsizetype instruction) { m_instruction = instruction; }

private:
    QList<qint64> m_codes;
    QString m_sqlstate;
    qsizetype m_instruction = -1;
};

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

    // The failure a status holds, with its text, codes and SQLSTATE.
    Erreur erreur(Firebird::IStatus* statut) const;
    // The failure of a statement run inside an EXECUTE BLOCK, as the
    // statement alone gives it: without the block's own frame, the last line
    // of the stack trace. colonne is where that frame says the statement
    // starts in the block's text, 0 when it says nothing.
    Erreur erreurHorsDuBloc(Firebird::IStatus* statut, qsizetype& colonne) const;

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
// (User_Name, Password, CharacterSet, Database, Server; others are ignored).
class Connexion {
public:
    Connexion();
    ~Connexion();
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;

    void ouvrir(const QString& cheminBibliotheque, const QStringList& parametres);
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

    // "Server:Database", or the bare database when no server is given.
    static QString cible(const QStringList& parametres);

private:
    std::unique_ptr<Bibliotheque> m_bibliotheque;
    Ref<Firebird::IAttachment> m_attachement;
    // Guards m_attachement against interrompre() from another thread; never
    // held during a call to the server.
    std::mutex m_garde;
    std::atomic<bool> m_interrompue{false};
};

class Transaction {
public:
    enum class Mode { Lecture, Ecriture };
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
    // Runs the statements in order in the query's transaction, up to a
    // hundred per round trip (one EXECUTE BLOCK), and tells avancement how
    // many have run after each round trip. The first failing statement ends
    // it with the error it gives on its own. What ran before it stays for the
    // transaction to commit or roll back: the earlier round trips, and on a
    // round trip the server cannot compile as one block (its statements then
    // run one at a time) the statements before it.
    void executerGroupes(const QList<Sql>& instructions, const std::function<void(qsizetype)>& avancement = {});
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
    void executerImmediat(const QByteArray& sql);
    // debuts: where each statement starts in the block's text, 1 for its first character.
    void executerBloc(const QByteArray& bloc, std::span<const qsizetype> debuts, std::span<const Sql> instructions);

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
