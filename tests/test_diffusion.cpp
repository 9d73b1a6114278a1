// The modes without a window (exporter, importer, copier, utilisations,
// ajouter-element, retirer-element), run as the real program without a
// display against the private server: what they write to the database, to
// files and to their outputs, and their exit status.

#include "Commande.h"
#include "Outils.h"

#include "model/Csv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

namespace {

// The three bytes of the UTF-8 byte order mark, expected at the head of what exporter and
// utilisations write, to a file or to standard output. The importer cases below feed files both
// with and without it. It must stay above exportDe10, which is built from it when the program
// starts: objects of one source file are constructed in the order they are defined.
const QByteArray bom = "\xEF\xBB\xBF";

// Each test runs the program through the helpers inherited from Commande, then checks the Resultat
// (exit code, raw bytes, text of both outputs) and asks the server directly what the tables hold.
// Rows of a configuration are compared as sorted numbers, category code * 1000 + item key: sector
// 2 is 2, group 1 is 1001, filter 1 is 2001, article 3 is 3003. Don't confuse them with the
// PCDE_ID keys below: detail row 2001 is sector 2 of configuration 20.
class Diffusion : public testing::Test, public Commande {
protected:
    // Configuration 10 uses an item of each category and a label that looks
    // like a formula; 20 has an item held by a negative detail key
    // (article 3) and an orphan row (article 999); 30 uses nothing.
    void SetUp() override
    {
        // The inserts below use fixed keys, so the rows of the previous test must be gone first.
        // The table-driven tests also call SetUp themselves before each case, which lets every
        // case start from this same data.
        serveur::vider();
        // Detail rows read as key, configuration, category code, item key. As compared by the
        // tests, 10 then holds {1, 3, 1002, 2001, 3001, 3002, 3003}, 20 holds {2, 3003, 3004,
        // 3999}, 30 nothing and 40 {1001}. Many expected lists and counts below are worked out
        // from these rows, so a change here has to be carried through all of them.
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO STATION VALUES (2, 'Sud')",
            "INSERT INTO STATION VALUES (3, 'Est')",
            "INSERT INTO STATION VALUES (4, 'Ouest')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
            "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)",
            "INSERT INTO PDA_CONFIGURATION VALUES (40, 4)",
            "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Boulangerie')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'Crèmerie')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (3, 'Alimentation; \"fine\"')",
            "INSERT INTO ARTICLE_GROUPE VALUES (1, 'Pains')",
            "INSERT INTO ARTICLE_GROUPE VALUES (2, 'Cafés')",
            "INSERT INTO ARTICLE VALUES (1, 'Baguette')",
            "INSERT INTO ARTICLE VALUES (2, '=Promo')",
            "INSERT INTO ARTICLE VALUES (3, 'Thé')",
            "INSERT INTO ARTICLE VALUES (4, 'Eau')",
            "INSERT INTO FILTRE VALUES (1, 'Végétarien')",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1001, 10, 0, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1002, 10, 0, 3)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1003, 10, 1, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1004, 10, 3, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1005, 10, 3, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1006, 10, 3, 3)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1007, 10, 2, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (2001, 20, 0, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (2002, 20, 3, 4)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (-5, 20, 3, 3)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (2003, 20, 3, 999)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (4001, 40, 1, 1)",
        });
    }


};

// Categories come in the order Secteur, Groupe, Article, Filtre, which is not the order of their
// codes (0, 1, 3, 2). Within a category the rows go by label, not by key: sector 3 "Alimentation"
// precedes sector 1 "Boulangerie". The label containing a semicolon and quotes is quoted, with its
// inner quotes doubled, while "=Promo" is written as it is. The signal test also uses this text as
// an import file.
const QByteArray exportDe10 = bom +
                              "categorie;code;id;libelle\r\n"
                              "Secteur;0;3;\"Alimentation; \"\"fine\"\"\"\r\n"
                              "Secteur;0;1;Boulangerie\r\n"
                              "Groupe;1;2;Cafés\r\n"
                              "Article;3;2;=Promo\r\n"
                              "Article;3;1;Baguette\r\n"
                              "Article;3;3;Thé\r\n"
                              "Filtre;2;1;Végétarien\r\n";

}  // namespace

