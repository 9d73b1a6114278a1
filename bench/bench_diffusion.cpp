// Times the roll-out of a configuration against floors measured in the same
// run: the export of the large configuration next to its load, and the
// imports and copies, and one article added to and removed from every
// configuration, run by the real program, next to the same change made
// set-based by isql-fb and through the client library's own interfaces; then
// eight writers of the program adding and removing one article in the same
// 200 configurations at once, next to the same writes one after another.
//
//   bench_diffusion DOSSIER PORT [ESSAIS]     (password in FB_MOTDEPASSE)
//
// DOSSIER and PORT are those of a server started by scripts/fbserveur.sh;
// scripts/bench.sh does all of it. The configurations it adds are removed at
// the end. With BENCH_ELEMENT_SEUL=1 only the article across every
// configuration and the eight writers are measured.

#include "Commun.h"

#include "db/Diffusion.h"
#include "db/Ecrivain.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

namespace {

// The smallest of the ids added here. retirerConfigurations deletes everything from it upwards, so
// any other id added must be above it.
constexpr qint64 vide = 900001;            // target of the copy of the large configuration
constexpr qint64 sourceMille = 900002;     // uses articles 1 to 1,000
constexpr qint64 premiereCible = 900101;   // 100 configurations of 1,000 articles, half the source's
constexpr int nombreCibles = 100;
constexpr int essaisLourds = 2;            // after one warm-up: each run writes 50,000 to 100,000 rows
constexpr qint64 articleLibre = nombreArticles - 1;  // odd and past what the small configurations use: in none

// Both ends are included, as in SQL.
QString entre(qint64 debut, qint64 fin)
{
    return QStringLiteral("BETWEEN %1 AND %2").arg(debut).arg(fin);
}
// 900101 to 900200: the - 1 keeps the range at nombreCibles ids.
const QString cibles = entre(premiereCible, premiereCible + nombreCibles - 1);

// The condition is pasted into the statement as it is; callers build it from the constants of this
// program.
qint64 compter(fb::Connexion& c, const QString& condition)
{
    return entiers(c, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE ") + condition).value(0);
}

// Throws, so a floor or a write that did not do its work ends the benchmark instead of giving a
// flattering time. quoi names the step in the message.
void verifier(bool condition, const char* quoi)
{
    if (!condition)
        throw std::runtime_error(std::string("état inattendu : ") + quoi);
}

// The targets back to their 1,000 articles each.
void restaurerCibles(fb::Connexion& c)
{
    // Articles 501 to 1500 against the source's 1 to 1000: they share 501 to 1000, so a copy has
    // 500 to remove and 500 to add for each target. The rows are deleted first, whatever state the
    // last copy left, and the join without a link between the tables then gives 100 × 1,000 rows.
    executer(c, {QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC ") + cibles,
                 QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                                "SELECT PDAC_ID, 3, ART_ID FROM PDA_CONFIGURATION, ARTICLE WHERE PDAC_ID %1 "
                                "AND ART_ID BETWEEN 501 AND 1500")
                     .arg(cibles)});
}

void retirerConfigurations(fb::Connexion& c)
{
    executer(c, {QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC >= %1").arg(vide),
                 QStringLiteral("DELETE FROM PDA_CONFIGURATION WHERE PDAC_ID >= %1").arg(vide)});
}

void ajouterConfigurations(fb::Connexion& c)
{
    // Makes the insertions below independent of what an earlier call left under the same ids.
    retirerConfigurations(c);
    // vide gets no detail row. The ids of the targets come from using the articles as a row of
    // numbers: article 1 gives 900101 + 1 - 1 = 900101 and article 100 gives 900200.
    executer(c, {QStringLiteral("INSERT INTO PDA_CONFIGURATION VALUES (%1, 1)").arg(vide),
                 QStringLiteral("INSERT INTO PDA_CONFIGURATION VALUES (%1, 1)").arg(sourceMille),
                 QStringLiteral("INSERT INTO PDA_CONFIGURATION SELECT %1 + ART_ID - 1, 1 FROM ARTICLE "
                                "WHERE ART_ID <= %2")
                     .arg(premiereCible)
                     .arg(nombreCibles),
                 QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                                "SELECT %1, 3, ART_ID FROM ARTICLE WHERE ART_ID <= 1000")
                     .arg(sourceMille)});
    restaurerCibles(c);
}

