// Times the roll-out of a configuration against floors measured in the same
// run: the export of the large configuration next to its load, and the
// imports and copies, and one article added to and removed from every
// configuration, run by the real program, next to the same statements sent
// through the client library's own interfaces.
//
//   bench_diffusion DOSSIER PORT [ESSAIS]     (password in FB_MOTDEPASSE)
//
// DOSSIER and PORT are those of a server started by scripts/fbserveur.sh;
// scripts/bench.sh does all of it. The configurations it adds are removed at
// the end. With BENCH_ELEMENT_SEUL=1 only the article across every
// configuration is measured.

#include "Commun.h"

#include "db/Diffusion.h"
#include "db/Utilisations.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 vide = 900001;            // target of the copy of the large configuration
constexpr qint64 sourceMille = 900002;     // uses articles 1 to 1,000
constexpr qint64 premiereCible = 900101;   // 100 configurations of 1,000 articles, half the source's
constexpr int nombreCibles = 100;
constexpr int essaisLourds = 2;            // after one warm-up: each run writes 50,000 to 100,000 rows
constexpr qint64 articleLibre = nombreArticles - 1;  // odd and past what the small configurations use: in none

QString entre(qint64 debut, qint64 fin)
{
    return QStringLiteral("BETWEEN %1 AND %2").arg(debut).arg(fin);
}
const QString cibles = entre(premiereCible, premiereCible + nombreCibles - 1);

