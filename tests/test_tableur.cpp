// An export as operators take it through their spreadsheet: opened and saved
// again as CSV by LibreOffice Calc, as a French workstation saves it (';',
// Windows-1252), then imported back by the real program. The labels hold the
// typography of the workstations' Windows programs, stored as its bytes.

#include "Commande.h"
#include "Outils.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace {

// A label as the bytes a Windows program stores.
QString octets(const QByteArray& libelle)
{
    return QStringLiteral("_ISO8859_1 x'%1'").arg(QString::fromLatin1(libelle.toHex()));
}

class Tableur : public testing::Test, public Commande {
protected:
    // Configuration 10 uses an item of each category, their labels typed on
    // the workstations; 20 uses nothing.
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO STATION VALUES (2, 'Sud')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
            QStringLiteral("INSERT INTO ARTICLE_SECTEUR VALUES (1, %1)").arg(octets("\xC9picerie fine")),
            QStringLiteral("INSERT INTO ARTICLE_SECTEUR VALUES (2, %1)").arg(octets("Boulangerie; \"maison\"")),
            QStringLiteral("INSERT INTO ARTICLE_GROUPE VALUES (1, %1)").arg(octets("P\xE2tisserie \x96 viennoiserie")),
            QStringLiteral("INSERT INTO ARTICLE VALUES (1, %1)").arg(octets("Pain d\x92\xE9pice")),
            QStringLiteral("INSERT INTO ARTICLE VALUES (2, %1)").arg(octets("\x8C" "ufs frais \x96 6 pi\xE8" "ces")),
            QStringLiteral("INSERT INTO ARTICLE VALUES (3, %1)").arg(octets("\x93" "Bio\x94 caf\xE9 moulu 250 g")),
            QStringLiteral("INSERT INTO ARTICLE VALUES (4, %1)").arg(octets("Cr\xE8me br\xFBl\xE9" "e\x85")),
            QStringLiteral("INSERT INTO ARTICLE VALUES (5, %1)").arg(octets("Ch\xE8que cadeau 20 \x80")),
            QStringLiteral("INSERT INTO ARTICLE VALUES (6, %1)").arg(octets("C\x9Cur de b\x9Cuf")),
            QStringLiteral("INSERT INTO FILTRE VALUES (1, %1)").arg(octets("Sans gluten")),
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1001, 10, 0, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1002, 10, 0, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1003, 10, 1, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1004, 10, 3, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1005, 10, 3, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1006, 10, 3, 3)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1007, 10, 3, 4)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1008, 10, 3, 5)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1009, 10, 3, 6)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1010, 10, 2, 1)",
        });
    }


    // LibreOffice Calc without a display, in a profile of its own, opens
    // FICHIER as a double-click on a French workstation does (UTF-8, ';',
    // French numbers, formulas not evaluated) and saves it again as CSV with
    // ';' in Windows-1252 ("ANSI"), into sortie/.
    void enregistrerParLeTableur(const QString& nom) const
    {
        const QString profil = chemin(QStringLiteral("profil"));
        QProcess p;
        // A group of its own: soffice starts the office in a child, which a timeout must end too.
        p.setChildProcessModifier([] { ::setsid(); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(dossier());
        p.start(QStringLiteral("soffice"),
                {"--headless", "--norestore", "--nolockcheck",
                 "-env:UserInstallation=" + QUrl::fromLocalFile(profil).toString(),
                 "--infilter=Text - txt - csv (StarCalc):59,34,76,1,,1036,false,false,,,,,false",
                 "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,ANSI,1,,1036", "--outdir",
                 chemin(QStringLiteral("sortie")), chemin(nom)});
        ASSERT_TRUE(p.waitForStarted()) << "soffice ne démarre pas (bash scripts/installer.sh) : "
                                        << p.errorString().toStdString();
        if (!p.waitForFinished(120000)) {
            ::kill(-pid_t(p.processId()), SIGKILL);
            p.waitForFinished();
            FAIL() << "LibreOffice n'a pas fini en 120 s : " << p.readAll().toStdString();
        }
        ASSERT_TRUE(QFile::exists(chemin(QStringLiteral("sortie/") + nom))) << p.readAll().toStdString();
    }

};

}  // namespace

TEST_F(Tableur, AllerRetourParLibreOffice)
{
    const Resultat exporte = lancer({"exporter", "10", "dix.csv"});
    ASSERT_EQ(exporte.code, 0) << exporte.erreur.toStdString();
    const QByteArray dix = lire(QStringLiteral("dix.csv"));
    // The workstations' typography as its characters, in UTF-8.
    QStringList lignes = QString::fromUtf8(dix).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    std::sort(lignes.begin() + 1, lignes.end());
    EXPECT_EQ(lignes, (QStringList{"\uFEFF" "categorie;code;id;libelle", "Article;3;1;Pain d’épice",
                                   "Article;3;2;Œufs frais – 6 pièces", "Article;3;3;“Bio” café moulu 250 g",
                                   "Article;3;4;Crème brûlée…", "Article;3;5;Chèque cadeau 20 €",
                                   "Article;3;6;Cœur de bœuf", "Filtre;2;1;Sans gluten",
                                   "Groupe;1;1;Pâtisserie – viennoiserie", "Secteur;0;1;Épicerie fine",
                                   "Secteur;0;2;\"Boulangerie; \"\"maison\"\"\""}));

    enregistrerParLeTableur(QStringLiteral("dix.csv"));
    const QByteArray tableur = lire(QStringLiteral("sortie/dix.csv"));
    // What a French workstation writes: the same typography as single bytes.
    EXPECT_TRUE(tableur.contains("Pain d\x92\xE9pice")) << tableur.toStdString();
    EXPECT_TRUE(tableur.contains("C\x9Cur de b\x9Cuf")) << tableur.toStdString();

    // Into the same configuration, emptied meanwhile: the same items, labels checked.
    const QList<qint64> avant = serveur::details(10);
    serveur::executer({"DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = 10"});
    const Resultat importe = lancer({"importer", "10", "sortie/dix.csv"});
    EXPECT_EQ(importe.code, 0);
    EXPECT_EQ(importe.erreur, QStringLiteral("sortie/dix.csv : fichier lu en Windows-1252\n"));
    EXPECT_TRUE(importe.sortie.endsWith("Configuration 10 (Nord) : 10 ajouts, écrit.\n"))
        << importe.sortie.toStdString();
    EXPECT_EQ(serveur::details(10), avant);
    EXPECT_EQ(lancer({"exporter", "10"}).sortie, QString::fromUtf8(dix));

    // Into another configuration too, and a label that is not the database's is still refused.
    EXPECT_EQ(lancer({"importer", "20", "sortie/dix.csv"}).code, 0);
    EXPECT_EQ(lancer({"exporter", "20"}).sortie, QString::fromUtf8(dix));
    QByteArray autre = tableur;
    autre.replace("Pain d\x92\xE9pice", "Pain d'\xE9pice");
    ecrire(QStringLiteral("autre.csv"), autre);
    const Resultat refus = lancer({"importer", "20", "autre.csv"});
    EXPECT_EQ(refus.code, 1);
    EXPECT_TRUE(refus.erreur.contains(
        QStringLiteral("libellé « Pain d'épice » au lieu de « Pain d’épice » pour Article 1")))
        << refus.erreur.toStdString();
}
