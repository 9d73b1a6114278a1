/*
 * Gives the benchmarks their shared tools: time and CPU accounting, table output, a raw Firebird
 * client that sets the floor, and a database of known content. lancerBanc installs the signal
 * handlers, reads the arguments, builds the Banc and hands it to the benchmark. Banc::mesurer, or
 * two Banc::relever readings passed to Mesures::ajouter, fill the Mesures that ligne and
 * comparerAuPlancher print. remplir leaves the large configuration with the even articles;
 * echangeEnsembliste turns that state over and back, and verifierArticlesUtilises checks it.
 * Exceptions from a benchmark end in lancerBanc as status 1.
 */
#include "Commun.h"

#include "demarrage/Configuration.h"
#include "demarrage/MotDePasse.h"

#include <firebird/Interface.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>

namespace {

// Pid of the child process to stop on a signal, 0 when there is none. The handler reads it at any
// moment, hence the volatile sig_atomic_t.
volatile std::sig_atomic_t enfant = 0;

// Calls just kill and _Exit, which are allowed inside a signal handler. _Exit runs no destructors;
// SIGINT (2) gives status 130.
void surSignal(int numero)
{
    // The test matters: kill with pid 0 would signal the whole process group, this process
    // included.
    if (enfant > 0)
        ::kill(enfant, SIGTERM);
    std::_Exit(128 + numero);
}

}  // namespace

void arreterSurSignal()
{
    for (int numero : {SIGINT, SIGTERM})
        std::signal(numero, surSignal);
}

// There is a single slot: a second SuiviEnfant alive at the same time would replace the pid, and
// the first one destroyed would clear it.
SuiviEnfant::SuiviEnfant(qint64 pid) { enfant = std::sig_atomic_t(pid); }

SuiviEnfant::~SuiviEnfant() { enfant = 0; }

// Sorts a copy, so valeurs stays in the order of measurement.
std::vector<double> Serie::triees() const
{
    std::vector<double> t = valeurs;
    std::sort(t.begin(), t.end());
    return t;
}

