// The built program's command line: what it prints, its exit status, and
// that it neither starts the window's application nor connects to a server.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Resultat {
    int code = -1;
    QString sortie;
    QString erreur;
};

class LigneDeCommande : public testing::Test {
protected:
    // The configuration file points at a listener of ours: a connection
    // attempt would show there (and would hang the program).
    void SetUp() override
    {
        ASSERT_TRUE(programData.isValid());
        ASSERT_TRUE(ecoute.listen(QHostAddress::LocalHost, 0));
        QDir(programData.path()).mkpath(QStringLiteral("Zelvor System"));
        QFile conf(cheminConfiguration());
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("[Serveur0]\nIPServeur=127.0.0.1/%1\nMotDePasse=\n").arg(ecoute.serverPort()).toUtf8());
    }

    QString cheminConfiguration() const
    {
        return programData.path() + QStringLiteral("/Zelvor System/zelvorKT4.conf");
    }

    Resultat lancer(const QStringList& arguments)
    {
        // No display: building the window's application would abort the
        // program, so a normal exit shows that none was built.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("PROGRAMDATA"), programData.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PROGRAMME), arguments);
        Resultat r;
        const bool fini = p.waitForFinished(10000);
        EXPECT_TRUE(fini) << "toujours en cours: " << arguments.join(' ').toStdString();
        if (!fini) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
        r.code = p.exitCode();
        r.sortie = QString::fromUtf8(p.readAllStandardOutput());
        r.erreur = QString::fromUtf8(p.readAllStandardError());
        EXPECT_FALSE(ecoute.waitForNewConnection(0)) << "connexion tentée: " << arguments.join(' ').toStdString();
        return r;
    }

    QTemporaryDir programData;
    QTcpServer ecoute;
};

TEST_F(LigneDeCommande, VersionEtAide)
{
    const QString version = QStringLiteral("configuration-pda " VERSION_PROGRAMME "\n");
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
        SCOPED_TRACE(option.toStdString());
        const Resultat r = lancer({option});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.sortie.toStdString(), version.toStdString());
        EXPECT_EQ(r.erreur.toStdString(), "");
    }
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        SCOPED_TRACE(option.toStdString());
        const Resultat r = lancer({option});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.sortie.contains(QStringLiteral("-h, --help"))) << r.sortie.toStdString();
        EXPECT_TRUE(r.sortie.contains(QStringLiteral("-v, --version"))) << r.sortie.toStdString();
        EXPECT_TRUE(r.sortie.contains(cheminConfiguration())) << r.sortie.toStdString();
        for (const char* texte : {"exporter CONFIGURATION [FICHIER]", "exporter --toutes [FICHIER]",
                                  "importer CONFIGURATION FICHIER [--remplacer|--ajouter] [--essai]",
                                  "copier SOURCE CIBLE [CIBLE…] [--remplacer|--ajouter] [--essai]", "--toutes",
                                  "--remplacer", "--ajouter", "--essai", "--ignorer-libelles", "128 + n"})
            EXPECT_TRUE(r.sortie.contains(QString::fromUtf8(texte))) << texte;
        EXPECT_EQ(r.erreur.toStdString(), "");
    }
}

// Every other option or argument is refused with a message naming it, and
// so is a mode given the wrong arguments, before any connection.
TEST_F(LigneDeCommande, RefusDuReste)
{
    const struct {
        QStringList arguments;
        QString nomme;
    } cas[] = {
        {{QStringLiteral("--plein-ecran")}, QStringLiteral("plein-ecran")},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen")}, QStringLiteral("platform")},
        {{QStringLiteral("--help-all")}, QStringLiteral("help-all")},
        {{QStringLiteral("--version=2")}, QStringLiteral("--version")},
        {{QStringLiteral("serveur.conf")}, QStringLiteral("serveur.conf")},
        {{QStringLiteral("--"), QStringLiteral("--version")}, QStringLiteral("--version")},
        {{QStringLiteral("exporte"), QStringLiteral("12")}, QStringLiteral("exporte")},
        {{QStringLiteral("--essai")}, QStringLiteral("--essai")},
        {{QStringLiteral("exporter")}, QStringLiteral("exporter CONFIGURATION [FICHIER]")},
        {{QStringLiteral("exporter"), QStringLiteral("12"), QStringLiteral("a.csv"), QStringLiteral("b.csv")},
         QStringLiteral("exporter CONFIGURATION [FICHIER]")},
        {{QStringLiteral("exporter"), QStringLiteral("douze")}, QStringLiteral("douze")},
        {{QStringLiteral("exporter"), QStringLiteral("12"), QStringLiteral("--essai")}, QStringLiteral("--essai")},
        {{QStringLiteral("importer"), QStringLiteral("12")}, QStringLiteral("importer CONFIGURATION FICHIER")},
        {{QStringLiteral("importer"), QStringLiteral("12"), QStringLiteral("a.csv"), QStringLiteral("--toutes")},
         QStringLiteral("--toutes")},
        {{QStringLiteral("importer"), QStringLiteral("12"), QStringLiteral("a.csv"), QStringLiteral("--ajouter"),
          QStringLiteral("--remplacer")},
         QStringLiteral("--ajouter")},
        {{QStringLiteral("copier"), QStringLiteral("12")}, QStringLiteral("copier SOURCE CIBLE")},
        {{QStringLiteral("copier"), QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("--ignorer-libelles")},
         QStringLiteral("--ignorer-libelles")},
        {{QStringLiteral("copier"), QStringLiteral("12"), QStringLiteral("-3")}, QStringLiteral("3")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Resultat r = lancer(c.arguments);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.sortie.toStdString(), "");
        EXPECT_TRUE(r.erreur.startsWith(QStringLiteral("configuration-pda: "))) << r.erreur.toStdString();
        EXPECT_TRUE(r.erreur.contains(c.nomme)) << r.erreur.toStdString();
    }
}

}  // namespace
