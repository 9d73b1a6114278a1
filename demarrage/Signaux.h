#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP end the program within 2 s of the signal, with
// the status 128 + n, whatever it is doing, and nothing is written after it:
// - the first signal makes every later database call of the process fail at
//   once, from the handler itself, so that no commit starts after it; then,
//   on a thread of its own, the running call is cancelled by the server
//   (fb::Connexion::interrompreToutes) and surArret is called, so that the
//   program unwinds and ends with terminer();
// - a process still there 1.6 s after the signal ends with _exit(128 + n),
//   whatever it waits for (a host that never answers, a server that stopped,
//   a cancel that never returns);
// - a second signal, or a signal after terminer() or once this object is gone,
//   ends it at once with _exit(128 + n).
// A save in flight is thus committed whole or not at all. A program without an
// event loop passes no surArret: its running database call fails, and it ends
// with terminer(); whatever it writes outside the database it checks recu()
// before.
//
// Create it before the database client library loads: that library installs
// its own handlers for SIGINT and SIGTERM and calls the ones it finds. One
// instance at a time; its handlers stay installed after it is gone. Does
// nothing where there are no such signals.
class TSignauxArret {
public:
    // surArret(n) runs once, on a thread of its own, and must return at once
    // (post an event to the program's thread).
    explicit TSignauxArret(std::function<void(int signal)> surArret = {});
    ~TSignauxArret();
    TSignauxArret(const TSignauxArret&) = delete;
    TSignauxArret& operator=(const TSignauxArret&) = delete;

    // The end of the program's work, when only releases are left (a detach
    // from a server that no longer answers may block): from now on a signal
    // ends the process at once. Returns the status to end with: 128 + n when
    // a signal came, else statut.
    int terminer(int statut);

    // The first signal received, 0 before any; from any thread.
    static int recu();
};