// Runs the program on its own configuration file; it must succeed.
void programme(const ProgramData& donnees, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the program at the configuration file written for the measured server; the rest of
    // the environment is passed on unchanged.
    env.insert(QStringLiteral("PROGRAMDATA"), donnees.chemin());
    p.setProcessEnvironment(env);
    // Only the standard output is thrown away: the error output stays readable for the message
    // below.
    p.setStandardOutputFile(QProcess::nullDevice());
    // PROGRAMME is a macro the build must define as a string literal.
    p.start(QStringLiteral(PROGRAMME), arguments);
    if (!p.waitForStarted())
        throw std::runtime_error("programme impossible à lancer");
    // Made as soon as the pid is known and kept until the function returns, so that an interrupted
    // benchmark does not leave the program running.
    SuiviEnfant suivi(p.processId());
    // No time limit: the default of 30 seconds could cut a heavy run short.
    p.waitForFinished(-1);
    // A crash and a non-zero status both count as failures. The message takes the first argument,
    // so callers must give at least one.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("configuration-pda " + arguments.first().toStdString() + " : " +
                                 p.readAllStandardError().toStdString());
}

// For a ratio between two things that do not cover the same work: shown with two decimals,
// compared with no limit.
void sansObjectif(const QString& nom, double rapport)
{
    ecrire(QStringLiteral("%1 %2 ×  (sans objectif)").arg(nom.leftJustified(largeurNom), QString::number(rapport, 'f', 2)));
}

// Writes with floors: the program as a process next to isql-fb making the
// same change set-based, both with their start and connection; the
// program's writer alone next to the same set-based statements through the
// client library alone.
struct Ecritures {
    // programme and isql each include a process start and a connection, seule and brut neither.
    // The comparisons with a limit stay within each pair.
    Mesures programme, isql, seule, brut;

    void afficher(const QString& nom, const QString& seuleNom) const
    {
        ligne(nom, programme);
        ligne(QStringLiteral("  plancher : isql-fb, même changement ensembliste (processus)"), isql);
        ligne(QStringLiteral("  ") + seuleNom, seule);
        ligne(QStringLiteral("  plancher : même changement ensembliste, client brut"), brut);
    }
    void objectifs(const QString& nom, const QString& seuleNom) const
    {
        // With medians of 300 ms for the program and 240 ms for isql-fb the first ratio is 1.25,
        // within 1.5. The last one sets a whole process against statements on an open connection,
        // so it has no limit.
        const QString fois = QStringLiteral("×");
        objectif(QStringLiteral("%1 ≤ 1,5 × isql-fb ensembliste").arg(nom),
                 programme.temps.mediane() / isql.temps.mediane(), 1.5, fois);
        objectif(QStringLiteral("  %1 ≤ 1,5 × client brut ensembliste").arg(seuleNom),
                 seule.temps.mediane() / brut.temps.mediane(), 1.5, fois);
        sansObjectif(QStringLiteral("  %1 / client brut ensembliste").arg(nom),
                     programme.temps.mediane() / brut.temps.mediane());
    }
};

// A set-based script for isql-fb, committed at its end.
Script scriptEnsembliste(const QStringList& instructions)
{
    // The list is copied before COMMIT is added, because callers also give the same list to
    // ClientBrut::ecrire, which commits by itself. A Script holds a QTemporaryFile and can be
    // neither copied nor moved: it has to be returned as built here, straight into the caller's
    // variable.
    return Script(QStringList(instructions) << QStringLiteral("COMMIT"));
}

// One article given to every configuration and taken from all of them.
struct MesuresElement {
    // Read from the database by mesurer; also the number of rows that each addition must leave.
    qsizetype configurations = 0;
    Ecritures ajouter, retirer;
    // What the runs cost apart from the change itself: the program with --essai, and isql-fb with
    // a trivial query.
    Mesures essai, isqlDemarrage;

