// A workstation far from its server: the load of the large configuration
// through a relay that delays each direction by 25 ms (a round trip of
// 50 ms), next to the same on the loopback; and the other ways tried of
// reading the same rows in fewer round trips.
//
//   bench_lien DOSSIER PORT [ESSAIS]     (password in FB_MOTDEPASSE)
//
// DOSSIER and PORT are those of a server started by scripts/fbserveur.sh; the
// large catalogue is filled as bench_pda fills it (or reused). Each way is
// timed ESSAIS times on each link (7 by default), after a warm-up round.

#include "Commun.h"

#include "db/LectureGroupee.h"
#include "db/Lecteur.h"
#include "demarrage/Poste.h"
#include "demarrage/Configuration.h"
#include "soutien/Relais.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto delaiAller = 25ms;

// Where the bench connects: the server itself or the relay.
struct Lien {
    QString nom;
    Banc banc;  // its port is the relay's for the distant link
    int essais;
    const soutien::Relais* relais = nullptr;

    QStringList parametres() const { return banc.parametres(); }
};

fb::Sql sql(const QString& texte) { return fb::sqlLibre(texte); }

// A load statement with the lowest detail key, sorted as the grouped read sorts it.
QString instructionPlusBasse(const TDefinitionCategorie& def)
{
    return QStringLiteral("SELECT %1, %2, (SELECT FIRST 1 PCDE_ID FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDDATA = %1 "
                          "AND PCDE_IDPDAC = %3 AND PCDE_TYPE = %4 ORDER BY PCDE_ID + 0) AS PCDE_ID FROM %5 ORDER BY %2")
        .arg(QLatin1String(def.colonneCle), QLatin1String(def.colonneLibelle))
        .arg(grandeConfiguration)
        .arg(def.code)
        .arg(QLatin1String(def.table));
}

// The rows of a category as the load reads them, kept.
QList<TEnr_Data> lireCategorie(fb::Connexion& c, const QString& texte)
{
    QList<TEnr_Data> lignes;
    fb::Transaction t(c, fb::Transaction::Mode::Lecture);
    fb::Requete r(t);
    fb::lire(t, r, [&] {
        r.definirSql(sql(texte));
        for (r.ouvrir(); !r.finDeDonnees(); r.suivant()) {
            TEnr_Data e;
            e.IDData = r.entier(0);
            e.Libelle = r.texte(1);
            if (!r.estNul(2))
                e.idPCDE = detailLu(r.entier(2));
            lignes.append(std::move(e));
        }
    });
    return lignes;
}

LignesChargement lireSimplement(fb::Connexion& c)
{
    LignesChargement l;
    for (std::size_t k = 0; k < Categories.size(); ++k)
        l[k] = lireCategorie(c, instructionPlusBasse(Categories[k]));
    return l;
}

bool memes(const LignesChargement& a, const LignesChargement& b)
{
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].size() != b[k].size())
            return false;
        for (qsizetype i = 0; i < a[k].size(); ++i)
            if (a[k][i].IDData != b[k][i].IDData || a[k][i].Libelle != b[k][i].Libelle ||
                a[k][i].idPCDE != b[k][i].idPCDE || a[k][i].Libelle.isNull() != b[k][i].Libelle.isNull())
                return false;
    }
    return true;
}

qint64 total(const LignesChargement& l)
{
    qint64 n = 0;
    for (const auto& c : l)
        n += c.size();
    return n;
}

// Runs each action on a thread of its own and waits for them all; the first failure goes on.
void enParallele(const std::vector<std::function<void()>>& actions)
{
    std::vector<std::exception_ptr> echecs(actions.size());
    std::vector<std::thread> fils;
    for (std::size_t i = 0; i < actions.size(); ++i)
        fils.emplace_back([&, i] {
            try {
                actions[i]();
            } catch (...) {
                echecs[i] = std::current_exception();
            }
        });
    for (std::thread& f : fils)
        f.join();
    for (const std::exception_ptr& e : echecs)
        if (e)
            std::rethrow_exception(e);
}

