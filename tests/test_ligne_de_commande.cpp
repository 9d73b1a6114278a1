// The built program's command line: what it prints, its exit status, and
// that it neither starts the window's application nor connects to a server.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What one run leaves behind: its exit status and its two output streams, kept apart so that a
// test can require one of them to be empty.
struct Resultat {
    // Stays at -1 when the run had to be killed. No test expects that value, so the caller's check
    // of the status fails too.
    int code = -1;
    QString sortie;
    QString erreur;
};

// Every test runs the built program as a child process through lancer(), which itself checks that
// the run ended in time, did not crash and left no connection at the listener. A test prepares the
// configuration file and env first, then compares the exit status and the two streams with what it
// expects.
class LigneDeCommande : public testing::Test {
protected:
    // The configuration file points at a listener of ours: a connection
    // attempt would show there (and would hang the program).
    void SetUp() override
    {
        // A fatal failure here keeps the test's body from running.
        ASSERT_TRUE(programData.isValid());
        // Port 0 lets the system choose a free port; serverPort() below gives the one obtained,
        // for the file.
        ASSERT_TRUE(ecoute.listen(QHostAddress::LocalHost, 0));
        QDir(programData.path()).mkpath(QStringLiteral("Zelvor System"));
        QFile conf(cheminConfiguration());
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("[Serveur0]\nIPServeur=127.0.0.1/%1\nMotDePasse=\n").arg(ecoute.serverPort()).toUtf8());

        // No display: building the window's application would abort the
        // program, so a normal exit shows that none was built.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Set outright, because the environment running the tests may name a platform that needs
        // no display, and the absence of one would then prove nothing.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("PROGRAMDATA"), programData.path());
    }

    // Used both to write the file and to build the expected texts, as the program prints this path
    // in its help and its messages.
    QString cheminConfiguration() const
    {
        return programData.path() + QStringLiteral("/Zelvor System/zelvorKT4.conf");
    }

    // Runs the program to its end with the current env. The arguments go as a list, without a
    // shell, so spaces or an empty argument would need no quoting.
    Resultat lancer(const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PROGRAMME), arguments);
        Resultat r;
        const bool fini = p.waitForFinished(10000);
        EXPECT_TRUE(fini) << "toujours en cours: " << arguments.join(' ').toStdString();
        // The process is killed and waited for before p is destroyed, and the default Resultat is
        // returned: nothing read from an unfinished run is compared.
        if (!fini) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        // After a crash the exit code means nothing, so the way the process ended is checked
        // first. The error output is read for the message only if this check fails.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
        r.code = p.exitCode();
        r.sortie = QString::fromUtf8(p.readAllStandardOutput());
        r.erreur = QString::fromUtf8(p.readAllStandardError());
        // No wait is needed: the program has ended, so a connection it made to this port would
        // already be queued. This covers only runs whose file still names the listener.
        EXPECT_FALSE(ecoute.waitForNewConnection(0)) << "connexion tentée: " << arguments.join(' ').toStdString();
        return r;
    }

    QTemporaryDir programData;
    QTcpServer ecoute;
    // A copy of the tests' own environment, so that the program finds its libraries as usual. Each
    // test has its own fixture object, so what one test removes or inserts does not reach the
    // next.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

TEST_F(LigneDeCommande, VersionEtAide)
{
    // Compared with the whole output, so a single extra line would fail. The macro has to be a
    // string literal, since it is joined to its neighbours when compiled.
    const QString version = QStringLiteral("configuration-pda " VERSION_PROGRAMME "\n");
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
        SCOPED_TRACE(option.toStdString());
        const Resultat r = lancer({option});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.sortie.toStdString(), version.toStdString());
        EXPECT_EQ(r.erreur.toStdString(), "");
    }
    // Both spellings must give the same help. The configuration path is looked for between the end
    // of its heading and a blank line, which shows that it is the only one listed.
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        SCOPED_TRACE(option.toStdString());
        const Resultat r = lancer({option});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.sortie.contains(QStringLiteral("-h, --help"))) << r.sortie.toStdString();
        EXPECT_TRUE(r.sortie.contains(QStringLiteral("-v, --version"))) << r.sortie.toStdString();
        // PROGRAMDATA's file alone: the user's and the system's are not tried.
        EXPECT_TRUE(r.sortie.contains(QStringLiteral("existe\n  %1 (utilisé)\n\n").arg(cheminConfiguration())))
            << r.sortie.toStdString();
        // Looked for one by one, so that a failure names the text that is missing. They are
        // decoded from UTF-8 because some hold an ellipsis character.
        for (const char* texte : {"exporter CONFIGURATION [FICHIER]", "exporter --toutes [FICHIER]",
                                  "importer CONFIGURATION FICHIER [--remplacer|--ajouter] [--essai]",
                                  "copier SOURCE CIBLE [CIBLE…] [--remplacer|--ajouter] [--essai]",
                                  "utilisations CATEGORIE CLE [FICHIER]",
                                  "ajouter-element CATEGORIE CLE (CONFIGURATION… | --toutes) [--essai]",
                                  "retirer-element CATEGORIE CLE (CONFIGURATION… | --toutes) [--essai]", "--toutes",
                                  "--remplacer", "--ajouter", "--essai", "--ignorer-libelles", "128 + n"})
            EXPECT_TRUE(r.sortie.contains(QString::fromUtf8(texte))) << texte;
        EXPECT_EQ(r.erreur.toStdString(), "");
    }
}

