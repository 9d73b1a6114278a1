// The real program on a real X server with a window manager, driven from
// outside by mouse and keyboard events (xdotool) and read as a screen reader
// reads it. Runs in a desktop of its own (tests/dans_un_bureau.cpp).

#include "Lecteur.h"
#include "ProgrammeReel.h"
#include "ServeurPrive.h"

#include "db/Firebird.h"
#include "soutien/SessionX.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

qint64 attachements(qint64 pid)
{
    return serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1").arg(pid))
        .value(0);
}

using soutien::xdotool;

// The window of that title, once it is shown.
QString fenetre(const QString& titre) { return soutien::fenetreX(titre); }

// True once cond() holds, polled for up to delai milliseconds.
bool attendre(const std::function<bool()>& cond, int delai)
{
    QElapsedTimer chrono;
    chrono.start();
    while (!cond()) {
        if (chrono.elapsed() > delai)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class Programme : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "à lancer sous xvfb-run";
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'S1')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'S2')",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000001, 10, 0, 1)",
        });
        // A case may have pointed it elsewhere.
        serveur::ecrireConfiguration(reel.programData(), serveur::adresse(), serveur::motDePasse());
    }
    void TearDown() override
    {
        if (programme.state() != QProcess::NotRunning) {
            programme.kill();
            programme.waitForFinished();
        }
    }

    // Starts the program and waits for its window; returns the window's id.
    QString demarrer() { return reel.demarrer(); }

    // Starts the program and double-clicks the first "Disponible" sector: a
    // move is pending, as a screen reader reads the lists.
    void demarrerAvecUnDeplacement()
    {
        const QString id = demarrer();
        ASSERT_FALSE(id.isEmpty());
        // Well inside the first row of the list at 16, 24 of the "Secteur" page,
        // whatever the exact frame of the page control.
        xdotool({"mousemove", "--window", id, "340", "66", "click", "--repeat", "2", "--delay", "80", "1"});
        ASSERT_TRUE(attendre([] { return lire(QStringLiteral("Utilisé (Secteur)")).noms() == QStringList{"S1", "S2"}; },
                             5000));
        EXPECT_TRUE(lire(QStringLiteral("Disponible (Secteur)")).noms().isEmpty());
        ASSERT_EQ(programme.state(), QProcess::Running);
        ASSERT_EQ(attachements(programme.processId()), 1);
    }

    // Alt+F4 with a move pending: the question "Confirmer" is shown.
    void fermerAvecQuestion()
    {
        xdotool({"key", "--clearmodifiers", "alt+F4"});
        ASSERT_FALSE(fenetre(QStringLiteral("Confirmer")).isEmpty());
    }

    ProgrammeReel reel;
    QProcess& programme = reel.processus;
};

// The private server stopped (SIGSTOP) for the life of this object: every
// call to it blocks.
class ServeurFige {
public:
    ServeurFige() : m_pid(serveur::pid()) { ::kill(m_pid, SIGSTOP); }
    ~ServeurFige() { ::kill(m_pid, SIGCONT); }
    ServeurFige(const ServeurFige&) = delete;
    ServeurFige& operator=(const ServeurFige&) = delete;

private:
    qint64 m_pid;
};


}  // namespace

TEST_F(Programme, FermetureAvecOuiEnregistre)
{
    demarrerAvecUnDeplacement();
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    const QString question = fenetre(QStringLiteral("Confirmer"));
    ASSERT_FALSE(question.isEmpty());
    xdotool({"windowactivate", "--sync", question, "key", "o"});
    ASSERT_TRUE(programme.waitForFinished(10000));
    EXPECT_EQ(programme.exitCode(), 0);
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2}));
}

