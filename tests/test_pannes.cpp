// Faults in the middle of a save, against the real private server: the server
// or the workstation killed with SIGKILL, a lock held by a third client, two
// workstations editing the same configuration.

#include "Outils.h"

#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Horloge = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Configurations saved by the tests, all alike at first: one is enough for
// most tests; the server kills take one save in flight on each.
constexpr qint64 premiereConfiguration = 10;
constexpr int configurationsEnregistrees = 10;
constexpr qint64 configuration = premiereConfiguration;
constexpr qint64 autreConfiguration = 99;  // for the third client's rows

// Items of each category (by code) used by the configuration at first, then
// the others. Secteur has no used item, so that the save begins with inserts.
struct Composition {
    int utilises;
    int disponibles;
};
constexpr std::array<Composition, 4> composition{{{0, 40}, {100, 100}, {100, 100}, {100, 100}}};

// Item i (from 1) of the category of this code; the used ones have detail
// rows with keys of their own, above those the identity gives here.
qint64 cle(int code, int i) { return (code + 1) * 1000 + i; }
constexpr qint64 baseDetailsInitiaux = 10000000;
qint64 cleDetailInitiale(qint64 idPDAC, int code, int i) { return baseDetailsInitiaux + idPDAC * 10000 + cle(code, i); }

double millisecondes(Horloge::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const TDefinitionCategorie& definition(int code)
{
    for (const TDefinitionCategorie& def : Categories)
        if (def.code == code)
            return def;
    throw std::logic_error("code de catégorie inconnu");
}

QString libelle(int code, int i)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(definition(code).legende)).arg(i, 3, 10, QLatin1Char('0'));
}

// Detail rows of a configuration as code * 100000 + item key, sorted.
QList<qint64> details(qint64 idPDAC = configuration)
{
    return serveur::entiers(QStringLiteral("SELECT PCDE_TYPE * 100000 + PCDE_IDDATA FROM PDA_CONFIGURATION_DETAIL "
                                           "WHERE PCDE_IDPDAC = %1 ORDER BY 1")
                                .arg(idPDAC));
}

// The rows before the swap of poste_enregistrement (avant) or after it.
QList<qint64> detailsAttendus(bool avant)
{
    QList<qint64> d;
    for (int code = 0; code < 4; ++code) {
        const Composition& c = composition[code];
        const int premier = avant ? 1 : c.utilises + 1;
        const int dernier = avant ? c.utilises : c.utilises + c.disponibles;
        for (int i = premier; i <= dernier; ++i)
            d << code * 100000 + cle(code, i);
    }
    return d;
}

enum class Issue { Tout, Rien, Partiel };

Issue constater(qint64 idPDAC = configuration)
{
    const QList<qint64> d = details(idPDAC);
    if (d == detailsAttendus(false))
        return Issue::Tout;
    if (d == detailsAttendus(true))
        return Issue::Rien;
    return Issue::Partiel;
}

void creerCatalogue()
{
    serveur::vider();
    QStringList sql{
        "INSERT INTO STATION VALUES (1, 'Nord')",
        "INSERT INTO STATION VALUES (2, 'Sud')",
        QStringLiteral("INSERT INTO PDA_CONFIGURATION VALUES (%1, 2)").arg(autreConfiguration),
    };
    for (int k = 0; k < configurationsEnregistrees; ++k)
        sql << QStringLiteral("INSERT INTO PDA_CONFIGURATION VALUES (%1, 1)").arg(premiereConfiguration + k);
    for (int code = 0; code < 4; ++code) {
        const TDefinitionCategorie& def = definition(code);
        // Labels sort like the keys.
        sql << QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                              "INSERT INTO %2 VALUES (%3 + :i, '%4 ' || LPAD(:i, 3, '0')); i = i + 1; END END")
                   .arg(composition[code].utilises + composition[code].disponibles)
                   .arg(QLatin1String(def.table))
                   .arg(cle(code, 0))
                   .arg(QLatin1String(def.legende));
    }
    serveur::executer(sql);
}

