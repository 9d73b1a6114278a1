// A workstation without a window, for the fault tests: starts up as the
// program does (configuration file under $PROGRAMDATA), shows one PDA
// configuration, swaps the used and available items of every category, and
// saves on the way out as Quitter does.
//
//   poste_enregistrement IDPDAC [signal-avant-validation]
//
// Prints "enregistré" and exits with 0, or prints the messages the operator
// would have seen and exits with 1. Tests kill it, or its server, mid-save.
// SIGTERM, SIGINT and SIGHUP end it as they end the program, with 128 + n.
//
// With signal-avant-validation it sends itself SIGTERM once the save's
// statements are written, just before the commit. The signal is handled on
// the thread that watches for signals (the others block it), and the handler
// holds that thread until the commit has been tried: only what the handler
// itself did can stop the commit.

#include "demarrage/Demarrage.h"
#include "demarrage/Signaux.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>

#include <pthread.h>
#include <unistd.h>

namespace {

std::atomic<bool> signalTraite{false};
std::atomic<bool> validationTentee{false};
void (*gestionnaireSuivant)(int) = nullptr;

void retenirLeVeilleur(int numero)
{
    gestionnaireSuivant(numero);
    signalTraite = true;
    while (!validationTentee) {
    }
}

// From now on SIGTERM goes through retenirLeVeilleur, on a thread that exists
// already: the signal watcher's.
void preparerSignalAvantValidation()
{
    struct sigaction action {}, precedente {};
    action.sa_handler = retenirLeVeilleur;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, &precedente);
    gestionnaireSuivant = precedente.sa_handler;
    sigset_t bloques;
    sigemptyset(&bloques);
    sigaddset(&bloques, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &bloques, nullptr);
}

// Every available entry goes to the end of the used list, then every
// entry that was used goes to the available list.
void echanger(TAffectation& donnees, TCategorieDonnees& cat)
{
    const int dispo = cat.dispo.taille();
    const int util = cat.util.taille();
    for (int i = 0; i < dispo; ++i) {
        cat.dispo.selectionner(0);
        donnees.DeplacerElement(cat.dispo, cat.util);
    }
    for (int i = 0; i < util; ++i) {
        cat.util.selectionner(0);
        donnees.DeplacerElement(cat.util, cat.dispo);
    }
}

int echec(const QStringList& messages)
{
    std::fprintf(stdout, "%s\n", messages.join(QLatin1Char('\n')).toUtf8().constData());
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    bool nombre = false;
    const qint64 idPDAC = argc >= 2 ? QString::fromLocal8Bit(argv[1]).toLongLong(&nombre) : 0;
    const bool signalAvantValidation = argc == 3 && qstrcmp(argv[2], "signal-avant-validation") == 0;
    if (!nombre || argc != (signalAvantValidation ? 3 : 2)) {
        std::fprintf(stderr, "usage: poste_enregistrement IDPDAC [signal-avant-validation]\n");
        return 2;
    }

    TSignauxArret signaux;
    if (signalAvantValidation)
        preparerSignalAvantValidation();
    TPoste pda;
    TEnr_Config config;
    try {
        ConnecterBase(pda, config, QCoreApplication::applicationDirPath());
    } catch (const std::exception& e) {
        return signaux.terminer(echec({QString::fromUtf8(e.what())}));
    }

    const QList<TEnr_Data>& stations = pda.donnees.lstStation;
    int station = 0;
    while (station < stations.size() && stations[station].IDPDAC != idPDAC)
        ++station;
    if (station == stations.size())
        return signaux.terminer(echec({QStringLiteral("configuration %1 absente").arg(idPDAC)}));
    pda.donnees.tvStation.selectionner(station);
    try {
        pda.ChargerConfiguration();
    } catch (const std::exception& e) {
        return signaux.terminer(echec({QString::fromUtf8(e.what())}));
    }

    for (TCategorieDonnees& cat : pda.donnees.categories())
        echanger(pda.donnees, cat);
    try {
        pda.EnregistrerConfiguration(true, [&](qsizetype ecrites, qsizetype total) {
            if (signalAvantValidation && ecrites == total) {
                ::kill(::getpid(), SIGTERM);
                while (!signalTraite) {
                }
            }
        });
    } catch (const std::exception& e) {
        validationTentee = true;
        return signaux.terminer(echec({QString::fromUtf8(e.what())}));
    }
    validationTentee = true;
    std::fprintf(stdout, "enregistré\n");
    return signaux.terminer(0);
}
