#pragma once

// Orca, the screen reader of Debian's desktops, with settings of its own
// (none: its defaults, in English), in the desktop of the environment it is
// given (a Bureau's): what it speaks is what a blind operator hears, read from
// the "SPEECH OUTPUT" lines of its debug log. No speech server is started;
// Orca logs what it would have it say. For tests/test_orca.cpp and the
// benchmark.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace soutien {

class Orca {
public:
    // Returns once Orca has said it is on; throws when it does not start.
    explicit Orca(const QProcessEnvironment& bureau);
    ~Orca();
    Orca(const Orca&) = delete;
    Orca& operator=(const Orca&) = delete;

    // Waits for each text to be spoken, in this order, after those the last
    // wait found; up to 30 s for each.
    bool attendre(const QStringList& textes);

    // Everything spoken so far, one line each.
    std::string paroles();

private:
    bool demarrer(const char* journal);
    void arreter();
    void lire();

    struct Descripteur {
        int fd = -1;
        ~Descripteur();
    };

    Descripteur m_maitre;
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

}  // namespace soutien
