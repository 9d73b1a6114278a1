#include "db/Diffusion.h"

#include "db/NomsSql.h"
#include "model/Csv.h"

namespace {

constexpr qsizetype lignesParProgression = 1000;

}  // namespace

TDiffusion::TDiffusion(TConfigurationPda& pda) : m_pda(pda), m_lecture(pda.dbZelvor, fb::Transaction::Mode::Lecture)
{
}

template <class Lecture>
void TDiffusion::lire(Lecture&& lecture)
{
    fb::lire(m_lecture, m_requete, std::forward<Lecture>(lecture));
}

QList<TConfigurationStation> TDiffusion::configurations()
{
    QList<TConfigurationStation> liste;
    lire([&] {
        m_requete.definirSql(fb::Sql("SELECT PDAC_ID, STA_NOM FROM PDA_CONFIGURATION "
                                     "INNER JOIN STATION ON STA_ID = PDAC_IDSTA ORDER BY PDAC_ID"));
        for (m_requete.ouvrir(); !m_requete.finDeDonnees(); m_requete.suivant())
            liste << TConfigurationStation{m_requete.entier(0), m_requete.texte(1)};
    });
    return liste;
}

void TDiffusion::verifierExistence(qint64 idPDAC)
{
    m_requete.definirSql(fb::Sql("SELECT COUNT(*) FROM PDA_CONFIGURATION WHERE PDAC_ID = ") << idPDAC);
    m_requete.ouvrir();
    if (m_requete.entier(0) == 0)
        throw fb::Erreur(QStringLiteral("La configuration %1 n'existe pas.").arg(idPDAC));
    m_requete.liberer();
}

TUtilisation TDiffusion::utilisation(qint64 idPDAC)
{
    TUtilisation u;
    lire([&] {
        verifierExistence(idPDAC);

        // The lowest detail key of each item tells whether a row no write deletes holds it.
        fb::Sql sql("SELECT PCDE_TYPE, PCDE_IDDATA, MIN(PCDE_ID) FROM PDA_CONFIGURATION_DETAIL D "
                    "WHERE PCDE_IDPDAC = ");
        sql << idPDAC << " AND (";
        for (std::size_t c = 0; c < Categories.size(); ++c) {
            if (c > 0)
                sql << " OR ";
            sql << "(PCDE_TYPE = " << Categories[c].code << " AND EXISTS (SELECT 1 FROM " << NomsSql[c].table
                << " WHERE " << NomsSql[c].cle << " = D.PCDE_IDDATA))";
        }
        sql << ") GROUP BY PCDE_TYPE, PCDE_IDDATA ORDER BY PCDE_TYPE, PCDE_IDDATA";
        m_requete.definirSql(sql);
        for (m_requete.ouvrir(); !m_requete.finDeDonnees(); m_requete.suivant()) {
            const qint64 code = m_requete.entier(0);
            const qint64 cle = m_requete.entier(1);
            for (const TDefinitionCategorie& def : Categories) {
                if (def.code != code)
                    continue;
                u.cles[std::size_t(def.categorie)] << cle;
                if (!estSupprimable(m_requete.entier(2)))
                    u.tenues[std::size_t(def.categorie)].insert(cle);
            }
        }
    });
    return u;
}

TLibelles TDiffusion::libelles()
{
    TLibelles libelles;
    lire([&] {
        for (std::size_t c = 0; c < Categories.size(); ++c) {
            m_requete.definirSql(fb::Sql("SELECT ") << NomsSql[c].cle << ", " << NomsSql[c].libelle << " FROM "
                                                    << NomsSql[c].table);
            for (m_requete.ouvrir(); !m_requete.finDeDonnees(); m_requete.suivant())
                libelles[c].insert(m_requete.entier(0), m_requete.texte(1));
            m_requete.liberer();
        }
    });
    return libelles;
}