// Needs at least one value. An even count gives the mean of the two middle ones: 4, 1, 3, 2 gives
// (2 + 3) / 2 = 2.5.
double Serie::mediane() const
{
    const std::vector<double> t = triees();
    const size_t n = t.size();
    return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

// Takes the value of rank q × n without interpolation: with 10 values, q = 0.5 reads index 5. The
// bound keeps q = 1 on the last value, index 9 instead of 10. The series must not be empty.
double Serie::quantile(double q) const
{
    const std::vector<double> t = triees();
    return t[std::min(t.size() - 1, size_t(q * t.size()))];
}

// Like max, dereferences the iterator found, so the series must hold a value.
double Serie::min() const { return *std::min_element(valeurs.begin(), valeurs.end()); }

double Serie::max() const { return *std::max_element(valeurs.begin(), valeurs.end()); }

Serie moins(const Serie& s, double v)
{
    Serie r;
    for (double x : s.valeurs)
        r.ajouter(x - v);
    return r;
}

// Milliseconds of user and system time. RUSAGE_CHILDREN counts a child once it has ended and been
// waited for, so the work of a child still running is missing from the sum.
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

// CPU time of the calling thread alone, in microseconds, where cpuClient gives milliseconds for
// the whole process.
double cpuFil()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

double cpuProcessus(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The command name sits in parentheses and may itself hold spaces or parentheses, so splitting
    // starts after the last one; + 2 skips it and the space behind it.
    const QByteArray stat = f.readAll();
    // Fields after the command name: state is field 3, utime 14, stime 15.
    const QList<QByteArray> champs = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // The list starts at field 3, so field n is at index n - 3: utime is at 11 and stime at 12,
    // which takes 13 entries.
    if (champs.size() < 13)
        return 0;
    // Clock ticks to milliseconds: at 100 ticks a second, 25 ticks are 250 ms, and nothing finer
    // than 10 ms shows.
    return (champs[11].toLongLong() + champs[12].toLongLong()) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// The flush shows a result as soon as it is known even through a pipe, and keeps lines already
// written from being lost if surSignal ends the process.
void ecrire(const QString& ligne)
{
    std::puts(ligne.toUtf8().constData());
    std::fflush(stdout);
}

// The width of 10 matches the columns of entete. A longer number is not cut and pushes the rest of
// its line to the right.
QString nombre(double v) { return QString::number(v, 'f', 1).rightJustified(10); }

void entete(int essais)
{
    ecrire(QStringLiteral("\n%1%2%3%4%5%6  unité")
               .arg(QStringLiteral("%1 essais après un de chauffe ; CPU = médianes").arg(essais).leftJustified(largeurNom),
                    QStringLiteral("médiane").rightJustified(10), QStringLiteral("min").rightJustified(10),
                    QStringLiteral("max").rightJustified(10), QStringLiteral("CPU cli.").rightJustified(10),
                    QStringLiteral("CPU serv.").rightJustified(10)));
    separateur();
}

void separateur() { ecrire(QString(largeurNom + 5 * 10 + 6, '-')); }

// Without cpu, 20 blanks stand in for the two CPU columns, so that the unit stays aligned.
void ligne(const QString& nom, const Serie& s, const QString& unite, const Mesures* cpu)
{
    QString texte = nom.leftJustified(largeurNom) + nombre(s.mediane()) + nombre(s.min()) + nombre(s.max());
    texte += cpu ? nombre(cpu->client.mediane()) + nombre(cpu->serveur.mediane()) : QString(20, ' ');
    ecrire(texte + QStringLiteral("  ") + unite);
}

void ligne(const QString& nom, const Mesures& m) { ligne(nom, m.temps, QStringLiteral("ms"), &m); }

// The value goes into the median column; the 40 blanks cover the four other columns of 10.
void ligneValeur(const QString& nom, double v, const QString& unite)
{
    ecrire(nom.leftJustified(largeurNom) + nombre(v) + QString(40, ' ') + QStringLiteral("  ") + unite);
}

// Reaching the limit exactly counts as met. The comparison uses the unrounded value: 1.504 against
// 1.5 prints as 1.50 / 1.50 and is still MANQUÉ.
void objectif(const QString& nom, double mesure, double limite, const QString& unite)
{
    ecrire(QStringLiteral("%1 %2 / %3 %4  %5")
               .arg(nom.leftJustified(largeurNom), QString::number(mesure, 'f', 2), QString::number(limite, 'f', 2),
                    unite, mesure <= limite ? QStringLiteral("ATTEINT") : QStringLiteral("MANQUÉ")));
}

// The peak resident size since the process started, in kilobytes on Linux. It does not fall when
// memory is freed, so a later reading includes earlier peaks.
long memoireMaxKo()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

// The password comes from the environment and must not be empty. A pid file that cannot be opened
// is not an error here; it matters to the server's CPU figures, not to the connection.
Banc::Banc(const QString& dossierServeur, const QString& portServeur)
    : dossier(dossierServeur), port(portServeur), motDePasse(qEnvironmentVariable("FB_MOTDEPASSE"))
{
    if (motDePasse.isEmpty())
        throw std::runtime_error("FB_MOTDEPASSE est vide");
    QFile pid(dossier + QStringLiteral("/firebird.pid"));
    if (pid.open(QIODevice::ReadOnly))
        pidServeur = QString::fromLatin1(pid.readAll().trimmed());
}

// Starts from a default TEnr_Config and sets the server address alone, so the other parameters
// keep their defaults.
QStringList Banc::parametres() const
{
    TEnr_Config config;
    config.IPServeur = adresse();
    return parametresConnexion(config, motDePasse);
}

// The CPU readings surround the timed call, so their own cost stays out of the milliseconds. A
// warm-up runs the action in full but records nothing, which keeps the three series the same
// length.
void Banc::mesurer(Mesures& m, bool chauffe, const std::function<void()>& action) const
{
    const double client = cpuClient();
    const double serveur = cpuProcessus(pidServeur);
    const double ms = chronometrer(action);
    if (chauffe)
        return;
    m.temps.ajouter(ms);
    m.client.ajouter(cpuClient() - client);
    m.serveur.ajouter(cpuProcessus(pidServeur) - serveur);
}

// Reads the clock last, so that an interval opened by this reading does not include the time taken
// to read the CPU counters.
Releve Banc::relever() const
{
    Releve r;
    r.client = cpuClient();
    r.serveur = cpuProcessus(pidServeur);
    r.instant = Horloge::now();
    return r;
}

// For a stretch of work that does not fit in one function passed to mesurer. Both readings must
// come from the same Banc, or the server difference means nothing.
void Mesures::ajouter(const Releve& debut, const Releve& fin)
{
    temps.ajouter(std::chrono::duration<double, std::milli>(fin.instant - debut.instant).count());
    client.ajouter(fin.client - debut.client);
    serveur.ajouter(fin.serveur - debut.serveur);
}

// Waits without a time limit. The script's output is discarded, and its error text is kept for the
// exception.
void Banc::isql(const QString& fichier) const
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("bash"), {QStringLiteral(DOSSIER_SOURCES "/scripts/fbserveur.sh"), QStringLiteral("isql"),
                                     dossier, port, QStringLiteral("-"), QStringLiteral("-q"), QStringLiteral("-bail"),
                                     QStringLiteral("-i"), fichier});
    p.waitForFinished(-1);
    const QByteArray erreurs = p.readAllStandardError();
    // Any text on standard error counts as a failure, even with exit status 0.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !erreurs.trimmed().isEmpty())
        throw std::runtime_error("isql-fb : " + erreurs.toStdString());
}

