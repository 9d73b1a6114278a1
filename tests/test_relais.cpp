// The delaying relay of the tests and the benchmark, between two sockets of
// the test: the delay of each direction, bytes kept intact and in order, and
// a cut that leaves both sides waiting in silence until the link is back.

#include "soutien/Relais.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;
using soutien::Relais;
using Descripteur = Relais::Descripteur;

sockaddr_in boucleLocale(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The server's side: a listening socket on a free loopback port.
struct Ecoute {
    Descripteur socket{::socket(AF_INET, SOCK_STREAM, 0)};
    quint16 port = 0;

    Ecoute()
    {
        sockaddr_in a = boucleLocale(0);
        socklen_t n = sizeof a;
        if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(socket.fd(), 8) != 0 ||
            ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&a), &n) != 0)
            throw std::runtime_error("écoute impossible");
        port = ntohs(a.sin_port);
    }
    // The next connection the relay made, if one comes within the time.
    Descripteur accepter(std::chrono::milliseconds attente = 2s)
    {
        pollfd p{socket.fd(), POLLIN, 0};
        if (::poll(&p, 1, int(attente.count())) != 1)
            return Descripteur();
        return Descripteur(::accept(socket.fd(), nullptr, nullptr));
    }
};

Descripteur connecter(quint16 port)
{
    Descripteur s(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in a = boucleLocale(port);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("connexion au relais impossible");
    return s;
}

void envoyer(const Descripteur& s, const std::vector<char>& octets)
{
    for (std::size_t fait = 0; fait < octets.size();) {
        const ssize_t n = ::send(s.fd(), octets.data() + fait, octets.size() - fait, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("envoi impossible");
        fait += std::size_t(n);
    }
}

// What arrives within the time, up to n bytes; fewer at the end of the stream.
std::vector<char> recevoir(const Descripteur& s, std::size_t n, std::chrono::milliseconds attente = 2s)
{
    std::vector<char> recu;
    const auto limite = Horloge::now() + attente;
    while (recu.size() < n) {
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Horloge::now());
        pollfd p{s.fd(), POLLIN, 0};
        if (reste.count() <= 0 || ::poll(&p, 1, int(reste.count())) != 1)
            break;
        char tampon[65536];
        const ssize_t lu = ::recv(s.fd(), tampon, std::min(sizeof tampon, n - recu.size()), 0);
        if (lu <= 0)
            break;
        recu.insert(recu.end(), tampon, tampon + lu);
    }
    return recu;
}

// Nothing at all comes for that long: no byte, no end of stream, no error.
bool silence(const Descripteur& s, std::chrono::milliseconds duree)
{
    pollfd p{s.fd(), POLLIN, 0};
    return ::poll(&p, 1, int(duree.count())) == 0;
}

// The end of the stream comes within the time.
bool finDeFlux(const Descripteur& s, std::chrono::milliseconds attente)
{
    pollfd p{s.fd(), POLLIN, 0};
    char c;
    return ::poll(&p, 1, int(attente.count())) == 1 && ::recv(s.fd(), &c, 1, MSG_DONTWAIT) == 0;
}

std::vector<char> octets(const char* texte) { return std::vector<char>(texte, texte + std::strlen(texte)); }

double ms(Horloge::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

TEST(Relais, RetardeChaqueSensDuDelaiDonne)
{
    // Wide enough for a busy machine, narrow enough to tell one delay from two.
    constexpr double marge = 80;
    for (const auto delai : {25ms, 100ms}) {
        SCOPED_TRACE(delai.count());
        Ecoute serveur;
        Relais relais(serveur.port, delai);
        const Descripteur client = connecter(relais.port());
        const Descripteur cote = serveur.accepter();
        ASSERT_TRUE(cote);

        const auto depart = Horloge::now();
        envoyer(client, octets("ping"));
        ASSERT_EQ(recevoir(cote, 4), octets("ping"));
        const auto arrivee = Horloge::now();
        envoyer(cote, octets("pong"));
        ASSERT_EQ(recevoir(client, 4), octets("pong"));
        const auto retour = Horloge::now();

        EXPECT_GE(ms(arrivee - depart), double(delai.count()));
        EXPECT_LT(ms(arrivee - depart), delai.count() + marge);
        EXPECT_GE(ms(retour - arrivee), double(delai.count()));
        EXPECT_LT(ms(retour - depart), 2 * delai.count() + marge);
    }
}

TEST(Relais, TransmetToutDansLOrdreEtLaFermeture)
{
    Ecoute serveur;
    Relais relais(serveur.port, 5ms);
    const Descripteur client = connecter(relais.port());
    const Descripteur cote = serveur.accepter();
    ASSERT_TRUE(cote);

    // 4 MiB each way at once, more than the sockets' buffers hold.
    std::vector<char> aller(4 << 20), retour(4 << 20);
    std::mt19937 hasard(7);
    for (char& c : aller)
        c = char(hasard());
    for (char& c : retour)
        c = char(hasard());
    std::thread ecrivain([&] {
        envoyer(client, aller);
        ::shutdown(client.fd(), SHUT_WR);
    });
    std::thread serveurEcrit([&] { envoyer(cote, retour); });
    const std::vector<char> recuParLeServeur = recevoir(cote, aller.size() + 1, 20s);
    const std::vector<char> recuParLeClient = recevoir(client, retour.size(), 20s);
    ecrivain.join();
    serveurEcrit.join();
    EXPECT_TRUE(recuParLeServeur == aller);  // all of it, then the end of the stream
    EXPECT_TRUE(recuParLeClient == retour);

    ::shutdown(cote.fd(), SHUT_WR);
    EXPECT_TRUE(finDeFlux(client, 2s));
}

TEST(Relais, CoupeEnSilenceEtRetablitLesNouvellesConnexions)
{
    Ecoute serveur;
    Relais relais(serveur.port, 10ms);
    // Two connections served before the cut: one whose client stays, one whose client gives up.
    const Descripteur reste = connecter(relais.port());
    const Descripteur coteReste = serveur.accepter();
    Descripteur part = connecter(relais.port());
    const Descripteur cotePart = serveur.accepter();
    ASSERT_TRUE(coteReste && cotePart);
    envoyer(reste, octets("avant"));
    ASSERT_EQ(recevoir(coteReste, 5), octets("avant"));

    // Sent just before the cut and still on its way: lost with the link.
    envoyer(coteReste, octets("en route"));
    relais.couper();
    EXPECT_TRUE(silence(reste, 300ms));
    envoyer(reste, octets("perdu"));
    envoyer(coteReste, octets("perdu aussi"));
    EXPECT_TRUE(silence(coteReste, 300ms));
    EXPECT_TRUE(silence(reste, 300ms));

    // Neither side hears of the other leaving while the link is cut, and a
    // connection made meanwhile reaches nothing.
    part.fermer();
    EXPECT_TRUE(silence(cotePart, 300ms));
    const Descripteur pendant = connecter(relais.port());
    EXPECT_FALSE(serveur.accepter(300ms));

    relais.retablir();
    // Once the link is back the server hears that the client has gone; the
    // connections cut stay silent for the clients still there.
    EXPECT_TRUE(finDeFlux(cotePart, 1s));
    envoyer(pendant, octets("encore perdu"));
    EXPECT_FALSE(serveur.accepter(300ms));
    EXPECT_TRUE(silence(pendant, 300ms));
    envoyer(reste, octets("toujours perdu"));
    EXPECT_TRUE(silence(coteReste, 300ms));

    const Descripteur nouveau = connecter(relais.port());
    const Descripteur coteNouveau = serveur.accepter();
    ASSERT_TRUE(coteNouveau);
    envoyer(nouveau, octets("apres"));
    EXPECT_EQ(recevoir(coteNouveau, 5), octets("apres"));
    envoyer(coteNouveau, octets("reponse"));
    EXPECT_EQ(recevoir(nouveau, 7), octets("reponse"));
    EXPECT_EQ(relais.connexionsAcceptees(), 4);
}