// Compares whole outputs byte for byte, so the byte order mark, the CRLF line ends, the quoting
// and the row order are all part of what is checked.
TEST_F(Diffusion, Exporter)
{
    Resultat r = lancer({"exporter", "10"});
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    EXPECT_EQ(r.octets, exportDe10);
    EXPECT_EQ(r.erreur, QString());

    // With a file name the same bytes go to the file and standard output stays empty.
    r = lancer({"exporter", "10", "dix.csv"});
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    EXPECT_EQ(r.sortie, QString());
    EXPECT_EQ(lire("dix.csv"), exportDe10);

    // Orphan rows are not items; an item held by a negative key is used.
    r = lancer({"exporter", "20"});
    // Of the four detail rows of 20, three come out: row 2003 points at article 999, which is not
    // in ARTICLE, and is left out. Article 3 is exported like the others although its detail key
    // is -5.
    EXPECT_EQ(r.octets, bom + "categorie;code;id;libelle\r\n"
                                       "Secteur;0;2;Crèmerie\r\n"
                                       "Article;3;4;Eau\r\n"
                                       "Article;3;3;Thé\r\n");
    // A configuration that uses nothing still gives a valid file, made of the header alone.
    r = lancer({"exporter", "30"});
    EXPECT_EQ(r.octets, bom + "categorie;code;id;libelle\r\n");

    // With --toutes one file holds every configuration, told apart by an extra first column.
    // Configuration 30 has no items and so leaves no trace in it.
    r = lancer({"exporter", "--toutes", "toutes.csv"});
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    EXPECT_EQ(lire("toutes.csv"), bom + "configuration;categorie;code;id;libelle\r\n"
                                        "10;Secteur;0;3;\"Alimentation; \"\"fine\"\"\"\r\n"
                                        "10;Secteur;0;1;Boulangerie\r\n"
                                        "10;Groupe;1;2;Cafés\r\n"
                                        "10;Article;3;2;=Promo\r\n"
                                        "10;Article;3;1;Baguette\r\n"
                                        "10;Article;3;3;Thé\r\n"
                                        "10;Filtre;2;1;Végétarien\r\n"
                                        "20;Secteur;0;2;Crèmerie\r\n"
                                        "20;Article;3;4;Eau\r\n"
                                        "20;Article;3;3;Thé\r\n"
                                        "40;Groupe;1;1;Pains\r\n");

    // A full disk is an error, on standard output too.
    QProcess plein;
    // On Linux each write to this device fails as if the disk were full, so the program can open
    // its output but cannot deliver the data. It must notice this and exit with 1 rather than
    // report success on a truncated export.
    plein.setStandardOutputFile(QStringLiteral("/dev/full"));
    demarrer(plein, {"exporter", "10"});
    r = terminer(plein, {"exporter", "10"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.erreur.startsWith(QStringLiteral("Erreur : "))) << r.erreur.toStdString();

    // An unknown configuration: a message, and no file.
    r = lancer({"exporter", "99", "rien.csv"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.erreur, QStringLiteral("Erreur : la configuration 99 n'existe pas.\n"));
    EXPECT_FALSE(QFile::exists(chemin("rien.csv")));
    // The directory "absent" does not exist, so the file cannot be created; the program reports
    // that instead of making the directory.
    r = lancer({"exporter", "10", chemin("absent/dix.csv")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.erreur.startsWith(QStringLiteral("Erreur : impossible d'écrire "))) << r.erreur.toStdString();
}

// One table of imports into configuration 20: good files, each kind of bad
// line, a label that is not the database's, both modes, a trial run. A bad
// file writes nothing.
TEST_F(Diffusion, Importer)
{
    // Written with bare LF and no byte order mark, unlike what the program exports. Against
    // configuration 20 it adds sector 1, article 1 and filter 1; article 4 is already there.
    // Sector 2 is missing from it, so replacing removes that one. Article 3 is missing too but
    // stays, being held by a negative key, and so does the orphan 999.
    const QByteArray bon = "categorie;code;id;libelle\n"
                           "Secteur;0;1;Boulangerie\n"
                           "Article;3;1;Baguette\n"
                           "Article;3;4;Eau\n"
                           "Filtre;2;1;Végétarien\n";
    // Article 2 is "=Promo" in the database.
    const QByteArray autreLibelle = bon + "Article;3;2;=Promo du jour\n";
    const QString refusLibelle =
        QStringLiteral("f.csv, ligne 6 : libellé « =Promo du jour » au lieu de « =Promo » pour Article 2");
    // With --ignorer-libelles the same mismatch becomes a note on standard output, the key is
    // applied and the exit status is 0.
    const QString noteLibelle = QStringLiteral("f.csv, ligne 6 : libellé « =Promo du jour » dans le fichier, "
                                               "« =Promo » dans la base pour Article 2 ; clé appliquée");
    // One more article than differenceBon, because article 2 is now taken from the file as well as
    // article 1.
    const QStringList differenceAutreLibelle{"Secteur : 1 ajout, 1 retrait", "Groupe : aucun changement",
                                             "Article : 2 ajouts", "Filtre : 1 ajout"};
    // Configuration 20 as SetUp leaves it; cases that are refused or run with --essai must end
    // with exactly this list.
    const QList<qint64> avant{2, 3003, 3004, 3999};
    const QStringList differenceBon{"Secteur : 1 ajout, 1 retrait", "Groupe : aucun changement",
                                    "Article : 1 ajout", "Filtre : 1 ajout"};
    const QString erreurUne = QStringLiteral("Erreur : 1 erreurs dans f.csv, rien n'est écrit.");
    const struct Cas {
        const char* nom;
        QByteArray fichier;
        // Appended after "importer 20 f.csv". Without an option the mode is replacement, as the
        // case with an explicit --remplacer confirms by giving the same result.
        QStringList options;
        int code;
        QStringList sortie;
        QStringList erreur;
        QList<qint64> apres;  // details of 20
    } cas[] = {
        {"remplacer, par défaut : le tenu et l'orphelin restent", bon, {}, 0,
         differenceBon + QStringList{"Configuration 20 (Sud) : 3 ajouts, 1 retrait, écrit."}, {},
         {1, 2001, 3001, 3003, 3004, 3999}},
        {"remplacer, marque d'ordre et CRLF", bom + QByteArray(bon).replace("\n", "\r\n"), {"--remplacer"}, 0,
         differenceBon + QStringList{"Configuration 20 (Sud) : 3 ajouts, 1 retrait, écrit."}, {},
         {1, 2001, 3001, 3003, 3004, 3999}},
        {"ajouter", bon, {"--ajouter"}, 0,
         QStringList{"Secteur : 1 ajout", "Groupe : aucun changement",
                     "Article : 1 ajout", "Filtre : 1 ajout",
                     "Configuration 20 (Sud) : 3 ajouts, écrit."},
         {}, {1, 2, 2001, 3001, 3003, 3004, 3999}},
        {"essai", bon, {"--essai"}, 0,
         differenceBon + QStringList{"Configuration 20 (Sud) : 3 ajouts, 1 retrait, essai : rien n'est écrit."},
         {}, avant},
        {"vide : tout est retiré sauf le tenu", "categorie;code;id;libelle\n", {}, 0,
         QStringList{"Secteur : 1 retrait", "Groupe : aucun changement",
                     "Article : 1 retrait", "Filtre : aucun changement",
                     "Configuration 20 (Sud) : 2 retraits, écrit."},
         {}, {3003, 3999}},
        {"libellé qui n'est pas celui de la base", autreLibelle, {}, 1, {}, {refusLibelle, erreurUne}, avant},
        {"libellé qui n'est pas celui de la base, essai", autreLibelle, {"--essai"}, 1, {}, {refusLibelle, erreurUne},
         avant},
        {"libellés ignorés, essai", autreLibelle, {"--ignorer-libelles", "--essai"}, 0,
         QStringList{noteLibelle} + differenceAutreLibelle +
             QStringList{"Configuration 20 (Sud) : 4 ajouts, 1 retrait, essai : rien n'est écrit."},
         {}, avant},
        {"libellés ignorés", autreLibelle, {"--ignorer-libelles"}, 0,
         QStringList{noteLibelle} + differenceAutreLibelle +
             QStringList{"Configuration 20 (Sud) : 4 ajouts, 1 retrait, écrit."},
         {}, {1, 2001, 3001, 3002, 3003, 3004, 3999}},
        {"code inconnu", bon + "Magasin;7;1;\n", {}, 1, {}, {"f.csv, ligne 6 : code de catégorie 7 inconnu", erreurUne},
         avant},
        {"clé inconnue", bon + "Article;3;999;orphelin\n", {}, 1, {},
         {"f.csv, ligne 6 : clé 999 inconnue pour la catégorie Article", erreurUne}, avant},
        {"ligne en double", bon + "Article;3;1;encore\n", {"--essai"}, 1, {},
         {"f.csv, ligne 6 : Article 1 déjà à la ligne 3", erreurUne}, avant},
        {"ligne malformée", bon + "Article;3;2\n", {"--ajouter"}, 1, {},
         {"f.csv, ligne 6 : 3 champs au lieu de 4", erreurUne}, avant},
        {"guillemet non fermé", bon + "Article;3;2;\"=Promo\n", {}, 1, {},
         {"f.csv, ligne 6 : guillemet non fermé", erreurUne}, avant},
        {"plusieurs erreurs", "categorie;code;id;libelle\nArticle;3;x;\nSecteur;0;1;Boulangerie\nGroupe;1;7;\n", {}, 1, {},
         {"f.csv, ligne 2 : clé « x » qui n'est pas un nombre entier",
          "f.csv, ligne 4 : clé 7 inconnue pour la catégorie Groupe", "Erreur : 2 erreurs dans f.csv, rien n'est écrit."},
         avant},
        {"fichier de toutes les configurations", "configuration;categorie;code;id;libelle\n20;Article;3;1;\n", {}, 1, {},
         {"f.csv, ligne 1 : fichier de toutes les configurations (exporter --toutes) : importer n'en prend qu'une",
          erreurUne},
         avant},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Some cases write to 20, so the data is rebuilt each time; otherwise the counts of
        // additions and removals would depend on the case before.
        SetUp();
        ecrire(QStringLiteral("f.csv"), c.fichier);
        const Resultat r = lancer(QStringList{"importer", "20", "f.csv"} + c.options);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.lignesSortie(), c.sortie);
        EXPECT_EQ(r.lignesErreur(), c.erreur);
        EXPECT_EQ(serveur::details(20), c.apres);
        // Checked for each case, because an import into 20 must not touch the rows of another
        // configuration.
        EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 3, 1002, 2001, 3001, 3002, 3003}));
    }

    // Unknown configuration, missing file, failed write: a message, nothing written.
    ecrire(QStringLiteral("f.csv"), bon);
    // The table ended on a refused case, so 20 still holds its SetUp rows and the comparison at
    // the end of this test needs no new SetUp. The file had to be written again, since the last
    // case left its bad content in f.csv.
    Resultat r = lancer({"importer", "99", "f.csv"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.erreur, QStringLiteral("Erreur : la configuration 99 n'existe pas.\n"));
    r = lancer({"importer", "20", "absent.csv"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.erreur.startsWith(QStringLiteral("Erreur : impossible de lire absent.csv : "))) << r.erreur.toStdString();
    // Firebird applies a new CHECK to rows written from then on and not to those already stored,
    // so the filter row of 10 does not prevent adding it. The import then fails on filter 1, and
    // the sector and article changes of the same import must be undone with it.
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_TYPE <> 2)"});
    r = lancer({"importer", "20", "f.csv"});
    // The constraint is dropped right after the run and before any check, so a failed expectation
    // cannot leave it behind for later tests.
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.erreur.startsWith(QStringLiteral("Erreur lors de l'enregistrement. ("))) << r.erreur.toStdString();
    EXPECT_TRUE(r.erreur.contains(QStringLiteral("CK_ESSAI"))) << r.erreur.toStdString();
    EXPECT_EQ(serveur::details(20), (QList<qint64>{2, 3003, 3004, 3999}));
}