namespace {

// The client library's failures as exceptions with its own text.
template <class F>
auto appeler(Firebird::IMaster* master, F&& appel)
{
    // The status object must be disposed of by hand, which happens on success and after a Firebird
    // failure alike.
    Firebird::ThrowStatusWrapper statut(master->getStatus());
    try {
        if constexpr (std::is_void_v<decltype(appel(&statut))>) {
            appel(&statut);
            statut.dispose();
        } else {
            // The result is held in a variable because the status has to be disposed of between
            // the call and the return.
            auto resultat = appel(&statut);
            statut.dispose();
            return resultat;
        }
    } catch (const Firebird::FbException& e) {
        char texte[2048];
        // The message is formatted before the status is disposed of, then carried by a
        // runtime_error, so callers need not know Firebird's exception type.
        master->getUtilInterface()->formatStatus(texte, sizeof texte, e.getStatus());
        statut.dispose();
        throw std::runtime_error(std::string("client brut : ") + texte);
    }
}

// Runs corps in a transaction of parameters tpb, committed after it, rolled back
// if it throws.
template <typename Corps>
void dansTransaction(Firebird::IMaster* master, Firebird::IAttachment* attachement,
                     std::span<const unsigned char> tpb, Corps&& corps)
{
    Firebird::ITransaction* t =
        appeler(master, [&](auto s) { return attachement->startTransaction(s, unsigned(tpb.size()), tpb.data()); });
    try {
        corps(t);
        // The commit is inside the try, so a commit that fails is rolled back too. A successful
        // commit or rollback also releases t, which must not be used afterwards.
        appeler(master, [&](auto s) { t->commit(s); });
    } catch (...) {
        try {
            appeler(master, [&](auto s) { t->rollback(s); });
        } catch (const std::exception&) {
            // When the rollback fails as well, for instance on a lost connection, the handle is
            // still ours to release. The second error is dropped, and the first one is rethrown
            // below.
            t->release();
        }
        throw;
    }
}

}  // namespace

