#include "db/ConfigurationPda.h"

TConfigurationPda::TConfigurationPda(Signalement signalerErreur) : m_signalerErreur(std::move(signalerErreur)) {}

// One read-only transaction around one statement group. On failure the query
// and the transaction are released before the error goes on, so that the next
// read can start afresh.
template <class Lecture>
void TConfigurationPda::lire(Lecture&& lecture)
{
    transLectureGlobale.demarrer();
    try {
        lecture();
        qryLecture.fermer();
        qryLecture.liberer();
        transLectureGlobale.valider();
    } catch (...) {
        qryLecture.abandonner();
        transLectureGlobale.abandonner();
        throw;
    }
}

void TConfigurationPda::ChargerStations()
{
    donnees.tvStation.vider();
    donnees.lstStation.clear();
    lire([this] {
        qryLecture.definirSql(QStringLiteral(
            "SELECT DISTINCT STA_ID, PDAC_ID, STA_NOM FROM STATION INNER JOIN PDA_CONFIGURATION ON PDAC_IDSTA = STA_ID"));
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
            vue.ajouter({station.Libelle, 0});
            donnees.lstStation.append(std::move(station));
        }
    });
    donnees.tvStation.selectionner(0);
    ChargerConfiguration();
}

QString TConfigurationPda::instructionChargement(const TDefinitionCategorie& def, qint64 idPDAC)
{
    return QStringLiteral("SELECT %1, %2, (SELECT FIRST 1 PCDE_ID FROM PDA_CONFIGURATION_DETAIL "
                          "WHERE PCDE_IDDATA = %1 AND PCDE_IDPDAC = %3 AND PCDE_TYPE = %4) AS PCDE_ID "
                          "FROM %5 ORDER BY %2")
        .arg(QLatin1String(def.colonneCle), QLatin1String(def.colonneLibelle), QString::number(idPDAC),
             QString::number(def.code), QLatin1String(def.table));
}

void TConfigurationPda::ChargerConfiguration()
{
    donnees.bStationModifiee = false;
    m_idPDACAffiche.reset();
    for (TCategorieDonnees& cat : donnees.categories()) {
        cat.dispo.vider();
        cat.util.vider();
        cat.elements.clear();
    }
    const int station = donnees.tvStation.selectionnee();
    if (station < 0)
        return;
    const qint64 idPDAC = donnees.lstStation.at(station).IDPDAC;
    m_idPDACAffiche = idPDAC;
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
        for (int v = 0; !qryLecture.finDeDonnees(); ++v, qryLecture.suivant()) {
            TEnr_Data item;
            item.IDData = qryLecture.entier(cle);
            item.Libelle = qryLecture.texte(libelle);
            item.idPCDE = qryLecture.entier(detail);
            (qryLecture.estNul(detail) ? dispo : util).ajouter({item.Libelle, v});
            cat.elements.append(std::move(item));
        }
    });
    cat.util.selectionner(0);
    cat.dispo.selectionner(0);
}

void TConfigurationPda::ecrire(const QString& sql)
{
    qryEcriture.definirSql(sql);
    qryEcriture.preparer();
    qryEcriture.executer();
    qryEcriture.fermer();
    qryEcriture.liberer();
}

void TConfigurationPda::EnregistrerConfiguration(bool bSansRechargement)
{
    try {
        TransEcriture.demarrer();
        for (TCategorie c : OrdreEnregistrement) {
            TCategorieDonnees& cat = donnees.categorie(c);
            for (int i = 0; i < cat.dispo.taille(); ++i) {
                const TEnr_Data& e = cat.elements.at(cat.dispo.entree(i).tag);
                if (e.idPCDE > 0)
                    ecrire(QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_ID = %1").arg(e.idPCDE));
            }
            for (int i = 0; i < cat.util.taille(); ++i) {
                const TEnr_Data& e = cat.elements.at(cat.util.entree(i).tag);
                if (e.idPCDE == 0)
                    ecrire(QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                                          "VALUES (%1, %2, %3)")
                               .arg(m_idPDACAffiche.value())
                               .arg(cat.def.code)
                               .arg(e.IDData));
            }
        }
        TransEcriture.valider();
    } catch (const std::exception& e) {
        qryEcriture.abandonner();
        TransEcriture.abandonner();
        signalerErreur(QStringLiteral("Erreur lors de l'enregistrement. (") + QString::fromUtf8(e.what()) +
                       QLatin1Char(')'));
    }
    if (!bSansRechargement)
        ChargerConfiguration();
}