// Whatever the program is doing, SIGTERM, SIGINT and SIGHUP end it within 2 s
// with the status 128 + n, without writing what the operator did not confirm,
// and its attachment is gone once the server runs; so do they a program
// without an event loop, poste_enregistrement.
TEST_F(Programme, UnSignalTermineDansTousLesEtats)
{
    // Another client, whose uncommitted change makes a save wait.
    std::unique_ptr<serveur::Verrou> verrou;
    const auto verrouiller = [&](const char* sql) {
        verrou = std::make_unique<serveur::Verrou>(QString::fromLatin1(sql));
    };
    const auto attendreLeVerrou = [&] {
        const auto enAttente = [&] {
            return serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS s JOIN MON$ATTACHMENTS a "
                                                   "ON a.MON$ATTACHMENT_ID = s.MON$ATTACHMENT_ID "
                                                   "WHERE a.MON$REMOTE_PID = %1 AND s.MON$STATE = 1")
                                        .arg(programme.processId()))
                       .value(0) > 0;
        };
        ASSERT_TRUE(attendre(enAttente, 5000));
    };
    // A host that accepts the connection and never answers.
    QTcpServer muet;
    ASSERT_TRUE(muet.listen(QHostAddress::LocalHost));
    const auto connecterAuMuet = [&](const char* executable, const QStringList& arguments) {
        serveur::ecrireConfiguration(reel.programData(), "127.0.0.1/" + QString::number(muet.serverPort()),
                                     serveur::motDePasse());
        programme.start(QString::fromLocal8Bit(executable), arguments);
        ASSERT_TRUE(programme.waitForStarted());
        ASSERT_TRUE(muet.waitForNewConnection(20000));
        QThread::msleep(200);
    };
    std::unique_ptr<ServeurFige> fige;
    // poste_enregistrement next to a client library whose cancel never returns.
    QTemporaryDir sansAnnulation;
    const QString posteSansAnnulation = sansAnnulation.filePath(QStringLiteral("poste_enregistrement"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(POSTE_ENREGISTREMENT), posteSansAnnulation));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ANNULATION_BLOQUEE), sansAnnulation.filePath(QStringLiteral("libfbclient.so.2"))));

    constexpr int seul = 1500, echeance = 2000, aussitot = 1000;
    const struct Cas {
        const char* nom;
        int signal;
        std::function<void()> preparer;  // brings the program into the state
        // Ms from the signal to the end, at most: where the program unwinds on
        // its own, before the deadline (1.6 s); where it cannot, the deadline;
        // where it ends at once, much less.
        int delai;
        bool deuxFois = false;     // a second signal 100 ms after the first
        int auMoins = 0;           // ms: where nothing but the deadline can end it
    } cas[] = {
        {"au repos, SIGTERM", SIGTERM, [&] { demarrerAvecUnDeplacement(); }, seul},
        {"au repos, SIGINT", SIGINT, [&] { demarrerAvecUnDeplacement(); }, seul},
        {"au repos, SIGHUP", SIGHUP, [&] { demarrerAvecUnDeplacement(); }, seul},
        {"question posée", SIGTERM,
         [&] {
             demarrerAvecUnDeplacement();
             fermerAvecQuestion();
         },
         seul},
        {"enregistrement qui attend un verrou", SIGHUP,
         [&] {
             demarrerAvecUnDeplacement();
             // The key the program's row will get, taken by the other client.
             verrouiller("EXECUTE BLOCK AS DECLARE g VARCHAR(63); DECLARE k BIGINT; BEGIN "
                         "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                         "'PDA_CONFIGURATION_DETAIL' AND RDB$FIELD_NAME = 'PCDE_ID' INTO g; "
                         "EXECUTE STATEMENT 'SELECT GEN_ID(' || g || ', 0) + 1 FROM RDB$DATABASE' INTO k; "
                         "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (:k, 10, 0, 2); END");
             fermerAvecQuestion();
             xdotool({"windowactivate", "--sync", fenetre(QStringLiteral("Confirmer")), "key", "o"});
             attendreLeVerrou();
         },
         seul},
        {"connexion à un hôte muet", SIGINT, [&] { connecterAuMuet(PROGRAMME, {}); }, echeance},
        {"deuxième signal", SIGHUP, [&] { connecterAuMuet(PROGRAMME, {}); }, aussitot, true},
        {"chargement d'un serveur figé", SIGTERM,
         [&] {
             const QString id = demarrer();
             fige = std::make_unique<ServeurFige>();
             // Anywhere in the station list: the configuration is loaded again.
             xdotool({"mousemove", "--window", id, "100", "300", "click", "1"});
             QThread::msleep(300);
         },
         echeance},
        {"après la boucle d'événements", SIGINT,
         [&] {
             const QString id = demarrer();
             fige = std::make_unique<ServeurFige>();
             // Quitter: the loop ends, then the detach waits on the server.
             xdotool({"mousemove", "--window", id, "901", "583", "click", "1"});
             QThread::msleep(500);
         },
         aussitot},
        {"sans boucle, enregistrement qui attend un verrou", SIGTERM,
         [&] {
             // Its save deletes S1's row first.
             verrouiller("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = 1 WHERE PCDE_ID = 1000001");
             programme.start(QStringLiteral(POSTE_ENREGISTREMENT), {QStringLiteral("10")});
             ASSERT_TRUE(programme.waitForStarted());
             attendreLeVerrou();
         },
         seul},
        {"sans boucle, connexion à un hôte muet", SIGHUP,
         [&] { connecterAuMuet(POSTE_ENREGISTREMENT, {QStringLiteral("10")}); }, echeance},
        {"sans boucle, enregistrement qui attend un verrou, annulation qui ne revient pas", SIGTERM,
         [&] {
             verrouiller("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = 1 WHERE PCDE_ID = 1000001");
             programme.start(posteSansAnnulation, {QStringLiteral("10")});
             ASSERT_TRUE(programme.waitForStarted());
             attendreLeVerrou();
         },
         echeance, false, 1500},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        c.preparer();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(programme.state(), QProcess::Running);
        const qint64 pid = programme.processId();

        QElapsedTimer chrono;
        chrono.start();
        ::kill(pid, c.signal);
        if (c.deuxFois) {
            QThread::msleep(100);
            ::kill(pid, c.signal);
        }
        const bool fini = programme.waitForFinished(c.delai + 3000);
        const qint64 duree = chrono.elapsed();
        fige.reset();
        if (verrou)
            verrou->annuler();
        verrou.reset();
        EXPECT_TRUE(fini);
        EXPECT_LT(duree, c.delai);
        EXPECT_GE(duree, c.auMoins);
        EXPECT_EQ(programme.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programme.exitCode(), 128 + c.signal);
        EXPECT_EQ(serveur::details(10), QList<qint64>{1});
        EXPECT_TRUE(attendre([&] { return attachements(pid) == 0; }, 5000));
        std::cout << c.nom << " : fin " << duree << " ms après le signal\n";
        TearDown();
    }
}