// Loads the client library at run time and reaches it through its single entry point, the master
// interface, so the connection bypasses the fb layer.
ClientBrut::ClientBrut(const Banc& banc) : m_bibliotheque(QStringLiteral("libfbclient.so.2"))
{
    using Maitre = Firebird::IMaster* (*)();
    const auto maitre = reinterpret_cast<Maitre>(m_bibliotheque.resolve("fb_get_master_interface"));
    if (!maitre)
        throw std::runtime_error("libfbclient.so.2 introuvable : " + m_bibliotheque.errorString().toStdString());
    m_master = maitre();
    // Both byte arrays need names: the pointers from constData() must stay valid until
    // attachDatabase has returned.
    const QByteArray motDePasse = banc.motDePasse.toUtf8();
    const QByteArray base = (banc.adresse() + QStringLiteral(":KT4_GESTION")).toUtf8();
    m_attachement = appeler(m_master, [&](auto s) {
        Firebird::IXpbBuilder* dpb = m_master->getUtilInterface()->getXpbBuilder(s, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(s, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(s, isc_dpb_password, motDePasse.constData());
        dpb->insertString(s, isc_dpb_lc_ctype, "ISO8859_1");
        Firebird::IProvider* fournisseur = m_master->getDispatcher();
        Firebird::IAttachment* a =
            fournisseur->attachDatabase(s, base.constData(), dpb->getBufferLength(s), dpb->getBuffer(s));
        fournisseur->release();
        dpb->dispose();
        return a;
    });
}

// A destructor must not throw, so a failed detach is swallowed. A successful detach releases the
// attachment itself; after a failure it has to be released here.
ClientBrut::~ClientBrut()
{
    try {
        appeler(m_master, [&](auto s) { m_attachement->detach(s); });
    } catch (const std::exception&) {
        m_attachement->release();
    }
}

// All the instructions share one transaction: they are committed together, or rolled back together
// at the first failure. The text is sent in Latin-1 to match the connection's ISO8859_1 character
// set.
void ClientBrut::ecrire(const QStringList& instructions)
{
    using namespace Firebird;
    // The program's write transaction: read committed, waiting for locks.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_wait};
    dansTransaction(m_master, m_attachement, tpb, [&](ITransaction* t) {
        for (const QString& sql : instructions) {
            const QByteArray texte = sql.toLatin1();
            appeler(m_master, [&](auto s) {
                m_attachement->execute(s, t, 0, texte.constData(), SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
            });
        }
    });
}

// Returns the number of rows over all the requests, read in one transaction. Text columns are
// converted to QString, so that the floor includes the decoding a real reader has to do.
qint64 ClientBrut::lire(const QStringList& requetes)
{
    using namespace Firebird;
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_wait};
    qint64 lignes = 0;
    qint64 somme = 0;  // keeps the reads from being optimised away
    dansTransaction(m_master, m_attachement, tpb, [&](ITransaction* t) {
        for (const QString& sql : requetes) {
            const QByteArray texte = sql.toLatin1();
            appeler(m_master, [&](auto s) {
                IStatement* i = m_attachement->prepare(s, t, 0, texte.constData(), SQL_DIALECT_V6,
                                                       IStatement::PREPARE_PREFETCH_METADATA);
                IMessageMetadata* sortie = i->getOutputMetadata(s);
                struct Colonne {
                    unsigned type, decalage, nul, longueur;
                };
                std::vector<Colonne> colonnes(sortie->getCount(s));
                // The low bit of a Firebird type code marks a nullable column: clearing it turns
                // 449 into 448, SQL_VARYING, so one comparison covers both forms.
                for (unsigned c = 0; c < colonnes.size(); ++c)
                    colonnes[c] = {sortie->getType(s, c) & ~1u, sortie->getOffset(s, c), sortie->getNullOffset(s, c),
                                   sortie->getLength(s, c)};
                std::vector<unsigned char> tampon(sortie->getMessageLength(s));
                const unsigned char* m = tampon.data();
                IResultSet* r = i->openCursor(s, t, nullptr, nullptr, sortie, 0);
                while (r->fetchNext(s, tampon.data()) == IStatus::RESULT_OK) {
                    ++lignes;
                    for (const Colonne& c : colonnes) {
                        short nul;
                        // The null indicator is a short of its own in the message, non-zero for
                        // NULL. memcpy reads it without assuming anything about alignment.
                        std::memcpy(&nul, m + c.nul, sizeof nul);
                        if (nul)
                            continue;
                        if (c.type == SQL_VARYING) {
                            unsigned short longueur;
                            // A VARCHAR starts with its length on two bytes, and the characters
                            // follow, hence the + 2 below.
                            std::memcpy(&longueur, m + c.decalage, sizeof longueur);
                            somme += QString::fromLatin1(reinterpret_cast<const char*>(m + c.decalage + 2), longueur)
                                         .size();
                        } else if (c.type == SQL_TEXT) {
                            // A CHAR has no length prefix and comes padded with blanks to its
                            // declared length.
                            somme += QString::fromLatin1(reinterpret_cast<const char*>(m + c.decalage), c.longueur)
                                         .size();
                        } else {
                            // Other types are taken as raw bytes, eight at most, into a zeroed
                            // integer. A negative 4-byte value is not sign-extended, which does
                            // not matter: the sum is not used as a number.
                            qint64 entier = 0;
                            std::memcpy(&entier, m + c.decalage, std::min<unsigned>(c.longueur, sizeof entier));
                            somme += entier;
                        }
                    }
                }
                r->close(s);
                sortie->release();
                i->free(s);
            });
        }
    });
    // Makes the result depend on somme; a sum of exactly -1 would add one to the count.
    return lignes + (somme == -1);
}

// Swaps the available and used articles in memory, so saving d afterwards has one change to write
// per article. A second call puts the articles back on their first sides.
void echangerArticles(TAffectation& d)
{
    TCategorieDonnees& a = d.categorie(TCategorie::Article);
    // Both lists are copied before either is cleared, since each one is refilled from the other's
    // old content.
    QList<TEntree> dispo, util;
    for (int i = 0; i < a.dispo.taille(); ++i)
        dispo << a.dispo.entree(i);
    for (int i = 0; i < a.util.taille(); ++i)
        util << a.util.entree(i);
    a.dispo.vider();
    a.util.vider();
    {
        TListe::Remplissage vue(a.dispo);
        for (const TEntree& e : util)
            vue.ajouter(e);
    }
    {
        TListe::Remplissage vue(a.util);
        for (const TEntree& e : dispo)
            vue.ajouter(e);
    }
    d.bStationModifiee = true;
}

// The same swap done by the server. The first pair of statements moves the large configuration to
// the odd articles, the second back to the even ones; run in that order, they restore what remplir
// left.
std::array<QStringList, 2> echangeEnsembliste()
{
    const auto vers = [](int reste) {
        return QStringList{
            QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 AND PCDE_TYPE = 3 AND PCDE_ID > 0")
                .arg(grandeConfiguration),
            QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                           "SELECT %1, 3, ART_ID FROM ARTICLE WHERE MOD(ART_ID, 2) = %2")
                .arg(grandeConfiguration)
                .arg(reste)};
    };
    return {vers(1), vers(0)};
}

// Inserts one row per configuration without looking for an existing one, so the article should be
// one that no configuration uses yet.
QString ajoutATouteConfiguration(qint64 article)
{
    return QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                          "SELECT PDAC_ID, 3, %1 FROM PDA_CONFIGURATION")
        .arg(article);
}

