// A workstation far from its server, through the delaying relay: the load
// reads the same rows in a few round trips; a link cut during a load, a save
// or an import is given up within the setting's limit, nothing partial is
// committed, and the next try attaches again once the link is back.

#include "Commande.h"
#include "Outils.h"
#include "soutien/Relais.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr qint64 configuration = 10;
constexpr int articles = 20000;

quint16 portServeur() { return quint16(serveur::adresse().section(QLatin1Char('/'), 1).toUInt()); }

// A session attached through the relay, with that wait limit.
struct PosteDistant : Session {
    PosteDistant(const soutien::Relais& relais, std::chrono::seconds attente)
    {
        TEnr_Config config;
        config.IPServeur = relais.adresse();
        pda.base.limiterAttente(attente);
        pda.base.dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"),
                                 parametresConnexion(config, serveur::motDePasse()));
        pda.ChargerStations();
    }
};

// The rows of the lists as a load shows them: key, label, detail key.
QStringList contenu(const TPoste& pda)
{
    QStringList lignes;
    for (const TCategorieDonnees& cat : pda.donnees.categories())
        for (const TEnr_Data& item : cat.elements)
            lignes << QStringLiteral("%1 %2 %3 %4")
                          .arg(int(cat.def.categorie))
                          .arg(item.IDData)
                          .arg(item.Libelle)
                          .arg(item.idPCDE);
    return lignes;
}

// Cuts the relay from a thread of its own, once quand() says so (or after 20 s).
class Coupure {
public:
    template <class Quand>
    Coupure(soutien::Relais& relais, Quand quand)
        : m_fil([this, &relais, quand] {
              const auto limite = std::chrono::steady_clock::now() + 20s;
              while (!quand() && std::chrono::steady_clock::now() < limite)
                  std::this_thread::sleep_for(10ms);
              relais.couper();
              m_instant = std::chrono::steady_clock::now();
          })
    {
    }
    ~Coupure() { instant(); }

    // When the relay was cut; waits for it.
    std::chrono::steady_clock::time_point instant()
    {
        if (m_fil.joinable())
            m_fil.join();
        return m_instant;
    }

private:
    std::chrono::steady_clock::time_point m_instant;
    std::thread m_fil;
};

double secondesDepuis(std::chrono::steady_clock::time_point debut)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
}

// That long after now.
auto apres(std::chrono::milliseconds delai)
{
    return [fin = std::chrono::steady_clock::now() + delai] { return std::chrono::steady_clock::now() >= fin; };
}

// Once that process's writer runs one of its blocks, its transaction open.
auto ecritureEnCours(const QProcess& processus)
{
    return [&processus] {
        return serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS S JOIN MON$ATTACHMENTS A "
                                               "ON A.MON$ATTACHMENT_ID = S.MON$ATTACHMENT_ID WHERE S.MON$STATE = 1 "
                                               "AND S.MON$SQL_TEXT CONTAINING 'ETAT' AND A.MON$REMOTE_PID = %1")
                                    .arg(processus.processId()))
                   .value(0) > 0;
    };
}

class Liaison : public testing::Test {
protected:
    void SetUp() override
    {
        // Articles 1 to 20000 in configuration 10, a few of them held, and
        // one used for good.
        serveur::nordEtSud(
            {QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                            "INSERT INTO ARTICLE VALUES (:i, 'Article ' || LPAD(:i, 5, '0')); i = i + 1; END END")
                 .arg(articles),
             "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (-5, 10, 3, 7)",
             "INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) VALUES (10, 3, 42)"});
    }
};

}  // namespace

TEST_F(Liaison, UnChargementLointainLitLesMemesLignesEnPeuDAllersRetours)
{
    Poste local;
    local.pda.ChargerStations();
    local.afficher(configuration);
    EXPECT_FALSE(local.pda.base.dbZelvor.liaisonLente());

    soutien::Relais relais(portServeur(), 25ms);
    PosteDistant distant(relais, 60s);
    EXPECT_TRUE(distant.pda.base.dbZelvor.liaisonLente());
    distant.pda.donnees.tvStation.selectionner(soutien::ligneDeConfiguration(distant.pda.donnees, configuration));
    const qint64 avant = relais.morceauxVersServeur();
    distant.pda.ChargerConfiguration();
    const qint64 allersRetours = relais.morceauxVersServeur() - avant;

    EXPECT_EQ(contenu(distant.pda), contenu(local.pda));
    EXPECT_EQ(distant.pda.configurationAffichee(), configuration);
    // The four statements would fetch the 20,000 articles a few hundred at a time.
    EXPECT_LE(allersRetours, 10);
}

