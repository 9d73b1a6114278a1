#include "soutien/Relais.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace soutien {

namespace {

using Horloge = std::chrono::steady_clock;
using Descripteur = Relais::Descripteur;

[[noreturn]] void echec(const char* quoi)
{
    throw std::runtime_error(std::string("relais : ") + quoi + " : " + std::strerror(errno));
}

sockaddr_in boucleLocale(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// What one side wrote, due at the other side at echeance; no bytes stand for
// the end of its stream.
struct Morceau {
    Horloge::time_point echeance;
    std::vector<char> octets;
    std::size_t ecrits = 0;
};

// One side of a connection: its socket, what it has sent that is on its way
// to the other side, and how far its stream has gone.
struct Cote {
    Descripteur socket;
    std::deque<Morceau> envoyes;
    bool lu = false;      // its end of stream has been read
    bool livre = false;   // its end of stream has reached the other side
};

struct Liaison {
    Cote client, serveur;
    bool coupee = false;
    unsigned coupures = 0;  // the relay's count of cuts when it was accepted
    bool rompue = false;    // a side failed: both are closed
};

constexpr std::size_t tailleLecture = 64 * 1024;

// Reads what the side has sent: queued for the other side after the delay,
// or dropped when the link is cut. Returns the bytes read, 0 at the end of
// its stream (or on a failure), -1 when nothing was there.
ssize_t lire(Cote& cote, bool transmettre, Horloge::time_point echeance)
{
    std::vector<char> octets(tailleLecture);
    const ssize_t n = ::recv(cote.socket.fd(), octets.data(), octets.size(), MSG_DONTWAIT);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : 0;
    if (n > 0 && transmettre) {
        octets.resize(std::size_t(n));
        cote.envoyes.push_back({echeance, std::move(octets)});
    }
    return n;
}

// Writes to vers what source sent that is due. Returns false when vers fails.
bool ecrire(Cote& source, Cote& vers, Horloge::time_point maintenant)
{
    while (!source.envoyes.empty() && source.envoyes.front().echeance <= maintenant) {
        Morceau& m = source.envoyes.front();
        if (m.octets.empty()) {
            ::shutdown(vers.socket.fd(), SHUT_WR);
            source.livre = true;
        } else {
            const ssize_t n = ::send(vers.socket.fd(), m.octets.data() + m.ecrits, m.octets.size() - m.ecrits,
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            m.ecrits += std::size_t(n);
            if (m.ecrits < m.octets.size())
                return true;
        }
        source.envoyes.pop_front();
    }
    return true;
}

bool enAttente(const Cote& source, Horloge::time_point maintenant)
{
    return !source.envoyes.empty() && source.envoyes.front().echeance <= maintenant;
}

}  // namespace

Relais::Descripteur& Relais::Descripteur::operator=(Descripteur&& autre) noexcept
{
    if (this != &autre) {
        fermer();
        m_fd = std::exchange(autre.m_fd, -1);
    }
    return *this;
}

void Relais::Descripteur::fermer()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

Relais::Relais(quint16 portServeur, std::chrono::milliseconds delaiAller)
    : m_portServeur(portServeur), m_delai(delaiAller)
{
    m_ecoute = Descripteur(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!m_ecoute)
        echec("socket");
    const int oui = 1;
    ::setsockopt(m_ecoute.fd(), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    sockaddr_in adresse = boucleLocale(0);
    if (::bind(m_ecoute.fd(), reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0 ||
        ::listen(m_ecoute.fd(), 64) != 0)
        echec("écoute");
    socklen_t longueur = sizeof adresse;
    if (::getsockname(m_ecoute.fd(), reinterpret_cast<sockaddr*>(&adresse), &longueur) != 0)
        echec("getsockname");
    m_port = ntohs(adresse.sin_port);
    m_reveil = Descripteur(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!m_reveil)
        echec("eventfd");
    m_fil = std::thread([this] { boucle(); });
}

Relais::~Relais()
{
    {
        const std::lock_guard garde(m_garde);
        m_fin = true;
    }
    reveiller();
    m_fil.join();
}

void Relais::couper()
{
    {
        const std::lock_guard garde(m_garde);
        m_coupe = true;
        ++m_coupures;
    }
    reveiller();
}

void Relais::retablir()
{
    {
        const std::lock_guard garde(m_garde);
        m_coupe = false;
    }
    reveiller();
}

void Relais::reveiller()
{
    const std::uint64_t un = 1;
    (void)!::write(m_reveil.fd(), &un, sizeof un);
}

void Relais::boucle()
{
    std::list<Liaison> liaisons;
    std::vector<pollfd> attente;
    std::vector<Liaison*> ordre;  // the liaison of each pair of entries of attente after the first two
    for (;;) {
        const Horloge::time_point maintenant = Horloge::now();
        attente.assign({{m_reveil.fd(), POLLIN, 0}, {m_ecoute.fd(), POLLIN, 0}});
        ordre.clear();
        int delai = -1;
        for (Liaison& l : liaisons) {
            for (Cote* c : {&l.client, &l.serveur}) {
                Cote& autre = c == &l.client ? l.serveur : l.client;
                short evenements = 0;
                if (c->socket && !c->lu)
                    evenements |= POLLIN;
                if (c->socket && enAttente(autre, maintenant))
                    evenements |= POLLOUT;
                attente.push_back({c->socket ? c->socket.fd() : -1, evenements, 0});
                if (!autre.envoyes.empty() && !enAttente(autre, maintenant)) {
                    const auto reste = std::chrono::ceil<std::chrono::milliseconds>(
                        autre.envoyes.front().echeance - maintenant);
                    delai = delai < 0 ? int(reste.count()) : std::min(delai, int(reste.count()));
                }
            }
            ordre.push_back(&l);
        }
        if (::poll(attente.data(), attente.size(), delai) < 0 && errno != EINTR)
            return;

        const std::lock_guard garde(m_garde);
        if (m_fin)
            return;
        if (attente[0].revents) {
            std::uint64_t compte;
            (void)!::read(m_reveil.fd(), &compte, sizeof compte);
        }
        const Horloge::time_point lecture = Horloge::now();
        const Horloge::time_point echeance = lecture + m_delai;

        for (;;) {
            Descripteur client(::accept4(m_ecoute.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!client)
                break;
            ++m_acceptees;
            Liaison& l = liaisons.emplace_back();
            l.client.socket = std::move(client);
            l.coupures = m_coupures;
            l.coupee = m_coupe;
            if (l.coupee)
                continue;
            l.serveur.socket = Descripteur(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const sockaddr_in serveur = boucleLocale(m_portServeur);
            if (!l.serveur.socket ||
                ::connect(l.serveur.socket.fd(), reinterpret_cast<const sockaddr*>(&serveur), sizeof serveur) != 0) {
                l.rompue = true;
                continue;
            }
            const int oui = 1;
            for (const Cote* c : {&l.client, &l.serveur})
                ::setsockopt(c->socket.fd(), IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
        }

        for (std::size_t k = 0; k < ordre.size(); ++k) {
            Liaison& l = *ordre[k];
            if (!l.coupee && (m_coupe || l.coupures != m_coupures)) {
                l.coupee = true;
                l.client.envoyes.clear();
                l.serveur.envoyes.clear();
            }
            for (int i = 0; i < 2 && !l.rompue; ++i) {
                Cote& c = i == 0 ? l.client : l.serveur;
                if (!(attente[2 + 2 * k + i].revents & (POLLIN | POLLHUP | POLLERR)) || c.lu || !c.socket)
                    continue;
                const ssize_t lus = lire(c, !l.coupee, echeance);
                if (lus > 0 && i == 0 && !l.coupee)
                    ++m_versServeur;
                if (lus != 0)
                    continue;
                c.lu = true;
                if (!l.coupee)
                    c.envoyes.push_back({echeance, {}});
                else
                    c.socket.fermer();  // the other side never hears of it
            }
        }
        for (Liaison& l : liaisons) {
            if (l.coupee) {
                // Once the link is back, the server hears that a cut client has gone.
                if (!m_coupe && !l.client.socket)
                    l.serveur.socket.fermer();
                continue;
            }
            if (!l.rompue)
                l.rompue = !ecrire(l.client, l.serveur, lecture) || !ecrire(l.serveur, l.client, lecture);
        }
        liaisons.remove_if([](const Liaison& l) {
            return l.rompue || (l.client.livre && l.serveur.livre) || (!l.client.socket && !l.serveur.socket);
        });
    }
}

}  // namespace soutien