// Undoes ajoutATouteConfiguration in one statement. It does not tell the added rows from older
// ones: a configuration that already used the article would lose it too.
QString retraitDeTouteConfiguration(qint64 article)
{
    return QStringLiteral("MERGE INTO PDA_CONFIGURATION_DETAIL D USING PDA_CONFIGURATION C ON D.PCDE_IDPDAC = "
                          "C.PDAC_ID AND D.PCDE_TYPE = 3 AND D.PCDE_IDDATA = %1 WHEN MATCHED AND D.PCDE_ID > 0 "
                          "THEN DELETE")
        .arg(article);
}

namespace {

// The end of a statement, shared by the counts below and by the DELETE in remplir. The leading
// space separates it from the text it is appended to.
const QString articlesDeLaGrande =
    QStringLiteral(" FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 AND PCDE_TYPE = 3").arg(grandeConfiguration);

// The articles the large configuration uses: how many, and how many of them are odd.
std::pair<qint64, qint64> articlesUtilises(fb::Connexion& c)
{
    // MOD gives 1 for an odd key and 0 for an even one, so the sum is a count: keys 2, 3 and 5
    // give 2.
    return {entiers(c, QStringLiteral("SELECT COUNT(*)") + articlesDeLaGrande).value(0),
            entiers(c, QStringLiteral("SELECT SUM(MOD(PCDE_IDDATA, 2))") + articlesDeLaGrande).value(0)};
}

}  // namespace

// Guards the benchmarks against a swap that did nothing or stopped halfway. With 100 articles it
// expects 50 rows, of which 50 or 0 are odd. It relies on nombreArticles, so the database must
// have been filled with that number.
void verifierArticlesUtilises(fb::Connexion& c, bool impairs)
{
    const auto [n, nImpairs] = articlesUtilises(c);
    if (n != nombreArticles / 2 || nImpairs != (impairs ? n : 0))
        throw std::runtime_error("la grande configuration n'est pas dans l'état attendu");
}