    // By the real program (start and connection included), next to the same
    // change by isql-fb (its start and connection included), by the writer
    // alone and through the client library alone, interleaved.
    void mesurer(const Banc& banc, TBase& base, ClientBrut& brut, const ProgramData& donnees)
    {
        fb::Connexion& c = base.dbZelvor;
        // Picks the rows of this one article in any configuration; used for the clean-up and for
        // every check.
        const QString lignes = QStringLiteral("PCDE_TYPE = 3 AND PCDE_IDDATA = %1").arg(articleLibre);
        executer(c, {QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE ") + lignes});  // a stopped run's
        // Read after the clean-up. The configurations it lists are those that the intentions of
        // the writer alone will cover.
        const TLecteur::TElementLu element = TLecteur(base).element(TCategorie::Article, articleLibre);
        configurations = element.configurations.size();
        // Two for each of the 1,000 stations, so 2,000. Configurations left by a stopped run would
        // change the number, which is why executerBanc removes them before calling this.
        verifier(configurations == 2 * nombreStations, "configurations du grand catalogue");
        TIntentions ajouts, retraits;
        // One entry per configuration in each set: the article goes among the used ones to be
        // added, among the unused ones to be removed.
        for (const TEnr_Data& conf : element.configurations) {
            ajouts(conf.IDPDAC, TCategorie::Article).utilises << articleLibre;
            retraits(conf.IDPDAC, TCategorie::Article).nonUtilises << articleLibre;
        }
        // The same statements serve ClientBrut and isql-fb, so the two floors do identical work.
        const QStringList sqlAjouts{ajoutATouteConfiguration(articleLibre)};
        const QStringList sqlRetraits{retraitDeTouteConfiguration(articleLibre)};
        const Script scriptAjouts = scriptEnsembliste(sqlAjouts), scriptRetraits = scriptEnsembliste(sqlRetraits);
        const Script trivial({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
        // Both counts are needed: 2,000 rows spread over 1,999 configurations would pass the first
        // one while hiding a duplicate and a missing row.
        const auto etat = [&](qint64 attendues, const char* quoi) {
            verifier(compter(c, lignes) == attendues, quoi);
            verifier(entiers(c, QStringLiteral("SELECT COUNT(DISTINCT PCDE_IDPDAC) FROM PDA_CONFIGURATION_DETAIL "
                                               "WHERE ") + lignes)
                             .value(0) == attendues,
                     quoi);
        };
        const QString cle = QString::number(articleLibre);
        const auto mode = [&](const char* nom, QStringList options) {
            programme(donnees, QStringList{QString::fromLatin1(nom), QStringLiteral("Article"), cle} + options);
        };
        const QStringList toutes{QStringLiteral("--toutes")};
        TEcrivain ecrivain(base);
        // Each addition is followed by its removal, so every pair starts with the article in no
        // configuration. Moving one half of a pair would leave the next writer with nothing to do.
        // The checks run outside mesurer and are not timed.
        for (int i = 0; i <= banc.essais; ++i) {
            const bool chauffe = i == 0;
            banc.mesurer(ajouter.programme, chauffe, [&] { mode("ajouter-element", toutes); });
            etat(configurations, "ajouter-element --toutes");
            banc.mesurer(retirer.programme, chauffe, [&] { mode("retirer-element", toutes); });
            etat(0, "retirer-element --toutes");
            banc.mesurer(ajouter.brut, chauffe, [&] { brut.ecrire(sqlAjouts); });
            etat(configurations, "plancher des ajouts");
            banc.mesurer(retirer.brut, chauffe, [&] { brut.ecrire(sqlRetraits); });
            etat(0, "plancher des retraits");
            // The intentions are built once, before the loop: only the writing is timed here, not
            // the reading that produced them.
            banc.mesurer(ajouter.seule, chauffe, [&] { ecrivain.ecrire(ajouts); });
            etat(configurations, "écriture des ajouts");
            banc.mesurer(retirer.seule, chauffe, [&] { ecrivain.ecrire(retraits); });
            etat(0, "écriture des retraits");
            banc.mesurer(ajouter.isql, chauffe, [&] { banc.isql(scriptAjouts.chemin()); });
            etat(configurations, "isql-fb, ajouts");
            banc.mesurer(retirer.isql, chauffe, [&] { banc.isql(scriptRetraits.chemin()); });
            etat(0, "isql-fb, retraits");
            // Run when no configuration has the article, the state in which ajouter.programme
            // starts too, so the two times can be compared.
            banc.mesurer(essai, chauffe, [&] { mode("ajouter-element", toutes + QStringList{QStringLiteral("--essai")}); });
            banc.mesurer(isqlDemarrage, chauffe, [&] { banc.isql(trivial.chemin()); });
        }
    }

    void afficher() const
    {
        const QString seule = QStringLiteral("TEcrivain::ecrire seul, mêmes intentions");
        ajouter.afficher(
            QStringLiteral("Un article ajouté aux %1 configurations (ajouter-element --toutes)").arg(configurations),
            seule);
        retirer.afficher(QStringLiteral("Le même retiré de toutes (retirer-element --toutes)"), seule);
        ligne(QStringLiteral("  programme : démarrage, connexion, lecture (--essai)"), essai);
        ligne(QStringLiteral("  isql-fb : démarrage, connexion, SELECT 1"), isqlDemarrage);
    }

    void objectifs() const
    {
        // The two start-up series are only printed: they explain the ratios and have no limit.
        const QString seule = QStringLiteral("TEcrivain::ecrire seul");
        ajouter.objectifs(QStringLiteral("ajouter-element --toutes"), seule);
        retirer.objectifs(QStringLiteral("retirer-element --toutes"), seule);
    }
};

// Eight writers of the program, each on a connection of its own, adding one
// article to the same 200 configurations at once, then removing it at once;
// next to the same writes one after another. Every write must succeed, and
// between them leave one row per configuration: no more, none missing.
struct MesuresConcurrence {
    static constexpr int ecrivains = 8;
    static constexpr qint64 nombreConfigurations = 200;
    // 99,997 where the other measure uses 99,999, so rows of one never enter the counts of the
    // other.
    static constexpr qint64 article = nombreArticles - 3;  // odd and past what the others use: in none
    Mesures ensembleAjout, ensembleRetrait, suiteAjout, suiteRetrait;

    // The connection c only cleans up and checks. The writers have their own, opened before any
    // timing, so that connecting is not part of the measure.
    void mesurer(const Banc& banc, fb::Connexion& c)
    {
        const QString lignes = QStringLiteral("PCDE_TYPE = 3 AND PCDE_IDDATA = %1").arg(article);
        executer(c, {QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE ") + lignes});  // a stopped run's
        // Each base is allocated apart, so it stays in place while the vector grows and each
        // writer can keep a reference to it.
        std::vector<std::unique_ptr<TBase>> bases;
        for (int k = 0; k < ecrivains; ++k) {
            bases.push_back(std::make_unique<TBase>());
            bases.back()->dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
        }
        TIntentions ajout, retrait;
        // Every writer gets the same intentions for configurations 1 to 200: they all compete for
        // the same rows.
        for (qint64 id = 1; id <= nombreConfigurations; ++id) {
            ajout(id, TCategorie::Article).utilises << article;
            retrait(id, TCategorie::Article).nonUtilises << article;
        }
        // Returns the rows the writers together say they wrote.
        const auto ecrireTous = [&](const TIntentions& intentions, bool ensemble) {
            // One slot per writer: each thread writes only at its own index, so no lock is needed.
            std::vector<TBilan> bilans(ecrivains);
            std::vector<std::exception_ptr> echecs(ecrivains);
            const auto travail = [&](int k) {
                // An exception that left a thread's function would end the whole process. It is
                // kept here and thrown again once every writer is done.
                try {
                    bilans[size_t(k)] = TEcrivain(*bases[size_t(k)]).ecrire(intentions);
                } catch (...) {
                    echecs[size_t(k)] = std::current_exception();
                }
            };
            if (ensemble) {
                std::vector<std::thread> fils;
                for (int k = 0; k < ecrivains; ++k)
                    fils.emplace_back(travail, k);
                // All the threads are joined before the results are read: this also makes their
                // writes to the two vectors visible here.
                for (std::thread& f : fils)
                    f.join();
            } else {
                for (int k = 0; k < ecrivains; ++k)
                    travail(k);
            }
            qsizetype ecrites = 0;
            for (int k = 0; k < ecrivains; ++k) {
                // The first failure by writer index is the one reported, whichever came first in
                // time.
                if (echecs[size_t(k)])
                    std::rethrow_exception(echecs[size_t(k)]);
                ecrites += bilans[size_t(k)].ajoutes() + bilans[size_t(k)].retires();
            }
            return ecrites;
        };
        const auto etat = [&](qint64 attendues, qsizetype ecrites, const char* quoi) {
            // Eight writers ask for 200 changes each, 1,600 in all, but only 200 can really be
            // made. The sum of what they report must therefore be 200, whoever made each change; a
            // higher sum would mean that two writers claimed the same row.
            verifier(ecrites == nombreConfigurations, quoi);
            verifier(compter(c, lignes) == attendues, quoi);
            verifier(entiers(c, QStringLiteral("SELECT COUNT(DISTINCT PCDE_IDPDAC) FROM PDA_CONFIGURATION_DETAIL "
                                               "WHERE PCDE_IDPDAC BETWEEN 1 AND %1 AND ")
                                    .arg(nombreConfigurations) +
                                lignes)
                             .value(0) == attendues,
                     quoi);
        };
        qsizetype ecrites = 0;
        for (int i = 0; i <= banc.essais; ++i) {
            const bool chauffe = i == 0;
            for (int j = 0; j < 2; ++j) {
                // Swaps the order from one round to the next: at once first in round 0, one after
                // another first in round 1. Both ways run once per round, and neither always gets
                // the database as the other left it.
                const bool ensemble = (i + j) % 2 == 0;
                // The time of the runs at once includes starting and joining the eight threads.
                banc.mesurer(ensemble ? ensembleAjout : suiteAjout, chauffe,
                             [&] { ecrites = ecrireTous(ajout, ensemble); });
                etat(nombreConfigurations, ecrites, "ajouts des huit écrivains");
                banc.mesurer(ensemble ? ensembleRetrait : suiteRetrait, chauffe,
                             [&] { ecrites = ecrireTous(retrait, ensemble); });
                etat(0, ecrites, "retraits des huit écrivains");
            }
        }
    }

    // Additions and removals are weighed together, so a gain on one may offset a loss on the
    // other.
    static double somme(const Mesures& a, const Mesures& b) { return a.temps.mediane() + b.temps.mediane(); }

    void afficher() const
    {
        ecrire(QStringLiteral("%1 écrivains (TEcrivain, une connexion chacun), un article dans les %2 mêmes "
                              "configurations, sans erreur ni doublon :")
                   .arg(ecrivains)
                   .arg(nombreConfigurations));
        ligne(QStringLiteral("  ajouts, tous à la fois"), ensembleAjout);
        ligne(QStringLiteral("  ajouts, l'un après l'autre"), suiteAjout);
        ligne(QStringLiteral("  retraits, tous à la fois"), ensembleRetrait);
        ligne(QStringLiteral("  retraits, l'un après l'autre"), suiteRetrait);
    }

    void objectifs() const
    {
        // With medians of 40 + 44 ms at once and 38 + 42 ms one after another, the ratio is 84 /
        // 80 = 1.05, within 1.2.
        objectif(QStringLiteral("%1 écrivains à la fois ≤ 1,2 × l'un après l'autre").arg(ecrivains),
                 somme(ensembleAjout, ensembleRetrait) / somme(suiteAjout, suiteRetrait), 1.2, QStringLiteral("×"));
    }
};

// Prepares the database, takes all the measurements, then prints the table and the targets. A
// failed check throws and leaves the function at once, before any result is printed.
int executerBanc(const Banc& banc)
{
    TPoste poste;
    fb::Connexion& c = poste.base.dbZelvor;
    c.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
    remplir(c, nombreArticles);
    // Must come before element.mesurer, which expects the 2,000 configurations of the catalogue
    // and no others.
    retirerConfigurations(c);  // those of a stopped run
    const ProgramData donnees(banc);
    ClientBrut brut(banc);
    MesuresElement element;
    element.mesurer(banc, poste.base, brut, donnees);
    MesuresConcurrence concurrence;
    concurrence.mesurer(banc, c);
    // Unset or not a number reads as 0 and the whole benchmark runs. Nothing has to be removed on
    // this way out: the extra configurations have not been added yet.
    if (qEnvironmentVariableIntValue("BENCH_ELEMENT_SEUL")) {
        entete(banc.essais);
        element.afficher();
        concurrence.afficher();
        separateur();
        element.objectifs();
        concurrence.objectifs();
        return 0;
    }

    // Only now, because more configurations would have changed what "every configuration" means in
    // the measurements above.
    ajouterConfigurations(c);
    poste.ChargerStations();
    // Deleted with the exported files when the function returns.
    QTemporaryDir dossier;
    const QString fichierA = dossier.filePath(QStringLiteral("grande.csv"));
    const QString fichierB = dossier.filePath(QStringLiteral("impairs.csv"));
    TDiffusion diffusion(poste.base);
    TLecteur lecteur(poste.base);
    TEcrivain ecrivain(poste.base);
    const QString grande = QString::number(grandeConfiguration);

    // Export next to the load of the same configuration, interleaved.
    const QStringList chargement = instructionsChargement(grandeConfiguration);
    Mesures charger, exporter, lecture, exporterProgramme, demarrage;
    for (int i = 0; i <= banc.essais; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(charger, chauffe, [&] { afficher(poste, grandeConfiguration); });
        // The file is opened, written and closed inside the timed action, so flushing its buffer
        // is counted.
        banc.mesurer(exporter, chauffe, [&] {
            QFile f(fichierA);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("fichier d'export impossible à écrire");
            diffusion.exporter(grandeConfiguration, f);
        });
        banc.mesurer(lecture, chauffe, [&] { lireChargement(c, chargement); });
        // Overwrites the file TDiffusion has just written. The program's run comes last in each
        // round, so the export read back below is the program's.
        banc.mesurer(exporterProgramme, chauffe,
                     [&] { programme(donnees, {QStringLiteral("exporter"), grande, fichierA}); });
        // Copies an empty configuration without writing, so that what remains is mostly the start
        // and the connection.
        banc.mesurer(demarrage, chauffe, [&] {
            programme(donnees, {QStringLiteral("copier"), QString::number(vide), QString::number(sourceMille),
                                QStringLiteral("--essai")});
        });
    }
    QFile lu(fichierA);
    if (!lu.open(QIODevice::ReadOnly))
        throw std::runtime_error("export illisible");
    const QByteArray exportA = lu.readAll();
    // One line break per line, less the header: only the rows are counted.
    const qint64 lignesExport = exportA.count('\n') - 1;
    // Half of each category is used: 3 × 2,000 / 2 + 100,000 / 2 = 53,000 rows.
    verifier(lignesExport == 3 * nombreParCategorie / 2 + nombreArticles / 2, "lignes de l'export");

    // An import that changes 100,000 rows: the large configuration swaps its
    // even articles for the odd ones, then back.
    const std::size_t article = std::size_t(TCategorie::Article);
    {
        // The import file is made from the export: all lines but those of the articles are kept,
        // so that the other categories do not change. split removes the line breaks, which are put
        // back, and the empty piece after the last one is skipped.
        QByteArray b;
        for (const QByteArray& l : exportA.split('\n'))
            if (!l.isEmpty() && !l.startsWith("Article;"))
                b += l + '\n';
        const QHash<qint64, QString> libelles = lecteur.libelles()[article];
        // Keys 1, 3, 5 up to 99,999: 50,000 lines. A key without a label would get an empty one.
        for (int cle = 1; cle <= nombreArticles; cle += 2)
            b += fichier::ligne(Categories[article], cle, libelles.value(cle)).toUtf8();
        // The file closes at the end of this block, so all its bytes are written out before the
        // program is asked to read it.
        QFile f(fichierB);
        if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size())
            throw std::runtime_error("fichier d'import impossible à écrire");
    }
    // What the import asks of the writer, and the same swap set-based.
    TCles versImpairs = lecteur.utilises(grandeConfiguration).cles;
    // Copied before the articles are cleared: this is the present state, with the even articles,
    // used for the way back and for the copy onto the empty configuration.
    TCles versPairs = versImpairs;
    versImpairs[article].clear();
    for (qint64 cle = 1; cle <= nombreArticles; cle += 2)
        versImpairs[article] << cle;
    // The removals follow from the mode: articles missing from the given keys must go, 50,000 each
    // way.
    const TIntentions intentionsImpairs = intentionsDiffusion(grandeConfiguration, versImpairs, TModeDiffusion::Remplacer);
    const TIntentions intentionsPairs = intentionsDiffusion(grandeConfiguration, versPairs, TModeDiffusion::Remplacer);
    const std::array<QStringList, 2> echange = echangeEnsembliste();
    const std::array<Script, 2> scriptsEchange{scriptEnsembliste(echange[0]), scriptEnsembliste(echange[1])};
    // Counts the odd articles of the large configuration: 50,000 after the way forth, 0 after the
    // way back.
    const QString impairs = QStringLiteral("PCDE_IDPDAC = %1 AND PCDE_TYPE = 3 AND MOD(PCDE_IDDATA, 2) = 1").arg(grande);
    const auto etat = [&](qint64 attendus, const char* quoi) { verifier(compter(c, impairs) == attendus, quoi); };

    // The write path alone shows what the program adds to it: reading the
    // file, the items and the configuration, and its own start.
    Ecritures import;
    // Each writer goes to the odd articles and comes back before the next one starts, so all begin
    // from the even ones. Both ways go into the same series: two rounds kept give four values.
    for (int i = 0; i <= essaisLourds; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(import.programme, chauffe,
                     [&] { programme(donnees, {QStringLiteral("importer"), grande, fichierB}); });
        etat(nombreArticles / 2, "import des impairs");
        // The export itself serves as the way back.
        banc.mesurer(import.programme, chauffe,
                     [&] { programme(donnees, {QStringLiteral("importer"), grande, fichierA}); });
        etat(0, "import des pairs");
        banc.mesurer(import.isql, chauffe, [&] { banc.isql(scriptsEchange[0].chemin()); });
        etat(nombreArticles / 2, "isql-fb vers les impairs");
        banc.mesurer(import.isql, chauffe, [&] { banc.isql(scriptsEchange[1].chemin()); });
        etat(0, "isql-fb vers les pairs");
        banc.mesurer(import.brut, chauffe, [&] { brut.ecrire(echange[0]); });
        etat(nombreArticles / 2, "plancher vers les impairs");
        banc.mesurer(import.brut, chauffe, [&] { brut.ecrire(echange[1]); });
        etat(0, "plancher vers les pairs");
        banc.mesurer(import.seule, chauffe, [&] { ecrivain.ecrire(intentionsImpairs); });
        etat(nombreArticles / 2, "écriture vers les impairs");
        banc.mesurer(import.seule, chauffe, [&] { ecrivain.ecrire(intentionsPairs); });
        etat(0, "écriture vers les pairs");
    }

    // The large configuration copied onto an empty one.
    const TIntentions toutAjouter = intentionsDiffusion(vide, versPairs, TModeDiffusion::Remplacer);
    const QStringList sqlCopie{QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, "
                                              "PCDE_IDDATA) SELECT %1, PCDE_TYPE, PCDE_IDDATA FROM "
                                              "PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %2")
                                   .arg(vide)
                                   .arg(grandeConfiguration)};
    const Script scriptCopie = scriptEnsembliste(sqlCopie);
    const QString dansVide = QStringLiteral("PCDE_IDPDAC = %1").arg(vide);
    // Run after each copy, untimed: it first checks that all 53,000 rows arrived, then empties the
    // target so that the next writer has the same work to do.
    const auto viderCible = [&] {
        verifier(compter(c, dansVide) == lignesExport, "copie sur la configuration vide");
        executer(c, {QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE ") + dansVide});
    };
    Ecritures copie;
    for (int i = 0; i <= essaisLourds; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(copie.programme, chauffe,
                     [&] { programme(donnees, {QStringLiteral("copier"), grande, QString::number(vide)}); });
        viderCible();
        banc.mesurer(copie.isql, chauffe, [&] { banc.isql(scriptCopie.chemin()); });
        viderCible();
        banc.mesurer(copie.brut, chauffe, [&] { brut.ecrire(sqlCopie); });
        viderCible();
        // Takes keys already in memory, where the program must first read the source
        // configuration.
        banc.mesurer(copie.seule, chauffe, [&] { ecrivain.ecrire(toutAjouter); });
        viderCible();
    }

    // A configuration of 1,000 articles copied to 100 configurations of 1,000
    // articles, half of them its own: 500 deletions and 500 insertions each.
    QStringList argumentsCent{QStringLiteral("copier"), QString::number(sourceMille)};
    // The same 100 targets twice: as arguments for the program, after the source, and as ids for
    // TDiffusion::copier.
    QList<qint64> idsCibles;
    for (qint64 id = premiereCible; id < premiereCible + nombreCibles; ++id) {
        argumentsCent << QString::number(id);
        idsCibles << id;
    }
    // Goes straight to the difference: articles 1001 to 1500 leave and 1 to 500 come in, while 501
    // to 1000 are not touched. Over 100 targets that makes 50,000 deletions and 50,000 insertions.
    const QStringList sqlCent{
        QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC %1 AND PCDE_TYPE = 3 "
                       "AND PCDE_IDDATA > 1000 AND PCDE_ID > 0")
            .arg(cibles),
        QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                       "SELECT PDAC_ID, 3, ART_ID FROM PDA_CONFIGURATION, ARTICLE WHERE PDAC_ID %1 AND ART_ID <= 500")
            .arg(cibles)};
    const Script scriptCent = scriptEnsembliste(sqlCent);
    const QString horsSource = QStringLiteral("PCDE_IDPDAC %1 AND PCDE_IDDATA > 1000").arg(cibles);
    // No article beyond the source's 1,000 may remain, and the total must be 100 × 1,000 rows. The
    // targets then get back their articles 501 to 1500, untimed, for the next writer.
    const auto restaurerCent = [&] {
        verifier(compter(c, horsSource) == 0 && compter(c, QStringLiteral("PCDE_IDPDAC ") + cibles) == 100000,
                 "copie vers les 100 configurations");
        restaurerCibles(c);
    };
    Ecritures copieCent;
    for (int i = 0; i <= essaisLourds; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(copieCent.programme, chauffe, [&] { programme(donnees, argumentsCent); });
        restaurerCent();
        banc.mesurer(copieCent.isql, chauffe, [&] { banc.isql(scriptCent.chemin()); });
        restaurerCent();
        banc.mesurer(copieCent.brut, chauffe, [&] { brut.ecrire(sqlCent); });
        restaurerCent();
        // The series of the writer alone holds TDiffusion::copier here, which is why the labels
        // given to afficher and objectifs below name it instead of TEcrivain.
        banc.mesurer(copieCent.seule, chauffe,
                     [&] { diffusion.copier(sourceMille, idsCibles, TModeDiffusion::Remplacer); });
        restaurerCent();
    }
    // When a check throws before this, the configurations stay in the database until the next run
    // removes them at its start.
    retirerConfigurations(c);

    entete(banc.essais);
    ligne(QStringLiteral("ChargerConfiguration, grande configuration"), charger);
    ligne(QStringLiteral("  plancher fb::Requete : lecture + colonnes"), lecture);
    ligne(QStringLiteral("Export de la grande configuration (%1 lignes), TDiffusion").arg(lignesExport), exporter);
    ligne(QStringLiteral("  le même par le programme (exporter, processus)"), exporterProgramme);
    ligne(QStringLiteral("  programme : démarrage, connexion, copier --essai"), demarrage);
    // Announces the heavy measurements, which do not follow the number of runs in the column
    // titles. The import has twice as many values, one for each way.
    ecrire(QStringLiteral("%1 essais après un de chauffe :").arg(essaisLourds));
    const QString seule = QStringLiteral("TEcrivain::ecrire seul, mêmes intentions");
    import.afficher(QStringLiteral("Import de 100 000 changements (programme, les 2 sens)"), seule);
    copie.afficher(QStringLiteral("Copie de la grande configuration sur une vide (programme)"), seule);
    copieCent.afficher(QStringLiteral("Copie de 1 000 articles vers 100 configurations (programme)"),
                       QStringLiteral("TDiffusion::copier seul, une transaction par cible"));
    // Back to the usual number of runs for the last two groups.
    ecrire(QStringLiteral("%1 essais après un de chauffe :").arg(banc.essais));
    element.afficher();
    concurrence.afficher();

    separateur();
    ecrire(QStringLiteral("Objectifs (médiane mesurée / limite) :"));
    // Both sides ran in the same rounds on the same configuration: 66 ms for the export and 60 ms
    // for the load give 1.1, within 1.2.
    objectif(QStringLiteral("Export ≤ 1,2 × ChargerConfiguration"), exporter.temps.mediane() / charger.temps.mediane(),
             1.2, QStringLiteral("×"));
    import.objectifs(QStringLiteral("Import de 100 000 changements"), QStringLiteral("TEcrivain::ecrire seul"));
    copie.objectifs(QStringLiteral("Copie sur une configuration vide"), QStringLiteral("TEcrivain::ecrire seul"));
    copieCent.objectifs(QStringLiteral("Copie vers 100 configurations"), QStringLiteral("TDiffusion::copier seul"));
    element.objectifs();
    concurrence.objectifs();
    // Reached only when every check has passed; what is thrown before becomes status 1 in
    // lancerBanc.
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before lancerBanc is called, and outlive it: the benchmark uses QProcess and Qt's
    // own handling of the arguments.
    QCoreApplication application(argc, argv);
    return lancerBanc("bench_diffusion", executerBanc);
}
