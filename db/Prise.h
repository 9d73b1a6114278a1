#pragma once

// The network socket of an attachment. Once connected, the client library
// waits for the server's answer with no limit of its own: over a link that
// stops forwarding without closing, a call waits until the system's TCP
// timeouts, many minutes. Shutting the socket down from another thread makes
// the waiting call fail at once with the client's network error, and every
// later call of the attachment too. The library does not tell which socket is
// an attachment's: it is the one that appears while the attachment opens.

#include <QString>

#include <mutex>
#include <set>

namespace fb {

// A descriptor of its own on the socket: the number cannot go to another file
// while it is held, whatever the library does with its own.
class Prise {
public:
    Prise() = default;
    ~Prise();
    Prise(Prise&& autre) noexcept;
    Prise& operator=(Prise&& autre) noexcept;

    explicit operator bool() const { return m_fd >= 0; }
    // Shuts the socket down both ways, from any thread; false when there is none.
    bool couper() const;

private:
    friend class Reperage;
    explicit Prise(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// While it lives no other attachment of the process opens, and it notes the
// sockets open when it started.
class Reperage {
public:
    // serveur as the connection's Server parameter: host, host/port or host/service.
    explicit Reperage(const QString& serveur);
    Reperage(const Reperage&) = delete;
    Reperage& operator=(const Reperage&) = delete;

    // The connected TCP socket opened since, the one to the server's port
    // when several were; none when there is no such single socket (a local
    // attachment, or a platform where the process's sockets cannot be listed).
    Prise prise() const;

private:
    std::unique_lock<std::mutex> m_verrou;
    std::set<unsigned long long> m_avant;  // the sockets' inodes
    int m_port = 0;                        // 0 when unknown
};

}  // namespace fb