// Export then import makes two configurations use the same items; a
// configuration imported into itself exports the same file; labels made of
// every ISO8859_1 character, NULL and empty labels survive, and each is the
// database's for its key.
TEST_F(Diffusion, AllerRetour)
{
    // An article with a NULL label and one with an empty label join configuration 10, to show that
    // the export can tell items apart by key when their labels cannot.
    QStringList sql{"INSERT INTO ARTICLE VALUES (98, NULL)", "INSERT INTO ARTICLE VALUES (99, '')",
                    "INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) VALUES (10, 3, 98)",
                    "INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) VALUES (10, 3, 99)"};
    // Cuts the codes 1 to 255 into labels of 40 characters, starting at 1, 41, 81 and so on up to
    // 241, whose label has the last 15. That makes seven articles, keys 100 to 106. Code 0 is left
    // out. The first label contains line feed, carriage return and the double quote, the second
    // the semicolon, so these two depend on the quoting of fields, line breaks included.
    for (int code = 1, n = 0; code <= 0xFF; code += 40, ++n) {
        QString octets;
        // Two hexadecimal digits per character, padded with a zero: code 10 gives "0a". Without
        // the padding the digits of the literal would no longer pair up into bytes.
        for (int c = code; c < std::min(code + 40, 0x100); ++c)
            octets += QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0'));
        // The _ISO8859_1 prefix makes the server read the bytes in that character set, whatever
        // the connection uses, so no conversion on the way in can alter the label.
        sql << QStringLiteral("INSERT INTO ARTICLE VALUES (%1, _ISO8859_1 x'%2')").arg(100 + n).arg(octets)
            << QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                              "VALUES (10, 3, %1)")
                   .arg(100 + n);
    }
    serveur::executer(sql);

    ASSERT_EQ(lancer({"exporter", "10", "a.csv"}).code, 0);
    const QByteArray a = lire("a.csv");
    // Configuration 30 starts empty, so after this import all it holds comes from the file, and
    // its export can be compared with that of 10 byte for byte.
    const Resultat r = lancer({"importer", "30", "a.csv"});
    ASSERT_EQ(r.code, 0) << r.erreur.toStdString();
    ASSERT_EQ(lancer({"exporter", "30", "b.csv"}).code, 0);
    EXPECT_EQ(lire("b.csv"), a);

    // Importing 10 into itself finds each item already present; a third export equal to the first
    // shows that nothing was lost, doubled or reordered.
    ASSERT_EQ(lancer({"importer", "10", "a.csv"}).code, 0);
    ASSERT_EQ(lancer({"exporter", "10", "c.csv"}).code, 0);
    EXPECT_EQ(lire("c.csv"), a);

    // The labels read back from the file are those the window shows.
    Poste poste;
    // Loads configuration 30 through the model used by the window and takes the labels of its used
    // articles, in the order shown. The comparison therefore covers both the text and the order.
    poste.pda.ChargerStations();
    poste.afficher(30);
    QStringList attendus = textes(poste.cat(TCategorie::Article).util);
    QStringList lus;
    // The header record is skipped without special handling, since its first field is "categorie"
    // and not "Article". Field 3 is the label.
    for (const csv::TEnregistrement& e : csv::lire(a))
        if (e.champs.value(0) == QStringLiteral("Article"))
            lus << e.champs.value(3);
    EXPECT_EQ(lus, attendus);
}

