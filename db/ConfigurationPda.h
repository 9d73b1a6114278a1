#pragma once

#include "db/Firebird.h"
#include "model/Affectation.h"

#include <functional>
#include <optional>

// The database side of the window: the one connection, its two transactions
// and queries, and the operations that read and write a station's PDA
// configuration into and out of the lists of the model.
class TConfigurationPda {
public:
    // Shows an error to the operator (a modal box in the window); cause is the
    // database's failure behind it, null when there is none.
    using Signalement = std::function<void(const QString& texte, const fb::Erreur* cause)>;
    // Told how many of a save's statements are written, out of how many:
    // before the first and after each round trip to the server. An exception
    // it throws ends the save, rolled back, like a failing statement.
    using Progression = std::function<void(qsizetype ecrites, qsizetype total)>;

    explicit TConfigurationPda(Signalement signalerErreur);

    // Declared in the order their lifetimes need: the transactions use the
    // connection and the queries their transaction, so they are built after
    // them and destroyed before them (a query's cursor, then its transaction,
    // then the attachment).
    fb::Connexion dbZelvor;
    fb::Transaction transLectureGlobale{dbZelvor, fb::Transaction::Mode::Lecture};
    fb::Transaction TransEcriture{dbZelvor, fb::Transaction::Mode::Ecriture};
    fb::Requete qryLecture{transLectureGlobale};
    fb::Requete qryEcriture{TransEcriture};

    TAffectation donnees;

    void ChargerStations();
    // The configuration of the entry selected in the station list.
    void ChargerConfiguration();
    // The configuration of that station entry (its place in lstStation),
    // whether or not the list's find shows it; none for -1.
    void chargerStation(int ligne);
    void EnregistrerConfiguration(bool bSansRechargement, const Progression& progression = {});

    // Writes the difference to a configuration in one read-write transaction
    // of its own, with the statements of a save: committed at the end, rolled
    // back on the first error, which goes on to the caller.
    void ecrireDifference(qint64 idPDAC, const TDifference& difference, const Progression& progression = {});
    // The same for any statements of a save, grouped as a save groups them.
    void ecrire(const QList<fb::Sql>& instructions, const Progression& progression = {});

    void signalerErreur(const QString& texte, const std::exception& cause) const
    {
        m_signalerErreur(texte, dynamic_cast<const fb::Erreur*>(&cause));
    }
    // PDAC_ID of the configuration on display, the one a save writes to.
    std::optional<qint64> configurationAffichee() const { return m_idPDACAffiche; }
    // Its entry in the station list, -1 when none is on display.
    int stationAffichee() const { return m_stationAffichee; }

    static fb::Sql instructionStations();
    static fb::Sql instructionChargement(const TDefinitionCategorie& def, qint64 idPDAC);
    // The statements that write a difference to a configuration: categories
    // in the order of their codes, each one's deletions before its insertions.
    static QList<fb::Sql> instructions(qint64 idPDAC, const TDifference& difference);
    // The item's detail rows go from the configuration: every one, not only
    // the one loaded (a duplicate would otherwise keep it used), but those
    // that hold it for good.
    static fb::Sql instructionRetrait(qint64 idPDAC, const TDefinitionCategorie& def, qint64 cle);
    // The configuration gains a detail row for the item.
    static fb::Sql instructionAjout(qint64 idPDAC, const TDefinitionCategorie& def, qint64 cle);
    // The statements a save would write now.
    QList<fb::Sql> instructionsEnregistrement() const;

private:
    template <class Lecture>
    void lire(Lecture&& lecture);
    void chargerCategorie(TCategorieDonnees& cat, qint64 idPDAC);

    Signalement m_signalerErreur;
    std::optional<qint64> m_idPDACAffiche;
    int m_stationAffichee = -1;
};
