#include "Outils.h"

#include "db/ConfigurationPda.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class Connexion : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Gare de l''Est')",
            "INSERT INTO STATION VALUES (2, 'Hôtel-Dieu')",
            "INSERT INTO STATION VALUES (3, 'Sans configuration')",
            "INSERT INTO STATION VALUES (-4, 'Négative')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
            "INSERT INTO PDA_CONFIGURATION VALUES (21, 2)",
            "INSERT INTO PDA_CONFIGURATION VALUES (-40, -4)",
        });
    }
    QTemporaryDir programData;
};

}  // namespace

TEST_F(Connexion, DemarrageListeLesConfigurationsDesStations)
{
    Demarrage d;
    d.connecter(serveur::ecrireConfiguration(programData.path(), serveur::adresse(), serveur::motDePasse()));

    EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join('\n').toStdString();
    EXPECT_EQ(d.config.IPServeur, serveur::adresse());
    ASSERT_EQ(d.pda.donnees.lstStation.size(), 4);
    EXPECT_EQ(d.pda.donnees.tvStation.selectionnee(), 0);

    // Server order; one entry per configuration, with its own PDAC_ID.
    QMap<qint64, QString> parConfiguration;
    for (int i = 0; i < d.pda.donnees.lstStation.size(); ++i) {
        const TEnr_Data& s = d.pda.donnees.lstStation[i];
        EXPECT_EQ(s.Libelle, d.stations()[i]);
        EXPECT_EQ(s.idPCDE, aucunDetail);
        parConfiguration.insert(s.IDPDAC, QString::number(s.IDData) + ' ' + s.Libelle);
    }
    EXPECT_EQ(parConfiguration.value(10), QStringLiteral("1 Gare de l'Est"));
    EXPECT_EQ(parConfiguration.value(20), QStringLiteral("2 Hôtel-Dieu"));
    EXPECT_EQ(parConfiguration.value(21), QStringLiteral("2 Hôtel-Dieu"));
    EXPECT_EQ(parConfiguration.value(-40), QStringLiteral("-4 Négative"));

    d.pda.ChargerStations();
    EXPECT_EQ(d.pda.donnees.lstStation.size(), 4);
    EXPECT_EQ(d.stations().size(), 4);
}

TEST_F(Connexion, SansStationLaListeResteVide)
{
    serveur::vider();
    Demarrage d;
    d.connecter(serveur::ecrireConfiguration(programData.path(), serveur::adresse(), serveur::motDePasse()));
    EXPECT_TRUE(d.messages.isEmpty());
    EXPECT_EQ(d.pda.donnees.tvStation.taille(), 0);
    EXPECT_EQ(d.pda.donnees.tvStation.selectionnee(), -1);
    EXPECT_FALSE(d.pda.configurationAffichee());
    for (TCategorieDonnees& cat : d.pda.donnees.categories())
        EXPECT_EQ(cat.dispo.taille() + cat.util.taille(), 0);
}

TEST_F(Connexion, ChaqueEchecDonneUnSeulMessage)
{
    QTemporaryDir dossierSansBibliotheque;
    soutien::ecrireFausseBibliotheque(dossierSansBibliotheque.path());

    struct Cas {
        const char* nom;
        QString ipServeur;
        QString motDePasse;
        QString dossierExecutable;
        qint64 code;          // the client's or the server's; 0 for a failure before the library
        const char* extrait;  // what the message names
    };
    const Cas cas[] = {
        {"port fermé", QStringLiteral("127.0.0.1/1"), serveur::motDePasse(), {}, isc_network_error, "127.0.0.1"},
        {"base inconnue", serveur::adresse() + QStringLiteral(":/inexistant/base.fdb"), serveur::motDePasse(), {},
         isc_unavailable, ""},
        {"mauvais mot de passe", serveur::adresse(), QStringLiteral("faux-secret"), {}, isc_login, ""},
        {"bibliothèque absente", serveur::adresse(), serveur::motDePasse(), dossierSansBibliotheque.path(), 0,
         "libfbclient.so.2"},
    };
    for (const Cas& c : cas) {
        QTemporaryDir dossier;
        Demarrage d;
        d.connecter(serveur::ecrireConfiguration(dossier.path(), c.ipServeur, c.motDePasse), c.dossierExecutable);
        ASSERT_EQ(d.messages.size(), 1) << c.nom;
        EXPECT_TRUE(d.messages[0].startsWith(QStringLiteral("Erreur lors de la connexion: "))) << c.nom;
        EXPECT_TRUE(d.messages[0].contains(QLatin1String(c.extrait))) << c.nom << ": " << d.messages[0].toStdString();
        EXPECT_EQ(d.codes[0].value(0), c.code) << c.nom << ": " << d.messages[0].toStdString();
        EXPECT_FALSE(d.messages[0].contains(c.motDePasse)) << c.nom;
        EXPECT_FALSE(d.pda.dbZelvor.estOuverte()) << c.nom;
        EXPECT_EQ(d.pda.donnees.tvStation.taille(), 0) << c.nom;
    }
}

TEST_F(Connexion, AliasInconnuDonneLeMessageDuServeur)
{
    QStringList parametres = serveur::parametres();
    parametres.replaceInStrings(QStringLiteral("Database=KT4_GESTION"), QStringLiteral("Database=INCONNUE"));
    fb::Connexion connexion;
    try {
        connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametres);
        ADD_FAILURE();
    } catch (const fb::Erreur& e) {
        EXPECT_EQ(e.code(), isc_io_error) << e.what();
        EXPECT_EQ(e.sqlstate(), QStringLiteral("08001")) << e.what();
        EXPECT_TRUE(e.texte().contains(QStringLiteral("\"INCONNUE\""))) << e.what();
    }
    EXPECT_FALSE(connexion.estOuverte());
}

