#include "demarrage/Signaux.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {

// Written by the handler, read in the event loop. Never closed: a handler
// chained by another library may still run while the process ends; and never
// blocking: a signal that nobody reads any more is dropped.
int canal[2] = {-1, -1};

void surSignal(int numero)
{
    const int erreur = errno;
    const unsigned char octet = static_cast<unsigned char>(numero);
    [[maybe_unused]] const ssize_t n = ::write(canal[0], &octet, 1);
    errno = erreur;
}

}  // namespace
#endif

TSignauxArret::TSignauxArret(QObject* parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    if (canal[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, canal) != 0)
        return;
    auto* notification = new QSocketNotifier(canal[1], QSocketNotifier::Read, this);
    connect(notification, &QSocketNotifier::activated, this, &TSignauxArret::lire);
    struct sigaction action {};
    action.sa_handler = surSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int numero : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(numero, &action, nullptr);
#endif
}

void TSignauxArret::lire()
{
#ifdef Q_OS_UNIX
    unsigned char octet = 0;
    if (::read(canal[1], &octet, 1) != 1)
        return;
    m_signal = octet;
    emit arret(m_signal);
#endif
}