// Attachments kept open for the ways that read on several at once.
struct Attachements {
    std::vector<std::unique_ptr<fb::Connexion>> connexions;
    Attachements(const Lien& lien, int n)
    {
        for (int i = 0; i < n; ++i) {
            connexions.push_back(std::make_unique<fb::Connexion>());
            connexions.back()->ouvrir(QStringLiteral("libfbclient.so.2"), lien.parametres());
        }
    }
    fb::Connexion& operator[](std::size_t i) { return *connexions[i]; }
};

// The article statement in four ranges of keys, each on its attachment with
// one of the other categories, then merged by label: the rows are the same,
// but equal labels from two ranges come in an order of the merge's own.
qint64 tranchesDeCles(Attachements& a)
{
    constexpr int tranches = 4;
    std::vector<QList<TEnr_Data>> articles(tranches);
    std::vector<qint64> autres(tranches, 0);
    const TDefinitionCategorie& article = Categories[std::size_t(TCategorie::Article)];
    std::vector<std::function<void()>> actions;
    for (int k = 0; k < tranches; ++k)
        actions.push_back([&, k] {
            QString texte = instructionPlusBasse(article);
            texte.insert(texte.lastIndexOf(QStringLiteral(" ORDER BY")),
                         QStringLiteral(" WHERE ART_ID > %1 AND ART_ID <= %2")
                             .arg(k * nombreArticles / tranches)
                             .arg((k + 1) * nombreArticles / tranches));
            articles[k] = lireCategorie(a[k], texte);
            const std::array autresCategories{TCategorie::Secteur, TCategorie::Groupe, TCategorie::Filtre};
            if (k < 3)
                autres[k] = lireCategorie(a[k], instructionPlusBasse(Categories[std::size_t(autresCategories[k])])).size();
        });
    enParallele(actions);
    QList<TEnr_Data> fusion;
    std::vector<qsizetype> places(tranches, 0);
    for (;;) {
        int meilleure = -1;
        for (int k = 0; k < tranches; ++k)
            if (places[k] < articles[k].size() &&
                (meilleure < 0 || articles[k][places[k]].Libelle.toLatin1() <
                                      articles[meilleure][places[meilleure]].Libelle.toLatin1()))
                meilleure = k;
        if (meilleure < 0)
            break;
        fusion.append(articles[meilleure][places[meilleure]++]);
    }
    return fusion.size() + autres[0] + autres[1] + autres[2];
}

// The four categories at once, each on its attachment.
qint64 categoriesEnParallele(Attachements& a)
{
    std::array<qint64, 4> n{};
    std::vector<std::function<void()>> actions;
    for (std::size_t k = 0; k < Categories.size(); ++k)
        actions.push_back([&, k] { n[k] = lireCategorie(a[k], instructionPlusBasse(Categories[k])).size(); });
    enParallele(actions);
    return n[0] + n[1] + n[2] + n[3];
}

// A row as the grouped read encodes it, for the statements that aggregate.
QString encodage(const TDefinitionCategorie& def)
{
    return QStringLiteral("%1 || ',' || COALESCE(PCDE_ID, '') || ',' || COALESCE(CHAR_LENGTH(%2) || ':' || %2, '-')")
        .arg(QLatin1String(def.colonneCle), QLatin1String(def.colonneLibelle));
}

