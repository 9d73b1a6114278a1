// Orca, the screen reader of Debian's desktops, reads the real program: what
// it speaks is what a blind operator hears. Orca starts first, in the test's
// own desktop (tests/dans_un_bureau.cpp), and the program is not told to
// expose itself: Qt's bridge starts because a reader runs. The program is
// driven by keys from outside (xdotool), as an operator drives it.

#include "ProgrammeReel.h"
#include "ServeurPrive.h"

#include "soutien/SessionX.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using soutien::xdotool;

// Orca with settings of its own (none: its defaults, in English), and what it
// speaks, from the "SPEECH OUTPUT" lines of its debug log. The log is a
// pseudo-terminal, to which Python writes line by line: a file would get it
// in blocks, the last one only when Orca ends, and Orca does not end on a
// signal. No speech server is started; Orca logs what it would have it say.
class Orca {
public:
    Orca()
    {
        if (m_maitre.fd < 0 || ::grantpt(m_maitre.fd) != 0 || ::unlockpt(m_maitre.fd) != 0)
            throw std::runtime_error("pas de pseudo-terminal");
        const char* journal = ::ptsname(m_maitre.fd);
        // Held open, so that reading never finds the terminal without a writer.
        m_esclave.fd = ::open(journal, O_RDWR | O_NOCTTY);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* dossier : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(dossier), m_reglages.path() + QLatin1Char('/') + QLatin1String(dossier));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.insert(QStringLiteral("SPEECHD_CMD"), QStringLiteral("/bin/false"));
        m_orca.setProcessEnvironment(env);
        m_orca.setProcessChannelMode(QProcess::ForwardedChannels);
        // A group of its own, ended whole, and never left behind by the test.
        m_orca.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        // Through Python: Orca refuses to start while a process named "orca" of
        // the same user runs, such as the user's own, on another desktop.
        m_orca.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("/usr/bin/orca"), QStringLiteral("--debug-file"), QString::fromLocal8Bit(journal)});
        if (!m_orca.waitForStarted())
            throw std::runtime_error("orca ne démarre pas : " + m_orca.errorString().toStdString());
        m_lecture = std::thread([this] { lire(); });
    }

    ~Orca()
    {
        if (m_orca.state() != QProcess::NotRunning) {
            ::kill(-pid_t(m_orca.processId()), SIGKILL);
            m_orca.waitForFinished();
        }
        m_fin = true;
        m_lecture.join();
    }

    Orca(const Orca&) = delete;
    Orca& operator=(const Orca&) = delete;

    // Waits for each text to be spoken, in this order, after those the last
    // wait found; up to 30 s for each.
    bool attendre(const QStringList& textes)
    {
        std::unique_lock verrou(m_verrou);
        for (const QString& texte : textes) {
            const auto trouve = [&] { return m_paroles.indexOf(texte, m_suivante) >= 0; };
            if (!m_nouvelle.wait_for(verrou, std::chrono::seconds(30), trouve))
                return false;
            m_suivante = m_paroles.indexOf(texte, m_suivante) + 1;
        }
        return true;
    }

    // Everything spoken so far, one line each.
    std::string paroles()
    {
        const std::lock_guard verrou(m_verrou);
        return m_paroles.join(QLatin1Char('\n')).toStdString();
    }

private:
    void lire()
    {
        // 'text', then the voice it is spoken with.
        static const QRegularExpression parole(QStringLiteral(" - SPEECH OUTPUT: '(.*)'( voice=\\w+)? ?\\{[^{}]*\\}\\r?$"));
        QByteArray recu;
        pollfd attente{m_maitre.fd, POLLIN, 0};
        while (!m_fin) {
            if (::poll(&attente, 1, 100) <= 0)
                continue;
            char bloc[4096];
            const ssize_t n = ::read(m_maitre.fd, bloc, sizeof bloc);
            if (n <= 0)
                break;
            recu.append(bloc, n);
            qsizetype fin;
            while ((fin = recu.indexOf('\n')) >= 0) {
                const QRegularExpressionMatch m = parole.match(QString::fromUtf8(recu.left(fin)));
                recu.remove(0, fin + 1);
                if (!m.hasMatch())
                    continue;
                const std::lock_guard verrou(m_verrou);
                m_paroles << m.captured(1);
                m_nouvelle.notify_all();
            }
        }
    }

    struct Descripteur {
        int fd = -1;
        ~Descripteur()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };

    Descripteur m_maitre{::posix_openpt(O_RDWR | O_NOCTTY)};
    Descripteur m_esclave;
    QTemporaryDir m_reglages;
    QProcess m_orca;
    std::thread m_lecture;
    std::atomic<bool> m_fin = false;
    std::mutex m_verrou;
    std::condition_variable m_nouvelle;
    QStringList m_paroles;
    qsizetype m_suivante = 0;
};

}  // namespace

// The station list, an item list with a move and a find, then a question:
// each control the keys reach, and each entry, is spoken.
TEST(Orca, ParleDeCeQueLeClavierAtteint)
{
    serveur::vider();
    serveur::executer({
        "INSERT INTO STATION VALUES (1, 'Caisse Nord')",
        "INSERT INTO STATION VALUES (2, 'Accueil')",
        "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
        "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
        "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Crèmerie')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'Épicerie')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (3, 'Boulangerie')",
    });
    Orca orca;
    ASSERT_TRUE(orca.attendre({"Screen reader on."})) << orca.paroles();

    ProgrammeReel reel;
    QProcessEnvironment env = reel.processus.processEnvironment();
    env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    reel.processus.setProcessEnvironment(env);
    reel.demarrer();

    const struct Pas {
        const char* touche;
        QStringList paroles;
    } chemin[] = {
        {nullptr, {"Configuration.", "Quitter push button."}},
        {"Tab", {"Valider push button."}},
        {"Tab", {"Stations.", "List with 2 items.", "Caisse Nord."}},
        {"Down", {"Accueil."}},
        {"Tab", {"Secteur page tab list."}},
        {"Tab", {"Disponible (Secteur)", "List with 3 items.", "Boulangerie."}},
        {"End", {"Épicerie."}},
        {"Return", {"Crèmerie."}},
        {"ctrl+f", {"Rechercher dans Disponible (Secteur) text."}},
        {"b", {"Boulangerie."}},
        {"Escape", {"Boulangerie."}},
        {"shift+Tab", {"Secteur page tab list."}},
        {"shift+Tab", {"Stations.", "List with 2 items.", "Accueil."}},
        {"shift+Tab", {"Valider push button."}},
        {"Return", {"alert Confirmer.", "Etes-vous sûr(e) de vouloir valider cette configuration ?", "Oui push button."}},
        {"n", {"Configuration.", "Valider push button."}},
    };
    for (const Pas& pas : chemin) {
        SCOPED_TRACE(pas.touche ? pas.touche : "ouverture");
        if (pas.touche)
            xdotool({"key", pas.touche});
        ASSERT_TRUE(orca.attendre(pas.paroles)) << orca.paroles();
    }
    // "Non": nothing was written.
    EXPECT_TRUE(serveur::details(10).isEmpty());
}
