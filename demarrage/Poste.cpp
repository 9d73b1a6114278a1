/*
 * Fills the station list, shows one station's configuration and writes the operator's moves back.
 * ChargerStations() and a save that reloads both end in chargerStation(), which records the id
 * that the next save writes to. A save takes its intentions from the lists, writes them, then
 * either loads again or refreshes the keys in place.
 */
#include "demarrage/Poste.h"

#include "db/Lecteur.h"

#include <QHash>
#include <QSet>

void TPoste::ChargerStations()
{
    m_stationAffichee = -1;
    donnees.tvStation.vider();
    donnees.lstStation.clear();
    donnees.lstStation = TLecteur(base).stations();
    {
        // The block ends the filling before an entry is selected below.
        TListe::Remplissage vue(donnees.tvStation);
        for (const QString& nom : nomsConfigurations(donnees.lstStation))
            vue.ajouter({nom, 0});
    }
    donnees.tvStation.selectionner(0);
    ChargerConfiguration();
}

void TPoste::ChargerConfiguration()
{
    chargerStation(donnees.tvStation.selectionnee());
}

void TPoste::chargerStation(int ligne)
{
    // Cleared before the range check, so that an invalid entry leaves empty lists and no id to
    // save to.
    donnees.bStationModifiee = false;
    donnees.annulations.clear();
    m_idPDACAffiche.reset();
    m_stationAffichee = -1;
    for (TCategorieDonnees& cat : donnees.categories())
        cat.vider();
    // With three stations, 0 to 2 pass; -1 and 3 stop here.
    if (ligne < 0 || ligne >= donnees.lstStation.size())
        return;
    const qint64 idPDAC = donnees.lstStation.at(ligne).IDPDAC;
    TLecteur(base).chargement(idPDAC, [&](TCategorie categorie, QList<TEnr_Data> items) {
        donnees.categorie(categorie).remplir(std::move(items));
        // A failed load shows no configuration: the lists are not all its.
        if (categorie == Categories.front().categorie) {
            m_idPDACAffiche = idPDAC;
            m_stationAffichee = ligne;
        }
    });
}

TIntentions TPoste::intentionsEnregistrement() const
{
    return m_idPDACAffiche ? donnees.intentions(*m_idPDACAffiche) : TIntentions();
}

fb::Erreur TPoste::erreurEnregistrement(const std::exception& cause)
{
    return fb::reformulee(
        QStringLiteral("Erreur lors de l'enregistrement. (") + QString::fromUtf8(cause.what()) + QLatin1Char(')'), cause);
}

TBilan TPoste::EnregistrerConfiguration(bool bSansRechargement, const TEcrivain::Progression& progression)
{
    const TIntentions intentions = intentionsEnregistrement();
    // A throw here skips the last step, so the lists, flag and undo history stay untouched.
    const TBilan bilan = ecrireConfiguration(intentions, progression);
    terminerEnregistrement(bSansRechargement, intentions);
    return bilan;
}

TBilan TPoste::ecrireConfiguration(const TIntentions& intentions, const TEcrivain::Progression& progression)
{
    try {
        return TEcrivain(base).ecrire(intentions, progression);
    } catch (const std::exception& e) {
        throw erreurEnregistrement(e);
    }
}

void TPoste::terminerEnregistrement(bool bSansRechargement, const TIntentions& ecrites)
{
    if (bSansRechargement) {
        // Comes first: if reading the keys throws, the undo history and the flag are still there.
        relireCles(ecrites);
        // What was loaded is no longer what an undo would go back to.
        donnees.annulations.clear();
        donnees.bStationModifiee = false;
    } else {
        ChargerConfiguration();
    }
}

void TPoste::relireCles(const TIntentions& ecrites)
{
    if (!m_idPDACAffiche || ecrites.estVide())
        return;
    QList<TCategorie> categories;
    for (const TDefinitionCategorie& def : Categories) {
        // Only categories that the save named items in are read again.
        const TVoulu v = ecrites.voulu(*m_idPDACAffiche, def.categorie);
        if (!v.utilises.isEmpty() || !v.nonUtilises.isEmpty())
            categories << def.categorie;
    }
    // Read in full before any item changes, so a failure leaves the old keys.
    const std::array<QHash<qint64, qint64>, 4> details = TLecteur(base).clesDetail(*m_idPDACAffiche, categories);
    for (TCategorieDonnees& cat : donnees.categories()) {
        const TVoulu v = ecrites.voulu(*m_idPDACAffiche, cat.def.categorie);
        QSet<qint64> nommes(v.utilises.cbegin(), v.utilises.cend());
        nommes.unite(QSet<qint64>(v.nonUtilises.cbegin(), v.nonUtilises.cend()));
        const QHash<qint64, qint64>& lus = details[std::size_t(cat.def.categorie)];
        for (TEnr_Data& e : cat.elements)
            if (nommes.contains(e.IDData))
                e.idPCDE = lus.contains(e.IDData) ? detailLu(lus.value(e.IDData)) : aucunDetail;
    }
}
