// Runs a command in a desktop of its own (soutien/Bureau.h) on the X server of
// DISPLAY, and ends with its status once the desktop is stopped:
//
//     xvfb-run -a dans_un_bureau COMMAND [ARGUMENT...]

#include "soutien/Bureau.h"

#include <QCoreApplication>

#include <cstdio>
#include <csignal>
#include <exception>

#include <sys/prctl.h>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fputs("usage : dans_un_bureau COMMANDE [ARGUMENT...]\n", stderr);
        return 2;
    }
    try {
        soutien::Bureau bureau;
        QProcess commande;
        commande.setProcessEnvironment(bureau.environnement());
        commande.setProcessChannelMode(QProcess::ForwardedChannels);
        commande.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        commande.start(arguments.first(), arguments.mid(1));
        if (!commande.waitForStarted()) {
            std::fprintf(stderr, "dans_un_bureau : %s\n", qPrintable(commande.errorString()));
            return 2;
        }
        commande.waitForFinished(-1);
        // A command killed by a signal ends as a shell reports it.
        return commande.exitStatus() == QProcess::NormalExit ? commande.exitCode() : 128 + commande.exitCode();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dans_un_bureau : %s\n", e.what());
        return 2;
    }
}
