/*
 * Prepares the environment of the program under test, starts it on demand and kills it at the end.
 * The constructor only sets up processus; demarrer() launches PROGRAMME with it and returns what
 * soutien::fenetreX finds.
 */
#include "ProgrammeReel.h"

#include "ServeurPrive.h"

#include "soutien/SessionX.h"

ProgrammeReel::ProgrammeReel()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PROGRAMDATA"),
               serveur::ecrireConfiguration(m_programData.path(), serveur::adresse(), serveur::motDePasse()));
    // A platform inherited from the test, such as offscreen, would leave no X window to find.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    processus.setProcessEnvironment(env);
    processus.setProcessChannelMode(QProcess::ForwardedChannels);
}

ProgrammeReel::~ProgrammeReel()
{
    if (processus.state() != QProcess::NotRunning) {
        processus.kill();
        processus.waitForFinished();
    }
}

QString ProgrammeReel::demarrer()
{
    processus.start(QStringLiteral(PROGRAMME), {});
    if (!processus.waitForStarted())
        throw std::runtime_error("configuration-pda ne démarre pas : " + processus.errorString().toStdString());
    return soutien::fenetreX(QStringLiteral("Configuration"));
}
