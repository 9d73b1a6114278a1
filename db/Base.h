#pragma once

#include "db/Firebird.h"
#include "db/Surveillance.h"

#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <memory>

// The one connection of the program and what its reads and writes run in:
// the read-only transaction with its query, the read-write one with its.
class TBase {
public:
    // Declared in the order their lifetimes need: the transactions use the
    // connection and the queries their transaction, so they are built after
    // them and destroyed before them.
    fb::Connexion dbZelvor;
    fb::Transaction transLectureGlobale{dbZelvor, fb::Transaction::Mode::Lecture};
    fb::Transaction TransEcriture{dbZelvor, fb::Transaction::Mode::Ecriture};
    fb::Requete qryLecture{transLectureGlobale};
    fb::Requete qryEcriture{TransEcriture};

    // Runs lecture in a read-only transaction of its own, committed after it.
    // When the link to the server is found lost (a restart, a cut), attaches
    // again once with the same parameters and runs it again: it must only
    // read, and give nothing out before it ends.
    template <class Lecture>
    void lire(Lecture&& lecture);
    // The same without the second try, for a reading that hands out what it
    // reads as it goes (an export): a link lost before it starts is still
    // attached again.
    template <class Lecture>
    void lireUneFois(Lecture&& lecture);

    // Runs ecriture in the read-write transaction, committed at its end and
    // rolled back on any failure, which goes on to the caller. A link found
    // lost before anything is sent is attached again; a write is never run
    // twice, since one whose link went during it may have been committed.
    template <class Ecriture>
    void ecrire(Ecriture&& ecriture);

    // "Le serveur ne peut pas être joint", with the failure of the new attachment.
    static fb::Erreur injoignable(const fb::Erreur& cause);

    // How long a read or a write waits for a server that sends nothing
    // before it gives up and cuts the link (60 s unless set): over a link
    // that dies without closing, the system would wait many minutes.
    void limiterAttente(std::chrono::seconds limite);
    // The server has answered: the read or write under way waits its whole
    // limit again. For the steps of a long one.
    void nouvelles();
    // Cuts the link of the read or write under way now, from any thread: it
    // fails as when the limit is reached.
    void arreterAttente();

private:
    // Runs f under the watch; a failure it caused by cutting the link becomes
    // sansReponse().
    template <class F>
    void surveiller(F&& f);
    fb::Erreur sansReponse(const fb::Erreur& cause, bool limiteAtteinte) const;

    // Attaches again after a lost link; throws injoignable() when that fails too.
    void rattacher();
    // Starts transaction, attaching again first when the link is found lost.
    void demarrer(fb::Transaction& transaction);

    std::chrono::seconds m_attente{60};
    std::unique_ptr<Surveillance> m_surveillance = std::make_unique<Surveillance>(m_attente);
    std::atomic<Surveillance::Garde*> m_garde{nullptr};
    std::atomic<bool> m_attenteArretee{false};
};

template <class F>
void TBase::surveiller(F&& f)
{
    Surveillance::Garde garde(*m_surveillance, dbZelvor);
    m_garde = &garde;
    m_attenteArretee = false;
    const auto fin = qScopeGuard([this] { m_garde = nullptr; });
    try {
        f();
    } catch (const fb::Erreur& e) {
        if (garde.aCoupe() || m_attenteArretee.exchange(false))
            throw sansReponse(e, garde.aCoupe());
        throw;
    }
}

template <class Lecture>
void TBase::lireUneFois(Lecture&& lecture)
{
    surveiller([&] {
        demarrer(transLectureGlobale);
        fb::TransactionEnCours transaction(transLectureGlobale);
        try {
            lecture();
            qryLecture.liberer();
        } catch (...) {
            qryLecture.abandonner();
            throw;
        }
        transaction.valider();
    });
}

template <class Lecture>
void TBase::lire(Lecture&& lecture)
{
    try {
        lireUneFois(lecture);
    } catch (const fb::Erreur& e) {
        // A link the watch cut is dead: attaching again would wait as long.
        if (!e.liaisonPerdue() || dbZelvor.estCoupee())
            throw;
        rattacher();
        lireUneFois(lecture);
    }
}

template <class Ecriture>
void TBase::ecrire(Ecriture&& ecriture)
{
    surveiller([&] {
        demarrer(TransEcriture);
        fb::TransactionEnCours transaction(TransEcriture);
        try {
            ecriture();
            qryEcriture.liberer();
        } catch (...) {
            qryEcriture.abandonner();
            throw;
        }
        transaction.valider();
    });
}