TEST_F(Connexion, SansFichierLeServeurEstVide)
{
    Demarrage d;
    d.connecter(programData.path());
    EXPECT_TRUE(d.config.IPServeur.isEmpty());
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages[0].startsWith(QStringLiteral("Erreur lors de la connexion: ")));
}

TEST_F(Connexion, FermetureLibereLaConnexion)
{
    Demarrage d;
    d.connecter(serveur::ecrireConfiguration(programData.path(), serveur::adresse(), serveur::motDePasse()));
    ASSERT_TRUE(d.pda.dbZelvor.estOuverte());
    d.pda.dbZelvor.fermer();
    EXPECT_FALSE(d.pda.dbZelvor.estOuverte());
    EXPECT_THROW(d.pda.ChargerStations(), fb::Erreur);
    EXPECT_FALSE(d.pda.transLectureGlobale.estActive());
}

TEST_F(Connexion, ServeurDisparuDonneDesErreursPasUnPlantage)
{
    serveur::executer({"INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Boissons')"});
    Demarrage d;
    d.connecter(serveur::ecrireConfiguration(programData.path(), serveur::adresse(), serveur::motDePasse()));
    ASSERT_TRUE(d.messages.isEmpty());
    TCategorieDonnees& secteur = d.pda.donnees.categorie(TCategorie::Secteur);
    ASSERT_EQ(secteur.dispo.taille(), 1);
    d.pda.donnees.DeplacerElement(secteur.dispo, secteur.util);

    serveur::arreter();
    EXPECT_THROW(d.pda.ChargerConfiguration(), fb::Erreur);
    EXPECT_FALSE(d.pda.transLectureGlobale.estActive());
    EXPECT_THROW(d.pda.EnregistrerConfiguration(false), fb::Erreur);  // the save's reload
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages[0].startsWith(QStringLiteral("Erreur lors de l'enregistrement. (")));
    EXPECT_FALSE(d.pda.TransEcriture.estActive());
    EXPECT_NO_THROW(d.pda.dbZelvor.fermer());
    EXPECT_FALSE(d.pda.dbZelvor.estOuverte());
    serveur::redemarrer();
}

// Another thread interrupts the connection, as a signal does: the running call
// ends at once with isc_cancelled, whether the server is at work on it or the
// client reads rows it already holds; later calls fail without reaching the
// server, while releases still run.
TEST_F(Connexion, InterrompueDepuisUnAutreFil)
{
    serveur::executer({"INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1, 10, 0, 1)"});
    // Another client's uncommitted change on that row: a delete waits on it for 10 s.
    serveur::Verrou verrou(QStringLiteral("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = 2"));

    const struct {
        const char* nom;
        const char* sql;
        bool lecture;
    } cas[] = {
        {"attente d'un verrou", "DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_ID = 1", false},
        // Millions of rows, fetched by batches into the client.
        {"lecture sans fin", "SELECT 1 FROM RDB$TYPES a CROSS JOIN RDB$TYPES b CROSS JOIN RDB$TYPES c", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        fb::Connexion connexion;
        connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres());
        fb::Transaction transaction(connexion, fb::Transaction::Mode::Ecriture);
        transaction.demarrer();
        fb::Requete requete(transaction);
        requete.definirSql(fb::sqlLibre(QString::fromLatin1(c.sql)));
        requete.preparer();

        QElapsedTimer chrono;
        chrono.start();
        std::thread fil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            connexion.interrompre();
        });
        try {
            if (c.lecture) {
                for (requete.ouvrir(); !requete.finDeDonnees(); requete.suivant()) {
                }
            } else {
                requete.executer();
            }
            ADD_FAILURE() << "fini sans interruption";
        } catch (const fb::Erreur& e) {
            EXPECT_TRUE(e.contient(isc_cancelled)) << e.what();
        }
        fil.join();
        EXPECT_LT(chrono.elapsed(), 3000);

        requete.abandonner();
        EXPECT_NO_THROW(transaction.annuler());
        const auto refuse = [](const std::function<void()>& appel) {
            try {
                appel();
                return false;
            } catch (const fb::Erreur& e) {
                return e.code() == isc_cancelled;
            }
        };
        fb::Transaction suivante(connexion, fb::Transaction::Mode::Lecture);
        EXPECT_TRUE(refuse([&] { suivante.demarrer(); }));
        EXPECT_TRUE(refuse([&] { connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres()); }));
        EXPECT_NO_THROW(connexion.fermer());
    }
    verrou.annuler();
    EXPECT_EQ(serveur::details(10), QList<qint64>{1});
}

// A new text replaces the statement prepared from the previous one, even when
// that one was never released.
TEST_F(Connexion, UnNouveauTexteRemplaceLInstructionPreparee)
{
    fb::Connexion connexion;
    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres());
    fb::Transaction transaction(connexion, fb::Transaction::Mode::Lecture);
    transaction.demarrer();
    fb::Requete requete(transaction);
    QList<qint64> lus;
    for (const char* sql : {"SELECT PDAC_ID FROM PDA_CONFIGURATION WHERE PDAC_ID = 10",
                            "SELECT PDAC_ID FROM PDA_CONFIGURATION WHERE PDAC_ID = 20"}) {
        requete.definirSql(fb::sqlLibre(QString::fromLatin1(sql)));
        for (requete.ouvrir(); !requete.finDeDonnees(); requete.suivant())
            lus << requete.entier(0);
    }
    EXPECT_EQ(lus, (QList<qint64>{10, 20}));
    requete.liberer();
    transaction.valider();
}
