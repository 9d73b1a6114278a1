#include "soutien/Orca.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace soutien {

Orca::Descripteur::~Descripteur()
{
    if (fd >= 0)
        ::close(fd);
}

// The log is a pseudo-terminal, to which Python writes line by line: a file
// would get it in blocks, the last one only when Orca ends, and Orca does not
// end on a signal.
Orca::Orca(const QProcessEnvironment& bureau) : m_maitre{::posix_openpt(O_RDWR | O_NOCTTY)}
{
    if (m_maitre.fd < 0 || ::grantpt(m_maitre.fd) != 0 || ::unlockpt(m_maitre.fd) != 0)
        throw std::runtime_error("pas de pseudo-terminal");
    const char* journal = ::ptsname(m_maitre.fd);
    // Held open, so that reading never finds the terminal without a writer.
    m_esclave.fd = ::open(journal, O_RDWR | O_NOCTTY);

    QProcessEnvironment env = bureau;
    for (const char* dossier : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QLatin1String(dossier), m_reglages.path() + QLatin1Char('/') + QLatin1String(dossier));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("SPEECHD_CMD"), QStringLiteral("/bin/false"));
    m_orca.setProcessEnvironment(env);
    m_orca.setProcessChannelMode(QProcess::ForwardedChannels);
    // A group of its own, ended whole, and never left behind.
    m_orca.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_lecture = std::thread([this] { lire(); });

    // Orca runs once per user: it ends at once while another one runs, on
    // any desktop, such as another test's. Started again until that one ends.
    try {
        QElapsedTimer chrono;
        chrono.start();
        while (!demarrer(journal)) {
            if (chrono.elapsed() > 300000)
                throw std::runtime_error("orca ne démarre pas : un autre orca de cet utilisateur tourne depuis 5 minutes");
            QThread::sleep(1);
        }
    } catch (...) {
        arreter();
        throw;
    }
}

// True once Orca says it is on, false when it ends first.
bool Orca::demarrer(const char* journal)
{
    m_orca.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("/usr/bin/orca"), QStringLiteral("--debug-file"), QString::fromLocal8Bit(journal)});
    if (!m_orca.waitForStarted())
        throw std::runtime_error("orca ne démarre pas : " + m_orca.errorString().toStdString());
    QElapsedTimer chrono;
    chrono.start();
    while (chrono.elapsed() < 30000) {
        if (m_orca.waitForFinished(100))
            return false;
        const std::lock_guard verrou(m_verrou);
        if (const qsizetype i = m_paroles.indexOf(QStringLiteral("Screen reader on."), m_suivante); i >= 0) {
            m_suivante = i + 1;
            return true;
        }
    }
    throw std::runtime_error("orca ne dit pas qu'il est lancé : " + paroles());
}

Orca::~Orca()
{
    arreter();
}

void Orca::arreter()
{
    if (m_orca.state() != QProcess::NotRunning) {
        ::kill(-pid_t(m_orca.processId()), SIGKILL);
        m_orca.waitForFinished();
    }
    m_fin = true;
    if (m_lecture.joinable())
        m_lecture.join();
}

bool Orca::attendre(const QStringList& textes)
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

std::string Orca::paroles()
{
    const std::lock_guard verrou(m_verrou);
    return m_paroles.join(QLatin1Char('\n')).toStdString();
}

void Orca::lire()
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

}  // namespace soutien