TEST_F(Liaison, UnChargementCoupeEchoueDansLaLimiteEtLeSuivantRattache)
{
    soutien::Relais relais(portServeur(), 25ms);
    PosteDistant distant(relais, 2s);
    distant.pda.donnees.tvStation.selectionner(soutien::ligneDeConfiguration(distant.pda.donnees, configuration));
    Coupure coupure(relais, apres(60ms));
    EXPECT_THROW(distant.pda.ChargerConfiguration(), fb::Erreur);
    const double secondes = secondesDepuis(coupure.instant());
    EXPECT_GE(secondes, 1.5);
    EXPECT_LT(secondes, 4);
    EXPECT_FALSE(distant.pda.configurationAffichee());

    try {
        distant.pda.ChargerConfiguration();
        ADD_FAILURE() << "chargement sans liaison";
    } catch (const fb::Erreur& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Le serveur ne peut pas être joint")) ||
                    QString::fromUtf8(e.what()).startsWith(QStringLiteral("Le serveur ne répond plus")))
            << e.what();
    }

    relais.retablir();
    distant.pda.ChargerConfiguration();
    EXPECT_EQ(distant.pda.configurationAffichee(), configuration);
    EXPECT_EQ(distant.pda.donnees.categorie(TCategorie::Article).elements.size(), articles);
}

TEST_F(Liaison, UnEnregistrementCoupeNeValideRienEtGardeLesDeplacements)
{
    soutien::Relais relais(portServeur(), 25ms);
    PosteDistant distant(relais, 2s);
    distant.pda.donnees.tvStation.selectionner(soutien::ligneDeConfiguration(distant.pda.donnees, configuration));
    distant.pda.ChargerConfiguration();
    TCategorieDonnees& cat = distant.pda.donnees.categorie(TCategorie::Article);
    distant.pda.donnees.DeplacerAffichees(cat.dispo, cat.util);
    const QList<qint64> avant = serveur::details(configuration);

    QElapsedTimer chrono;
    chrono.start();
    bool coupe = false;
    try {
        distant.pda.EnregistrerConfiguration(false, [&](qsizetype, qsizetype) {
            if (!coupe)
                relais.couper();
            coupe = true;
        });
        ADD_FAILURE() << "enregistrement validé sans liaison";
    } catch (const fb::Erreur& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Le serveur ne répond plus depuis 2 s")))
            << e.what();
    }
    EXPECT_TRUE(coupe);
    EXPECT_LT(chrono.elapsed(), 5000);
    EXPECT_TRUE(distant.pda.donnees.bStationModifiee);
    EXPECT_EQ(cat.dispo.taille(), 0);

    // The server drops the cut attachment once the link is back: nothing of it stays.
    relais.retablir();
    EXPECT_EQ(serveur::details(configuration), avant);

    // The moves are still there to save, on a new attachment.
    distant.pda.EnregistrerConfiguration(false);
    EXPECT_FALSE(distant.pda.donnees.bStationModifiee);
    EXPECT_EQ(serveur::details(configuration).size(), avant.size() + articles - 2);
}

TEST_F(Liaison, UnImportCoupeRendLaMainDansLaLimite)
{
    serveur::executer({"DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_ID = -5",
                       "INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                       "SELECT 10, 3, ART_ID FROM ARTICLE WHERE ART_ID <> 42"});
    Commande commande;
    // The file of configuration 20, which uses no article: the import removes 10's.
    ASSERT_EQ(commande.lancer({"exporter", "20", "vide.csv"}).code, 0);
    soutien::Relais relais(portServeur(), 25ms);
    serveur::ecrireConfiguration(commande.dossier(), relais.adresse(), serveur::motDePasse(),
                                 QStringLiteral("AttenteServeur=3\r\n"));
    const QList<qint64> avant = serveur::details(configuration);

    const QStringList importer{"importer", "10", "vide.csv"};
    QProcess processus;
    commande.demarrer(processus, importer);
    Coupure coupure(relais, ecritureEnCours(processus));
    Resultat r = commande.terminer(processus, importer);
    const double apresCoupure = secondesDepuis(coupure.instant());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.erreur.contains(QStringLiteral("Le serveur ne répond plus depuis 3 s"))) << r.erreur.toStdString();
    EXPECT_LT(apresCoupure, 3 + 2);

    relais.retablir();
    EXPECT_EQ(serveur::details(configuration), avant);
    r = commande.lancer(importer);
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    EXPECT_TRUE(serveur::details(configuration).isEmpty());
}