// A target that fails is left untouched and reported; the others are written.
TEST_F(Diffusion, CopieAvecUneCibleEnEchec)
{
    // Two ways for one target to fail. Contrainte makes 30 refuse any item with key 2, and 10 has
    // two of them, group 2 and article 2. Verrou makes 20 fail through a conflict on its sector
    // row. The failing target is thus in the middle of the list in one case and first in the
    // other.
    enum Echec { Contrainte, Verrou };
    for (const Echec echec : {Contrainte, Verrou}) {
        SCOPED_TRACE(echec == Contrainte ? "contrainte" : "verrou");
        SetUp();
        // Empty in the constraint case. In the other it holds an open transaction that has updated
        // detail row 2001 without changing its value (2 stays 2), so the rows expected in 20
        // afterwards are still those of SetUp; the update alone causes the conflict.
        std::optional<serveur::Verrou> verrou;
        if (echec == Contrainte) {
            serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI "
                               "CHECK (PCDE_IDPDAC <> 30 OR PCDE_IDDATA <> 2)"});
        } else {
            // Another client changes the row of 20 that the copy deletes, and commits a moment later.
            verrou.emplace(QStringLiteral("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = 2 WHERE PCDE_ID = 2001"));
        }
        QProcess p;
        const QStringList arguments{"copier", "10", "20", "30", "40"};
        demarrer(p, arguments);
        if (echec == Verrou) {
            // Once the copy's deletion waits for the row, the other client commits.
            QElapsedTimer attente;
            // The commit must come while the copy is already waiting. If it came before the copy
            // started on 20, the deletion would simply find the committed row and nothing would
            // fail. The loop therefore asks the server's monitoring tables every 20 ms, for up to
            // 8 s, whether another connection has an active DELETE on the detail table.
            attente.start();
            while (serveur::entiers("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                    "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                    "AND MON$SQL_TEXT CONTAINING 'DELETE FROM PDA_CONFIGURATION_DETAIL'")
                           .value(0) == 0 &&
                   attente.elapsed() < 8000)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Reaching the limit means the wait was never seen. This is EXPECT and not ASSERT so
            // that the test still commits the other transaction and collects the process.
            EXPECT_LT(attente.elapsed(), 8000) << "la copie n'a pas attendu la ligne";
            verrou->valider();
        }
        const Resultat r = terminer(p, arguments);
        if (echec == Contrainte)
            serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});

        const QList<qint64> source{1, 3, 1002, 2001, 3001, 3002, 3003};
        const qint64 enEchec = echec == Contrainte ? 30 : 20;
        // Status 1 although two of the three targets were written: a single failed target is
        // enough.
        EXPECT_EQ(r.code, 1);
        QStringList ecrites;
        for (qint64 id : {20, 30, 40}) {
            if (id == enEchec)
                continue;
            // A copied target equals the source. Only 20 has more, its orphan row 3999, which
            // replacing leaves alone; its held article 3 is part of the source already.
            EXPECT_EQ(serveur::details(id), id == 20 ? source + QList<qint64>{3999} : source) << id;
            // The space after the number keeps the search exact: "Configuration 20 " would not
            // match a configuration 200.
            ecrites << r.lignesSortie().filter(QStringLiteral("Configuration %1 ").arg(id));
        }
        EXPECT_EQ(ecrites.size(), 2) << r.sortie.toStdString();
        for (const QString& ligne : ecrites)
            EXPECT_TRUE(ligne.endsWith(QStringLiteral(", écrit."))) << ligne.toStdString();
        const QStringList erreurs = r.lignesErreur();
        // One line for the target that failed and one for the total. ASSERT, because both are read
        // by index below.
        ASSERT_EQ(erreurs.size(), 2) << r.erreur.toStdString();
        const QString debut = QStringLiteral("Configuration %1 (%2) : échec, rien n'est écrit : ")
                                  .arg(enEchec)
                                  .arg(enEchec == 30 ? "Est" : "Sud");
        EXPECT_TRUE(erreurs[0].startsWith(debut)) << erreurs[0].toStdString();
        // More than ten characters must follow the fixed beginning, so the line has to carry a
        // reason and not just announce a failure.
        EXPECT_GT(erreurs[0].size(), debut.size() + 10) << "texte du serveur";
        if (echec == Contrainte) {
            EXPECT_TRUE(erreurs[0].contains(QStringLiteral("CK_ESSAI"))) << erreurs[0].toStdString();
        }
        EXPECT_EQ(erreurs[1], QStringLiteral("Erreur : échec pour 1 configuration sur 3."));
        // What the failed target held before: 30 was empty, 20 had its four rows. For 20 this
        // shows that deletions were undone too.
        const QList<qint64> intacte = echec == Contrainte ? QList<qint64>{} : QList<qint64>{2, 3003, 3004, 3999};
        EXPECT_EQ(serveur::details(enEchec), intacte);
    }
}

