/*
 * Fills the station list and the used and available lists of one configuration from the database,
 * and writes back the difference the model computes. A load runs from ChargerStations through
 * ChargerConfiguration and chargerStation to chargerCategorie, which reads one category at a time.
 * A save turns the difference into DELETE and INSERT statements and runs them in one read-write
 * transaction. m_idPDACAffiche, set by the load, names the configuration that a save writes to.
 */
#include "db/ConfigurationPda.h"

#include "db/NomsSql.h"

TConfigurationPda::TConfigurationPda(Signalement signalerErreur) : m_signalerErreur(std::move(signalerErreur)) {}

// One read-only transaction around one statement group.
template <class Lecture>
void TConfigurationPda::lire(Lecture&& lecture)
{
    fb::lire(transLectureGlobale, qryLecture, std::forward<Lecture>(lecture));
}

void TConfigurationPda::ChargerStations()
{
    // This index points into lstStation, which is about to be emptied; it stays at -1 if the read
    // fails, until chargerStation sets it again.
    m_stationAffichee = -1;
    donnees.tvStation.vider();
    donnees.lstStation.clear();
    lire([this] {
        qryLecture.definirSql(instructionStations());
        qryLecture.preparer();
        qryLecture.ouvrir();
        const int id = qryLecture.indice("STA_ID");
        const int pdac = qryLecture.indice("PDAC_ID");
        const int nom = qryLecture.indice("STA_NOM");
        TListe::Remplissage vue(donnees.tvStation);
        for (; !qryLecture.finDeDonnees(); qryLecture.suivant()) {
            TEnr_Data station;
            station.IDData = qryLecture.entier(id);
            station.IDPDAC = qryLecture.entier(pdac);
            station.Libelle = qryLecture.texte(nom);
            // Both lists gain one entry per row in the same order, as chargerStation takes a place
            // in the list as an index into lstStation.
            vue.ajouter({station.Libelle, 0});
            donnees.lstStation.append(std::move(station));
        }
    });
    donnees.tvStation.selectionner(0);
    ChargerConfiguration();
}

fb::Sql TConfigurationPda::instructionStations()
{
    // DISTINCT covers all three columns, so a station with two configurations gives two entries,
    // one per PDAC_ID. The inner join leaves out stations without any.
    return fb::Sql(
        "SELECT DISTINCT STA_ID, PDAC_ID, STA_NOM FROM STATION INNER JOIN PDA_CONFIGURATION ON PDAC_IDSTA = STA_ID");
}

fb::Sql TConfigurationPda::instructionChargement(const TDefinitionCategorie& def, qint64 idPDAC)
{
    const TNomsSql& n = NomsSql[std::size_t(def.categorie)];
    // The subquery keeps one row per item: PCDE_ID is null when the configuration has no detail
    // row for it, and FIRST 1 stops duplicate detail rows from failing the statement.
    return fb::Sql("SELECT ") << n.cle << ", " << n.libelle
                              << ", (SELECT FIRST 1 PCDE_ID FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDDATA = "
                              << n.cle << " AND PCDE_IDPDAC = " << idPDAC << " AND PCDE_TYPE = " << def.code
                              << ") AS PCDE_ID FROM " << n.table << " ORDER BY " << n.libelle;
}

void TConfigurationPda::ChargerConfiguration()
{
    chargerStation(donnees.tvStation.selectionnee());
}

void TConfigurationPda::chargerStation(int ligne)
{
    // All of the previous display goes before the range test, so a ligne of -1, or of 2 with two
    // stations, leaves empty lists and no configuration on display.
    donnees.bStationModifiee = false;
    donnees.annulations.clear();
    m_idPDACAffiche.reset();
    m_stationAffichee = -1;
    for (TCategorieDonnees& cat : donnees.categories()) {
        cat.dispo.vider();
        cat.util.vider();
        cat.elements.clear();
    }
    if (ligne < 0 || ligne >= donnees.lstStation.size())
        return;
    const qint64 idPDAC = donnees.lstStation.at(ligne).IDPDAC;
    m_idPDACAffiche = idPDAC;
    m_stationAffichee = ligne;
    for (TCategorieDonnees& cat : donnees.categories())
        chargerCategorie(cat, idPDAC);
}