// Without PROGRAMDATA the help lists the user's and the system's places in
// the order they are tried, and marks the first that holds a file.
TEST_F(LigneDeCommande, AideListeLesEmplacements)
{
    // The index is the rank in the search: 0 is tried first, 2 last. The folders start empty and
    // are removed with the test.
    QTemporaryDir dossiers[3];  // XDG_CONFIG_HOME, then the two of XDG_CONFIG_DIRS
    const auto chemin = [&](int i) { return dossiers[i].filePath(QStringLiteral("Zelvor System/zelvorKT4.conf")); };
    // SetUp() set this variable, and with it the other places would not be tried.
    env.remove(QStringLiteral("PROGRAMDATA"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dossiers[0].path());
    // The system's folders are separated by colons and tried from left to right, so dossiers[1]
    // comes before dossiers[2].
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dossiers[1].path() + ':' + dossiers[2].path());
    // Each run adds a file before those already there: it is the one used.
    for (const int utilise : {-1, 2, 1, 0}) {
        SCOPED_TRACE(utilise);
        // With -1 nothing is created, and the help has to say that no file exists. Then 2 creates
        // the last file, 1 adds the middle one and 0 the first: by the last pass all three exist
        // and only the first is marked.
        if (utilise >= 0) {
            ASSERT_TRUE(QDir(dossiers[utilise].path()).mkpath(QStringLiteral("Zelvor System")));
            // Opening for writing is enough to create the file, and the temporary closes it at
            // once. It stays empty: the help marks a file because it exists, whatever it holds.
            ASSERT_TRUE(QFile(chemin(utilise)).open(QIODevice::WriteOnly));
        }
        // The whole list is built, with its order and its marks, rather than each path being
        // looked for alone: a path out of place or a second mark would fail.
        QString attendu = QStringLiteral("Serveur et mot de passe : lus dans le premier de ces fichiers qui existe\n");
        for (int i = 0; i < 3; ++i)
            attendu += QStringLiteral("  ") + chemin(i) + (i == utilise ? QStringLiteral(" (utilisé)\n") : "\n");
        if (utilise < 0)
            attendu += QStringLiteral("  (aucun n'existe)\n");
        const Resultat r = lancer({QStringLiteral("--help")});
        EXPECT_EQ(r.code, 0);
        // The added line feed requires a blank line after the list, so nothing may follow the last
        // place.
        EXPECT_TRUE(r.sortie.contains(attendu + '\n')) << r.sortie.toStdString();
    }
    // A plain file where the user's folder goes stops the search there,
    // though the system's places hold files.
    ASSERT_TRUE(QDir(dossiers[0].filePath(QStringLiteral("Zelvor System"))).removeRecursively());
    // The folder was removed first, as a file cannot be created under the name of an existing
    // folder.
    ASSERT_TRUE(QFile(dossiers[0].filePath(QStringLiteral("Zelvor System"))).open(QIODevice::WriteOnly));
    const Resultat r = lancer({QStringLiteral("--help")});
    EXPECT_EQ(r.code, 0);
    // The first place carries the reason for the stop, and the two others are still listed but
    // without "(utilisé)", although the loop left a file in each.
    EXPECT_TRUE(r.sortie.contains(QStringLiteral("existe\n  %1 (inutilisable, la recherche s'arrête là)\n"
                                                 "    Le dossier de configuration « %2/Zelvor System » ne peut pas "
                                                 "être utilisé : ce n'est pas un dossier\n  %3\n  %4\n\n")
                                      .arg(chemin(0), dossiers[0].path(), chemin(1), chemin(2))))
        << r.sortie.toStdString();
}

