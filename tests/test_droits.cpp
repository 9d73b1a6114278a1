// The least-privilege deployment: an operator who holds only the role of
// sql/droits.sql runs every mode without a window, and the role refuses
// what the program never does.

#include "Commande.h"
#include "Outils.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the command line program and then raw SQL under the operator's account, and compares the
// database before and after. SetUp fills two stations with one configuration each, and both tests
// start from those rows. The first test launches the program through Commande, and its cases build
// on one another. The second opens its own connection for each statement and rolls back what the
// server accepts, so its cases stay independent.
class Droits : public testing::Test, public Commande {
public:
    Droits() : Commande(serveur::motDePasseOperateur(), serveur::clesOperateur()) {}

protected:
    // Two of these rows go into ARTICLE, an insert the role is refused below, so the fixture
    // cannot be written under the operator's rights.
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO STATION VALUES (2, 'Sud')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
            "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Boulangerie')",
            "INSERT INTO ARTICLE_GROUPE VALUES (1, 'Pains')",
            "INSERT INTO ARTICLE VALUES (1, 'Baguette')",
            "INSERT INTO ARTICLE VALUES (2, 'Café')",
            "INSERT INTO FILTRE VALUES (1, 'Végétarien')",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1001, 10, 3, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1002, 10, 2, 1)",
        });
    }
};

}  // namespace

// One after the other, as an operator would run them, each with what it
// writes: the detail rows of configurations 10 and 20 after it (category
// code * 1000 + key), and a line of its output.
TEST_F(Droits, ChaqueModeSousLeRole)
{
    // The order of the cases matters: each starts from the rows the one before left, and importer
    // reads the nord.csv that exporter wrote. For example, removing article 1 everywhere takes
    // 3001 out of both lists, then adding article 2 to configuration 10 alone gives it 3002, which
    // copier finally brings to 20.
    const struct {
        QStringList arguments;
        QList<qint64> details10, details20;
        const char* sortie;  // a line its output holds; the export's file for exporter
    } cas[] = {
        {{"exporter", "10", "nord.csv"}, {2001, 3001}, {}, "Article;3;1;Baguette"},
        {{"importer", "20", "nord.csv"}, {2001, 3001}, {2001, 3001}, "Configuration 20 (Sud) :"},
        {{"retirer-element", "Article", "1", "--toutes"}, {2001}, {2001}, "Article 1 (Baguette) :"},
        {{"ajouter-element", "Article", "2", "10"}, {2001, 3002}, {2001}, "Article 2 (Café) :"},
        {{"ajouter-element", "Secteur", "1", "--toutes"}, {1, 2001, 3002}, {1, 2001}, "Secteur 1 (Boulangerie) :"},
        {{"copier", "10", "20"}, {1, 2001, 3002}, {1, 2001, 3002}, "Configuration 20 (Sud) :"},
        {{"utilisations", "Article", "2"}, {1, 2001, 3002}, {1, 2001, 3002}, "20;2;Sud"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Resultat r = lancer(c.arguments);
        EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
        // Exit code 0 is not enough: any text on the error output fails the case too.
        EXPECT_EQ(r.erreur, QString());
        QString sortie = r.sortie;
        if (c.arguments.first() == QLatin1String("exporter")) {
            QFile f(chemin(QStringLiteral("nord.csv")));
            // A missing export ends the whole test here, as the import that follows needs the same
            // file.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            sortie = QString::fromUtf8(f.readAll());
        }
        EXPECT_TRUE(sortie.contains(QString::fromUtf8(c.sortie))) << sortie.toStdString();
        // Checked after the modes that only read as well: exporter and utilisations must leave
        // both lists as they were.
        EXPECT_EQ(serveur::details(10), c.details10);
        EXPECT_EQ(serveur::details(20), c.details20);
    }
}

// What the role allows, and what it refuses with the server's message, the
// row left as it was.
TEST_F(Droits, LeRoleNePermetQueCeQueLeProgrammeFait)
{
    const struct {
        const char* sql;
        const char* refus;  // what the server's message names; null: allowed
    } cas[] = {
        // The writers' lock of a save.
        {"SELECT PDAC_ID FROM PDA_CONFIGURATION WHERE PDAC_ID = 10 WITH LOCK", nullptr},
        {"INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) VALUES (20, 3, 2)", nullptr},
        {"DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_ID = 1001", nullptr},
        {"UPDATE ARTICLE SET ART_NOM = 'Pain' WHERE ART_ID = 1", "UPDATE access to TABLE ARTICLE"},
        {"DELETE FROM STATION WHERE STA_ID = 2", "DELETE access to TABLE STATION"},
        {"UPDATE PDA_CONFIGURATION SET PDAC_IDSTA = 1 WHERE PDAC_ID = 20", "UPDATE access to COLUMN PDA_CONFIGURATION.PDAC_IDSTA"},
        {"INSERT INTO PDA_CONFIGURATION VALUES (30, 1)", "INSERT access to TABLE PDA_CONFIGURATION"},
        {"UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = 2 WHERE PCDE_ID = 1001",
         "UPDATE access to TABLE PDA_CONFIGURATION_DETAIL"},
        {"INSERT INTO ARTICLE VALUES (3, 'Thé')", "INSERT access to TABLE ARTICLE"},
    };
    // One flat list to compare in a single step. With the fixture it is 2, 1, 2, 1, 2001, 3001:
    // two stations, the station of each configuration, one article named Baguette, then the
    // details of 10 and none for 20. Deleting a station would turn the first 2 into 1.
    const auto etat = [] {
        return serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM STATION")) +
               serveur::entiers(QStringLiteral("SELECT PDAC_IDSTA FROM PDA_CONFIGURATION ORDER BY PDAC_ID")) +
               serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM ARTICLE WHERE ART_NOM = 'Baguette'")) +
               serveur::details(10) + serveur::details(20);
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.sql);
        const QList<qint64> avant = etat();
        fb::Connexion connexion;
        connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametresOperateur());
        fb::Transaction transaction(connexion, fb::Transaction::Mode::Ecriture);
        transaction.demarrer();
        fb::Requete requete(transaction);
        // Outside the try, so an error thrown here fails the test instead of passing for a
        // refusal.
        requete.definirSql(fb::sqlLibre(QString::fromUtf8(c.sql)));
        try {
            if (QByteArrayView(c.sql).startsWith("SELECT")) {
                requete.ouvrir();
                // Configuration 10 exists, so a row must come back; an empty result would not show
                // that the lock can be taken.
                EXPECT_FALSE(requete.finDeDonnees());
                requete.fermer();
            } else {
                requete.executer();
            }
            requete.liberer();
            // Rolled back before the verdict, so a statement wrongly let through cannot alter the
            // rows the next case starts from.
            transaction.annuler();
            EXPECT_FALSE(c.refus) << "permis";
        } catch (const fb::Erreur& e) {
            // With no refusal expected, the test must stop here: a null text would become an empty
            // string, which any message contains.
            ASSERT_TRUE(c.refus) << e.what();
            // The error code tells a missing privilege from other failures, such as a syntax error
            // or a broken constraint.
            EXPECT_TRUE(e.contient(isc_no_priv)) << e.what();
            EXPECT_TRUE(e.texte().contains(QLatin1String(c.refus))) << e.what();
        }
        // Holds for the allowed statements too, thanks to the rollback: the deletion of row 1001
        // must leave 3001 in the list.
        EXPECT_EQ(etat(), avant);
    }
}
