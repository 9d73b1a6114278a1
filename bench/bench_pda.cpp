// Times the loads, moves and saves of a large configuration against a private
// server, next to what isql-fb and a bare fetch take for the same statements.
//
//   bench_pda DOSSIER PORT [ESSAIS]     (password in FB_MOTDEPASSE)
//
// DOSSIER and PORT are those of a server started by scripts/fbserveur.sh;
// scripts/bench.sh does all of it.

#include "app/Configuration.h"
#include "db/ConfigurationPda.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>

namespace {

constexpr qint64 grandeConfiguration = 1000;  // PDAC_ID of the configuration measured
constexpr int nombreStations = 1000;          // two configurations each
constexpr int nombreParCategorie = 2000;
constexpr int nombreArticles = 100000;
constexpr int deplacementsParPosition = 1000;
constexpr int changementsParSens = 500;

using Horloge = std::chrono::steady_clock;

template <class F>
double chronometrer(F&& f)  // ms
{
    const auto debut = Horloge::now();
    f();
    return std::chrono::duration<double, std::milli>(Horloge::now() - debut).count();
}

struct Serie {
    std::vector<double> valeurs;

    void ajouter(double v) { valeurs.push_back(v); }
    std::vector<double> triees() const
    {
        std::vector<double> t = valeurs;
        std::sort(t.begin(), t.end());
        return t;
    }
    double mediane() const
    {
        const std::vector<double> t = triees();
        const size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }
    double quantile(double q) const
    {
        const std::vector<double> t = triees();
        return t[std::min(t.size() - 1, size_t(q * t.size()))];
    }
    double min() const { return *std::min_element(valeurs.begin(), valeurs.end()); }
    double max() const { return *std::max_element(valeurs.begin(), valeurs.end()); }
};

// CPU of this process and of the children it waited for (isql-fb), in ms.
double cpuClient()
{
    double ms = 0;
    for (int qui : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage r{};
        getrusage(qui, &r);
        ms += (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
    }
    return ms;
}

// CPU of this thread in µs: tells a slow move from a preempted one.
double cpuFil()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// CPU of the server process in ms, in clock ticks: only meaningful over long operations.
double cpuServeur(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // Fields after the command name: state is field 3, utime 14, stime 15.
    const QList<QByteArray> champs = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (champs.size() < 13)
        return 0;
    return (champs[11].toLongLong() + champs[12].toLongLong()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Wall time of each run, with the CPU each side spent in it.
struct Mesures {
    Serie temps, client, serveur;
};

const int largeurNom = 62;

void ecrire(const QString& ligne)
{
    std::puts(ligne.toUtf8().constData());
    std::fflush(stdout);
}

QString nombre(double v) { return QString::number(v, 'f', 1).rightJustified(10); }

void ligne(const QString& nom, const Serie& s, const QString& unite, const Mesures* cpu = nullptr)
{
    QString texte = nom.leftJustified(largeurNom) + nombre(s.mediane()) + nombre(s.min()) + nombre(s.max());
    texte += cpu ? nombre(cpu->client.mediane()) + nombre(cpu->serveur.mediane()) : QString(20, ' ');
    ecrire(texte + QStringLiteral("  ") + unite);
}

void ligne(const QString& nom, const Mesures& m) { ligne(nom, m.temps, QStringLiteral("ms"), &m); }

void ligneValeur(const QString& nom, double v, const QString& unite)
{
    ecrire(nom.leftJustified(largeurNom) + nombre(v) + QString(40, ' ') + QStringLiteral("  ") + unite);
}

void objectif(const QString& nom, double mesure, double limite, const QString& unite)
{
    ecrire(QStringLiteral("%1 %2 / %3 %4  %5")
               .arg(nom.leftJustified(largeurNom), QString::number(mesure, 'f', 2), QString::number(limite, 'f', 2),
                    unite, mesure <= limite ? QStringLiteral("ATTEINT") : QStringLiteral("MANQUÉ")));
}

long memoireMaxKo()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

struct Banc {
    QString dossier;
    QString port;
    QString motDePasse;
    QString pidServeur;
    int essais = 7;

    QStringList parametres() const
    {
        TEnr_Config config;
        config.IPServeur = QStringLiteral("127.0.0.1/") + port;
        return parametresConnexion(config, motDePasse);
    }

    // Times action into m with the CPU each side spent in it, unless it is a warm-up run.
    void mesurer(Mesures& m, bool chauffe, const std::function<void()>& action) const
    {
        const double client = cpuClient();
        const double serveur = cpuServeur(pidServeur);
        const double ms = chronometrer(action);
        if (chauffe)
            return;
        m.temps.ajouter(ms);
        m.client.ajouter(cpuClient() - client);
        m.serveur.ajouter(cpuServeur(pidServeur) - serveur);
    }

    // isql-fb running the file through fbserveur.sh, output discarded.
    void isql(const QString& fichier) const
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("bash"), {QStringLiteral(DOSSIER_SOURCES "/scripts/fbserveur.sh"), QStringLiteral("isql"),
                                         dossier, port, QStringLiteral("-"), QStringLiteral("-q"),
                                         QStringLiteral("-bail"), QStringLiteral("-i"), fichier});
        p.waitForFinished(-1);
        const QByteArray erreurs = p.readAllStandardError();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !erreurs.trimmed().isEmpty())
            throw std::runtime_error("isql-fb : " + erreurs.toStdString());
    }
};

Serie moins(const Serie& s, double v)
{
    Serie r;
    for (double x : s.valeurs)
        r.ajouter(x - v);
    return r;
}

// A script file that lives as long as the object.
struct Script {
    QTemporaryFile fichier;
    explicit Script(const QStringList& instructions)
    {
        if (!fichier.open())
            throw std::runtime_error("fichier temporaire impossible à créer");
        fichier.write((instructions.join(QStringLiteral(";\n")) + QStringLiteral(";\n")).toLatin1());
        fichier.close();
    }
    QString chemin() const { return fichier.fileName(); }
};

void executer(fb::Connexion& c, const QStringList& instructions)
{
    fb::Transaction t(c, fb::Transaction::Mode::Ecriture);
    t.demarrer();
    fb::Requete r(t);
    for (const QString& sql : instructions) {
        r.definirSql(fb::sqlLibre(sql));
        r.preparer();
        r.executer();
        r.liberer();
    }
    t.valider();
}

QList<qint64> entiers(fb::Connexion& c, const QString& sql)
{
    fb::Transaction t(c, fb::Transaction::Mode::Lecture);
    t.demarrer();
    fb::Requete r(t);
    r.definirSql(fb::sqlLibre(sql));
    r.ouvrir();
    QList<qint64> valeurs;
    for (; !r.finDeDonnees(); r.suivant())
        valeurs << r.entier(0);
    r.liberer();
    t.valider();
    return valeurs;
}

// Every row, with these columns read and dropped, in a read transaction of its
// own like each load of the program.
qint64 lireSansGarder(fb::Connexion& c, const QString& sql, const std::vector<const char*>& entiers = {},
                      const std::vector<const char*>& textes = {})
{
    fb::Transaction t(c, fb::Transaction::Mode::Lecture);
    t.demarrer();
    fb::Requete r(t);
    r.definirSql(fb::sqlLibre(sql));
    r.preparer();
    r.ouvrir();
    std::vector<int> colonnesEntieres, colonnesTexte;
    for (const char* nom : entiers)
        colonnesEntieres.push_back(r.indice(nom));
    for (const char* nom : textes)
        colonnesTexte.push_back(r.indice(nom));
    qint64 lignes = 0;
    qint64 somme = 0;  // keeps the reads from being optimised away
    for (; !r.finDeDonnees(); r.suivant()) {
        ++lignes;
        for (int i : colonnesEntieres)
            somme += r.entier(i);
        for (int i : colonnesTexte)
            somme += r.texte(i).size();
    }
    r.fermer();
    r.liberer();
    t.valider();
    return lignes + (somme == -1);
}

// Label of row :i of a loop, modulo a prime: a multiplicative shuffle, so that
// label order is unrelated to key order.
QString libelles(const QStringList& prefixes, int modulo)
{
    QString cas = QStringLiteral("CASE MOD(:i, %1)").arg(prefixes.size());
    for (int i = 0; i < prefixes.size(); ++i)
        cas += QStringLiteral(" WHEN %1 THEN '%2'").arg(i).arg(prefixes[i]);
    return cas + QStringLiteral(" END || MOD(:i * 7919, %1)").arg(modulo);
}

// corps run for i = 1..n on the server.
QString boucle(int n, const QString& corps)
{
    return QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN %2 i = i + 1; END END")
        .arg(n)
        .arg(corps);
}

// Rows generated server-side; half of each category used by the measured
// configuration, two items per category for each of the others.
void remplir(fb::Connexion& c)
{
    const qint64 articles = entiers(c, QStringLiteral("SELECT COUNT(*) FROM ARTICLE")).value(0);
    const qint64 details = entiers(c, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL")).value(0);
    if (articles == nombreArticles && details > 0) {
        ecrire(QStringLiteral("Base existante réutilisée (%1 articles, %2 lignes de détail)").arg(articles).arg(details));
        return;
    }
    if (articles != 0 || details != 0)
        throw std::runtime_error("base partiellement remplie : utiliser un dossier vide");

    QStringList sql;
    sql << boucle(nombreStations,
                  QStringLiteral("INSERT INTO STATION VALUES (:i, %1); "
                                 "INSERT INTO PDA_CONFIGURATION VALUES (2 * :i - 1, :i); "
                                 "INSERT INTO PDA_CONFIGURATION VALUES (2 * :i, :i);")
                      .arg(libelles({"Quai ", "Entrepôt ", "Réception ", "Dépôt "}, 1009)));
    const QStringList prefixes[] = {{"Secteur ", "Secteur épicerie ", "Secteur crèmerie "},
                                    {"Groupe ", "Groupe pâtisserie ", "Groupe boissons "},
                                    {"Article ", "Article ", "Article crème ", "Article ", "Article pâté ",
                                     "Article ", "Élément ", "Article ", "Article thé ", "Article "},
                                    {"Filtre ", "Filtre été ", "Filtre à emporter "}};
    for (const TDefinitionCategorie& def : Categories) {
        const bool article = def.categorie == TCategorie::Article;
        const int n = article ? nombreArticles : nombreParCategorie;
        sql << boucle(n, QStringLiteral("INSERT INTO %1 VALUES (:i, %2);")
                             .arg(QLatin1String(def.table),
                                  libelles(prefixes[size_t(def.categorie)], article ? 100003 : 2003)));
        const QString inserer =
            QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) ");
        sql << inserer + QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE MOD(%3, 2) = 0")
                             .arg(grandeConfiguration)
                             .arg(def.code)
                             .arg(QLatin1String(def.colonneCle), QLatin1String(def.table));
        for (int pas : {7, 13})
            sql << inserer + QStringLiteral("SELECT PDAC_ID, %1, MOD(PDAC_ID * %2, %3) + 1 FROM PDA_CONFIGURATION "
                                            "WHERE PDAC_ID <> %4")
                                 .arg(def.code)
                                 .arg(pas)
                                 .arg(n)
                                 .arg(grandeConfiguration);
    }
    const double ms = chronometrer([&] { executer(c, sql); });
    // Indexes were created on empty tables: a database in service has real selectivities.
    QStringList statistiques;
    fb::Transaction t(c, fb::Transaction::Mode::Lecture);
    t.demarrer();
    fb::Requete r(t);
    r.definirSql(fb::Sql("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    r.ouvrir();
    for (; !r.finDeDonnees(); r.suivant())
        statistiques << QStringLiteral("SET STATISTICS INDEX ") + r.texte(0);
    r.liberer();
    t.valider();
    executer(c, statistiques);
    ecrire(QStringLiteral("Base remplie en %1 s").arg(ms / 1000, 0, 'f', 1));
}

int ligneDeConfiguration(const TAffectation& d, qint64 idPDAC)
{
    for (int i = 0; i < d.lstStation.size(); ++i)
        if (d.lstStation[i].IDPDAC == idPDAC)
            return i;
    throw std::runtime_error("configuration absente de la liste des stations");
}

void afficher(TConfigurationPda& pda, qint64 idPDAC)
{
    pda.donnees.tvStation.selectionner(ligneDeConfiguration(pda.donnees, idPDAC));
    pda.ChargerConfiguration();
}

// Moves the entries at these rows, highest first so that the others keep their place.
void deplacerLignes(TAffectation& d, TListe& source, TListe& cible, std::vector<int> lignes)
{
    std::sort(lignes.rbegin(), lignes.rend());
    for (int k : lignes) {
        source.selectionner(k);
        d.DeplacerElement(source, cible);
    }
}

std::vector<int> lignesDesCles(const TListe& liste, const QList<TEnr_Data>& elements, const std::set<qint64>& cles)
{
    std::vector<int> lignes;
    for (int i = 0; i < liste.taille(); ++i)
        if (cles.count(elements.at(liste.entree(i).tag).IDData))
            lignes.push_back(i);
    return lignes;
}

// Articles moved by one change set: spread over both lists of the article page.
struct Changements {
    std::set<qint64> ajoutes;
    std::set<qint64> retires;
};

Changements changer(TConfigurationPda& pda)
{
    TCategorieDonnees& cat = pda.donnees.categorie(TCategorie::Article);
    Changements ch;
    std::vector<int> versUtil, versDispo;
    for (int i = 0; i < changementsParSens; ++i) {
        versUtil.push_back(i * (cat.dispo.taille() / changementsParSens));
        versDispo.push_back(i * (cat.util.taille() / changementsParSens));
        ch.ajoutes.insert(cat.elements.at(cat.dispo.entree(versUtil.back()).tag).IDData);
        ch.retires.insert(cat.elements.at(cat.util.entree(versDispo.back()).tag).IDData);
    }
    // Moves into util append after its original rows: versDispo stays valid.
    deplacerLignes(pda.donnees, cat.dispo, cat.util, versUtil);
    deplacerLignes(pda.donnees, cat.util, cat.dispo, versDispo);
    return ch;
}

// On the configuration reloaded after saving ch: moves everything back.
void annuler(TConfigurationPda& pda, const Changements& ch)
{
    TCategorieDonnees& cat = pda.donnees.categorie(TCategorie::Article);
    const std::vector<int> versDispo = lignesDesCles(cat.util, cat.elements, ch.ajoutes);
    const std::vector<int> versUtil = lignesDesCles(cat.dispo, cat.elements, ch.retires);
    if (versDispo.size() != ch.ajoutes.size() || versUtil.size() != ch.retires.size())
        throw std::runtime_error("l'enregistrement n'a pas donné l'état attendu");
    deplacerLignes(pda.donnees, cat.util, cat.dispo, versDispo);
    deplacerLignes(pda.donnees, cat.dispo, cat.util, versUtil);
}

// The statements a save would issue now, in its order and with its texts.
QStringList instructionsEnregistrement(TConfigurationPda& pda)
{
    QStringList sql;
    for (TCategorie c : OrdreEnregistrement) {
        TCategorieDonnees& cat = pda.donnees.categorie(c);
        for (int i = 0; i < cat.dispo.taille(); ++i) {
            const TEnr_Data& e = cat.elements.at(cat.dispo.entree(i).tag);
            if (e.idPCDE > 0)
                sql << QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_ID = %1").arg(e.idPCDE);
        }
        for (int i = 0; i < cat.util.taille(); ++i) {
            const TEnr_Data& e = cat.elements.at(cat.util.entree(i).tag);
            if (e.idPCDE == 0)
                sql << QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                                      "VALUES (%1, %2, %3)")
                           .arg(pda.configurationAffichee().value())
                           .arg(cat.def.code)
                           .arg(e.IDData);
        }
    }
    return sql;
}

// After a save of ch without reload: reloads, moves back and saves again.
void restaurer(TConfigurationPda& pda, const Changements& ch)
{
    pda.ChargerConfiguration();
    annuler(pda, ch);
    pda.EnregistrerConfiguration(true);
    pda.ChargerConfiguration();
}

int executerBanc(const Banc& banc)
{
    TConfigurationPda pda([&](const QString& texte) { throw std::runtime_error(texte.toStdString()); });
    pda.dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
    remplir(pda.dbZelvor);
    const long memoireInitialeKo = memoireMaxKo();

    // Loads and their floors, interleaved so that each sees the same machine.
    const QString sqlStations = QStringLiteral(
        "SELECT DISTINCT STA_ID, PDAC_ID, STA_NOM FROM STATION INNER JOIN PDA_CONFIGURATION ON PDAC_IDSTA = STA_ID");
    QStringList chargement;
    for (const TDefinitionCategorie& def : Categories)
        chargement << TConfigurationPda::instructionChargement(def, grandeConfiguration).texte();
    const Script trivial({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    const Script lecture(QStringList{QStringLiteral("SET HEADING OFF")} + chargement);
    Mesures stations, requeteStations, configuration, lectureSeule, lectureColonnes, isqlDemarrage, isqlLecture;
    qint64 lignesPlancher = 0;
    for (int i = 0; i <= banc.essais; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(stations, chauffe, [&] { pda.ChargerStations(); });
        banc.mesurer(requeteStations, chauffe,
                     [&] { lireSansGarder(pda.dbZelvor, sqlStations, {"STA_ID", "PDAC_ID"}, {"STA_NOM"}); });
        banc.mesurer(configuration, chauffe, [&] { afficher(pda, grandeConfiguration); });
        banc.mesurer(lectureSeule, chauffe, [&] {
            for (const QString& sql : chargement)
                lireSansGarder(pda.dbZelvor, sql);
        });
        banc.mesurer(lectureColonnes, chauffe, [&] {
            lignesPlancher = 0;
            for (size_t k = 0; k < Categories.size(); ++k)
                lignesPlancher += lireSansGarder(pda.dbZelvor, chargement[k], {Categories[k].colonneCle, "PCDE_ID"},
                                                 {Categories[k].colonneLibelle});
        });
        banc.mesurer(isqlDemarrage, chauffe, [&] { banc.isql(trivial.chemin()); });
        banc.mesurer(isqlLecture, chauffe, [&] { banc.isql(lecture.chemin()); });
    }
    if (pda.donnees.lstStation.value(0).IDPDAC == grandeConfiguration)
        throw std::runtime_error("la grande configuration ne doit pas être la première de la liste");
    qint64 lignesChargees = 0, lignesUtilisees = 0;
    for (TCategorieDonnees& cat : pda.donnees.categories()) {
        lignesChargees += cat.elements.size();
        lignesUtilisees += cat.util.taille();
    }
    const long memoireApresKo = memoireMaxKo();
    const Serie isqlLectureNette = moins(isqlLecture.temps, isqlDemarrage.temps.mediane());

    ecrire(QStringLiteral("\n%1%2%3%4%5%6  unité")
               .arg(QStringLiteral("%1 essais après un de chauffe ; CPU = médianes").arg(banc.essais).leftJustified(largeurNom),
                    QStringLiteral("médiane").rightJustified(10), QStringLiteral("min").rightJustified(10),
                    QStringLiteral("max").rightJustified(10), QStringLiteral("CPU cli.").rightJustified(10),
                    QStringLiteral("CPU serv.").rightJustified(10)));
    ecrire(QString(largeurNom + 5 * 10 + 6, '-'));
    ligne(QStringLiteral("ChargerStations (avec chargement de la 1re configuration)"), stations);
    ligne(QStringLiteral("  requête des stations seule, fb::Requete (%1 lignes)").arg(pda.donnees.lstStation.size()),
          requeteStations);
    ligne(QStringLiteral("ChargerConfiguration, grande (%1 lignes, %2 utilisées)").arg(lignesChargees).arg(lignesUtilisees),
          configuration);
    ligne(QStringLiteral("  plancher fb::Requete : lecture seule"), lectureSeule);
    ligne(QStringLiteral("  plancher fb::Requete : lecture + colonnes (%1 lignes)").arg(lignesPlancher), lectureColonnes);
    ligne(QStringLiteral("  isql-fb : démarrage + connexion (SELECT trivial)"), isqlDemarrage);
    ligne(QStringLiteral("  isql-fb : 4 requêtes, brut"), isqlLecture);
    ligne(QStringLiteral("  isql-fb : 4 requêtes, moins démarrage"), isqlLectureNette, QStringLiteral("ms"));
    ligneValeur(QStringLiteral("Mémoire max. du processus, avant chargements"), memoireInitialeKo / 1024.0,
                QStringLiteral("Mio"));
    ligneValeur(QStringLiteral("Mémoire max. du processus, après chargements"), memoireApresKo / 1024.0,
                QStringLiteral("Mio"));

    // Moves, in the article list of a configuration that uses almost none.
    afficher(pda, pda.donnees.lstStation.at(0).IDPDAC);
    TCategorieDonnees& articles = pda.donnees.categorie(TCategorie::Article);
    const int tailleInitiale = articles.dispo.taille();
    struct Position {
        QString nom;
        int (*ligne)(int taille);
    };
    const Position positions[] = {{QStringLiteral("au début"), [](int) { return 0; }},
                                  {QStringLiteral("au milieu"), [](int n) { return n / 2; }},
                                  {QStringLiteral("à la fin"), [](int n) { return n - 1; }}};
    struct Deplacements {
        QString nom;
        Serie mur, cpu;  // µs
    };
    std::vector<Deplacements> deplacements;
    const auto deplacer = [&](Deplacements& d, TListe& source, TListe& cible) {
        const double cpu = cpuFil();
        d.mur.ajouter(1000 * chronometrer([&] { pda.donnees.DeplacerElement(source, cible); }));
        d.cpu.ajouter(cpuFil() - cpu);
    };
    for (const Position& p : positions) {
        Deplacements d{QStringLiteral("dispo → util, ligne %1").arg(p.nom), {}, {}};
        for (int i = 0; i < deplacementsParPosition; ++i) {
            articles.dispo.selectionner(p.ligne(articles.dispo.taille()));
            deplacer(d, articles.dispo, articles.util);
        }
        deplacements.push_back(d);
    }
    Deplacements retour{QStringLiteral("util → dispo (ajout en fin de dispo)"), {}, {}};
    for (int i = 0; i < deplacementsParPosition; ++i) {
        articles.util.selectionner(0);
        deplacer(retour, articles.util, articles.dispo);
    }
    deplacements.push_back(retour);
    ecrire(QStringLiteral("DeplacerElement, dispo de %1 articles au départ, %2 fois par ligne :")
               .arg(tailleInitiale)
               .arg(deplacementsParPosition));
    ecrire(QStringLiteral("%1%2%3%4%5  unité")
               .arg(QString(largeurNom, ' '), QStringLiteral("médiane").rightJustified(10),
                    QStringLiteral("99e cent.").rightJustified(10), QStringLiteral("max").rightJustified(10),
                    QStringLiteral("CPU max").rightJustified(10)));
    double pire99 = 0, pireMax = 0, pireCpu = 0;
    for (const Deplacements& d : deplacements) {
        ecrire((QStringLiteral("  ") + d.nom).leftJustified(largeurNom) + nombre(d.mur.mediane()) +
               nombre(d.mur.quantile(0.99)) + nombre(d.mur.max()) + nombre(d.cpu.max()) + QString(10, ' ') +
               QStringLiteral("  µs"));
        pire99 = std::max(pire99, d.mur.quantile(0.99));
        pireMax = std::max(pireMax, d.mur.max());
        pireCpu = std::max(pireCpu, d.cpu.max());
    }

    // Saves of 1,000 article changes on the large configuration; each run is
    // undone by the opposite save so that all runs start from the same state.
    afficher(pda, grandeConfiguration);
    Changements ch;
    const auto changerTout = [&] {
        ch = changer(pda);
        if (instructionsEnregistrement(pda).size() != 2 * changementsParSens)
            throw std::runtime_error("nombre d'instructions inattendu");
    };
    const auto sauver = [&] { pda.EnregistrerConfiguration(true); };
    Mesures enregistrement, restauration, isqlEcriture;
    for (int i = 0; i <= banc.essais; ++i) {
        const bool chauffe = i == 0;
        changerTout();
        banc.mesurer(enregistrement, chauffe, sauver);
        pda.ChargerConfiguration();
        annuler(pda, ch);
        banc.mesurer(restauration, chauffe, sauver);
        pda.ChargerConfiguration();

        changerTout();
        const Script ecriture(instructionsEnregistrement(pda) << QStringLiteral("COMMIT"));
        banc.mesurer(isqlEcriture, chauffe, [&] { banc.isql(ecriture.chemin()); });
        restaurer(pda, ch);
    }
    const Serie isqlEcritureNette = moins(isqlEcriture.temps, isqlDemarrage.temps.mediane());
    changerTout();
    const double avecRechargement = chronometrer([&] { pda.EnregistrerConfiguration(false); });
    annuler(pda, ch);
    pda.EnregistrerConfiguration(false);
    const qint64 attendu = 3 * nombreParCategorie / 2 + nombreArticles / 2;
    if (entiers(pda.dbZelvor, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1")
                                  .arg(grandeConfiguration))
            .value(0) != attendu)
        throw std::runtime_error("la grande configuration n'a pas été restaurée");

    ecrire(QStringLiteral("Enregistrements de %1 changements d'articles (%2 ajouts, %2 retraits)")
               .arg(2 * changementsParSens)
               .arg(changementsParSens));
    ligne(QStringLiteral("  EnregistrerConfiguration(true)"), enregistrement);
    ligne(QStringLiteral("  EnregistrerConfiguration(true), changements inverses"), restauration);
    ligneValeur(QStringLiteral("  EnregistrerConfiguration(false), rechargement compris (1 fois)"), avecRechargement,
                QStringLiteral("ms"));
    ligne(QStringLiteral("  isql-fb : mêmes instructions, 1 transaction, brut"), isqlEcriture);
    ligne(QStringLiteral("  isql-fb : mêmes instructions, moins démarrage"), isqlEcritureNette, QStringLiteral("ms"));

    ecrire(QString(largeurNom + 5 * 10 + 6, '-'));
    ecrire(QStringLiteral("Objectifs (médiane mesurée / limite) :"));
    const double plancher = std::min(lectureColonnes.temps.mediane(), isqlLectureNette.mediane());
    objectif(QStringLiteral("ChargerConfiguration ≤ 1,2 × le plus bas des planchers"), configuration.temps.mediane(),
             1.2 * plancher, QStringLiteral("ms"));
    objectif(QStringLiteral("  rapport au plancher fb::Requete lecture + colonnes"),
             configuration.temps.mediane() / lectureColonnes.temps.mediane(), 1.2, QStringLiteral("×"));
    objectif(QStringLiteral("  rapport au plancher isql-fb moins démarrage"),
             configuration.temps.mediane() / isqlLectureNette.mediane(), 1.2, QStringLiteral("×"));
    objectif(QStringLiteral("DeplacerElement < 1 ms, 99e centile de la pire ligne"), pire99 / 1000, 1,
             QStringLiteral("ms"));
    objectif(QStringLiteral("DeplacerElement < 1 ms, maximum des %1").arg(4 * deplacementsParPosition), pireMax / 1000,
             1, QStringLiteral("ms"));
    objectif(QStringLiteral("  (temps CPU du fil, maximum : hors préemption)"), pireCpu / 1000, 1, QStringLiteral("ms"));
    objectif(QStringLiteral("EnregistrerConfiguration(true) ≤ 1,3 × isql-fb net"), enregistrement.temps.mediane(),
             1.3 * isqlEcritureNette.mediane(), QStringLiteral("ms"));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3 || arguments.size() > 4) {
        std::fprintf(stderr, "usage : bench_pda DOSSIER PORT [ESSAIS]   (mot de passe dans FB_MOTDEPASSE)\n");
        return 2;
    }
    Banc banc;
    banc.dossier = arguments[1];
    banc.port = arguments[2];
    banc.motDePasse = qEnvironmentVariable("FB_MOTDEPASSE");
    QFile pid(banc.dossier + QStringLiteral("/firebird.pid"));
    if (pid.open(QIODevice::ReadOnly))
        banc.pidServeur = QString::fromLatin1(pid.readAll().trimmed());
    if (arguments.size() == 4)
        banc.essais = std::max(1, arguments[3].toInt());
    if (banc.motDePasse.isEmpty()) {
        std::fprintf(stderr, "bench_pda : FB_MOTDEPASSE est vide\n");
        return 2;
    }
    try {
        return executerBanc(banc);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pda : %s\n", e.what());
        return 1;
    }
}
