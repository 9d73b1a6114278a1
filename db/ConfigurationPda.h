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
    // Shows an error to the operator (a modal box in the window).
    using Signalement = std::function<void(const QString&)>;

    explicit TConfigurationPda(Signalement signalerErreur);

    fb::Connexion dbZelvor;
    fb::Transaction transLectureGlobale{dbZelvor, fb::Transaction::Mode::Lecture};
    fb::Transaction TransEcriture{dbZelvor, fb::Transaction::Mode::Ecriture};
    fb::Requete qryLecture{transLectureGlobale};
    fb::Requete qryEcriture{TransEcriture};

    TAffectation donnees;

    void ChargerStations();
    void ChargerConfiguration();
    void EnregistrerConfiguration(bool bSansRechargement);

    void signalerErreur(const QString& texte) const { m_signalerErreur(texte); }
    // PDAC_ID of the configuration on display, the one a save writes to.
    std::optional<qint64> configurationAffichee() const { return m_idPDACAffiche; }

    static fb::Sql instructionChargement(const TDefinitionCategorie& def, qint64 idPDAC);
    // The statements a save would write now, in its order: the difference
    // between the lists and the detail rows found when they were loaded.
    QList<fb::Sql> instructionsEnregistrement() const;

private:
    template <class Lecture>
    void lire(Lecture&& lecture);
    void chargerCategorie(TCategorieDonnees& cat, qint64 idPDAC);
    void ecrire(const fb::Sql& sql);

    Signalement m_signalerErreur;
    std::optional<qint64> m_idPDACAffiche;
};