// Back to the first state, whatever the last save left.
void reinitialiser()
{
    QStringList sql{"DELETE FROM PDA_CONFIGURATION_DETAIL"};
    for (int code = 0; code < 4; ++code) {
        const TDefinitionCategorie& def = definition(code);
        sql << QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_ID, PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                              "SELECT %1 + PDAC_ID * 10000 + %2, PDAC_ID, %3, %2 FROM %4 CROSS JOIN PDA_CONFIGURATION "
                              "WHERE %2 <= %5 AND PDAC_ID <> %6")
                   .arg(baseDetailsInitiaux)
                   .arg(QLatin1String(def.colonneCle))
                   .arg(code)
                   .arg(QLatin1String(def.table))
                   .arg(cle(code, composition[code].utilises))
                   .arg(autreConfiguration);
    }
    serveur::executer(sql);
}

// One statement of the swap's save, and how many records the save changed before it.
struct Instruction {
    bool suppression;
    qint64 suppressionsAvant;
    qint64 insertionsAvant;
};

// The statements in the order the save runs them: categories by code, each
// one's deletions (the items used at first) then its insertions.
std::vector<Instruction> enregistrementEchange()
{
    std::vector<Instruction> instructions;
    qint64 suppressions = 0;
    qint64 insertions = 0;
    for (const Composition& c : composition) {
        for (int i = 0; i < c.utilises; ++i)
            instructions.push_back({true, suppressions++, insertions});
        for (int i = 0; i < c.disponibles; ++i)
            instructions.push_back({false, suppressions, insertions++});
    }
    return instructions;
}

// A client of its own: one connection, one read-write transaction started on demand.
struct Client {
    fb::Connexion connexion;
    fb::Transaction transaction{connexion, fb::Transaction::Mode::Ecriture};
    fb::Requete requete{transaction};

    Client() { connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres()); }

    void executer(const QString& sql)
    {
        ouvrir(sql, false);
        requete.executer();
        requete.liberer();
    }
    // The first colonnes columns of the first row; empty when there is none.
    QList<qint64> ligne(const QString& sql, int colonnes = 1)
    {
        ouvrir(sql, true);
        QList<qint64> valeurs;
        for (int i = 0; !requete.finDeDonnees() && i < colonnes; ++i)
            valeurs << requete.entier(i);
        requete.liberer();
        return valeurs;
    }
    QString texte(const QString& sql)
    {
        ouvrir(sql, true);
        const QString t = requete.texte(0);
        requete.liberer();
        return t;
    }

private:
    void ouvrir(const QString& sql, bool curseur)
    {
        if (!transaction.estActive())
            transaction.demarrer();
        requete.definirSql(fb::sqlLibre(sql));
        requete.preparer();
        if (curseur)
            requete.ouvrir();
    }
};

QString generateurDesCles(Client& client)
{
    return client.texte(
        "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$RELATION_FIELDS "
        "WHERE RDB$RELATION_NAME = 'PDA_CONFIGURATION_DETAIL' AND RDB$FIELD_NAME = 'PCDE_ID'");
}

qint64 identite(Client& client)
{
    return client.ligne(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generateurDesCles(client))).value(0);
}

// Takes, in the third client's uncommitted transaction, the key that the
// identity will give to the row this insert stores: the insert then waits
// for that transaction, with the rows of the statements before it done.
// Returns that key.
qint64 prendreLaCle(Client& tiers, const Instruction& insertion)
{
    const qint64 cle = identite(tiers) + insertion.insertionsAvant + 1;
    tiers.executer(QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_ID, PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                                  "VALUES (%1, %2, 0, 0)")
                       .arg(cle)
                       .arg(autreConfiguration));
    return cle;
}

// Whether the write transaction of a workstation process runs a statement,
// as the server sees it.
bool instructionEnCours(Client& observateur, qint64 pid)
{
    const QList<qint64> l = observateur.ligne(QStringLiteral(
        "SELECT COUNT(*) FROM MON$ATTACHMENTS a "
        "JOIN MON$TRANSACTIONS t ON t.MON$ATTACHMENT_ID = a.MON$ATTACHMENT_ID "
        "JOIN MON$STATEMENTS s ON s.MON$TRANSACTION_ID = t.MON$TRANSACTION_ID "
        "WHERE a.MON$REMOTE_PID = %1 AND t.MON$READ_ONLY = 0 AND s.MON$STATE = 1").arg(pid));
    observateur.transaction.valider();  // the next look takes a new snapshot
    return l.value(0) > 0;
}

