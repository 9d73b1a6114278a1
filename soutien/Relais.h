#pragma once

// A link far from its server, on the loopback: a TCP relay that delays every
// chunk it reads by a fixed time before writing it to the other side (the
// same in each direction, so 25 ms makes a round trip of 50 ms), and that can
// be cut like a VPN that dies: from then on it forwards nothing and closes
// nothing, each side's bytes are read and dropped and each side waits in
// silence. Once restored, new connections are forwarded again; those that
// were cut stay silent, and the server learns that a cut client has gone
// (its side is closed) only once the link is back, as it would from the RST
// the client's machine answers with once packets pass again.

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace soutien {

class Relais {
public:
    // Listens on a free loopback port; each connection to it is forwarded to
    // 127.0.0.1:portServeur. Throws std::runtime_error when it cannot listen.
    Relais(quint16 portServeur, std::chrono::milliseconds delaiAller);
    ~Relais();
    Relais(const Relais&) = delete;
    Relais& operator=(const Relais&) = delete;

    quint16 port() const { return m_port; }
    // The IPServeur of a configuration file that goes through the relay.
    QString adresse() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }

    // From any thread; once it returns, nothing more is forwarded.
    void couper();
    void retablir();
    // Connections accepted so far, cut or not.
    int connexionsAcceptees() const { return m_acceptees; }
    // Reads from clients forwarded so far: about one per request, so the
    // difference between two readings counts the round trips between them.
    qint64 morceauxVersServeur() const { return m_versServeur; }

    // Owns a file descriptor.
    class Descripteur {
    public:
        explicit Descripteur(int fd = -1) : m_fd(fd) {}
        ~Descripteur() { fermer(); }
        Descripteur(Descripteur&& autre) noexcept : m_fd(std::exchange(autre.m_fd, -1)) {}
        Descripteur& operator=(Descripteur&& autre) noexcept;
        int fd() const { return m_fd; }
        explicit operator bool() const { return m_fd >= 0; }
        void fermer();

    private:
        int m_fd;
    };

private:
    void boucle();
    void reveiller();

    quint16 m_portServeur;
    std::chrono::milliseconds m_delai;
    Descripteur m_ecoute;
    Descripteur m_reveil;  // eventfd: tells the loop to look at the flags
    quint16 m_port = 0;
    // Held by the loop while it forwards, never while it waits.
    std::mutex m_garde;
    bool m_coupe = false;
    unsigned m_coupures = 0;  // a connection accepted before the last cut stays cut
    bool m_fin = false;
    std::atomic<int> m_acceptees{0};
    std::atomic<qint64> m_versServeur{0};
    std::thread m_fil;
};

}  // namespace soutien