// Each category's rows aggregated by LIST() into one BLOB, read in segments of 64 KiB.
qint64 listesEnBlob(fb::Connexion& c)
{
    using namespace Firebird;
    qint64 octets = 0;
    fb::Transaction t(c, fb::Transaction::Mode::Instantane);
    t.demarrer();
    const fb::Bibliotheque& b = c.bibliotheque();
    fb::Statut st(b);
    for (const TDefinitionCategorie& def : Categories) {
        const QByteArray texte = QStringLiteral("SELECT LIST(%1, '') FROM (%2)")
                                     .arg(encodage(def), instructionPlusBasse(def))
                                     .toLatin1();
        fb::Ref<IStatement> i(st([&](auto s) {
            return c.attachement()->prepare(s, t.handle(), 0, texte.constData(), SQL_DIALECT_V6, 0);
        }));
        fb::Ref<IMessageMetadata> format(st([&](auto s) { return i->getOutputMetadata(s); }));
        std::vector<unsigned char> message(st([&](auto s) { return format->getMessageLength(s); }));
        const unsigned decalage = st([&](auto s) { return format->getOffset(s, 0); });
        const unsigned decalageNul = st([&](auto s) { return format->getNullOffset(s, 0); });
        fb::Ref<IResultSet> curseur(st([&](auto s) { return i->openCursor(s, t.handle(), nullptr, nullptr, format.get(), 0); }));
        if (st([&](auto s) { return curseur->fetchNext(s, message.data()); }) == IStatus::RESULT_OK &&
            !message[decalageNul]) {
            ISC_QUAD id;
            std::memcpy(&id, message.data() + decalage, sizeof id);
            fb::Ref<IBlob> blob(st([&](auto s) { return c.attachement()->openBlob(s, t.handle(), &id, 0, nullptr); }));
            std::vector<char> tampon(65535);
            for (;;) {
                unsigned lus = 0;
                const int etat = st.brut([&](auto s) { return blob->getSegment(s, unsigned(tampon.size()), tampon.data(), &lus); });
                if (etat == IStatus::RESULT_NO_DATA)
                    break;
                octets += lus;
            }
            st([&](auto s) { blob->close(s); });
            (void)blob.release();
        }
        st([&](auto s) { curseur->close(s); });
        (void)curseur.release();
        st([&](auto s) { i->free(s); });
        (void)i.release();
    }
    t.valider();
    return octets;
}

// Each category's rows numbered by label, LIST() of 800 of them at a time cast to a VARCHAR row.
qint64 listesEnVarchar(fb::Connexion& c)
{
    qint64 n = 0;
    for (const TDefinitionCategorie& def : Categories) {
        QString interieur = instructionPlusBasse(def);
        interieur.replace(QStringLiteral(" ORDER BY %1").arg(QLatin1String(def.colonneLibelle)), QString());
        n += lireSansGarder(c,
                            QStringLiteral("SELECT G, CAST(LIST(E, '') AS VARCHAR(32000)) AS P FROM (SELECT "
                                           "(ROW_NUMBER() OVER (ORDER BY %1) - 1) / 800 AS G, %2 AS E FROM (%3)) "
                                           "GROUP BY G ORDER BY G")
                                .arg(QLatin1String(def.colonneLibelle), encodage(def), interieur),
                            {"G"}, {"P"});
    }
    return n;
}

// Key and label only, then the used items and their lowest keys.
qint64 rangeesEtroites(fb::Connexion& c)
{
    qint64 n = 0;
    for (const TDefinitionCategorie& def : Categories) {
        n += lireSansGarder(c,
                            QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2")
                                .arg(QLatin1String(def.colonneCle), QLatin1String(def.colonneLibelle),
                                     QLatin1String(def.table)),
                            {def.colonneCle}, {def.colonneLibelle});
        lireSansGarder(c,
                       QStringLiteral("SELECT PCDE_IDDATA, MIN(PCDE_ID) AS PCDE_ID FROM PDA_CONFIGURATION_DETAIL "
                                      "WHERE PCDE_IDPDAC = %1 AND PCDE_TYPE = %2 GROUP BY PCDE_IDDATA")
                           .arg(grandeConfiguration)
                           .arg(def.code),
                       {"PCDE_IDDATA", "PCDE_ID"});
    }
    return n;
}