bool connecte(Client& observateur, qint64 pid)
{
    const QList<qint64> l =
        observateur.ligne(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1").arg(pid));
    observateur.transaction.valider();
    return l.value(0) > 0;
}

// poste_enregistrement run on a configuration, with a configuration file of its own.
class PosteDistant {
public:
    explicit PosteDistant(qint64 idPDAC = configuration, const QStringList& options = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PROGRAMDATA"),
                   serveur::ecrireConfiguration(m_programData.path(), serveur::adresse(), serveur::motDePasse()));
        m_processus.setProcessEnvironment(env);
        m_processus.setProcessChannelMode(QProcess::MergedChannels);
        m_processus.start(QStringLiteral(POSTE_ENREGISTREMENT), QStringList{QString::number(idPDAC)} + options);
        m_processus.waitForStarted();
    }
    ~PosteDistant() { tuer(); }

    qint64 pid() const { return m_processus.processId(); }
    bool enCours() const { return m_processus.state() != QProcess::NotRunning; }
    void tuer()
    {
        if (!enCours())
            return;
        m_processus.kill();  // SIGKILL
        m_processus.waitForFinished();
    }
    // Waits for the end; true when the process says that the save was committed.
    bool enregistre()
    {
        m_processus.waitForFinished(60000);
        m_sortie += QString::fromUtf8(m_processus.readAll());
        return m_processus.exitStatus() == QProcess::NormalExit && m_processus.exitCode() == 0;
    }
    QString sortie() const { return m_sortie; }
    int code() const { return m_processus.exitCode(); }

private:
    QTemporaryDir m_programData;
    QProcess m_processus;
    QString m_sortie;
};

