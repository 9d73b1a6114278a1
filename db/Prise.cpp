/*
 * Finds the TCP socket that a database attachment opened, by comparing the process's sockets
 * before and after, and keeps a duplicate descriptor through which another thread can shut it
 * down. A Reperage has to be built before the attachment connects and asked for prise() once it
 * has, while it still holds the process-wide lock. Where sockets cannot be listed, the Prise stays
 * empty and couper() returns false.
 */
#include "db/Prise.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace fb {

namespace {

// Firebird's own port when the server names none.
constexpr int portFirebird = 3050;

// Held for the whole life of each Reperage: two attachments opening at once to one server would
// each see two new sockets on the same port, and neither could be told apart.
std::mutex gardeAttachements;

#ifdef Q_OS_UNIX

// The inode identifies the socket: a descriptor number can be reused after a close, and several
// descriptors can name one socket.
struct Socket {
    int fd;
    unsigned long long inode;
};

// The process's sockets.
std::vector<Socket> sockets()
{
    // Numbers are gathered first and examined after closedir, since the listing includes the
    // directory's own descriptor.
    std::vector<int> descripteurs;
    if (DIR* proc = ::opendir("/proc/self/fd")) {
        while (const dirent* entree = ::readdir(proc))
            if (entree->d_name[0] != '.')
                descripteurs.push_back(std::atoi(entree->d_name));
        ::closedir(proc);
    } else {
        // Without /proc, the numbers 0 to 4095 are tried; fstat fails on those not open.
        for (int fd = 0; fd < 4096; ++fd)
            descripteurs.push_back(fd);
    }
    std::vector<Socket> resultat;
    for (int fd : descripteurs) {
        struct stat etat{};
        if (::fstat(fd, &etat) == 0 && S_ISSOCK(etat.st_mode))
            resultat.push_back({fd, static_cast<unsigned long long>(etat.st_ino)});
    }
    return resultat;
}

// The remote port of a connected TCP socket, -1 for any other socket.
int portDistant(int fd)
{
    int type = 0;
    socklen_t longueur = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &longueur) != 0 || type != SOCK_STREAM)
        return -1;
    sockaddr_storage adresse{};
    longueur = sizeof adresse;
    // Fails for a listening or unconnected socket; a connected local-domain socket passes here but
    // is turned away by its address family.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&adresse), &longueur) != 0)
        return -1;
    if (adresse.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(adresse).sin_port);
    if (adresse.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(adresse).sin6_port);
    return -1;
}

// "host" gives 3050, "host/3051" gives 3051, and "host/name" asks the system's service list, whose
// port is in network byte order. An unknown name gives 0, which matches no server port.
int port(const QString& serveur)
{
    const qsizetype barre = serveur.lastIndexOf(QLatin1Char('/'));
    if (barre < 0)
        return portFirebird;
    const QString nom = serveur.mid(barre + 1);
    bool nombre = false;
    const int p = nom.toInt(&nombre);
    if (nombre)
        return p;
    const servent* service = ::getservbyname(nom.toLocal8Bit().constData(), "tcp");
    return service ? ntohs(static_cast<std::uint16_t>(service->s_port)) : 0;
}

#endif

}  // namespace

Prise::~Prise()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

Prise::Prise(Prise&& autre) noexcept : m_fd(std::exchange(autre.m_fd, -1)) {}

Prise& Prise::operator=(Prise&& autre) noexcept
{
    // Takes the descriptor held so far and closes it on return.
    Prise ancienne(std::move(*this));
    m_fd = std::exchange(autre.m_fd, -1);
    return *this;
}

// Shutdown acts on the socket itself, so it reaches the library's descriptor too; closing this
// duplicate would leave the connection open.
bool Prise::couper() const
{
#ifdef Q_OS_UNIX
    if (m_fd < 0)
        return false;
    ::shutdown(m_fd, SHUT_RDWR);
    return true;
#else
    return false;
#endif
}

Reperage::Reperage(const QString& serveur) : m_verrou(gardeAttachements)
{
#ifdef Q_OS_UNIX
    m_port = port(serveur);
    for (const Socket& s : sockets())
        m_avant.insert(s.inode);
#else
    Q_UNUSED(serveur);
#endif
}

Prise Reperage::prise() const
{
#ifdef Q_OS_UNIX
    std::vector<std::pair<int, int>> nouvelles;  // descriptor, remote port
    for (const Socket& s : sockets()) {
        const int distant = m_avant.count(s.inode) ? -1 : portDistant(s.fd);
        if (distant >= 0)
            nouvelles.emplace_back(s.fd, distant);
    }
    // Another part of the process may have connected meanwhile (a relay of the
    // tests): the server's port then tells the attachment's socket.
    if (nouvelles.size() > 1)
        std::erase_if(nouvelles, [&](const auto& n) { return n.second != m_port; });
    // A lone candidate is accepted whatever its port. A failed duplication returns -1, which makes
    // an empty Prise.
    if (nouvelles.size() == 1)
        return Prise(::fcntl(nouvelles.front().first, F_DUPFD_CLOEXEC, 0));
#endif
    return Prise();
}

}  // namespace fb