void TConfigurationPda::chargerCategorie(TCategorieDonnees& cat, qint64 idPDAC)
{
    lire([&] {
        qryLecture.definirSql(instructionChargement(cat.def, idPDAC));
        qryLecture.preparer();
        qryLecture.ouvrir();
        const int cle = qryLecture.indice(cat.def.colonneCle);
        const int libelle = qryLecture.indice(cat.def.colonneLibelle);
        const int detail = qryLecture.indice("PCDE_ID");
        TListe::Remplissage dispo(cat.dispo);
        TListe::Remplissage util(cat.util);
        // v is the item's index in elements, whichever list shows it. With A, B and C read and
        // only B used, dispo gets A/0 and C/2, and util gets B/1.
        for (int v = 0; !qryLecture.finDeDonnees(); ++v, qryLecture.suivant()) {
            TEnr_Data item;
            item.IDData = qryLecture.entier(cle);
            item.Libelle = qryLecture.texte(libelle);
            if (!qryLecture.estNul(detail))
                item.idPCDE = detailLu(qryLecture.entier(detail));
            (estUtilise(item.idPCDE) ? util : dispo).ajouter({item.Libelle, v});
            // The move comes last because the lines above still read the item's label and idPCDE.
            cat.elements.append(std::move(item));
        }
    });
    cat.util.selectionner(0);
    cat.dispo.selectionner(0);
}

fb::Sql TConfigurationPda::instructionRetrait(qint64 idPDAC, const TDefinitionCategorie& def, qint64 cle)
{
    // Matching on the item's key removes duplicate detail rows together. Rows whose PCDE_ID is
    // zero or less stay, and the next load finds them again.
    return fb::Sql("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = ")
           << idPDAC << " AND PCDE_TYPE = " << def.code << " AND PCDE_IDDATA = " << cle << " AND PCDE_ID > 0";
}

fb::Sql TConfigurationPda::instructionAjout(qint64 idPDAC, const TDefinitionCategorie& def, qint64 cle)
{
    return fb::Sql("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) VALUES (")
           << idPDAC << ", " << def.code << ", " << cle << ")";
}

QList<fb::Sql> TConfigurationPda::instructions(qint64 idPDAC, const TDifference& difference)
{
    QList<fb::Sql> instructions;
    // In a category with 4 removed and 9 and 12 added, the list gets DELETE 4, INSERT 9, INSERT
    // 12. An empty difference gives an empty list.
    for (TCategorie c : OrdreEnregistrement) {
        const TDefinitionCategorie& def = Categories[std::size_t(c)];
        for (qint64 cle : difference[c].retraits)
            instructions << instructionRetrait(idPDAC, def, cle);
        for (qint64 cle : difference[c].ajouts)
            instructions << instructionAjout(idPDAC, def, cle);
    }
    return instructions;
}

QList<fb::Sql> TConfigurationPda::instructionsEnregistrement() const
{
    return instructions(m_idPDACAffiche.value_or(0), donnees.difference());
}

void TConfigurationPda::ecrireDifference(qint64 idPDAC, const TDifference& difference, const Progression& progression)
{
    ecrire(instructions(idPDAC, difference), progression);
}

void TConfigurationPda::ecrire(const QList<fb::Sql>& liste, const Progression& progression)
{
    // Starting, progress calls and commit all sit inside the try, so a failure in any of them
    // abandons the transaction. The catch takes every type because progression may throw anything.
    try {
        TransEcriture.demarrer();
        if (progression)
            progression(0, liste.size());
        qryEcriture.executerGroupes(liste, [&](qsizetype ecrites) {
            if (progression)
                progression(ecrites, liste.size());
        });
        TransEcriture.valider();
    } catch (...) {
        TransEcriture.abandonner();
        throw;
    }
}

void TConfigurationPda::EnregistrerConfiguration(bool bSansRechargement, const Progression& progression)
{
    try {
        ecrireDifference(m_idPDACAffiche.value_or(0), donnees.difference(), progression);
        // What was loaded is no longer what an undo would go back to.
        donnees.annulations.clear();
    } catch (const std::exception& e) {
        // The failure stops here: ecrire has already rolled back, and the caller gets the message,
        // not the exception. The undo list is kept, since its clearing was skipped.
        signalerErreur(QStringLiteral("Erreur lors de l'enregistrement. (") + QString::fromUtf8(e.what()) +
                           QLatin1Char(')'),
                       e);
    }
    // The reload follows a failed save too, so the lists then show what the database holds and
    // pending changes are dropped. With bSansRechargement they stay as they were.
    if (!bSansRechargement)
        ChargerConfiguration();
}
