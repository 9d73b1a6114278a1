#pragma once

// Gives up on a server that no longer answers. While a Garde lives, its
// connection is cut (fb::Connexion::couper) once the server has sent no news
// for longer than the limit: the call waiting then fails at once with the
// client's network error, instead of after the system's TCP timeouts, and
// Garde::aCoupe() tells that failure from the others. The limit runs from the
// Garde's start or from its last repondu(), so that a long operation that
// keeps hearing from the server is never cut.

#include "db/Firebird.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class Surveillance {
public:
    using Horloge = std::chrono::steady_clock;

    explicit Surveillance(std::chrono::milliseconds limite = std::chrono::seconds(60));
    ~Surveillance();
    Surveillance(const Surveillance&) = delete;
    Surveillance& operator=(const Surveillance&) = delete;

    std::chrono::milliseconds limite() const { return m_limite; }

    class Garde {
    public:
        Garde(Surveillance& surveillance, fb::Connexion& connexion);
        ~Garde();
        Garde(const Garde&) = delete;
        Garde& operator=(const Garde&) = delete;

        // The server has answered: the limit runs again from now. From the
        // thread that calls the server, as often as each row.
        void repondu();
        // The connection was cut because the server had not answered within the limit.
        bool aCoupe() const { return m_coupe; }

    private:
        friend class Surveillance;
        Surveillance& m_surveillance;
        fb::Connexion& m_connexion;
        std::atomic<Horloge::rep> m_echeance;
        std::atomic<bool> m_coupe{false};
        bool m_echue = false;  // guarded by the Surveillance's m_garde
    };

private:
    void boucle();

    std::chrono::milliseconds m_limite;
    std::mutex m_garde;
    std::condition_variable m_reveil;
    std::vector<Garde*> m_gardes;
    bool m_fin = false;
    std::thread m_fil;
};