// The steps build on each other: 20 and 30 keep what earlier copies wrote, and later expected
// lists include it. Source 40 uses group 1 alone, so 20 gains one item and loses two, sector 2 and
// article 4.
TEST_F(Diffusion, Copier)
{
    // Remplacer, the default: the held item and the orphan row stay.
    Resultat r = lancer({"copier", "40", "20", "30", "--essai"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.lignesSortie(),
              (QStringList{"Configuration 20 (Sud) : 1 ajout, 2 retraits, essai : rien n'est écrit.",
                           "Configuration 30 (Est) : 1 ajout, essai : rien n'est écrit."}));
    // The trial run announced the same counts as the real one that follows, but the rows are still
    // those of SetUp.
    EXPECT_EQ(serveur::details(20), (QList<qint64>{2, 3003, 3004, 3999}));
    EXPECT_EQ(serveur::details(30), QList<qint64>{});
    r = lancer({"copier", "40", "20", "30"});
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    EXPECT_EQ(r.lignesSortie(), (QStringList{"Configuration 20 (Sud) : 1 ajout, 2 retraits, écrit.",
                                             "Configuration 30 (Est) : 1 ajout, écrit."}));
    EXPECT_EQ(serveur::details(20), (QList<qint64>{1001, 3003, 3999}));
    EXPECT_EQ(serveur::details(30), QList<qint64>{1001});

    // Configuration 30 already has group 1 from the copy above. Adding the seven items of 10 keeps
    // it and gives eight rows; replacing would have removed it.
    r = lancer({"copier", "10", "30", "--ajouter"});
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    EXPECT_EQ(r.lignesSortie(), QStringList{"Configuration 30 (Est) : 7 ajouts, écrit."});
    EXPECT_EQ(serveur::details(30), (QList<qint64>{1, 3, 1001, 1002, 2001, 3001, 3002, 3003}));

    // Refused before anything is written.
    const struct {
        QStringList arguments;
        QString erreur;
    } refus[] = {
        {{"copier", "10", "20", "99"}, "Erreur : la configuration 99 n'existe pas.\n"},
        {{"copier", "99", "20"}, "Erreur : la configuration 99 n'existe pas.\n"},
        {{"copier", "10", "20", "10"}, "Erreur : la configuration 10 est à la fois la source et une cible.\n"},
        {{"copier", "10", "20", "40", "20"}, "Erreur : la configuration 20 est donnée deux fois.\n"},
    };
    for (const auto& c : refus) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        r = lancer(c.arguments);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.erreur, c.erreur);
        EXPECT_EQ(r.sortie, QString());
    }
    EXPECT_EQ(serveur::details(20), (QList<qint64>{1001, 3003, 3999}));
    EXPECT_EQ(serveur::details(40), QList<qint64>{1001});
}

TEST_F(Diffusion, ServeurAbsent)
{
    // Points the program at port 1 of the local machine, where no database server is expected to
    // listen, so the connection itself fails. One mode that reads and one that writes must both
    // report it the same way.
    serveur::ecrireConfiguration(dossier(), QStringLiteral("127.0.0.1/1"), serveur::motDePasse());
    for (const QStringList& arguments : {QStringList{"exporter", "10"}, QStringList{"copier", "10", "20"}}) {
        const Resultat r = lancer(arguments);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.sortie, QString());
        EXPECT_TRUE(r.erreur.startsWith(QStringLiteral("Erreur lors de la connexion: "))) << r.erreur.toStdString();
    }
}

