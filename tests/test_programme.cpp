// The real program on a real X server with a window manager, driven from
// outside by mouse and keyboard events (xdotool). Runs under xvfb-run.

#include "ServeurPrive.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

qint64 attachements(qint64 pid)
{
    return serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1").arg(pid))
        .value(0);
}

QString xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        p.kill();
        ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << " : " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// The window of that title, once it is shown.
QString fenetre(const QString& titre)
{
    return xdotool({"search", "--sync", "--onlyvisible", "--name", '^' + titre + '$'}).section('\n', 0, 0);
}

class Programme : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gestionnaire = new QProcess;
        gestionnaire->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(gestionnaire->waitForStarted());
    }
    static void TearDownTestSuite()
    {
        gestionnaire->terminate();
        gestionnaire->waitForFinished();
        delete gestionnaire;
    }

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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PROGRAMDATA"),
                   serveur::ecrireConfiguration(programData.path(), serveur::adresse(), serveur::motDePasse()));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        programme.setProcessEnvironment(env);
        programme.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override
    {
        if (programme.state() != QProcess::NotRunning) {
            programme.kill();
            programme.waitForFinished();
        }
    }

    // Starts the program and double-clicks the first "Disponible" sector: a move is pending.
    void demarrerAvecUnDeplacement()
    {
        programme.start(QStringLiteral(PROGRAMME), {});
        ASSERT_TRUE(programme.waitForStarted());
        const QString id = fenetre(QStringLiteral("Configuration"));
        ASSERT_FALSE(id.isEmpty());
        // Well inside the first row of the list at 16, 24 of the "Secteur" page,
        // whatever the exact frame of the page control.
        xdotool({"mousemove", "--window", id, "340", "66", "click", "--repeat", "2", "--delay", "80", "1"});
        QThread::msleep(300);
        ASSERT_EQ(programme.state(), QProcess::Running);
        ASSERT_EQ(attachements(programme.processId()), 1);
    }

    QTemporaryDir programData;
    QProcess programme;
    static QProcess* gestionnaire;
};

QProcess* Programme::gestionnaire = nullptr;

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

TEST_F(Programme, UnSignalTermineSansEnregistrer)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        demarrerAvecUnDeplacement();
        const qint64 pid = programme.processId();
        QElapsedTimer chrono;
        chrono.start();
        ::kill(pid, signal);
        ASSERT_TRUE(programme.waitForFinished(2000));
        EXPECT_LT(chrono.elapsed(), 2000);
        EXPECT_EQ(programme.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programme.exitCode(), 128 + signal);
        EXPECT_EQ(attachements(pid), 0);
        EXPECT_EQ(serveur::details(10), QList<qint64>{1});
    }
}