// The article statement as four cursors of a quarter of its rows each, open at
// once in one transaction and read in turn: the client asks for the next
// rows of each before it has used up those it holds.
qint64 curseursEntrelaces(fb::Connexion& c)
{
    constexpr int curseurs = 4;
    fb::Transaction t(c, fb::Transaction::Mode::Instantane);
    t.demarrer();
    std::vector<std::unique_ptr<fb::Requete>> r;
    const QString article = instructionPlusBasse(Categories[std::size_t(TCategorie::Article)]);
    for (int k = 0; k < curseurs; ++k) {
        r.push_back(std::make_unique<fb::Requete>(t));
        r[k]->definirSql(sql(article + QStringLiteral(" ROWS %1 TO %2")
                                           .arg(k * nombreArticles / curseurs + 1)
                                           .arg((k + 1) * nombreArticles / curseurs)));
        r[k]->ouvrir();
    }
    qint64 n = 0;
    for (bool reste = true; reste;) {
        reste = false;
        for (auto& q : r)
            for (int i = 0; i < 100 && !q->finDeDonnees(); ++i, q->suivant()) {
                n += 1 + (q->texte(1).size() < 0);
                reste = true;
            }
    }
    for (auto& q : r)
        q->liberer();
    t.valider();
    for (std::size_t k = 0; k < Categories.size(); ++k)
        if (Categories[k].categorie != TCategorie::Article)
            n += lireSansGarder(c, instructionPlusBasse(Categories[k]), {Categories[k].colonneCle}, {Categories[k].colonneLibelle});
    return n;
}

// isql-fb started, connected through the link, running the statement, output discarded.
void isqlPar(const Lien& lien, const QString& instruction)
{
    const Script script({instruction});
    lien.banc.isql(script.chemin());
}

struct Resultat {
    QString nom;
    std::array<Mesures, 2> mesures;  // local, distant
    qint64 messages = 0;             // client to server over the relay, last run
};

// Every way, timed on each link round by round, each round taking them in
// another order, so that a slower phase of the server or of the machine falls
// on all of them alike.
class Mesureur {
public:
    explicit Mesureur(std::vector<Lien>& liens) : m_liens(liens) {}

    // action returns the rows (or bytes) it read, which must be attendu (unless negative).
    void ajouter(const QString& nom, qint64 attendu, std::function<qint64(const Lien&)> action)
    {
        m_resultats.push_back({nom, {}, 0});
        m_facons.push_back({attendu, std::move(action)});
    }

    // A warm-up round, then the link's count of rounds.
    void executer()
    {
        for (std::size_t k = 0; k < m_liens.size(); ++k) {
            const Lien& lien = m_liens[k];
            for (int essai = 0; essai <= lien.essais; ++essai) {
                for (std::size_t j = 0; j < m_facons.size(); ++j) {
                    const std::size_t i = (j + std::size_t(essai)) % m_facons.size();
                    Resultat& r = m_resultats[i];
                    const qint64 avant = lien.relais ? lien.relais->morceauxVersServeur() : 0;
                    qint64 lu = 0;
                    lien.banc.mesurer(r.mesures[k], essai == 0, [&] { lu = m_facons[i].action(lien); });
                    if (m_facons[i].attendu >= 0 && lu != m_facons[i].attendu)
                        throw std::runtime_error(QStringLiteral("%1 : %2 lu(s), %3 attendu(s)")
                                                     .arg(r.nom)
                                                     .arg(lu)
                                                     .arg(m_facons[i].attendu)
                                                     .toStdString());
                    if (lien.relais)
                        r.messages = lien.relais->morceauxVersServeur() - avant;
                }
            }
        }
        for (const Resultat& r : m_resultats)
            for (std::size_t k = 0; k < m_liens.size(); ++k)
                ligne(QStringLiteral("%1 — %2").arg(r.nom, m_liens[k].nom), r.mesures[k]);
    }

    const std::vector<Resultat>& resultats() const { return m_resultats; }
    const Resultat& resultat(const QString& nom) const
    {
        return *std::find_if(m_resultats.begin(), m_resultats.end(), [&](const Resultat& r) { return r.nom == nom; });
    }

private:
    struct Facon {
        qint64 attendu;
        std::function<qint64(const Lien&)> action;
    };
    std::vector<Lien>& m_liens;
    std::vector<Resultat> m_resultats;
    std::vector<Facon> m_facons;
};