// A signal ends a long copy between two targets, with 128 + its number: each
// target is written in full or not at all.
TEST_F(Diffusion, ArretSurSignal)
{
    // Enough targets for the copy to be still running when the signal arrives. With far fewer it
    // could finish first, and the checks on the exit status and on the number of targets written
    // would fail.
    constexpr int cibles = 150;
    // Run as blocks on the server, which avoids sending hundreds of separate statements. The first
    // creates articles 1001 to 1300 and puts each in configuration 10, the second creates the
    // empty target configurations 1001 to 1150.
    serveur::executer({
        QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 300) DO BEGIN "
                       "INSERT INTO ARTICLE VALUES (1000 + :i, 'Lot ' || :i); "
                       "INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                       "VALUES (10, 3, 1000 + :i); i = i + 1; END END"),
        QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                       "INSERT INTO PDA_CONFIGURATION VALUES (1000 + :i, 4); i = i + 1; END END")
            .arg(cibles),
    });
    QStringList arguments{"copier", "10"};
    for (int i = 1; i <= cibles; ++i)
        arguments << QString::number(1000 + i);
    // The 7 rows of SetUp plus 300 make 307. None of them is an orphan and the targets start
    // empty, so a completely copied target has exactly this many rows.
    const qint64 lignesSource = serveur::entiers("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = 10").value(0);

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Empties the targets before each signal; rows left by the previous run would be counted
        // as written by this one. The comparison is strict and spares 10 to 40.
        serveur::executer({"DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC > 1000"});
        QProcess p;
        demarrer(p, arguments);
        // Output from the program shows that it has started up and that the copy is under way, so
        // the signal lands in the middle of the work and not before its handling is in place.
        ASSERT_TRUE(p.waitForReadyRead(30000));
        ::kill(pid_t(p.processId()), signal);
        QElapsedTimer chrono;
        chrono.start();
        // Two limits: 10 s decides whether the process ends at all, while the stricter 2 s below
        // is the promised delay. A slow stop therefore fails the test but still lets the remaining
        // checks run.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_LT(chrono.elapsed(), 2000);
        // Qt reports a process killed by a signal as CrashExit. NormalExit therefore means that
        // the program caught the signal and left by itself, with 143 for SIGTERM, 130 for SIGINT
        // and 129 for SIGHUP.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + signal);
        // The grouping gives one count per target that has rows and nothing for an untouched one.
        // Fewer counts than targets proves the copy was cut short, and each count must be the full
        // number of source rows.
        const QList<qint64> parCible = serveur::entiers(
            "SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC > 1000 GROUP BY PCDE_IDPDAC");
        EXPECT_LT(parCible.size(), cibles);
        for (qint64 n : parCible)
            EXPECT_EQ(n, lignesSource);
    }
}

