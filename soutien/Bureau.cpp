#include "soutien/Bureau.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace soutien {
namespace {

// Each in a process group of its own, led by a shell that ends the whole
// group when this process goes, however it goes (the shell's standard input
// then closes): the launcher would leave the accessibility bus and its
// registry running after it.
void demarrer(QProcess& p, const QString& commande, const QProcessEnvironment& environnement)
{
    p.setProcessEnvironment(environnement);
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), commande + QStringLiteral(" & read _; kill 0")});
    if (!p.waitForStarted())
        throw std::runtime_error(commande.toStdString() + " ne démarre pas : " + p.errorString().toStdString());
}

// Up to 20 s for pret() to be true while the process runs.
template <class Condition>
void attendre(const char* quoi, const QProcess& p, Condition pret)
{
    QElapsedTimer chrono;
    chrono.start();
    while (!pret()) {
        if (chrono.elapsed() > 20000 || p.state() == QProcess::NotRunning)
            throw std::runtime_error(std::string(quoi) + " ne démarre pas");
        QThread::msleep(100);
    }
}

void arreter(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    const pid_t groupe = pid_t(p.processId());
    ::kill(-groupe, SIGTERM);
    if (!p.waitForFinished(5000)) {
        ::kill(-groupe, SIGKILL);
        p.waitForFinished();
    }
    ::kill(-groupe, SIGKILL);  // what it left behind
}

}  // namespace

Bureau::Bureau()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        throw std::runtime_error("pas de serveur X : à lancer sous xvfb-run");
    if (!m_execution.isValid())
        throw std::runtime_error("pas de dossier temporaire");
    const QProcessEnvironment systeme = QProcessEnvironment::systemEnvironment();
    demarrer(m_gestionnaire, QStringLiteral("openbox --sm-disable"), systeme);
    // Windows are placed and activated once it manages the screen, which it
    // shows by setting the current desktop.
    attendre("le gestionnaire de fenêtres", m_gestionnaire, [] {
        QProcess bureau;
        bureau.start(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")});
        return bureau.waitForFinished(5000) && bureau.exitStatus() == QProcess::NormalExit && bureau.exitCode() == 0;
    });

    m_busSession.setReadChannel(QProcess::StandardOutput);
    demarrer(m_busSession, QStringLiteral("dbus-daemon --session --nofork --print-address=1"), systeme);
    if (!m_busSession.waitForReadyRead(10000) || !m_busSession.canReadLine())
        throw std::runtime_error("le bus de session ne donne pas son adresse");
    m_adresseSession = QString::fromUtf8(m_busSession.readLine()).trimmed();

    const QProcessEnvironment session = environnement();
    demarrer(m_lanceur, QStringLiteral("/usr/libexec/at-spi-bus-launcher --launch-immediately"), session);
    // Ready once it gives the accessibility bus's address on the session bus.
    attendre("le bus d'accessibilité", m_lanceur, [&session] {
        QProcess adresse;
        adresse.setProcessEnvironment(session);
        adresse.start(QStringLiteral("dbus-send"),
                      {QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
                       QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.a11y.Bus.GetAddress")});
        return adresse.waitForFinished(5000) && adresse.exitCode() == 0 &&
               adresse.readAllStandardOutput().trimmed().startsWith("unix:");
    });
}

Bureau::~Bureau()
{
    arreter(m_lanceur);
    arreter(m_busSession);
    arreter(m_gestionnaire);
}

QProcessEnvironment Bureau::environnement() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_adresseSession);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_execution.path());
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return env;
}

void lancerLecteur(QProcess& p, const QStringList& arguments)
{
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(DOSSIER_SOURCES "/soutien/lecteur.py")} + arguments);
}

}  // namespace soutien