// Prints both sides and their ratios, where more than 1 means that the program costs more than the
// floor. The medians are returned for objectifGrandEnregistrement. Both Mesures need at least one
// recorded run.
GrandEnregistrement comparerAuPlancher(const QString& nom, const Mesures& programme, const Mesures& plancher,
                                       const QString& nomPlancher)
{
    ligne(QStringLiteral("  ") + nom, programme);
    ligne(QStringLiteral("  plancher : %1, client brut").arg(nomPlancher), plancher);
    // The CPU both sides spend tells more than the time on a machine busy with other work.
    const auto cpu = [](const Mesures& m) { return m.client.mediane() + m.serveur.mediane(); };
    ecrire(QStringLiteral("  rapports au plancher : médianes %1 ×, minima %2 ×, CPU client + serveur %3 ×")
               .arg(programme.temps.mediane() / plancher.temps.mediane(), 0, 'f', 2)
               .arg(programme.temps.min() / plancher.temps.min(), 0, 'f', 2)
               .arg(cpu(programme) / cpu(plancher), 0, 'f', 2));
    // Milliseconds to microseconds per article, as a swap changes them all: 2000 ms for 100,000
    // articles are 20 µs.
    ligneValeur(QStringLiteral("  %1, par changement").arg(nom), 1000 * programme.temps.mediane() / nombreArticles,
                QStringLiteral("µs"));
    return {programme.temps.mediane(), plancher.temps.mediane()};
}

// Judges the ratio of the medians: 300 ms against a floor of 200 ms gives 1.5, which still meets
// the limit.
void objectifGrandEnregistrement(const QString& nom, const GrandEnregistrement& g)
{
    objectif(QStringLiteral("%1 ≤ 1,5 × plancher ensembliste").arg(nom), g.programme / g.plancher, 1.5,
             QStringLiteral("×"));
}

ProgramData::ProgramData(const Banc& serveur)
{
    // Opening a file does not create its directories, so this one has to exist first.
    QDir(m_dossier.path()).mkpath(QStringLiteral("Zelvor System"));
    QFile f(m_dossier.filePath(QStringLiteral("Zelvor System/zelvorKT4.conf")));
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("fichier de configuration impossible à écrire");
    // The password is written in the form DecoderMotDePasse reads back: scrambled, then four
    // hexadecimal digits per character.
    f.write(QStringLiteral("[Serveur0]\r\nIPServeur=%1\r\nMotDePasse=%2\r\n")
                .arg(serveur.adresse(), versHexadecimal(brouiller(serveur.motDePasse)))
                .toUtf8());
}

// Returns the benchmark's own status, 2 for a wrong number of arguments, or 1 after an exception.
// A QCoreApplication must already exist, since the arguments come from it; its list counts the
// program name, hence 3 or 4.
int lancerBanc(const char* nom, const std::function<int(const Banc&)>& banc)
{
    arreterSurSignal();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3 || arguments.size() > 4) {
        std::fprintf(stderr, "usage : %s DOSSIER PORT [ESSAIS]   (mot de passe dans FB_MOTDEPASSE)\n", nom);
        return 2;
    }
    try {
        Banc b(arguments[1], arguments[2]);
        // toInt gives 0 for text that is not a number, so "abc", "0" and "-5" all end up as one
        // run.
        if (arguments.size() == 4)
            b.essais = std::max(1, arguments[3].toInt());
        return banc(b);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s : %s\n", nom, e.what());
        return 1;
    }
}

Script::Script(const QStringList& instructions)
{
    if (!fichier.open())
        throw std::runtime_error("fichier temporaire impossible à créer");
    fichier.write((instructions.join(QStringLiteral(";\n")) + QStringLiteral(";\n")).toLatin1());
    // Closing writes out the buffer, so another process opening the file by name finds the whole
    // script.
    fichier.close();
}