qint64 compter(fb::Connexion& c, const QString& condition)
{
    return entiers(c, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE ") + condition).value(0);
}

void verifier(bool condition, const char* quoi)
{
    if (!condition)
        throw std::runtime_error(std::string("état inattendu : ") + quoi);
}

// The targets back to their 1,000 articles each.
void restaurerCibles(fb::Connexion& c)
{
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
    retirerConfigurations(c);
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

QStringList textes(const QList<fb::Sql>& instructions)
{
    QStringList t;
    for (const fb::Sql& i : instructions)
        t << i.texte();
    return t;
}

// Runs the program on its own configuration file; it must succeed.
void programme(const ProgramData& donnees, const QStringList& arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PROGRAMDATA"), donnees.chemin());
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral(PROGRAMME), arguments);
    if (!p.waitForStarted())
        throw std::runtime_error("programme impossible à lancer");
    SuiviEnfant suivi(p.processId());
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("configuration-pda " + arguments.first().toStdString() + " : " +
                                 p.readAllStandardError().toStdString());
}

void sansObjectif(const QString& nom, double rapport)
{
    ecrire(QStringLiteral("%1 %2 ×  (sans objectif)").arg(nom.leftJustified(largeurNom), QString::number(rapport, 'f', 2)));
}

// A script for isql-fb that sends the statements as the program's write does:
// a hundred per EXECUTE BLOCK, one transaction.
class ScriptBlocs {
public:
    explicit ScriptBlocs(const QStringList& instructions)
    {
        QByteArray texte("SET TERM ^ ;\n");
        for (qsizetype debut = 0; debut < instructions.size(); debut += plancherEnregistrement.parBloc)
            texte += "EXECUTE BLOCK AS BEGIN " +
                     instructions.mid(debut, plancherEnregistrement.parBloc).join(QStringLiteral("; ")).toLatin1() +
                     "; END^\n";
        texte += "COMMIT^\n";
        if (!m_fichier.open() || m_fichier.write(texte) != texte.size() || !m_fichier.flush())
            throw std::runtime_error("script isql-fb impossible à écrire");
    }
    QString chemin() const { return m_fichier.fileName(); }

private:
    QTemporaryFile m_fichier;
};

// One article given to every configuration and taken from all of them.
struct MesuresElement {
    qsizetype configurations = 0;
    Mesures ajouter, plancherAjouts, ecritureAjouts, isqlAjouts;
    Mesures retirer, plancherRetraits, ecritureRetraits, isqlRetraits;
    Mesures essai, isqlDemarrage;

    // By the real program (start and connection included), next to the same
    // statements through the client library alone, through isql-fb (its own
    // start and connection included) and through TUtilisations alone,
    // interleaved.
    void mesurer(const Banc& banc, TConfigurationPda& pda, ClientBrut& brut, const ProgramData& donnees)
    {
        fb::Connexion& c = pda.dbZelvor;
        const QString lignes = QStringLiteral("PCDE_TYPE = 3 AND PCDE_IDDATA = %1").arg(articleLibre);
        executer(c, {QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE ") + lignes});  // a stopped run's
        TUtilisations utilisations(pda);
        TUtilisationsElement element;
        element.categorie = TCategorie::Article;
        element.cle = articleLibre;
        utilisations.lire(element);
        configurations = element.configurations.size();
        verifier(configurations == 2 * nombreStations, "configurations du grand catalogue");
        TChangements ajouts, retraits;
        for (const TEnr_Data& conf : element.configurations)
            ajouts.ajouts << conf.IDPDAC;
        retraits.retraits = ajouts.ajouts;
        const QStringList sqlAjouts = textes(TUtilisations::instructions(TCategorie::Article, articleLibre, ajouts));
        const QStringList sqlRetraits = textes(TUtilisations::instructions(TCategorie::Article, articleLibre, retraits));
        const ScriptBlocs scriptAjouts(sqlAjouts), scriptRetraits(sqlRetraits);
        const Script trivial({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
        const auto etat = [&](qint64 attendues, const char* quoi) { verifier(compter(c, lignes) == attendues, quoi); };
        const QString cle = QString::number(articleLibre);
        const auto mode = [&](const char* nom, QStringList options) {
            programme(donnees, QStringList{QString::fromLatin1(nom), QStringLiteral("Article"), cle} + options);
        };
        const QStringList toutes{QStringLiteral("--toutes")};
        for (int i = 0; i <= banc.essais; ++i) {
            const bool chauffe = i == 0;
            banc.mesurer(ajouter, chauffe, [&] { mode("ajouter-element", toutes); });
            etat(configurations, "ajouter-element --toutes");
            banc.mesurer(retirer, chauffe, [&] { mode("retirer-element", toutes); });
            etat(0, "retirer-element --toutes");
            banc.mesurer(plancherAjouts, chauffe, [&] { brut.ecrire(sqlAjouts, plancherEnregistrement); });
            etat(configurations, "plancher des ajouts");
            banc.mesurer(plancherRetraits, chauffe, [&] { brut.ecrire(sqlRetraits, plancherEnregistrement); });
            etat(0, "plancher des retraits");
            banc.mesurer(ecritureAjouts, chauffe,
                         [&] { utilisations.ecrire(TCategorie::Article, articleLibre, ajouts); });
            etat(configurations, "écriture des ajouts");
            banc.mesurer(ecritureRetraits, chauffe,
                         [&] { utilisations.ecrire(TCategorie::Article, articleLibre, retraits); });
            etat(0, "écriture des retraits");
            banc.mesurer(isqlAjouts, chauffe, [&] { banc.isql(scriptAjouts.chemin()); });
            etat(configurations, "isql-fb, ajouts");
            banc.mesurer(isqlRetraits, chauffe, [&] { banc.isql(scriptRetraits.chemin()); });
            etat(0, "isql-fb, retraits");
            banc.mesurer(essai, chauffe, [&] { mode("ajouter-element", toutes + QStringList{QStringLiteral("--essai")}); });
            banc.mesurer(isqlDemarrage, chauffe, [&] { banc.isql(trivial.chemin()); });
        }
    }

    void afficher() const
    {
        const QString plancher = QStringLiteral("  plancher API brute (%1), %2 instructions")
                                     .arg(plancherEnregistrement.nom)
                                     .arg(configurations);
        const QString seule = QStringLiteral("  TUtilisations::ecrire seule, mêmes instructions");
        const QString isql = QStringLiteral("  isql-fb, mêmes blocs, une transaction (processus)");
        ligne(QStringLiteral("Un article ajouté aux %1 configurations (ajouter-element --toutes)").arg(configurations),
              ajouter);
        ligne(plancher, plancherAjouts);
        ligne(isql, isqlAjouts);
        ligne(seule, ecritureAjouts);
        ligne(QStringLiteral("Le même retiré de toutes (retirer-element --toutes)"), retirer);
        ligne(plancher, plancherRetraits);
        ligne(isql, isqlRetraits);
        ligne(seule, ecritureRetraits);
        ligne(QStringLiteral("  programme : démarrage, connexion, lecture (--essai)"), essai);
        ligne(QStringLiteral("  isql-fb : démarrage, connexion, SELECT 1"), isqlDemarrage);
    }

    void objectifs() const
    {
        const QString fois = QStringLiteral("×");
        objectif(QStringLiteral("ajouter-element --toutes ≤ 1,2 × plancher"),
                 ajouter.temps.mediane() / plancherAjouts.temps.mediane(), 1.2, fois);
        objectif(QStringLiteral("retirer-element --toutes ≤ 1,2 × plancher"),
                 retirer.temps.mediane() / plancherRetraits.temps.mediane(), 1.2, fois);
        sansObjectif(QStringLiteral("ajouter-element --toutes / isql-fb, mêmes blocs"),
                     ajouter.temps.mediane() / isqlAjouts.temps.mediane());
        sansObjectif(QStringLiteral("retirer-element --toutes / isql-fb, mêmes blocs"),
                     retirer.temps.mediane() / isqlRetraits.temps.mediane());
        sansObjectif(QStringLiteral("TUtilisations::ecrire seule / plancher, ajouts"),
                     ecritureAjouts.temps.mediane() / plancherAjouts.temps.mediane());
        sansObjectif(QStringLiteral("TUtilisations::ecrire seule / plancher, retraits"),
                     ecritureRetraits.temps.mediane() / plancherRetraits.temps.mediane());
    }
};

int executerBanc(const Banc& banc)
{
    TConfigurationPda pda([](const QString& texte, const fb::Erreur*) { throw std::runtime_error(texte.toStdString()); });
    fb::Connexion& c = pda.dbZelvor;
    c.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
    remplir(c, nombreArticles);
    retirerConfigurations(c);  // those of a stopped run
    const ProgramData donnees(banc);
    ClientBrut brut(banc);
    MesuresElement element;
    element.mesurer(banc, pda, brut, donnees);
    if (qEnvironmentVariableIntValue("BENCH_ELEMENT_SEUL")) {
        entete(banc.essais);
        element.afficher();
        separateur();
        element.objectifs();
        return 0;
    }

    ajouterConfigurations(c);
    pda.ChargerStations();
    QTemporaryDir dossier;
    const QString fichierA = dossier.filePath(QStringLiteral("grande.csv"));
    const QString fichierB = dossier.filePath(QStringLiteral("impairs.csv"));
    TDiffusion diffusion(pda);
    const QString grande = QString::number(grandeConfiguration);

    // Export next to the load of the same configuration, interleaved.
    const QStringList chargement = instructionsChargement(grandeConfiguration);
    Mesures charger, exporter, lecture, exporterProgramme, demarrage;
    for (int i = 0; i <= banc.essais; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(charger, chauffe, [&] { afficher(pda, grandeConfiguration); });
        banc.mesurer(exporter, chauffe, [&] {
            QFile f(fichierA);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error("fichier d'export impossible à écrire");
            diffusion.exporter(grandeConfiguration, f);
        });
        banc.mesurer(lecture, chauffe, [&] { lireChargement(c, chargement); });
        banc.mesurer(exporterProgramme, chauffe,
                     [&] { programme(donnees, {QStringLiteral("exporter"), grande, fichierA}); });
        banc.mesurer(demarrage, chauffe, [&] {
            programme(donnees, {QStringLiteral("copier"), QString::number(vide), QString::number(sourceMille),
                                QStringLiteral("--essai")});
        });
    }
    QFile lu(fichierA);
    if (!lu.open(QIODevice::ReadOnly))
        throw std::runtime_error("export illisible");
    const QByteArray exportA = lu.readAll();
    const qint64 lignesExport = exportA.count('\n') - 1;
    verifier(lignesExport == 3 * nombreParCategorie / 2 + nombreArticles / 2, "lignes de l'export");

    // An import that changes 100,000 rows: the large configuration swaps its
    // even articles for the odd ones, then back.
    {
        QByteArray b;
        for (const QByteArray& l : exportA.split('\n'))
            if (!l.isEmpty() && !l.startsWith("Article;"))
                b += l + '\n';
        const std::size_t article = std::size_t(TCategorie::Article);
        const QHash<qint64, QString> libelles = diffusion.libelles()[article];
        for (int cle = 1; cle <= nombreArticles; cle += 2)
            b += fichier::ligne(Categories[article], cle, libelles.value(cle)).toUtf8();
        QFile f(fichierB);
        if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size())
            throw std::runtime_error("fichier d'import impossible à écrire");
    }
    TDifference versImpairs, versPairs;
    for (qint64 cle = 1; cle <= nombreArticles; ++cle)
        (cle % 2 ? versImpairs : versPairs)[TCategorie::Article].ajouts << cle;
    versImpairs[TCategorie::Article].retraits = versPairs[TCategorie::Article].ajouts;
    versPairs[TCategorie::Article].retraits = versImpairs[TCategorie::Article].ajouts;
    const QStringList sqlImpairs = textes(TConfigurationPda::instructions(grandeConfiguration, versImpairs));
    const QStringList sqlPairs = textes(TConfigurationPda::instructions(grandeConfiguration, versPairs));
    const QString impairs = QStringLiteral("PCDE_IDPDAC = %1 AND PCDE_TYPE = 3 AND MOD(PCDE_IDDATA, 2) = 1").arg(grande);
    const auto etat = [&](qint64 attendus, const char* quoi) { verifier(compter(c, impairs) == attendus, quoi); };

    // The write path alone shows what the program adds to it: reading the
    // file, the items and the configuration, and its own start.
    Mesures importer, plancherImport, ecritureImport;
    for (int i = 0; i <= essaisLourds; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(importer, chauffe, [&] { programme(donnees, {QStringLiteral("importer"), grande, fichierB}); });
        etat(nombreArticles / 2, "import des impairs");
        banc.mesurer(importer, chauffe, [&] { programme(donnees, {QStringLiteral("importer"), grande, fichierA}); });
        etat(0, "import des pairs");
        banc.mesurer(plancherImport, chauffe, [&] { brut.ecrire(sqlImpairs, plancherEnregistrement); });
        etat(nombreArticles / 2, "plancher vers les impairs");
        banc.mesurer(plancherImport, chauffe, [&] { brut.ecrire(sqlPairs, plancherEnregistrement); });
        etat(0, "plancher vers les pairs");
        banc.mesurer(ecritureImport, chauffe, [&] { pda.ecrireDifference(grandeConfiguration, versImpairs); });
        etat(nombreArticles / 2, "écriture vers les impairs");
        banc.mesurer(ecritureImport, chauffe, [&] { pda.ecrireDifference(grandeConfiguration, versPairs); });
        etat(0, "écriture vers les pairs");
    }

    // The large configuration copied onto an empty one.
    TDifference toutAjouter;
    const TCles clesGrande = diffusion.utilisation(grandeConfiguration).cles;
    for (std::size_t k = 0; k < Categories.size(); ++k)
        toutAjouter.categories[k].ajouts = clesGrande[k];
    const QStringList sqlCopie = textes(TConfigurationPda::instructions(vide, toutAjouter));
    const QString dansVide = QStringLiteral("PCDE_IDPDAC = %1").arg(vide);
    const auto viderCible = [&] {
        verifier(compter(c, dansVide) == lignesExport, "copie sur la configuration vide");
        executer(c, {QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE ") + dansVide});
    };
    Mesures copier, plancherCopie, ecritureCopie;
    for (int i = 0; i <= essaisLourds; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(copier, chauffe,
                     [&] { programme(donnees, {QStringLiteral("copier"), grande, QString::number(vide)}); });
        viderCible();
        banc.mesurer(plancherCopie, chauffe, [&] { brut.ecrire(sqlCopie, plancherEnregistrement); });
        viderCible();
        banc.mesurer(ecritureCopie, chauffe, [&] { pda.ecrireDifference(vide, toutAjouter); });
        viderCible();
    }

    // A configuration of 1,000 articles copied to 100 configurations of 1,000
    // articles, half of them its own: 500 deletions and 500 insertions each.
    QStringList argumentsCent{QStringLiteral("copier"), QString::number(sourceMille)};
    QList<QStringList> sqlCibles;
    const TCles clesMille = diffusion.utilisation(sourceMille).cles;
    for (qint64 id = premiereCible; id < premiereCible + nombreCibles; ++id) {
        argumentsCent << QString::number(id);
        sqlCibles << textes(TConfigurationPda::instructions(
            id, differenceVers(diffusion.utilisation(id), clesMille, TModeDiffusion::Remplacer)));
    }
    verifier(sqlCibles.front().size() == 1000, "changements par cible");
    const QString horsSource = QStringLiteral("PCDE_IDPDAC %1 AND PCDE_IDDATA > 1000").arg(cibles);
    const auto restaurerCent = [&] {
        verifier(compter(c, horsSource) == 0 && compter(c, QStringLiteral("PCDE_IDPDAC ") + cibles) == 100000,
                 "copie vers les 100 configurations");
        restaurerCibles(c);
    };
    Mesures copierCent, plancherCent;
    for (int i = 0; i <= essaisLourds; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(copierCent, chauffe, [&] { programme(donnees, argumentsCent); });
        restaurerCent();
        banc.mesurer(plancherCent, chauffe, [&] {
            for (const QStringList& sql : sqlCibles)
                brut.ecrire(sql, plancherEnregistrement);
        });
        restaurerCent();
    }
    retirerConfigurations(c);

    const QString plancherBrut =
        QStringLiteral("  plancher API brute (%1), %2 par transaction").arg(plancherEnregistrement.nom, QStringLiteral("%1"));
    entete(banc.essais);
    ligne(QStringLiteral("ChargerConfiguration, grande configuration"), charger);
    ligne(QStringLiteral("  plancher fb::Requete : lecture + colonnes"), lecture);
    ligne(QStringLiteral("Export de la grande configuration (%1 lignes), TDiffusion").arg(lignesExport), exporter);
    ligne(QStringLiteral("  le même par le programme (exporter, processus)"), exporterProgramme);
    ligne(QStringLiteral("  programme : démarrage, connexion, copier --essai"), demarrage);
    ecrire(QStringLiteral("%1 essais après un de chauffe :").arg(essaisLourds));
    ligne(QStringLiteral("Import de 100 000 changements (programme, les 2 sens)"), importer);
    ligne(plancherBrut.arg(sqlImpairs.size()), plancherImport);
    ligne(QStringLiteral("  TConfigurationPda::ecrireDifference seule, même différence"), ecritureImport);
    ligne(QStringLiteral("Copie de la grande configuration sur une vide (programme)"), copier);
    ligne(plancherBrut.arg(sqlCopie.size()), plancherCopie);
    ligne(QStringLiteral("  TConfigurationPda::ecrireDifference seule, même différence"), ecritureCopie);
    ligne(QStringLiteral("Copie de 1 000 articles vers 100 configurations (programme)"), copierCent);
    ligne(plancherBrut.arg(1000), plancherCent);
    ligneValeur(QStringLiteral("  par cible, programme"), copierCent.temps.mediane() / nombreCibles,
                QStringLiteral("ms"));
    ligneValeur(QStringLiteral("  par cible, plancher"), plancherCent.temps.mediane() / nombreCibles,
                QStringLiteral("ms"));
    ecrire(QStringLiteral("%1 essais après un de chauffe :").arg(banc.essais));
    element.afficher();

    separateur();
    ecrire(QStringLiteral("Objectifs (médiane mesurée / limite) :"));
    const QString fois = QStringLiteral("×");
    objectif(QStringLiteral("Export ≤ 1,2 × ChargerConfiguration"), exporter.temps.mediane() / charger.temps.mediane(),
             1.2, fois);
    objectif(QStringLiteral("Import de 100 000 changements ≤ 1,2 × plancher"),
             importer.temps.mediane() / plancherImport.temps.mediane(), 1.2, fois);
    objectif(QStringLiteral("Copie sur une configuration vide ≤ 1,2 × plancher"),
             copier.temps.mediane() / plancherCopie.temps.mediane(), 1.2, fois);
    sansObjectif(QStringLiteral("Copie vers 100 configurations / plancher"),
                 copierCent.temps.mediane() / plancherCent.temps.mediane());
    sansObjectif(QStringLiteral("Import / ecrireDifference seule"),
                 importer.temps.mediane() / ecritureImport.temps.mediane());
    sansObjectif(QStringLiteral("Copie sur une vide / ecrireDifference seule"),
                 copier.temps.mediane() / ecritureCopie.temps.mediane());
    element.objectifs();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return lancerBanc("bench_diffusion", executerBanc);
}
