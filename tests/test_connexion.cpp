/*
 * Exercises the start-up connection to a live Firebird server: a good start, each kind of refusal,
 * loss of the server, interruption from another thread and reuse of a statement. Some tests go
 * through Demarrage, which reads a configuration file from a temporary folder, connects, loads the
 * stations and collects the messages; the others drive fb::Connexion, fb::Transaction and
 * fb::Requete directly. All of them share one server, so the fixture empties and refills its
 * tables before each test, and a test that stops the server has to start it again.
 */
#include "Outils.h"

#include "demarrage/Poste.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// GoogleTest builds a new fixture for each test, so programData starts as an empty folder every
// time and no configuration file is carried over from an earlier test. The server's tables do
// outlive a test, which is why SetUp resets them.
class Connexion : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        // Four stations and four configurations, but not one for one: station 1 has one
        // configuration, station 2 has two, station 3 has none and station -4 has one. The
        // negative ids check that a value below zero is treated as an ordinary key.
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
    // 1 + 2 + 0 + 1 = 4 entries: station 2 appears twice, and station 3 is left out because it has
    // no configuration.
    ASSERT_EQ(d.pda.donnees.lstStation.size(), 4);
    EXPECT_EQ(d.pda.donnees.tvStation.selectionnee(), 0);

    // Server order; one entry per configuration, with its own PDAC_ID; a
    // station with two configurations names each.
    QMap<qint64, QString> parConfiguration;
    for (int i = 0; i < d.pda.donnees.lstStation.size(); ++i) {
        const TEnr_Data& s = d.pda.donnees.lstStation[i];
        // Only a station with several configurations gets the suffix, so station 2 shows as
        // "Hôtel-Dieu (configuration 20)" and "Hôtel-Dieu (configuration 21)", while station 1
        // stays "Gare de l'Est".
        EXPECT_EQ(d.stations()[i], s.IDData == 2 ? QStringLiteral("%1 (configuration %2)").arg(s.Libelle).arg(s.IDPDAC)
                                                 : s.Libelle);
        EXPECT_EQ(s.idPCDE, aucunDetail);
        // Keyed by PDAC_ID, so the checks below hold whatever order the server returned the rows
        // in.
        parConfiguration.insert(s.IDPDAC, QString::number(s.IDData) + ' ' + s.Libelle);
    }
    EXPECT_EQ(parConfiguration.value(10), QStringLiteral("1 Gare de l'Est"));
    EXPECT_EQ(parConfiguration.value(20), QStringLiteral("2 Hôtel-Dieu"));
    EXPECT_EQ(parConfiguration.value(21), QStringLiteral("2 Hôtel-Dieu"));
    EXPECT_EQ(parConfiguration.value(-40), QStringLiteral("-4 Négative"));

    // A second load must replace the list and the displayed names; appending would give 8 entries.
    d.pda.ChargerStations();
    EXPECT_EQ(d.pda.donnees.lstStation.size(), 4);
    EXPECT_EQ(d.stations().size(), 4);
}

TEST_F(Connexion, SansStationLaListeResteVide)
{
    // Removes the rows that SetUp has just inserted, so the connection succeeds but there is
    // nothing to list.
    serveur::vider();
    Demarrage d;
    d.connecter(serveur::ecrireConfiguration(programData.path(), serveur::adresse(), serveur::motDePasse()));
    EXPECT_TRUE(d.messages.isEmpty());
    EXPECT_EQ(d.pda.donnees.tvStation.taille(), 0);
    EXPECT_EQ(d.pda.donnees.tvStation.selectionnee(), -1);
    EXPECT_FALSE(d.pda.configurationAffichee());
    // With no configuration displayed, both sides of every category must be empty as well.
    for (TCategorieDonnees& cat : d.pda.donnees.categories())
        EXPECT_EQ(cat.dispo.taille() + cat.util.taille(), 0);
}