// A signal while a write waits on another client's lock: the call is
// cancelled, the program ends within 2 s with 128 + n, says nothing and
// leaves every configuration as it was.
TEST_F(Diffusion, ArretPendantUneAttenteDeVerrou)
{
    // Three commands that write by different routes and all end up waiting for detail row 2001.
    // The last needs an extra row so that 10 also uses sector 2: its deletion there succeeds
    // first, then has to be undone when the signal stops the wait on 20.
    const struct {
        QStringList arguments;
        QStringList avant;  // run first
    } cas[] = {
        // Both write 10's items to 20, and first delete 20's sector 2.
        {{"copier", "10", "20"}, {}},
        {{"importer", "20", "dix.csv"}, {}},
        // One transaction deletes 10's sector 2, then waits for 20's.
        {{"retirer-element", "Secteur", "2", "--toutes"}, {"INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1008, 10, 0, 2)"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        SetUp();
        ecrire(QStringLiteral("dix.csv"), exportDe10);
        if (!c.avant.isEmpty())
            serveur::executer(c.avant);
        // Another client holds 20's sector 2.
        serveur::Verrou verrou(
            QStringLiteral("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = PCDE_IDDATA WHERE PCDE_ID = 2001"));
        // Taken after the extra statements of the case, so that for retirer-element the list of 10
        // includes the added sector 2.
        const QList<qint64> avant10 = serveur::details(10);
        const QList<qint64> avant20 = serveur::details(20);

        QProcess p;
        demarrer(p, c.arguments);
        // The process number used in the query below is known only once the process has started.
        ASSERT_TRUE(p.waitForStarted());
        // Looks for an active statement on a connection opened by this very process. Matching on
        // the process number and not on the SQL text lets one query serve all three commands.
        const QString enAttente = QStringLiteral(
            "SELECT COUNT(*) FROM MON$ATTACHMENTS a JOIN MON$STATEMENTS s ON s.MON$ATTACHMENT_ID = a.MON$ATTACHMENT_ID "
            "WHERE a.MON$REMOTE_PID = %1 AND s.MON$STATE = 1").arg(p.processId());
        QElapsedTimer attente;
        attente.start();
        while (serveur::entiers(enAttente).value(0) == 0 && attente.elapsed() < 8000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // ASSERT here, since a signal sent without a wait in progress would not test the
        // cancelling of a blocked call.
        ASSERT_LT(attente.elapsed(), 8000) << "l'écriture n'attend pas le verrou";

        ::kill(pid_t(p.processId()), SIGTERM);
        QElapsedTimer chrono;
        chrono.start();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_LT(chrono.elapsed(), 2000);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
        // The cancelled call ends in a database error inside the program, but the user asked for
        // the stop, so nothing may be printed about it.
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), QString());
        // The other client's update is rolled back, not committed, so any difference found below
        // can come from the program alone.
        verrou.annuler();
        EXPECT_EQ(serveur::details(10), avant10);
        EXPECT_EQ(serveur::details(20), avant20);
    }
}

// The configurations that use an item, held for good included, by
// configuration number; nothing is written for an item that does not exist.
TEST_F(Diffusion, Utilisations)
{
    // In the station list 50, a second configuration of Nord, comes before 20.
    serveur::executer({"UPDATE STATION SET STA_NOM = 'Sud; \"gare\"' WHERE STA_ID = 2",
                       "INSERT INTO PDA_CONFIGURATION VALUES (50, 1)",
                       "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (5001, 50, 3, 3)"});
    // Article 3 is used by 10 and 50 through ordinary rows and by 20 through the negative key; all
    // count. The station name with a semicolon and quotes follows the same quoting as labels in
    // the exports.
    Resultat r = lancer({"utilisations", "Article", "3"});
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    EXPECT_EQ(r.octets, bom + "configuration;station;nom_station\r\n"
                              "10;1;Nord\r\n"
                              "20;2;\"Sud; \"\"gare\"\"\"\r\n"
                              "50;1;Nord\r\n");
    EXPECT_EQ(r.erreur, QString());

    // The category is accepted in lower case. As with exporter, a file name leaves standard output
    // empty.
    r = lancer({"utilisations", "groupe", "1", "g.csv"});
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    EXPECT_EQ(r.sortie, QString());
    EXPECT_EQ(lire("g.csv"), bom + "configuration;station;nom_station\r\n40;4;Ouest\r\n");

    // An orphan row names no item.
    r = lancer({"utilisations", "Article", "999", "rien.csv"});
    // Configuration 20 does have a row for article 999, but existence is judged by the ARTICLE
    // table, so the answer is an error and not a list containing 20.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.erreur, QStringLiteral("Erreur : Article 999 n'existe pas.\n"));
    EXPECT_FALSE(QFile::exists(chemin("rien.csv")));
}

// One table of ajouter-element and retirer-element: what each writes, says
// and refuses; a refusal writes nothing.
TEST_F(Diffusion, AjouterEtRetirerElement)
{
    // The rows set by SetUp, per configuration. The loop derives the expected rows from this map,
    // so it has to follow any change made there.
    const QMap<qint64, QList<qint64>> avant{{10, {1, 3, 1002, 2001, 3001, 3002, 3003}},
                                             {20, {2, 3003, 3004, 3999}},
                                             {30, {}},
                                             {40, {1001}}};
    const struct Cas {
        const char* nom;
        // With --toutes, a configuration that holds the item by a negative key is skipped and
        // counted in the message. When it is named explicitly the whole command is refused:
        // removing article 3 from 10 and 20 leaves it in 10 as well. In "clé négative" the "--"
        // ends the options, so that -1 is read as a key.
        QStringList arguments;
        int code;
        QStringList sortie;
        QStringList erreur;
        qint64 element;          // code * 1000 + key
        // Gives the state of all four configurations, not just those in the arguments. Adding
        // article 3 everywhere writes to 30 and 40, while 10 and 20 have it already, hence {10,
        // 20, 30, 40}.
        QList<qint64> utilisent;  // the configurations whose rows hold it afterwards
        // Used by one case, which moves the held row to the smallest 64-bit key. The message must
        // show that key in full, so it may not be shortened or have its sign reversed on the way.
        const char* avant = nullptr;  // run first
    } cas[] = {
        {"ajouter à toutes", {"ajouter-element", "Article", "3", "--toutes"}, 0,
         {"Article 3 (Thé) : 2 ajouts, 2 configurations l'utilisent déjà, écrit."}, {}, 3003,
         {10, 20, 30, 40}},
        {"essai, casse ignorée", {"ajouter-element", "article", "4", "10", "30", "--essai"}, 0,
         {"Article 4 (Eau) : 2 ajouts, essai : rien n'est écrit."}, {}, 3004, {20}},
        {"ajouter à celles données", {"ajouter-element", "FILTRE", "1", "30", "10", "40"}, 0,
         {"Filtre 1 (Végétarien) : 2 ajouts, 1 configuration l'utilise déjà, écrit."}, {}, 2001,
         {10, 30, 40}},
        {"rien à ajouter", {"ajouter-element", "Groupe", "1", "40"}, 0,
         {"Groupe 1 (Pains) : aucun changement, 1 configuration l'utilise déjà, écrit."}, {}, 1001, {40}},
        {"retirer de toutes : la clé négative reste", {"retirer-element", "Article", "3", "--toutes"}, 0,
         {"Article 3 (Thé) : 1 retrait, 2 configurations ne l'utilisent pas, 1 configuration le garde (fixé par "
          "le système central), écrit."},
         {}, 3003, {20}},
        {"retirer de toutes, essai", {"retirer-element", "Secteur", "2", "--toutes", "--essai"}, 0,
         {"Secteur 2 (Crèmerie) : 1 retrait, 3 configurations ne l'utilisent pas, essai : rien n'est "
          "écrit."},
         {}, 2, {20}},
        {"retirer de celles données", {"retirer-element", "Secteur", "2", "20", "30"}, 0,
         {"Secteur 2 (Crèmerie) : 1 retrait, 1 configuration ne l'utilise pas, écrit."}, {}, 2, {}},
        {"retirer d'une configuration qui le garde", {"retirer-element", "Article", "3", "10", "20"}, 1, {},
         {"Erreur : dans la configuration 20 (Sud), Article 3 (Thé) est fixé par le système central (ligne de détail "
          "de clé -5) : le programme ne peut pas l'en retirer."},
         3003, {10, 20}},
        {"clé de détail la plus basse, telle qu'enregistrée", {"retirer-element", "Article", "3", "20"}, 1, {},
         {"Erreur : dans la configuration 20 (Sud), Article 3 (Thé) est fixé par le système central (ligne de détail "
          "de clé -9223372036854775808) : le programme ne peut pas l'en retirer."},
         3003, {10, 20}, "UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_ID = -9223372036854775808 WHERE PCDE_ID = -5"},
        {"clé inconnue", {"ajouter-element", "Article", "99", "--toutes"}, 1, {}, {"Erreur : Article 99 n'existe pas."},
         3099, {}},
        {"ligne orpheline", {"retirer-element", "Article", "999", "20"}, 1, {}, {"Erreur : Article 999 n'existe pas."},
         3999, {20}},
        {"clé négative", {"ajouter-element", "--", "Secteur", "-1", "10"}, 1, {}, {"Erreur : Secteur -1 n'existe pas."},
         -1, {}},
        {"configuration inconnue", {"ajouter-element", "Article", "4", "10", "99"}, 1, {},
         {"Erreur : la configuration 99 n'existe pas."}, 3004, {20}},
        {"configuration donnée deux fois", {"retirer-element", "Article", "4", "20", "10", "20"}, 1, {},
         {"Erreur : la configuration 20 est donnée deux fois."}, 3004, {20}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        if (c.avant)
            serveur::executer({QString::fromUtf8(c.avant)});
        const Resultat r = lancer(c.arguments);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.lignesSortie(), c.sortie);
        EXPECT_EQ(r.lignesErreur(), c.erreur);
        // Takes the initial rows of each configuration, removes the item, and puts it back where
        // the case says it is used. Any other row added or lost makes the lists differ, so side
        // effects are caught too. For article 3 after removal from all, 10 is expected without
        // 3003 and 20 still with it.
        for (auto a = avant.cbegin(); a != avant.cend(); ++a) {
            QList<qint64> attendus = a.value();
            attendus.removeAll(c.element);
            if (c.utilisent.contains(a.key()))
                attendus << c.element;
            // An item put back lands at the end of the list, while serveur::details gives the
            // numbers in ascending order.
            std::sort(attendus.begin(), attendus.end());
            EXPECT_EQ(serveur::details(a.key()), attendus) << a.key();
        }
    }
}

// utilisations, retirer-element, then ajouter-element given the
// configurations of the first file: the same file again.
TEST_F(Diffusion, AllerRetourElement)
{
    // Configuration 40 gets article 3 as well, so the first file lists 10, 20 and 40.
    serveur::executer({"INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (4002, 40, 3, 3)"});
    ASSERT_EQ(lancer({"utilisations", "Article", "3", "avant.csv"}).code, 0);
    const QByteArray avant = lire("avant.csv");
    QStringList arguments{"ajouter-element", "Article", "3"};
    // Skips the header and passes the first column, the configuration number, straight on as
    // arguments; this is the use the file format has to allow.
    for (const csv::TEnregistrement& e : csv::lire(avant).mid(1))
        arguments << e.champs.value(0);
    EXPECT_EQ(arguments.mid(3), (QStringList{"10", "20", "40"}));

    Resultat r = lancer({"retirer-element", "Article", "3", "--toutes"});
    ASSERT_EQ(r.code, 0) << r.erreur.toStdString();
    r = lancer({"utilisations", "Article", "3"});
    // 20 is left because its row has a negative key. The next command names it all the same, and
    // finding the item already used there must not be an error.
    EXPECT_EQ(r.octets, bom + "configuration;station;nom_station\r\n20;2;Sud\r\n");

    r = lancer(arguments);
    ASSERT_EQ(r.code, 0) << r.erreur.toStdString();
    ASSERT_EQ(lancer({"utilisations", "Article", "3", "apres.csv"}).code, 0);
    EXPECT_EQ(lire("apres.csv"), avant);
}

// A write that fails writes nothing and names its configuration, not the first.
TEST_F(Diffusion, ElementEnEchec)
{
    // Article 4 is used by 20 already, so the command has to add it to 10, 30 and 40, and only the
    // row for 40 breaks this constraint.
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI "
                       "CHECK (PCDE_IDPDAC <> 40 OR PCDE_IDDATA <> 4)"});
    const Resultat r = lancer({"ajouter-element", "Article", "4", "--toutes"});
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.sortie, QString());
    const QStringList erreurs = r.lignesErreur();
    // The server's text can span several lines, so the test fixes the first and the last and looks
    // for the constraint name anywhere. ASSERT guards the two accesses to the list.
    ASSERT_GE(erreurs.size(), 2) << r.erreur.toStdString();
    EXPECT_TRUE(erreurs.front().startsWith(QStringLiteral("Erreur lors de l'enregistrement. ("))) << r.erreur.toStdString();
    EXPECT_TRUE(r.erreur.contains(QStringLiteral("CK_ESSAI"))) << r.erreur.toStdString();
    EXPECT_EQ(erreurs.back(), QStringLiteral("Configuration 40 (Ouest) : échec, rien n'est écrit."));
    // The one remaining row is the original one of 20. Rows for 10 or 30 would mean that part of
    // the command had been kept; all its additions stand or fall together.
    EXPECT_EQ(serveur::entiers("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_TYPE = 3 AND PCDE_IDDATA = 4"),
              QList<qint64>{1});
}
