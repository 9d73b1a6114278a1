#include "demarrage/Signaux.h"

#include "db/Firebird.h"

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <mutex>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// What the handler touches: lock-free atomics only.
std::atomic<int> premier{0};        // the first signal
std::atomic<bool> immediat{false};  // a signal ends the process at once
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

std::mutex garde;  // of surArret
std::function<void(int)> surArret;

#ifdef Q_OS_UNIX
std::atomic<std::int64_t> instant{0};  // of the first signal, monotonic clock, ns
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// How long the program has to unwind on its own.
constexpr std::int64_t delai = 1'600'000'000;
constexpr std::int64_t seconde = 1'000'000'000;

// Written by the handler, read by the watcher. Never closed: a handler chained
// by another library may still run while the process ends; and never blocking
// for the handler.
int canal[2] = {-1, -1};

std::int64_t maintenant()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * seconde + t.tv_nsec;
}

void surSignal(int numero)
{
    int aucun = 0;
    if (immediat || !premier.compare_exchange_strong(aucun, numero))
        ::_exit(128 + numero);
    // Here rather than on the watcher, which may run later: once the handler
    // has returned, no commit may start.
    fb::Connexion::marquerToutesInterrompues();
    const int erreur = errno;
    instant = maintenant();
    const unsigned char octet = static_cast<unsigned char>(numero);
    [[maybe_unused]] const ssize_t n = ::write(canal[1], &octet, 1);
    errno = erreur;
}

// Stops the database work, then tells the program. On a thread that ends
// once done: the client library's thread-local data would otherwise stay
// with a thread that lives on, where LeakSanitizer's scan at the end of the
// process fails on it.
void arreter(int signal)
{
    fb::Connexion::interrompreToutes();
    const std::lock_guard verrou(garde);
    if (surArret)
        surArret(signal);
}

// Waits for the first signal, has the work stopped and gives the program
// until the deadline, which nothing the stop does can push back: a cancel
// may wait on a server that reads nothing.
void veiller()
{
    unsigned char octet = 0;
    while (::read(canal[0], &octet, 1) != 1) {
        if (errno != EINTR)
            return;
    }
    std::thread(arreter, octet).detach();
    const std::int64_t limite = instant + delai;
    const timespec t{time_t(limite / seconde), long(limite % seconde)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
    ::_exit(128 + octet);
}
#endif

}  // namespace

TSignauxArret::TSignauxArret(std::function<void(int signal)> rappel)
{
    {
        const std::lock_guard verrou(garde);
        surArret = std::move(rappel);
    }
    immediat = false;
#ifdef Q_OS_UNIX
    // One watcher for the process, blocked until the first signal.
    static const bool pret = [] {
        if (::pipe2(canal, O_CLOEXEC) != 0)
            return false;
        ::fcntl(canal[1], F_SETFL, O_NONBLOCK);
        std::thread(veiller).detach();
        return true;
    }();
    if (!pret)
        return;
    struct sigaction action {};
    action.sa_handler = surSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int numero : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(numero, &action, nullptr);
#endif
}

TSignauxArret::~TSignauxArret() { terminer(0); }

int TSignauxArret::terminer(int statut)
{
    immediat = true;
    {
        const std::lock_guard verrou(garde);
        surArret = nullptr;
    }
    const int signal = premier;
    return signal ? 128 + signal : statut;
}

int TSignauxArret::recu() { return premier; }