// Waits until the identity has given the key held by the third client and
// the workstation's save still runs: the insert that drew it waits for that
// key, every statement before it done. The identity, not the server's record
// counts, tells how far saves went: inside a running EXECUTE BLOCK those
// counts lag a few records behind.
bool attendreBlocage(Client& observateur, PosteDistant& poste, qint64 cle)
{
    const auto limite = Horloge::now() + 8s;  // the lock wait gives up after 10 s
    while (Horloge::now() < limite && poste.enCours()) {
        const bool tiree = identite(observateur) == cle;
        observateur.transaction.valider();  // the next look takes a new snapshot
        if (tiree && instructionEnCours(observateur, poste.pid()))
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

class Pannes : public testing::Test {
protected:
    static void SetUpTestSuite() { creerCatalogue(); }
    void SetUp() override { reinitialiser(); }
};

}  // namespace

// The server dies (SIGKILL) in the middle of saves of 640 changes: once
// restarted it holds all of each save or none of it. Kill points: inserts
// spread over the whole save, each waiting for its key with the statements
// before it done, several saves (each on its own configuration) in flight at
// each kill; then one save at growing delays after its last insert is let
// go, around the commit.
TEST_F(Pannes, ServeurTueEnPleinEnregistrementToutOuRien)
{
    const auto debut = Horloge::now();
    const std::vector<Instruction> save = enregistrementEchange();
    std::vector<size_t> insertions;
    for (size_t s = 0; s < save.size(); ++s)
        if (!save[s].suppression)
            insertions.push_back(s);

    // How long the last insert and the commit take once the key is let go.
    Horloge::duration fin;
    {
        Client tiers;
        const qint64 cleTenue = prendreLaCle(tiers, save.back());
        PosteDistant poste;
        Client observateur;
        ASSERT_TRUE(attendreBlocage(observateur, poste, cleTenue)) << poste.sortie().toStdString();
        tiers.transaction.annuler();
        const auto liberation = Horloge::now();
        ASSERT_TRUE(poste.enregistre()) << poste.sortie().toStdString();
        fin = Horloge::now() - liberation;
        ASSERT_EQ(constater(), Issue::Tout);
    }

    int arrets = 0;
    std::array<int, 3> issues{};
    int enregistresSelonLePoste = 0;
    // The identity keeps only what commits gave: after the restart it would
    // give again the keys of the killed saves' rows, which stay behind dead.
    // It goes back to where the kill found it, so that each kill point meets
    // only the rows of its own saves.
    const auto redemarrerEtConstater = [&](qint64 identiteALArret,
                                           const std::vector<std::tuple<qint64, bool, std::string>>& saves,
                                           bool commitCommence) {
        serveur::redemarrer();
        ++arrets;
        {
            Client client;
            // Never behind the keys it gave to committed rows.
            const qint64 apresRedemarrage = identite(client);
            EXPECT_GE(apresRedemarrage,
                      client.ligne(QStringLiteral("SELECT COALESCE(MAX(PCDE_ID), 0) FROM PDA_CONFIGURATION_DETAIL "
                                                  "WHERE PCDE_ID < %1")
                                       .arg(baseDetailsInitiaux))
                          .value(0));
            EXPECT_LE(apresRedemarrage, identiteALArret);
            client.ligne(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                             .arg(generateurDesCles(client))
                             .arg(identiteALArret - apresRedemarrage));
            client.transaction.valider();
        }
        for (const auto& [idPDAC, enregistre, quoi] : saves) {
            const Issue issue = constater(idPDAC);
            ++issues[size_t(issue)];
            enregistresSelonLePoste += enregistre;
            EXPECT_NE(issue, Issue::Partiel) << quoi;
            if (!commitCommence) {
                EXPECT_EQ(issue, Issue::Rien) << quoi;
                EXPECT_FALSE(enregistre) << quoi;
            }
            if (enregistre) {
                EXPECT_EQ(issue, Issue::Tout) << quoi << " : validé pour le poste, perdu au redémarrage";
            }
        }
    };

    constexpr size_t pendantLAttente = 48;
    std::deque<size_t> restants;
    for (size_t k = 0; k < pendantLAttente; ++k)
        restants.push_back(insertions[k * (insertions.size() - 1) / (pendantLAttente - 1)]);
    size_t plusGrandLot = 0;
    while (!restants.empty()) {
        reinitialiser();
        struct EnVol {
            qint64 idPDAC;
            size_t instruction;
            std::unique_ptr<PosteDistant> poste;
        };
        std::vector<EnVol> lot;
        std::vector<std::tuple<qint64, bool, std::string>> saves;
        qint64 identiteALArret = 0;
        {
            Client tiers;
            Client observateur;
            qint64 cleTenue = 0;
            // The first save gives up its wait after 10 s: the others join within 5 s.
            const auto depart = Horloge::now();
            while (!restants.empty() && lot.size() < configurationsEnregistrees && Horloge::now() - depart < 5s) {
                const qint64 idPDAC = premiereConfiguration + qint64(lot.size());
                const size_t s = restants.front();
                restants.pop_front();
                // The saves already waiting hold their keys: the identity's next ones are this save's.
                cleTenue = prendreLaCle(tiers, save[s]);
                lot.push_back({idPDAC, s, std::make_unique<PosteDistant>(idPDAC)});
                ASSERT_TRUE(attendreBlocage(observateur, *lot.back().poste, cleTenue))
                    << s + 1 << " : " << lot.back().poste->sortie().toStdString();
            }
            // Still where they stopped: each still runs its save, and the
            // identity has given no key since the last one drew its own.
            for (EnVol& e : lot)
                ASSERT_TRUE(attendreBlocage(observateur, *e.poste, cleTenue)) << "plus en attente";
            identiteALArret = cleTenue;
            serveur::tuer();
            for (EnVol& e : lot)
                saves.emplace_back(e.idPDAC, e.poste->enregistre(),
                                   "instruction " + std::to_string(e.instruction + 1) + " en attente");
        }
        plusGrandLot = std::max(plusGrandLot, lot.size());
        redemarrerEtConstater(identiteALArret, saves, false);
    }

    constexpr int autourDuCommit = 12;
    for (int k = 0; k < autourDuCommit; ++k) {
        reinitialiser();
        const Horloge::duration apresLiberation = fin * k / 10;
        bool enregistre = false;
        qint64 identiteALArret = 0;
        {
            Client tiers;
            const qint64 cleTenue = prendreLaCle(tiers, save.back());
            PosteDistant poste;
            Client observateur;
            ASSERT_TRUE(attendreBlocage(observateur, poste, cleTenue)) << poste.sortie().toStdString();
            identiteALArret = cleTenue;
            const pid_t pid = pid_t(serveur::pid());
            tiers.transaction.annuler();
            std::this_thread::sleep_for(apresLiberation);
            ::kill(pid, SIGKILL);
            serveur::tuer();
            enregistre = poste.enregistre();
        }
        redemarrerEtConstater(
            identiteALArret,
            {{configuration, enregistre,
              "dernière instruction libérée depuis " + std::to_string(millisecondes(apresLiberation)) + " ms"}},
            true);
    }

    std::printf("Serveur tué %d fois pendant des enregistrements de %zu changements : %zu points d'arrêt "
                "(%zu pendant qu'une insertion attend sa clé, des instructions %zu à %zu, jusqu'à %zu "
                "enregistrements en cours par arrêt ; %d de 0 à %d %% des %.0f ms que prennent la dernière "
                "insertion et le commit) ; tout %d, rien %d, partiel %d ; %d validés selon le poste ; %.1f s\n",
                arrets, save.size(), pendantLAttente + autourDuCommit, pendantLAttente, insertions.front() + 1,
                insertions.back() + 1, plusGrandLot, autourDuCommit, (autourDuCommit - 1) * 10, millisecondes(fin),
                issues[size_t(Issue::Tout)], issues[size_t(Issue::Rien)], issues[size_t(Issue::Partiel)],
                enregistresSelonLePoste, std::chrono::duration<double>(Horloge::now() - debut).count());
}

// The workstation dies (SIGKILL) while its save waits for a key held by a
// third client: the server drops its connection and its transaction at
// once, nothing of the save stays, and the third client goes on through
// the rows the dead save had changed.
TEST_F(Pannes, PosteTueEnPleinEnregistrementLeServeurAbandonneSaTransaction)
{
    const std::vector<Instruction> save = enregistrementEchange();
    const qint64 supprimeeParLaSave = cleDetailInitiale(configuration, 1, 1);  // first deletion of the save
    for (size_t s : {size_t(140), save.size() - 100, save.size() - 1}) {
        ASSERT_FALSE(save[s].suppression);
        ASSERT_GT(save[s].suppressionsAvant, 0);
        reinitialiser();
        Client tiers;
        const qint64 cleTenue = prendreLaCle(tiers, save[s]);
        PosteDistant poste;
        Client observateur;
        ASSERT_TRUE(attendreBlocage(observateur, poste, cleTenue)) << s << ": " << poste.sortie().toStdString();
        const qint64 pid = poste.pid();

        poste.tuer();
        const auto mort = Horloge::now();
        while (connecte(observateur, pid) && Horloge::now() - mort < 15s)
            std::this_thread::sleep_for(2ms);
        const auto deconnexion = Horloge::now() - mort;
        EXPECT_FALSE(connecte(observateur, pid)) << s;

        // A row the dead save deleted, and the key of the first row it inserted.
        const auto reprise = Horloge::now();
        EXPECT_NO_THROW({
            tiers.executer(QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_ID = %1").arg(supprimeeParLaSave));
            tiers.executer(QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_ID, PCDE_IDPDAC, PCDE_TYPE, "
                                          "PCDE_IDDATA) VALUES (%1, %2, 0, 0)")
                               .arg(cleTenue - save[s].insertionsAvant)
                               .arg(autreConfiguration));
            tiers.transaction.valider();
        }) << s;
        const auto dureeReprise = Horloge::now() - reprise;

        QList<qint64> attendu = detailsAttendus(true);
        attendu.removeOne(100000 + cle(1, 1));
        EXPECT_EQ(details(), attendu) << s;
        std::printf("Poste tué à l'instruction %zu sur %zu (%lld suppressions et %lld insertions faites) : "
                    "connexion abandonnée par le serveur en %.1f ms ; le tiers reprend en %.1f ms\n",
                    s + 1, save.size(), save[s].suppressionsAvant, save[s].insertionsAvant, millisecondes(deconnexion),
                    millisecondes(dureeReprise));
    }
}

// SIGTERM once the save's statements are written, just before the commit,
// while the thread that cancels the running call has not started its work:
// the commit is refused before it reaches the server.
TEST_F(Pannes, SignalJusteAvantLaValidation)
{
    PosteDistant poste(configuration, {QStringLiteral("signal-avant-validation")});
    EXPECT_FALSE(poste.enregistre());
    EXPECT_EQ(poste.code(), 128 + SIGTERM);
    EXPECT_EQ(poste.sortie(), QStringLiteral("Erreur lors de l'enregistrement. "
                                             "(Opération interrompue : le programme s'arrête)\n"));
    EXPECT_EQ(constater(), Issue::Rien);
}

// Two workstations load the same configuration and save one after the other.
// The second writes only its own moves, against what the first committed: it
// neither undoes nor repeats the first one's changes, and it is told the
// moves the first had already made.
TEST_F(Pannes, DeuxPostesEnregistrentLUnApresLAutre)
{
    Poste a;
    Poste b;
    for (Poste* p : {&a, &b}) {
        p->pda.ChargerStations();
        p->afficher(configuration);
    }
    const auto deplacer = [](Poste& p, bool ajout, int i) {
        TCategorieDonnees& groupe = p.cat(TCategorie::Groupe);
        if (ajout)
            p.deplacer(groupe.dispo, groupe.util, libelle(1, i));
        else
            p.deplacer(groupe.util, groupe.dispo, libelle(1, i));
    };
    // Both add 101 and remove 1; a adds 102 and removes 2; b adds 103 and removes 3.
    for (auto [poste, propre] : {std::pair{&a, 2}, std::pair{&b, 3}}) {
        deplacer(*poste, true, 101);
        deplacer(*poste, false, 1);
        deplacer(*poste, true, 100 + propre);
        deplacer(*poste, false, propre);
    }
    const TIntentions moves = b.pda.intentionsEnregistrement();
    a.enregistrer(false);
    const TBilan bilan = b.enregistrer(false);
    EXPECT_TRUE(a.messages.isEmpty() && b.messages.isEmpty()) << (a.messages + b.messages).join('\n').toStdString();

    const auto lignes = [](int i) {
        return serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 "
                                               "AND PCDE_TYPE = 1 AND PCDE_IDDATA = %2")
                                    .arg(configuration)
                                    .arg(cle(1, i)))
            .value(0);
    };
    const std::pair<int, qint64> attendu[] = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {101, 1}, {102, 1}, {103, 1}, {104, 0}};
    for (auto [i, n] : attendu)
        EXPECT_EQ(lignes(i), n) << libelle(1, i).toStdString();
    EXPECT_EQ(details().size(), detailsAttendus(true).size());

    // b added 103 and removed 3; 101 and 1 were done already.
    EXPECT_EQ(bilan.fait(configuration, TCategorie::Groupe).ajoutes, QList<qint64>{cle(1, 103)});
    EXPECT_EQ(bilan.fait(configuration, TCategorie::Groupe).retires, QList<qint64>{cle(1, 3)});
    const QList<TDejaFait> deja = dejaFaits(moves, bilan);
    ASSERT_EQ(deja.size(), 1);
    EXPECT_EQ(deja[0].presents, QList<qint64>{cle(1, 101)});
    EXPECT_EQ(deja[0].absents, QList<qint64>{cle(1, 1)});

    QStringList utilises;
    for (int i = 4; i <= 100; ++i)
        utilises << libelle(1, i);
    utilises << libelle(1, 101) << libelle(1, 102) << libelle(1, 103);
    EXPECT_EQ(textes(b.cat(TCategorie::Groupe).util), utilises);
}