// Each failure gives one message: the client's or the server's text, then
// the file that was used and what was tried with it, never the password.
// The unknown database is the server's own refusal even as a user who may
// not write the lock folder of the client's embedded engine.
TEST_F(Connexion, ChaqueEchecDonneUnSeulMessage)
{
    QTemporaryDir dossierSansBibliotheque;
    // This folder is passed as the executable's folder in the last case, which expects the failure
    // to name libfbclient.so.2 and to carry no server code.
    soutien::ecrireFausseBibliotheque(dossierSansBibliotheque.path());

    struct Cas {
        const char* nom;
        QString ipServeur;
        QString motDePasse;
        QString autresCles;
        QString dossierExecutable;
        qint64 code;          // the client's or the server's; 0 for a failure before the library
        const char* extrait;  // what the server's text names
        QString essaye;       // what follows "Base : "
    };
    const QString base = serveur::adresse() + QStringLiteral(":KT4_GESTION");
    const Cas cas[] = {
        {"port fermé", QStringLiteral("127.0.0.1/1"), serveur::motDePasse(), {}, {}, isc_network_error, "127.0.0.1",
         QStringLiteral("« 127.0.0.1/1:KT4_GESTION », utilisateur SYSDBA.")},
        {"base inconnue", serveur::adresse() + QStringLiteral(":/inexistant/base.fdb"), serveur::motDePasse(), {}, {},
         isc_unavailable, "",
         QStringLiteral("« %1:/inexistant/base.fdb:KT4_GESTION », utilisateur SYSDBA.").arg(serveur::adresse())},
        {"mauvais mot de passe", serveur::adresse(), QStringLiteral("faux-secret"), {}, {}, isc_login, "",
         QStringLiteral("« %1 », utilisateur SYSDBA.").arg(base)},
        {"opérateur et mauvais mot de passe", serveur::adresse(), QStringLiteral("faux-secret"),
         serveur::clesOperateur(), {}, isc_login, "",
         QStringLiteral("« %1 », utilisateur OPERATEUR, rôle CONFIGURATION_PDA.").arg(base)},
        {"bibliothèque absente", serveur::adresse(), serveur::motDePasse(), {}, dossierSansBibliotheque.path(), 0,
         "libfbclient.so.2", QStringLiteral("« %1 », utilisateur SYSDBA.").arg(base)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A new folder for each case, so the file written for one case cannot be read by the next.
        QTemporaryDir dossier;
        Demarrage d;
        d.connecter(serveur::ecrireConfiguration(dossier.path(), c.ipServeur, c.motDePasse, c.autresCles),
                    c.dossierExecutable);
        // Must be a fatal check: the lines below index the first message and its codes.
        ASSERT_EQ(d.messages.size(), 1);
        const QString& message = d.messages[0];
        EXPECT_TRUE(message.startsWith(QStringLiteral("Erreur lors de la connexion: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.extrait))) << message.toStdString();
        // value(0) falls back to 0 when no code was recorded, which matches the case that fails
        // before the library is loaded.
        EXPECT_EQ(d.codes[0].value(0), c.code) << message.toStdString();
        // The two-argument form of arg replaces both markers in one pass, so a percent sign in the
        // folder's path is not taken for a marker. Together with the prefix check above, this
        // leaves only the middle of the message to the client's or server's own text.
        const QString fin = QStringLiteral("\nFichier de configuration : « %1/Zelvor System/zelvorKT4.conf ». Base : %2")
                                .arg(dossier.path(), c.essaye);
        EXPECT_TRUE(message.endsWith(fin)) << message.toStdString();
        EXPECT_FALSE(message.contains(c.motDePasse));
        EXPECT_FALSE(d.pda.base.dbZelvor.estOuverte());
        EXPECT_EQ(d.pda.donnees.tvStation.taille(), 0);
    }
}

TEST_F(Connexion, AliasInconnuDonneLeMessageDuServeur)
{
    QStringList parametres = serveur::parametres();
    // Only the alias changes; the remaining parameters stay those of a working connection, so the
    // refusal can come only from the unknown name.
    parametres.replaceInStrings(QStringLiteral("Database=KT4_GESTION"), QStringLiteral("Database=INCONNUE"));
    fb::Connexion connexion;
    try {
        connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametres);
        ADD_FAILURE();
    } catch (const fb::Erreur& e) {
        // An unknown alias is reported as an I/O error on that name, whereas the unknown path in
        // the previous test gives isc_unavailable.
        EXPECT_EQ(e.code(), isc_io_error) << e.what();
        EXPECT_EQ(e.sqlstate(), QStringLiteral("08001")) << e.what();
        EXPECT_TRUE(e.texte().contains(QStringLiteral("\"INCONNUE\""))) << e.what();
    }
    EXPECT_FALSE(connexion.estOuverte());
}

// The message says that no file was found, and where it was looked for.
TEST_F(Connexion, SansFichierLeServeurEstVide)
{
    Demarrage d;
    d.connecter(programData.path());
    // With no server name the database is the bare alias, so the message ends with "KT4_GESTION"
    // without the address and colon seen in the other cases.
    EXPECT_TRUE(d.config.IPServeur.isEmpty());
    ASSERT_EQ(d.messages.size(), 1);
    EXPECT_TRUE(d.messages[0].startsWith(QStringLiteral("Erreur lors de la connexion: ")));
    EXPECT_TRUE(d.messages[0].endsWith(
        QStringLiteral("\nAucun fichier de configuration (cherché : « %1/Zelvor System/zelvorKT4.conf »). "
                       "Base : « KT4_GESTION », utilisateur SYSDBA.")
            .arg(programData.path())))
        << d.messages[0].toStdString();
}

TEST_F(Connexion, FermetureLibereLaConnexion)
{
    Demarrage d;
    d.connecter(serveur::ecrireConfiguration(programData.path(), serveur::adresse(), serveur::motDePasse()));
    ASSERT_TRUE(d.pda.base.dbZelvor.estOuverte());
    d.pda.base.dbZelvor.fermer();
    EXPECT_FALSE(d.pda.base.dbZelvor.estOuverte());
    // After a deliberate close, loading fails instead of attaching again, unlike the return of a
    // lost server tested below. The failed load must not leave its read transaction active.
    EXPECT_THROW(d.pda.ChargerStations(), fb::Erreur);
    EXPECT_FALSE(d.pda.base.transLectureGlobale.estActive());
}

// A server that goes away makes errors, never a crash, and the move waits for
// it: once it is back, the next action attaches again and the save works.
TEST_F(Connexion, ServeurDisparuPuisRevenu)
{
    serveur::executer({"INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Boissons')"});
    Demarrage d;
    d.connecter(serveur::ecrireConfiguration(programData.path(), serveur::adresse(), serveur::motDePasse()));
    ASSERT_TRUE(d.messages.isEmpty());
    TCategorieDonnees& secteur = d.pda.donnees.categorie(TCategorie::Secteur);
    ASSERT_EQ(secteur.dispo.taille(), 1);
    // The move changes only the lists in memory; the server sees it when the configuration is
    // saved.
    d.pda.donnees.DeplacerElement(secteur.dispo, secteur.util);

    serveur::arreter();
    try {
        d.pda.EnregistrerConfiguration(false);
        ADD_FAILURE() << "enregistré sans serveur";
    } catch (const fb::Erreur& e) {
        EXPECT_TRUE(e.texte().startsWith(QStringLiteral("Erreur lors de l'enregistrement. (Le serveur ne peut pas être "
                                                        "joint : ")))
            << e.what();
    }
    // A failed save ends its transaction but keeps the modified flag and the moved element, so the
    // same save can be tried again without redoing the move.
    EXPECT_FALSE(d.pda.base.TransEcriture.estActive());
    EXPECT_TRUE(d.pda.donnees.bStationModifiee);
    EXPECT_EQ(textes(secteur.util), QStringList{"Boissons"});
    EXPECT_THROW(d.pda.ChargerStations(), fb::Erreur);
    EXPECT_FALSE(d.pda.base.transLectureGlobale.estActive());

    // Needed by the rest of this test and by the tests that follow, since they all use the same
    // server.
    serveur::redemarrer();
    secteur.util.selectionner(0);
    d.pda.EnregistrerConfiguration(true);
    // The entry on display is configuration -40 of station -4, so the retried save must write
    // there: its only detail is 1, the id of "Boissons".
    ASSERT_EQ(d.pda.configurationAffichee(), -40);
    EXPECT_EQ(serveur::details(-40), QList<qint64>{1});
    d.pda.ChargerStations();
    EXPECT_NO_THROW(d.pda.base.dbZelvor.fermer());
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
        // Each case needs its own connection, because an interrupted one refuses further work. The
        // declaration order matters too: the statement and the transaction are destroyed before
        // the connection they refer to.
        fb::Connexion connexion;
        connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres());
        fb::Transaction transaction(connexion, fb::Transaction::Mode::Ecriture);
        transaction.demarrer();
        fb::Requete requete(transaction);
        requete.definirSql(fb::sqlLibre(QString::fromLatin1(c.sql)));
        // Prepared before the clock and the thread start, so the interruption falls on the
        // execution or the reading and not on the preparation.
        requete.preparer();

        QElapsedTimer chrono;
        chrono.start();
        std::thread fil([&] {
            // Gives the main thread time to be inside the call, waiting on the lock or fetching
            // rows, before the interruption arrives.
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
        // Reached after a normal end as well as after fb::Erreur. The thread uses the connection
        // by reference and must be joined before either is destroyed.
        fil.join();
        // Well above the 300 ms delay and well below the 10 s lock wait, so a delete that merely
        // ran out its wait would not pass.
        EXPECT_LT(chrono.elapsed(), 3000);

        requete.abandonner();
        EXPECT_NO_THROW(transaction.annuler());
        // True only when the call throws fb::Erreur with isc_cancelled as its code; a call that
        // succeeds or fails for another reason gives false.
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
        // Even opening the same object again is refused, so the interruption is not cleared by a
        // new attempt.
        EXPECT_TRUE(refuse([&] { connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres()); }));
        EXPECT_NO_THROW(connexion.fermer());
    }
    verrou.annuler();
    // The locking update was rolled back and the interrupted delete never took effect, so the row
    // still holds its first value, 1 and not 2.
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
    // The same statement object takes both texts with no release in between. If the first prepared
    // statement were kept, the result would be 10, 10 instead of 10, 20.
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