// Peak memory of a process that connects, reads the large configuration the
// way named by BENCH_LIEN_MEMOIRE ("simple", "groupee", or nothing read) and
// keeps its rows: printed in KiB.
int memoire(const Banc& banc, const QString& facon)
{
    fb::Connexion c;
    c.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
    LignesChargement lignes;
    if (facon == QStringLiteral("simple"))
        lignes = lireSimplement(c);
    else if (facon == QStringLiteral("groupee"))
        lignes = lireGroupe(c, grandeConfiguration);
    // The process's own peak: the one of getrusage counts its parent's pages at the fork.
    QFile statut(QStringLiteral("/proc/self/status"));
    if (!statut.open(QIODevice::ReadOnly))
        return 1;
    for (const QByteArray& l : statut.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            std::printf("%s %lld\n", l.mid(6).trimmed().split(' ').first().constData(), total(lignes));

    return 0;
}

// The peak of that process, in KiB, and the rows it kept.
std::pair<double, qint64> memoireDe(const QString& facon)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BENCH_LIEN_MEMOIRE"), facon);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        throw std::runtime_error("mesure de mémoire impossible");
    const QList<QByteArray> mots = p.readAllStandardOutput().trimmed().split(' ');
    return {mots.value(0).toDouble(), mots.value(1).toLongLong()};
}

// The window's save of 100,000 changes, its write alone (as from "Oui" to the
// commit), on each link, next to the same swap set-based through the client
// library alone on the same link, taking turns.
std::vector<GrandEnregistrement> enregistrementsParLeLien(const std::vector<Lien>& liens)
{
    separateur();
    ecrire(QStringLiteral("Écriture d'un enregistrement de %1 changements d'articles, aller et retour :")
               .arg(nombreArticles));
    const std::array<QStringList, 2> sens = echangeEnsembliste();
    std::vector<GrandEnregistrement> resultats;
    for (const Lien& lien : liens) {
        TPoste poste;
        poste.base.dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), lien.parametres());
        poste.donnees.lstStation = TLecteur(poste.base).stations();
        int ligne = 0;
        while (poste.donnees.lstStation.at(ligne).IDPDAC != grandeConfiguration)
            ++ligne;
        ClientBrut brut(lien.banc);
        Mesures programme, plancher;
        for (int essai = 0; essai <= lien.essais; ++essai) {
            for (int s = 0; s < 2; ++s) {
                if ((essai + s) % 2 == 0) {
                    poste.chargerStation(ligne);
                    echangerArticles(poste.donnees);
                    const TIntentions intentions = poste.intentionsEnregistrement();
                    lien.banc.mesurer(programme, essai == 0, [&] { poste.ecrireConfiguration(intentions); });
                } else {
                    lien.banc.mesurer(plancher, essai == 0, [&] { brut.ecrire(sens[s]); });
                }
                verifierArticlesUtilises(poste.base.dbZelvor, s == 0);
            }
        }
        resultats.push_back(comparerAuPlancher(QStringLiteral("TPoste::ecrireConfiguration — %1").arg(lien.nom),
                                               programme, plancher));
    }
    return resultats;
}

