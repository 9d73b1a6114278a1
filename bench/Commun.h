#pragma once

// What the benchmark programs share: statistics, the printed table, the
// private server measured, its floors (isql-fb, a bare fetch, the same change
// written set-based through the client library's own interfaces) and the
// large catalogue it is filled with.

#include "db/Lecteur.h"
#include "soutien/Soutien.h"

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <array>
#include <chrono>
#include <functional>
#include <vector>

// Ends the benchmark at once on SIGINT or SIGTERM, and the child process it
// follows with it. To call before the client library loads: the library keeps
// these signals from ending the process, but calls the handlers it finds.
void arreterSurSignal();
// While it lives, that child process ends with the benchmark.
class SuiviEnfant {
public:
    explicit SuiviEnfant(qint64 pid);
    ~SuiviEnfant();
    SuiviEnfant(const SuiviEnfant&) = delete;
    SuiviEnfant& operator=(const SuiviEnfant&) = delete;
};

constexpr qint64 grandeConfiguration = 1000;  // PDAC_ID of the configuration measured
constexpr int nombreStations = 1000;          // two configurations each
constexpr int nombreParCategorie = 2000;
constexpr int nombreArticles = 100000;
// Articles of each other configuration: the detail table holds over a million rows.
constexpr int articlesParConfiguration = 500;
constexpr qint64 lignesDeDetailMinimum = 1000000;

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
    std::vector<double> triees() const;
    double mediane() const;
    double quantile(double q) const;
    double min() const;
    double max() const;
};

Serie moins(const Serie& s, double v);

// CPU of this process and of the children it waited for (isql-fb), in ms.
double cpuClient();
// CPU of this thread in µs: tells a slow move from a preempted one.
double cpuFil();
// CPU of a process in ms, in clock ticks: only meaningful over long operations.
double cpuProcessus(const QString& pid);

// The clock and the CPU each side has spent, read at one moment.
struct Releve {
    Horloge::time_point instant;
    double client = 0, serveur = 0;
};

// Wall time of each run, with the CPU each side spent in it.
struct Mesures {
    Serie temps, client, serveur;

    // The run between two readings.
    void ajouter(const Releve& debut, const Releve& fin);
};

constexpr int largeurNom = 62;

void ecrire(const QString& ligne);
QString nombre(double v);
// Column titles of the tables of ligne(): runs, median, min, max, CPU.
void entete(int essais);
void separateur();
void ligne(const QString& nom, const Serie& s, const QString& unite, const Mesures* cpu = nullptr);
void ligne(const QString& nom, const Mesures& m);
void ligneValeur(const QString& nom, double v, const QString& unite);
void objectif(const QString& nom, double mesure, double limite, const QString& unite);

long memoireMaxKo();

// A private server started by scripts/fbserveur.sh, and how runs are timed against it.
struct Banc {
    QString dossier;
    QString port;
    QString motDePasse;
    QString pidServeur;
    int essais = 7;

    // DOSSIER and PORT of a started server; the password comes from FB_MOTDEPASSE.
    Banc(const QString& dossierServeur, const QString& portServeur);

    QString adresse() const { return QStringLiteral("127.0.0.1/") + port; }
    QStringList parametres() const;

    // Times action into m with the CPU each side spent in it, unless it is a warm-up run.
    void mesurer(Mesures& m, bool chauffe, const std::function<void()>& action) const;
    // For a run that starts or ends inside an action: the CPU, then the clock.
    Releve relever() const;

    // isql-fb running the file through fbserveur.sh, output discarded.
    void isql(const QString& fichier) const;
};

// Statements run through the client library's own interfaces, on an
// attachment of their own, in one read-write transaction committed at the
// end: none of the program's layers. With set-based statements, the cheapest
// way to make a change, the floor a write of the program is measured against.
class ClientBrut {
public:
    explicit ClientBrut(const Banc& banc);
    ~ClientBrut();
    ClientBrut(const ClientBrut&) = delete;
    ClientBrut& operator=(const ClientBrut&) = delete;

    // Each by IAttachment::execute, in one transaction.
    void ecrire(const QStringList& instructions);
    // The queries in one read-only transaction, as a read of the program's:
    // each prepared, every row fetched into the statement's own message and
    // each column read (a text into a QString), then freed. Returns the rows.
    qint64 lire(const QStringList& requetes);

private:
    QLibrary m_bibliotheque;
    Firebird::IMaster* m_master = nullptr;
    Firebird::IAttachment* m_attachement = nullptr;
};

// Saves of 100,000 changes: every article of the large configuration swapped,
// 50,000 deletions then 50,000 insertions, forth (the odd articles used
// instead of the even ones, as filled) and back; rounds after a warm-up one.
constexpr int essaisGrandsEnregistrements = 3;
// Every article used becomes available and every other one used.
void echangerArticles(TAffectation& d);
// The same swap of the large configuration, set-based: forth (the even
// articles to the odd ones) and back.
std::array<QStringList, 2> echangeEnsembliste();
// An article given to every configuration, and taken from all of them, set-based.
// The removal looks each configuration's row up by the detail index, as a
// DELETE on the article alone would not: the index starts with PCDE_IDPDAC.
QString ajoutATouteConfiguration(qint64 article);
QString retraitDeTouteConfiguration(qint64 article);
// Throws unless the large configuration uses the even articles, or the odd ones.
void verifierArticlesUtilises(fb::Connexion& c, bool impairs);

struct GrandEnregistrement {
    double programme;  // median, ms
    double plancher;   // the floor's median, ms
};
// The program's saves of 100,000 changes next to the set-based floor measured
// in the same rounds, with its ratios on the medians, the minima and the CPU.
GrandEnregistrement comparerAuPlancher(const QString& nom, const Mesures& programme, const Mesures& plancher,
                                       const QString& nomPlancher = QStringLiteral("le même changement ensembliste"));
void objectifGrandEnregistrement(const QString& nom, const GrandEnregistrement& g);

// The program's configuration file for a server, in a folder of its own.
class ProgramData {
public:
    explicit ProgramData(const Banc& serveur);
    QString chemin() const { return m_dossier.path(); }

private:
    QTemporaryDir m_dossier;
};

// The main of a benchmark of one server, "nom DOSSIER PORT [ESSAIS]", once its
// application exists: runs banc and ends with its status, or with 1 and the
// message of what it threw.
int lancerBanc(const char* nom, const std::function<int(const Banc&)>& banc);

// A script file that lives as long as the object.
struct Script {
    QTemporaryFile fichier;
    explicit Script(const QStringList& instructions);
    QString chemin() const { return fichier.fileName(); }
};

using soutien::afficher;
using soutien::entiers;
using soutien::executer;

// Every row, with these columns read and dropped, in a read transaction of its
// own like each load of the program. Returns the number of rows.
qint64 lireSansGarder(fb::Connexion& c, const QString& sql, const std::vector<const char*>& entiers = {},
                      const std::vector<const char*>& textes = {});

// The four load statements of a configuration, in loading order.
QStringList instructionsChargement(qint64 idPDAC);
// The bare fetch of those statements with the columns the program reads; returns the rows.
qint64 lireChargement(fb::Connexion& c, const QStringList& chargement);

// Stations, categories and configurations generated server-side, with this
// many articles; half of each category used by grandeConfiguration, two items
// per category and articlesParConfiguration more articles by each of the
// others. A database already filled so is reused.
void remplir(fb::Connexion& c, int articles);

// Where a move takes its entry from, in a list of n entries.
struct Position {
    QString nom;
    int (*ligne)(int n);
};
extern const Position positions[3];