// A third client holds an uncommitted change on a row the save deletes: the
// save waits for it (the window is frozen meanwhile), then goes on when the
// change is rolled back, fails with the server's message when it is
// committed or still held after 10 s; a failed save leaves nothing and the
// operator's moves stay. Loads never wait.
TEST_F(Pannes, VerrouDUnTiers)
{
    enum class Tiers { Annule, Valide, Garde };
    struct Cas {
        Tiers tiers;
        qint64 code;  // of the server's error; 0 when the save goes through
        double minimum, maximum;  // s, blocked
    };
    const Cas cas[] = {
        {Tiers::Annule, 0, 0.9, 5},
        {Tiers::Valide, isc_update_conflict, 0.9, 5},
        // The lock wait gives up after 10 s, give or take the server's one-second ticks.
        {Tiers::Garde, isc_update_conflict, 8.5, 15},
    };
    for (const Cas& c : cas) {
        reinitialiser();
        Client tiers;
        tiers.executer(QStringLiteral("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = PCDE_IDDATA WHERE PCDE_ID = %1")
                           .arg(cleDetailInitiale(configuration, 1, 1)));

        Poste a;
        const auto chargement = Horloge::now();
        a.pda.ChargerStations();
        a.afficher(configuration);
        const auto dureeChargement = Horloge::now() - chargement;
        EXPECT_LT(dureeChargement, 2s);
        EXPECT_EQ(a.cat(TCategorie::Groupe).util.taille(), 100);

        // Runs before and after the locked deletion.
        a.deplacer(a.cat(TCategorie::Secteur).dispo, a.cat(TCategorie::Secteur).util, libelle(0, 1));
        a.deplacer(a.cat(TCategorie::Groupe).util, a.cat(TCategorie::Groupe).dispo, libelle(1, 1));
        a.deplacer(a.cat(TCategorie::Article).dispo, a.cat(TCategorie::Article).util, libelle(3, 101));

        std::thread fin([&] {
            if (c.tiers == Tiers::Garde)
                return;
            std::this_thread::sleep_for(1s);
            if (c.tiers == Tiers::Annule)
                tiers.transaction.annuler();
            else
                tiers.transaction.valider();
        });
        const auto debut = Horloge::now();
        a.enregistrer(false);
        const double bloque = std::chrono::duration<double>(Horloge::now() - debut).count();
        fin.join();
        if (c.tiers == Tiers::Garde)
            tiers.transaction.annuler();

        EXPECT_GE(bloque, c.minimum);
        EXPECT_LT(bloque, c.maximum);
        EXPECT_EQ(a.pda.donnees.bStationModifiee, c.code != 0);
        QList<qint64> attendu = detailsAttendus(true);
        if (c.code) {
            ASSERT_EQ(a.messages.size(), 1);
            EXPECT_TRUE(a.messages[0].startsWith(QStringLiteral("Erreur lors de l'enregistrement. (")));
            EXPECT_TRUE(a.codes[0].contains(c.code)) << a.messages[0].toStdString();
        } else {
            EXPECT_TRUE(a.messages.isEmpty()) << a.messages.join('\n').toStdString();
            attendu.removeOne(100000 + cle(1, 1));
            attendu << cle(0, 1) << 300000 + cle(3, 101);
            std::sort(attendu.begin(), attendu.end());
        }
        EXPECT_EQ(details(), attendu);
        EXPECT_FALSE(textes(a.cat(TCategorie::Groupe).util).contains(libelle(1, 1)));
        std::printf("Verrou d'un tiers %s : enregistrement bloqué %.2f s, %s ; chargement pendant le verrou %.0f ms\n",
                    c.tiers == Tiers::Annule ? "annulé après 1 s"
                    : c.tiers == Tiers::Valide ? "validé après 1 s"
                                               : "gardé",
                    bloque, c.code ? qPrintable(a.messages.value(0)) : "réussi", millisecondes(dureeChargement));
    }
}

