// A link that stops forwarding in the middle of a call (the relay cut): the
// watch gives up within its limit, the call fails with the client's network
// error, nothing the cut transaction wrote is committed, and a new attachment
// works once the link is back.

#include "db/Surveillance.h"
#include "demarrage/Configuration.h"
#include "soutien/Relais.h"
#include "Outils.h"

#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

quint16 portServeur() { return quint16(serveur::adresse().section(QLatin1Char('/'), 1).toUInt()); }

QStringList parametresPar(const soutien::Relais& relais)
{
    TEnr_Config config;
    config.IPServeur = relais.adresse();
    return parametresConnexion(config, serveur::motDePasse());
}

double secondes(Horloge::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs appel under a watch of that limit; returns how long it took to fail, and the failure.
struct Echec {
    double secondes = 0;
    std::optional<fb::Erreur> erreur;
    bool coupe = false;
};

template <class F>
Echec surveiller(fb::Connexion& connexion, std::chrono::milliseconds limite, F&& appel)
{
    Surveillance surveillance(limite);
    Surveillance::Garde garde(surveillance, connexion);
    Echec echec;
    const auto debut = Horloge::now();
    try {
        appel(garde);
    } catch (const fb::Erreur& e) {
        echec.erreur = e;
    }
    echec.secondes = secondes(Horloge::now() - debut);
    echec.coupe = garde.aCoupe();
    return echec;
}

// The failure is the client's own for a lost link.
void verifierReseau(const Echec& echec, double limite)
{
    ASSERT_TRUE(echec.erreur) << "l'appel n'a pas échoué";
    EXPECT_TRUE(echec.coupe);
    EXPECT_TRUE(echec.erreur->contient(isc_network_error) || echec.erreur->contient(isc_net_read_err))
        << echec.erreur->what();
    EXPECT_GE(echec.secondes, limite);
    EXPECT_LT(echec.secondes, limite + 2);
}

// Waits until the server has dropped that attachment.
bool attachementDisparu(qint64 id, std::chrono::seconds attente)
{
    const auto limite = Horloge::now() + attente;
    do {
        if (serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id))
                .value(0) == 0)
            return true;
        std::this_thread::sleep_for(100ms);
    } while (Horloge::now() < limite);
    return false;
}

constexpr int articles = 20000;

class Surveiller : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                          "INSERT INTO ARTICLE VALUES (:i, 'Article ' || :i); i = i + 1; END END")
                               .arg(articles)});
    }
};

}  // namespace

TEST_F(Surveiller, UneLectureSansReponseEchoueDansLaLimite)
{
    soutien::Relais relais(portServeur(), 5ms);
    fb::Connexion connexion;
    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametresPar(relais));
    fb::Transaction transaction(connexion, fb::Transaction::Mode::Lecture);
    transaction.demarrer();
    fb::Requete requete(transaction);
    requete.definirSql(fb::Sql("SELECT ART_ID, ART_NOM FROM ARTICLE"));
    requete.ouvrir();

    relais.couper();
    qint64 lues = 0;
    const Echec echec = surveiller(connexion, 1s, [&](Surveillance::Garde&) {
        for (; !requete.finDeDonnees(); requete.suivant())
            ++lues;
    });
    verifierReseau(echec, 1);
    EXPECT_GT(lues, 0);
    EXPECT_LT(lues, articles);
    EXPECT_TRUE(connexion.estCoupee());

    // What is left to release fails at once, and the connection closes without a failure.
    const auto debut = Horloge::now();
    requete.abandonner();
    transaction.abandonner();
    EXPECT_NO_THROW(connexion.fermer());
    EXPECT_LT(secondes(Horloge::now() - debut), 0.5);

    // A new attachment once the link is back.
    relais.retablir();
    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametresPar(relais));
    EXPECT_FALSE(connexion.estCoupee());
    EXPECT_EQ(soutien::entiers(connexion, QStringLiteral("SELECT COUNT(*) FROM ARTICLE")).value(0), articles);
}

TEST_F(Surveiller, UneEcritureSansReponseEchoueDansLaLimiteEtNeValideRien)
{
    soutien::Relais relais(portServeur(), 5ms);
    fb::Connexion connexion;
    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametresPar(relais));
    const qint64 id = soutien::entiers(connexion, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).value(0);

    // Another client holds the row the last statement changes, so that the
    // server is still at it when the link is cut.
    serveur::Verrou verrou(QStringLiteral("UPDATE ARTICLE SET ART_NOM = 'verrou' WHERE ART_ID = 1"));
    fb::Transaction transaction(connexion, fb::Transaction::Mode::Ecriture);
    transaction.demarrer();
    fb::Requete requete(transaction);
    requete.definirSql(fb::Sql("EXECUTE BLOCK AS DECLARE I BIGINT = ")
                       << qint64(articles + 1) << "; BEGIN WHILE (I <= " << qint64(articles + 250)
                       << ") DO BEGIN INSERT INTO ARTICLE VALUES (:I, 'Nouveau'); I = I + 1; END END");
    requete.executer();

    std::thread coupure([&] {
        std::this_thread::sleep_for(300ms);
        relais.couper();
    });
    const Echec echec = surveiller(connexion, 1500ms, [&](Surveillance::Garde&) {
        requete.definirSql(fb::Sql("UPDATE ARTICLE SET ART_NOM = 'perdu' WHERE ART_ID = 1"));
        requete.executer();
        transaction.valider();
    });
    coupure.join();
    verifierReseau(echec, 1.5);
    requete.abandonner();
    transaction.abandonner();
    EXPECT_NO_THROW(connexion.fermer());
    verrou.annuler();

    // Once the link is back the server hears the attachment has gone and rolls
    // its transaction back: neither the insertions nor the update are there.
    relais.retablir();
    EXPECT_TRUE(attachementDisparu(id, 20s));
    EXPECT_EQ(serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM ARTICLE")).value(0), articles);
    EXPECT_EQ(serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM ARTICLE WHERE ART_NOM = 'Article 1'")).value(0), 1);

    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametresPar(relais));
    soutien::executer(connexion, {QStringLiteral("UPDATE ARTICLE SET ART_NOM = 'repris' WHERE ART_ID = 1")});
    EXPECT_EQ(serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM ARTICLE WHERE ART_NOM = 'repris'")).value(0), 1);
}

TEST_F(Surveiller, LaLimiteCourtDepuisLaDerniereReponse)
{
    // A read of many round trips, longer than the limit: cut only when it does not tell the watch.
    const std::pair<bool, bool> cas[] = {{true, false}, {false, true}};
    for (const auto& [signaler, coupe] : cas) {
        SCOPED_TRACE(signaler);
        soutien::Relais relais(portServeur(), 25ms);
        fb::Connexion connexion;
        connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametresPar(relais));
        qint64 lues = 0;
        const Echec echec = surveiller(connexion, 400ms, [&](Surveillance::Garde& garde) {
            fb::Transaction transaction(connexion, fb::Transaction::Mode::Lecture);
            fb::Requete requete(transaction);
            fb::lire(transaction, requete, [&] {
                requete.definirSql(fb::Sql("SELECT ART_ID, ART_NOM FROM ARTICLE"));
                for (requete.ouvrir(); !requete.finDeDonnees(); requete.suivant()) {
                    ++lues;
                    if (signaler)
                        garde.repondu();
                }
            });
        });
        EXPECT_EQ(echec.coupe, coupe);
        EXPECT_EQ(bool(echec.erreur), coupe);
        EXPECT_EQ(lues == articles, !coupe);
        EXPECT_GT(echec.secondes, 0.4);
    }
}