// The counterpart of ClientBrut::lire through the fb layer: the named columns are read and
// dropped, so the cost measured is that of reading, not of keeping.
qint64 lireSansGarder(fb::Connexion& c, const QString& sql, const std::vector<const char*>& entiers,
                      const std::vector<const char*>& textes)
{
    fb::Transaction t(c, fb::Transaction::Mode::Lecture);
    t.demarrer();
    fb::Requete r(t);
    r.definirSql(fb::sqlLibre(sql));
    r.preparer();
    r.ouvrir();
    // Column positions are looked up once, before the loop, which spares a search by name on each
    // row.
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

// One statement per category, in the order of Categories; lireChargement pairs them by index and
// depends on that order.
QStringList instructionsChargement(qint64 idPDAC)
{
    QStringList chargement;
    for (const TDefinitionCategorie& def : Categories)
        chargement << TLecteur::instructionChargement(def, idPDAC).texte();
    return chargement;
}

qint64 lireChargement(fb::Connexion& c, const QStringList& chargement)
{
    qint64 lignes = 0;
    for (size_t k = 0; k < Categories.size(); ++k)
        lignes += lireSansGarder(c, chargement[k], {Categories[k].colonneCle, "PCDE_ID"}, {Categories[k].colonneLibelle});
    return lignes;
}

namespace {

// Label of row :i of a loop, modulo a prime: a multiplicative shuffle, so that
// label order is unrelated to key order.
QString libelles(const QStringList& prefixes, int modulo)
{
    // Row 5 with the four station prefixes and modulo 1009: 5 mod 4 picks "Entrepôt ", and 5 ×
    // 7919 mod 1009 = 244, giving "Entrepôt 244". Prefixes go between quotes as they are, so they
    // must not contain an apostrophe.
    QString cas = QStringLiteral("CASE MOD(:i, %1)").arg(prefixes.size());
    for (int i = 0; i < prefixes.size(); ++i)
        cas += QStringLiteral(" WHEN %1 THEN '%2'").arg(i).arg(prefixes[i]);
    return cas + QStringLiteral(" END || MOD(:i * 7919, %1)").arg(modulo);
}

// The first prime above n: labels then repeat no more often at a million articles than at a hundred thousand.
int premierApres(int n)
{
    // Trial division up to the square root: 10 gives 11, and 13 gives 17, as n itself is excluded.
    // Expects n of at least 1.
    for (int p = n + 1;; ++p) {
        bool premier = true;
        for (int d = 2; premier && d * d <= p; ++d)
            premier = p % d != 0;
        if (premier)
            return p;
    }
}

// corps run for i = 1..n on the server.
QString boucle(int n, const QString& corps)
{
    // The whole loop is one request, with no round trip per row. corps refers to the counter as :i
    // and must end its own statements with a semicolon.
    return QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN %2 i = i + 1; END END")
        .arg(n)
        .arg(corps);
}

}  // namespace

// Reuses a database that is already filled, fills an empty one, and refuses anything between. On a
// filled one it puts the large configuration back on the even articles if needed. In a new one,
// each other configuration gets two items per category and a run of articles: with 100,000
// articles, configuration 2 starts at 30,000 + 2 × 37 = 30,074.
void remplir(fb::Connexion& c, int totalArticles)
{
    const qint64 articles = entiers(c, QStringLiteral("SELECT COUNT(*) FROM ARTICLE")).value(0);
    const qint64 details = entiers(c, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL")).value(0);
    if (articles == totalArticles && details > 0) {
        if (details < lignesDeDetailMinimum)
            throw std::runtime_error("base remplie par une version précédente du banc : utiliser un dossier vide");
        ecrire(QStringLiteral("Base existante réutilisée (%1 articles, %2 lignes de détail)").arg(articles).arg(details));
        // A run stopped between a save of 100,000 changes and the one back left other articles.
        if (articlesUtilises(c) != std::pair<qint64, qint64>(totalArticles / 2, 0)) {
            executer(c, {QStringLiteral("DELETE") + articlesDeLaGrande,
                         QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                                        "SELECT %1, 3, ART_ID FROM ARTICLE WHERE MOD(ART_ID, 2) = 0")
                             .arg(grandeConfiguration)});
            ecrire(QStringLiteral("Articles de la grande configuration rétablis"));
        }
        return;
    }
    // Also reached when the database was filled with another number of articles than the one asked
    // for.
    if (articles != 0 || details != 0)
        throw std::runtime_error("base partiellement remplie : utiliser un dossier vide");

    QStringList sql;
    // Station i owns configurations 2i - 1 and 2i: station 3 has 5 and 6.
    sql << boucle(nombreStations,
                  QStringLiteral("INSERT INTO STATION VALUES (:i, %1); "
                                 "INSERT INTO PDA_CONFIGURATION VALUES (2 * :i - 1, :i); "
                                 "INSERT INTO PDA_CONFIGURATION VALUES (2 * :i, :i);")
                      .arg(libelles({"Quai ", "Entrepôt ", "Réception ", "Dépôt "}, 1009)));
    // Indexed by the numeric value of TCategorie, so the rows must keep its order. Repeating
    // "Article " weights the choice: six labels in ten get the plain prefix.
    const QStringList prefixes[] = {{"Secteur ", "Secteur épicerie ", "Secteur crèmerie "},
                                    {"Groupe ", "Groupe pâtisserie ", "Groupe boissons "},
                                    {"Article ", "Article ", "Article crème ", "Article ", "Article pâté ",
                                     "Article ", "Élément ", "Article ", "Article thé ", "Article "},
                                    {"Filtre ", "Filtre été ", "Filtre à emporter "}};
    for (const TDefinitionCategorie& def : Categories) {
        const int n = def.categorie == TCategorie::Article ? totalArticles : nombreParCategorie;
        sql << boucle(n, QStringLiteral("INSERT INTO %1 VALUES (:i, %2);")
                             .arg(QLatin1String(def.table), libelles(prefixes[size_t(def.categorie)], premierApres(n))));
        const QString inserer =
            QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) ");
        // The large configuration uses the even keys of each category; for articles this is the
        // state verifierArticlesUtilises expects with impairs false.
        sql << inserer + QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE MOD(%3, 2) = 0")
                             .arg(grandeConfiguration)
                             .arg(def.code)
                             .arg(QLatin1String(def.colonneCle), QLatin1String(def.table));
        // The + 1 in the statement brings the remainder into the key range 1 to n: with n = 1000,
        // configuration 10 gets items 71 and 131.
        for (int pas : {7, 13})
            sql << inserer + QStringLiteral("SELECT PDAC_ID, %1, MOD(PDAC_ID * %2, %3) + 1 FROM PDA_CONFIGURATION "
                                            "WHERE PDAC_ID <> %4")
                                 .arg(def.code)
                                 .arg(pas)
                                 .arg(n)
                                 .arg(grandeConfiguration);
    }
    // Each other configuration's own run of articles, clear of the items above
    // and of the last articles, which the benchmarks take as used by none.
    sql << QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                          "SELECT PDAC_ID, 3, ART_ID FROM PDA_CONFIGURATION JOIN ARTICLE ON ART_ID BETWEEN "
                          "%1 + MOD(PDAC_ID * 37, %2) AND %1 + MOD(PDAC_ID * 37, %2) + %3 WHERE PDAC_ID <> %4")
               .arg(3 * (totalArticles / 10))
               .arg(6 * (totalArticles / 10))
               .arg(articlesParConfiguration - 1)
               .arg(grandeConfiguration);
    const double ms = chronometrer([&] { executer(c, sql); });
    // Indexes were created on empty tables: a database in service has real selectivities.
    QStringList statistiques;
    fb::Transaction t(c, fb::Transaction::Mode::Lecture);
    t.demarrer();
    fb::Requete r(t);
    // Leaves out the system's own indexes. TRIM removes the padding of the catalogue's
    // fixed-length names before they are pasted into a statement.
    r.definirSql(fb::Sql("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    r.ouvrir();
    for (; !r.finDeDonnees(); r.suivant())
        statistiques << QStringLiteral("SET STATISTICS INDEX ") + r.texte(0);
    r.liberer();
    t.valider();
    executer(c, statistiques);
    ecrire(QStringLiteral("Base remplie (%1 articles, %2 lignes de détail sur %3 configurations) en %4 s")
               .arg(totalArticles)
               .arg(entiers(c, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL")).value(0))
               .arg(entiers(c, QStringLiteral("SELECT COUNT(DISTINCT PCDE_IDPDAC) FROM PDA_CONFIGURATION_DETAIL")).value(0))
               .arg(ms / 1000, 0, 'f', 1));
}

// Maps a list size to an index: for 10 items 0, 5 and 9. The list must not be empty, as the last
// one would give -1.
const Position positions[3] = {{QStringLiteral("au début"), [](int) { return 0; }},
                               {QStringLiteral("au milieu"), [](int n) { return n / 2; }},
                               {QStringLiteral("à la fin"), [](int n) { return n - 1; }}};