// Two saves of the same configuration at the same time while a third client
// holds a lock: a (another process) has locked the configuration, deleted
// rows and waits for the third client; b waits for a's lock. When the third
// client lets go, a commits whole; b then works on what a committed: the
// moves a made already are told, not written again, and b fails on nothing.
TEST_F(Pannes, DeuxEnregistrementsSimultanesEtUnVerrouTiers)
{
    const std::vector<Instruction> save = enregistrementEchange();
    Client tiers;
    const qint64 cleTenue = prendreLaCle(tiers, save.back());
    Poste b;
    b.pda.ChargerStations();
    b.afficher(configuration);
    b.deplacer(b.cat(TCategorie::Secteur).dispo, b.cat(TCategorie::Secteur).util, libelle(0, 1));
    b.deplacer(b.cat(TCategorie::Groupe).util, b.cat(TCategorie::Groupe).dispo, libelle(1, 1));
    const TIntentions moves = b.pda.intentionsEnregistrement();

    PosteDistant a;
    Client observateur;
    ASSERT_TRUE(attendreBlocage(observateur, a, cleTenue)) << a.sortie().toStdString();
    std::thread liberation([&] {
        std::this_thread::sleep_for(1s);
        tiers.transaction.annuler();
    });
    const auto debut = Horloge::now();
    const TBilan bilan = b.enregistrer(false);
    const double bloque = std::chrono::duration<double>(Horloge::now() - debut).count();
    liberation.join();

    EXPECT_TRUE(a.enregistre()) << a.sortie().toStdString();
    EXPECT_TRUE(b.messages.isEmpty()) << b.messages.join('\n').toStdString();
    EXPECT_EQ(constater(), Issue::Tout);
    EXPECT_EQ(bilan.ajoutes() + bilan.retires(), 0);
    EXPECT_EQ(nombreDejaFaits(dejaFaits(moves, bilan)), 2);
    EXPECT_EQ(b.cat(TCategorie::Secteur).util.taille(), 40);
    EXPECT_EQ(b.cat(TCategorie::Groupe).util.taille(), 100);
    EXPECT_EQ(textes(b.cat(TCategorie::Groupe).util).value(0), libelle(1, 101));
    EXPECT_GE(bloque, 0.9);
    std::printf("Deux enregistrements simultanés : le second bloqué %.2f s par le premier, puis réussi sur ce que "
                "le premier a validé\n",
                bloque);
}