int executerBanc(const Banc& banc)
{
    if (qEnvironmentVariableIsSet("BENCH_LIEN_MEMOIRE"))
        return memoire(banc, qEnvironmentVariable("BENCH_LIEN_MEMOIRE"));
    {
        fb::Connexion c;
        c.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
        remplir(c, nombreArticles);
        const LignesChargement simple = lireSimplement(c);
        const LignesChargement groupe = lireGroupe(c, grandeConfiguration);
        ecrire(QStringLiteral("Lecture groupée de la grande configuration : %1 lignes, %2 aux instructions du chargement")
                   .arg(total(groupe))
                   .arg(memes(simple, groupe) ? QStringLiteral("identiques") : QStringLiteral("DIFFÉRENTES")));
        if (!memes(simple, groupe))
            return 1;
    }

    const soutien::Relais relais(quint16(banc.port.toUInt()), delaiAller);
    Banc distant = banc;
    distant.port = QString::number(relais.port());
    std::vector<Lien> liens{{QStringLiteral("local"), banc, banc.essais, nullptr},
                            {QStringLiteral("50 ms"), distant, banc.essais, &relais}};
    ecrire(QStringLiteral("Relais : 127.0.0.1/%1 → %2, %3 ms par sens").arg(relais.port()).arg(banc.port).arg(delaiAller.count()));
    entete(banc.essais);

    const qint64 lignes = 3 * nombreParCategorie + nombreArticles;
    const QStringList chargement = instructionsChargement(grandeConfiguration);
    QStringList plusBasse;
    for (const TDefinitionCategorie& def : Categories)
        plusBasse << instructionPlusBasse(def);

    Mesureur m(liens);
    const QString connexion = QStringLiteral("connexion (Connexion::ouvrir)");
    const QString stations = QStringLiteral("connexion + liste des stations (2 000 lignes)");
    const QString isqlUn = QStringLiteral("isql-fb : démarrage, connexion, SELECT 1");
    const QString isqlStations = QStringLiteral("isql-fb : démarrage, connexion, liste des stations");
    m.ajouter(connexion, -1, [](const Lien& l) {
        fb::Connexion c;
        c.ouvrir(QStringLiteral("libfbclient.so.2"), l.parametres());
        return qint64(0);
    });
    m.ajouter(stations, 2 * nombreStations, [](const Lien& l) {
        fb::Connexion c;
        c.ouvrir(QStringLiteral("libfbclient.so.2"), l.parametres());
        return lireSansGarder(c, TLecteur::instructionStations().texte(), {"STA_ID", "PDAC_ID"}, {"STA_NOM"});
    });
    m.ajouter(isqlUn, -1, [](const Lien& l) {
        isqlPar(l, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
        return qint64(0);
    });
    m.ajouter(isqlStations, -1, [](const Lien& l) {
        isqlPar(l, TLecteur::instructionStations().texte());
        return qint64(0);
    });

    // The ways of reading the rows, each on connections opened before it is timed.
    std::array<std::unique_ptr<fb::Connexion>, 2> c;
    std::array<std::unique_ptr<Attachements>, 2> plusieurs;
    std::array<std::unique_ptr<ClientBrut>, 2> brut;
    for (std::size_t k = 0; k < liens.size(); ++k) {
        c[k] = std::make_unique<fb::Connexion>();
        c[k]->ouvrir(QStringLiteral("libfbclient.so.2"), liens[k].parametres());
        plusieurs[k] = std::make_unique<Attachements>(liens[k], 4);
        brut[k] = std::make_unique<ClientBrut>(liens[k].banc);
    }
    const auto indice = [&](const Lien& l) { return std::size_t(&l - liens.data()); };
    const QString nu = QStringLiteral("lecture nue, client seul (instructions du chargement)");
    m.ajouter(nu, lignes, [&](const Lien& l) { return brut[indice(l)]->lire(chargement); });
    m.ajouter(QStringLiteral("lecture nue, client seul (clé de détail la plus basse)"), lignes,
              [&](const Lien& l) { return brut[indice(l)]->lire(plusBasse); });
    m.ajouter(QStringLiteral("lecture nue, fb::Requete"), lignes,
              [&](const Lien& l) { return lireChargement(*c[indice(l)], chargement); });
    m.ajouter(QStringLiteral("4 catégories en parallèle, 4 attachements"), lignes,
              [&](const Lien& l) { return categoriesEnParallele(*plusieurs[indice(l)]); });
    m.ajouter(QStringLiteral("articles en 4 tranches de clés, 4 attachements, fusion"), lignes,
              [&](const Lien& l) { return tranchesDeCles(*plusieurs[indice(l)]); });
    m.ajouter(QStringLiteral("4 curseurs d'articles entrelacés, 1 attachement"), lignes,
              [&](const Lien& l) { return curseursEntrelaces(*c[indice(l)]); });
    m.ajouter(QStringLiteral("rangées étroites + articles utilisés à part"), lignes,
              [&](const Lien& l) { return rangeesEtroites(*c[indice(l)]); });
    m.ajouter(QStringLiteral("LIST() en BLOB, segments de 64 Kio (octets)"), -1,
              [&](const Lien& l) { return listesEnBlob(*c[indice(l)]); });
    m.ajouter(QStringLiteral("LIST() de 800 lignes en VARCHAR(32000) (rangées)"), -1,
              [&](const Lien& l) { return listesEnVarchar(*c[indice(l)]); });
    const QString groupee = QStringLiteral("lireGroupe : EXECUTE BLOCK, VARCHAR(32000)");
    m.ajouter(groupee, lignes, [&](const Lien& l) { return total(lireGroupe(*c[indice(l)], grandeConfiguration)); });
    // The program's own load, lists filled: grouped over the slow link only.
    std::array<std::unique_ptr<TPoste>, 2> postes;
    for (std::size_t k = 0; k < liens.size(); ++k) {
        postes[k] = std::make_unique<TPoste>();
        postes[k]->base.dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), liens[k].parametres());
        postes[k]->donnees.lstStation = TLecteur(postes[k]->base).stations();
    }
    const auto ligneGrande = [](const TPoste& p) {
        for (int i = 0; i < p.donnees.lstStation.size(); ++i)
            if (p.donnees.lstStation.at(i).IDPDAC == grandeConfiguration)
                return i;
        throw std::runtime_error("grande configuration absente");
    };
    m.ajouter(QStringLiteral("chargement du programme (TPoste::chargerStation, listes remplies)"), lignes,
              [&](const Lien& l) {
                  TPoste& p = *postes[indice(l)];
                  p.chargerStation(ligneGrande(p));
                  qint64 n = 0;
                  for (const TCategorieDonnees& cat : p.donnees.categories())
                      n += cat.elements.size();
                  return n;
              });

    m.executer();
    const std::vector<GrandEnregistrement> enregistrements = enregistrementsParLeLien(liens);

    separateur();
    const double sans = memoireDe(QString()).first;
    for (const QString& facon : {QStringLiteral("simple"), QStringLiteral("groupee")}) {
        const auto [ko, n] = memoireDe(facon);
        ligneValeur(QStringLiteral("pic d'un processus qui garde les lignes lues (%1), par ligne").arg(facon),
                    (ko - sans) * 1024 / double(n), QStringLiteral("octets"));
    }
    ligneValeur(QStringLiteral("  le même processus sans rien lire"), sans / 1024, QStringLiteral("Mio"));
    separateur();
    ecrire(QStringLiteral("Messages du client au serveur par le relais (dernier essai) :"));
    for (const Resultat& r : m.resultats())
        ecrire(QStringLiteral("  %1 %2").arg(r.nom.leftJustified(largeurNom - 2)).arg(r.messages, 10));
    separateur();
    ecrire(QStringLiteral("Objectifs (médiane mesurée / limite) :"));
    objectif(QStringLiteral("écriture de 100 000 changements, à 50 ms ≤ 1,2 × le plancher ensembliste"),
             enregistrements[1].programme / enregistrements[1].plancher, 1.2, QStringLiteral("×"));
    objectif(QStringLiteral("  en local ≤ 1,5 × le plancher ensembliste"),
             enregistrements[0].programme / enregistrements[0].plancher, 1.5, QStringLiteral("×"));
    const double nuLocal = m.resultat(nu).mesures[0].temps.mediane();
    const double nuDistant = m.resultat(nu).mesures[1].temps.mediane();
    for (const Resultat& r : m.resultats()) {
        if (r.nom == nu || r.nom == connexion || r.nom == stations || r.nom == isqlUn || r.nom == isqlStations)
            continue;
        objectif(QStringLiteral("%1, à 50 ms ≤ 0,3 × la lecture nue").arg(r.nom), r.mesures[1].temps.mediane() / nuDistant,
                 0.3, QStringLiteral("×"));
        objectif(QStringLiteral("  en local ≤ 1,2 × la lecture nue"), r.mesures[0].temps.mediane() / nuLocal, 1.2,
                 QStringLiteral("×"));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return lancerBanc("bench_lien", executerBanc);
}