// A file that holds the password and that anyone may read: --help says so
// under its line, a mode warns once on standard error, then goes on.
TEST_F(LigneDeCommande, MotDePasseLisibleParTous)
{
    // Each row changes one thing from the first: reading by the group instead of by everyone gives
    // no warning, and neither does an empty password in a file that everyone can read.
    const struct {
        const char* motDePasse;
        QFile::Permissions droits;
        bool averti;
    } cas[] = {
        {"03A807EB0B3C0F6012BC16EC1A081E4D2194", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, true},
        {"03A807EB0B3C0F6012BC16EC1A081E4D2194", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, false},
        {"", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther, false},
    };
    // The path fills both %1 marks, once in the sentence and once in the command to type.
    const QString avertissement =
        QStringLiteral("configuration-pda: attention : tout utilisateur du poste peut lire le mot de passe du "
                       "fichier de configuration « %1 » ; à corriger par : chmod o-r '%1'\n")
            .arg(cheminConfiguration());
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.motDePasse << " " << int(c.droits));
        {
            // A closed port: the mode fails at once, after the warning.
            QFile conf(cheminConfiguration());
            // The inner block closes the file, and so writes it out, before the program reads it.
            // The listener's address is replaced because it would accept the connection and never
            // answer, leaving the program waiting until it is killed.
            ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
            conf.write(QByteArrayLiteral("[Serveur0]\nIPServeur=127.0.0.1/1\nMotDePasse=") + c.motDePasse + '\n');
        }
        // Set for each case, since rewriting an existing file keeps the permissions it had.
        ASSERT_TRUE(QFile::setPermissions(cheminConfiguration(), c.droits));

        const Resultat aide = lancer({QStringLiteral("--help")});
        EXPECT_EQ(aide.code, 0);
        const QString ligne = QStringLiteral("\n  %1 (utilisé)\n").arg(cheminConfiguration());
        const QString marque = QStringLiteral("    mot de passe lisible par tous : chmod o-r '%1'\n").arg(cheminConfiguration());
        // Without a warning the file's line must be followed directly by a blank line, which
        // leaves no room for the mark; with one, the mark must come directly after it.
        EXPECT_TRUE(aide.sortie.contains(ligne + (c.averti ? marque : QStringLiteral("\n")))) << aide.sortie.toStdString();

        const Resultat mode = lancer({QStringLiteral("exporter"), QStringLiteral("12")});
        EXPECT_EQ(mode.code, 1);
        const QString echec = QStringLiteral("Erreur lors de la connexion: ");
        // Everything printed before the connection's failure must be exactly the warning, or
        // nothing at all. A warning given twice, or after the failure, would not match.
        EXPECT_EQ(mode.erreur.left(mode.erreur.indexOf(echec)), c.averti ? avertissement : QString())
            << mode.erreur.toStdString();
        // The connection's failure names the file and the server tried.
        EXPECT_TRUE(mode.erreur.endsWith(QStringLiteral("Fichier de configuration : « %1 ». Base : "
                                                        "« 127.0.0.1/1:KT4_GESTION », utilisateur SYSDBA.\n")
                                             .arg(cheminConfiguration())))
            << mode.erreur.toStdString();
    }
}

// Every other option or argument is refused with a message naming it, and
// so is a mode given the wrong arguments, before any connection.
TEST_F(LigneDeCommande, RefusDuReste)
{
    // nomme is the part of the message that tells the user what was refused: the option or
    // argument itself, or the usage line of the mode when the number of arguments is wrong. After
    // "--", "--version" is a plain argument and is refused like any other. For the target "-3"
    // only the digit is looked for. "--toutes" without a mode must be answered with the modes that
    // take it.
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
        {{QStringLiteral("--toutes")}, QStringLiteral("exporter, ajouter-element ou retirer-element")},
        {{QStringLiteral("utilisations"), QStringLiteral("Article")}, QStringLiteral("utilisations CATEGORIE CLE")},
        {{QStringLiteral("utilisations"), QStringLiteral("Article"), QStringLiteral("1"), QStringLiteral("a.csv"),
          QStringLiteral("b.csv")},
         QStringLiteral("utilisations CATEGORIE CLE")},
        {{QStringLiteral("utilisations"), QStringLiteral("Article"), QStringLiteral("1"), QStringLiteral("--toutes")},
         QStringLiteral("--toutes")},
        {{QStringLiteral("ajouter-element"), QStringLiteral("Magasin"), QStringLiteral("1"), QStringLiteral("12")},
         QStringLiteral("catégorie « Magasin » inconnue : Secteur, Groupe, Article ou Filtre.")},
        {{QStringLiteral("ajouter-element"), QStringLiteral("Article"), QStringLiteral("1,5"), QStringLiteral("12")},
         QStringLiteral("« 1,5 »")},
        {{QStringLiteral("ajouter-element"), QStringLiteral("Article"), QStringLiteral("1")},
         QStringLiteral("ajouter-element CATEGORIE CLE")},
        {{QStringLiteral("retirer-element"), QStringLiteral("Article"), QStringLiteral("1"), QStringLiteral("12"),
          QStringLiteral("--toutes")},
         QStringLiteral("retirer-element CATEGORIE CLE")},
        {{QStringLiteral("retirer-element"), QStringLiteral("Article"), QStringLiteral("1"), QStringLiteral("douze")},
         QStringLiteral("douze")},
        {{QStringLiteral("ajouter-element"), QStringLiteral("Article"), QStringLiteral("1"), QStringLiteral("12"),
          QStringLiteral("--ajouter")},
         QStringLiteral("--ajouter ne s'emploie pas avec ajouter-element")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The configuration file still names the listener here, so lancer() also checks that the
        // refusal came without a connection.
        const Resultat r = lancer(c.arguments);
        EXPECT_EQ(r.code, 1);
        // The refusal goes to standard error alone, so output redirected to a file would stay
        // empty.
        EXPECT_EQ(r.sortie.toStdString(), "");
        EXPECT_TRUE(r.erreur.startsWith(QStringLiteral("configuration-pda: "))) << r.erreur.toStdString();
        EXPECT_TRUE(r.erreur.contains(c.nomme)) << r.erreur.toStdString();
    }
}

}  // namespace