void TDiffusion::exporter(qint64 idPDAC, QIODevice& sortie, const Progression& progression)
{
    csv::Ecriture ecriture(sortie);
    ecriture.ajouter(fichier::enTete());
    qsizetype lignes = 0;
    lire([&] {
        verifierExistence(idPDAC);
        // The load's own statements: the same items, in the same order.
        for (const TDefinitionCategorie& def : Categories) {
            m_requete.definirSql(TConfigurationPda::instructionChargement(def, idPDAC));
            m_requete.ouvrir();
            const int cle = m_requete.indice(def.colonneCle);
            const int libelle = m_requete.indice(def.colonneLibelle);
            const int detail = m_requete.indice("PCDE_ID");
            for (; !m_requete.finDeDonnees(); m_requete.suivant()) {
                if (m_requete.estNul(detail))
                    continue;
                ecriture.ajouter(fichier::ligne(def, m_requete.entier(cle), m_requete.texte(libelle)));
                if (++lignes % lignesParProgression == 0 && progression)
                    progression(lignes);
            }
            m_requete.liberer();
        }
    });
    ecriture.vider();
}

void TDiffusion::exporterToutes(QIODevice& sortie, const Progression& progression)
{
    csv::Ecriture ecriture(sortie);
    ecriture.ajouter(fichier::enTeteToutes());
    qsizetype lignes = 0;
    lire([&] {
        // One statement: the configurations in order, each one's categories in the tabs' order.
        fb::Sql sql("");
        for (std::size_t c = 0; c < Categories.size(); ++c) {
            if (c > 0)
                sql << " UNION ALL ";
            sql << "SELECT D.PCDE_IDPDAC AS PDAC_ID, " << qint64(c) << " AS RANG, " << NomsSql[c].cle << " AS CLE, "
                << NomsSql[c].libelle << " AS LIBELLE FROM " << NomsSql[c].table
                << " INNER JOIN (SELECT DISTINCT PCDE_IDPDAC, PCDE_IDDATA FROM PDA_CONFIGURATION_DETAIL "
                   "WHERE PCDE_TYPE = "
                << Categories[c].code << ") D ON D.PCDE_IDDATA = " << NomsSql[c].cle;
        }
        sql << " ORDER BY 1, 2, 4";
        m_requete.definirSql(sql);
        for (m_requete.ouvrir(); !m_requete.finDeDonnees(); m_requete.suivant()) {
            const TDefinitionCategorie& def = Categories.at(std::size_t(m_requete.entier(1)));
            ecriture.ajouter(fichier::ligne(m_requete.entier(0), def, m_requete.entier(2), m_requete.texte(3)));
            if (++lignes % lignesParProgression == 0 && progression)
                progression(lignes);
        }
    });
    ecriture.vider();
}

template <class Action>
QList<TResultatCible> TDiffusion::parCible(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                           const SuiviCibles& suivi, Action&& action)
{
    const TCles voulues = utilisation(source).cles;
    QList<TResultatCible> resultats;
    for (qint64 cible : cibles) {
        TResultatCible r;
        r.idPDAC = cible;
        try {
            const TDifference d = differenceVers(utilisation(cible), voulues, mode);
            for (const TChangements& ch : d.categories) {
                r.ajouts += ch.ajouts.size();
                r.retraits += ch.retraits.size();
            }
            action(cible, d);
        } catch (const fb::Erreur& e) {
            r.erreur = e;
        }
        resultats << r;
        if (suivi)
            suivi(r, resultats.size(), cibles.size());
    }
    return resultats;
}

QList<TResultatCible> TDiffusion::planifier(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                            const SuiviCibles& suivi)
{
    return parCible(source, cibles, mode, suivi, [](qint64, const TDifference&) {});
}

QList<TResultatCible> TDiffusion::copier(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                         const SuiviCibles& suivi)
{
    return parCible(source, cibles, mode, suivi, [this](qint64 cible, const TDifference& d) {
        if (d.nombre() > 0)
            m_pda.ecrireDifference(cible, d);
    });
}
