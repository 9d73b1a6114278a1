/*
 * Turns the command line into a TCommande and hands it to executerCommande, or stops with a
 * message and a failure status. The table of usages drives the checks: the first positional
 * argument selects a row, the row says which options fit, and the shape of the remaining arguments
 * follows from the mode. Helpers that read arguments return an optional status: empty means carry
 * on, a value is a refusal to pass up unchanged. The checks here need no database, so whether a
 * configuration exists is left to the execution. The help text and a warning on standard error
 * also report on the configuration file and who may read its password.
 */
#include "app/LigneDeCommande.h"

#include "app/Modes.h"
#include "demarrage/Configuration.h"
#include "demarrage/Traductions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Returns the status so that a caller can write "return refuser(...)". In a function returning
// std::optional<int>, that value fills the optional, which is what marks a refusal.
int refuser(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", PDA_NOM, message.toLocal8Bit().constData());
    return EXIT_FAILURE;
}

// One row per mode. The usage text holds "…" and must be read as UTF-8; nom and options are read
// as Latin-1, so they have to stay plain ASCII.
struct Usage {
    TCommande::Mode mode;
    const char* nom;
    const char* usage;
    const char* options;  // the options it takes, by name, separated by spaces
};
// A mode without a row cannot be reached, since usageDe looks only here. The order of the rows is
// the order of the names in the refusal of an option given without a mode.
const Usage usages[] = {
    {TCommande::Mode::Exporter, "exporter", "exporter CONFIGURATION [FICHIER] | exporter --toutes [FICHIER]", "toutes"},
    {TCommande::Mode::Importer, "importer",
     "importer CONFIGURATION FICHIER [--remplacer|--ajouter] [--essai] [--ignorer-libelles]",
     "remplacer ajouter essai ignorer-libelles"},
    {TCommande::Mode::Copier, "copier", "copier SOURCE CIBLE [CIBLE…] [--remplacer|--ajouter] [--essai]",
     "remplacer ajouter essai"},
    {TCommande::Mode::Utilisations, "utilisations", "utilisations CATEGORIE CLE [FICHIER]", ""},
    {TCommande::Mode::AjouterElement, "ajouter-element",
     "ajouter-element CATEGORIE CLE (CONFIGURATION… | --toutes) [--essai]", "toutes essai"},
    {TCommande::Mode::RetirerElement, "retirer-element",
     "retirer-element CATEGORIE CLE (CONFIGURATION… | --toutes) [--essai]", "toutes essai"},
};

// Compares whole words, so the options in the table must be spelled exactly like the first name of
// their QCommandLineOption.
bool prend(const Usage& usage, const QString& option)
{
    return QString::fromLatin1(usage.options).split(QLatin1Char(' ')).contains(option);
}

// "a, b ou c"; noms is not empty.
QString enumeration(QStringList noms)
{
    // noms is a copy, so taking its last entry leaves the caller's list whole. With a, b and c,
    // "c" is taken, "a, b" is joined and " ou c" follows; a single name comes back alone.
    const QString dernier = noms.takeLast();
    return noms.isEmpty() ? dernier : noms.join(QStringLiteral(", ")) + QStringLiteral(" ou ") + dernier;
}

// The pointer leads into the static table and stays valid for the whole run. Null means that no
// mode has this name; upper and lower case count.
const Usage* usageDe(const QString& nom)
{
    for (const Usage& u : usages)
        if (nom == QLatin1String(u.nom))
            return &u;
    return nullptr;
}

// CATEGORIE CLE, taken from the head of the arguments; or the status of a refusal.
std::optional<int> lireCategorieEtCle(TCommande& commande, QStringList& arguments)
{
    // lireArguments has checked the count, so two arguments are there to take. Removing them
    // leaves only configuration numbers in the caller's list.
    const QString categorie = arguments.takeFirst();
    const QString cle = arguments.takeFirst();
    // Case is ignored: "article" finds the category whose legend is "Article".
    const auto def = std::find_if(Categories.begin(), Categories.end(), [&](const TDefinitionCategorie& d) {
        return categorie.compare(QString::fromUtf8(d.legende), Qt::CaseInsensitive) == 0;
    });
    if (def == Categories.end()) {
        QStringList noms;
        for (const TDefinitionCategorie& d : Categories)
            noms << QString::fromUtf8(d.legende);
        return refuser(QStringLiteral("catégorie « %1 » inconnue : %2.").arg(categorie, enumeration(noms)));
    }
    commande.categorie = def->categorie;
    bool ok = false;
    // The conversion also fails on a number too large for 64 bits. The key is stored before ok is
    // tested, which does no harm: a refusal ends the run before the command is used.
    commande.cle = cle.toLongLong(&ok);
    if (!ok)
        return refuser(QStringLiteral("« %1 » n'est pas une clé d'élément.").arg(cle));
    return std::nullopt;
}

// The mode's arguments, or the status of a refusal.
std::optional<int> lireArguments(TCommande& commande, const Usage& usage, QStringList arguments)
{
    // The switch works out how many arguments the mode expects in each role; the sum is then
    // compared with the number given. A single test thus catches both missing and surplus
    // arguments.
    qsizetype element = 0;  // CATEGORIE CLE
    qsizetype configurations = 0;
    bool fichier = false;
    switch (commande.mode) {
    case TCommande::Mode::Exporter:
        // "exporter 12 f.csv" gives 1 configuration and 2 arguments, so the second is the file.
        // With --toutes no configuration is expected, and a lone argument is the file, even if it
        // looks like a number.
        configurations = commande.toutes ? 0 : 1;
        fichier = arguments.size() == configurations + 1;
        break;
    case TCommande::Mode::Importer:
        configurations = 1;
        fichier = true;
        break;
    case TCommande::Mode::Copier:
        // Accepts two or more: with 5 arguments the expected count is 5 and matches, with 1 it is
        // 2 and the usage is shown.
        configurations = std::max<qsizetype>(2, arguments.size());
        break;
    case TCommande::Mode::Utilisations:
        element = 2;
        fichier = arguments.size() == element + 1;
        break;
    case TCommande::Mode::AjouterElement:
    case TCommande::Mode::RetirerElement:
        element = 2;
        // "ajouter-element Article 4 12 13" has 4 arguments: 2 for the item, then max(1, 2) = 2
        // configurations. Without a configuration the expected total is 3 against 2 given, hence a
        // refusal. With --toutes exactly 2 pass, so numbers cannot be combined with it.
        configurations = commande.toutes ? 0 : std::max<qsizetype>(1, arguments.size() - element);
        break;
    }
    if (arguments.size() != element + configurations + (fichier ? 1 : 0))
        return refuser(QStringLiteral("utilisation : %1 %2").arg(QLatin1String(PDA_NOM), QString::fromUtf8(usage.usage)));
    // The file stands last and must go before the loop below, which would refuse its name as a
    // configuration number.
    if (fichier)
        commande.fichier = arguments.takeLast();
    if (element > 0) {
        if (const std::optional<int> refus = lireCategorieEtCle(commande, arguments))
            return refus;
    }
    // The order is kept because copier takes the first number as its source. Numbers given twice
    // pass here; the execution refuses them.
    for (const QString& argument : arguments) {
        bool ok = false;
        const qint64 id = argument.toLongLong(&ok);
        if (!ok)
            return refuser(QStringLiteral("« %1 » n'est pas un numéro de configuration.").arg(argument));
        commande.configurations << id;
    }
    return std::nullopt;
}

// A path as one word of a shell command, whatever it holds.
QString motDuShell(QString chemin)
{
    // Within single quotes the shell leaves every character alone except the quote itself. Each
    // one closes the word, adds an escaped quote and reopens it: l'an becomes 'l'\''an'.
    return QLatin1Char('\'') + chemin.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

// The places of the configuration file in the order they are tried, the
// one found marked, or the one that stops the search with its reason: an
// administrator sees at once which file counts.
QString emplacementsDansLAide()
{
    QString texte;
    bool arrete = false;
    for (const QString& chemin : emplacementsConfiguration()) {
        texte += QStringLiteral("\n  ") + chemin;
        if (arrete)
            continue;
        const TEmplacement emplacement = examinerEmplacement(chemin);
        // An unusable file stops the search just as a usable one does. The places after it are
        // still listed, but neither examined nor marked.
        arrete = emplacement.etat != TEmplacement::Etat::Absent;
        if (emplacement.etat == TEmplacement::Etat::Inutilisable)
            texte += QStringLiteral(" (inutilisable, la recherche s'arrête là)\n    ") + emplacement.raison;
        else if (emplacement.etat == TEmplacement::Etat::Fichier)
            texte += motDePasseLisibleParTous(chemin)
                         ? QStringLiteral(" (utilisé)\n    mot de passe lisible par tous : chmod o-r ") + motDuShell(chemin)
                         : QStringLiteral(" (utilisé)");
    }
    // arrete is still false here only if every place was absent.
    return arrete ? texte : texte + QStringLiteral("\n  (aucun n'existe)");
}

// Once, before a mode reads the password from a file anyone may read. The
// window says nothing: it opens as it always has.
void avertirSiMotDePasseExpose()
{
    QString chemin;
    try {
        chemin = cheminFichierConfiguration();
    } catch (const std::runtime_error&) {
        return;  // the mode reports it
    }
    // An empty path means there is no file to warn about.
    if (chemin.isEmpty() || !motDePasseLisibleParTous(chemin))
        return;
    std::fprintf(stderr, "%s: attention : tout utilisateur du poste peut lire le mot de passe du fichier de "
                         "configuration « %s » ; à corriger par : chmod o-r %s\n",
                 PDA_NOM, chemin.toLocal8Bit().constData(), motDuShell(chemin).toLocal8Bit().constData());
}

}  // namespace

// argc is a reference because QCoreApplication keeps one and may remove the arguments it handles
// itself.
std::optional<int> traiterLigneDeCommande(int& argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral(PDA_NOM));
    QCoreApplication::setOrganizationName(QStringLiteral(PDA_ORGANISATION));
    QCoreApplication::setApplicationVersion(QStringLiteral(PDA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(PDA_NOM));

    // A core application only, gone before the window's: --help, --version
    // and the modes must work without a display.
    QCoreApplication application(argc, argv);
    // The parser's own texts ("Utilisation", "Option inconnue") in French, the program's language.
    installerTraductionsQt(application);

    QCommandLineParser analyse;
    // Both values go into one arg() call, which replaces all markers in a single pass: a path that
    // happens to contain "%2" stays as it is. Chained calls would alter it.
    analyse.setApplicationDescription(
        QStringLiteral(
            "Choix des secteurs, groupes, articles et filtres proposés par les PDA de chaque station.\n"
            "Serveur et mot de passe : lus dans le premier de ces fichiers qui existe%1\n"
            "\n"
            "Sans argument, ouvre la fenêtre. Sans fenêtre :\n"
            "  %2 exporter CONFIGURATION [FICHIER]\n"
            "      les éléments utilisés par la configuration, en CSV (categorie;code;id;libelle),\n"
            "      sur la sortie standard ou dans FICHIER\n"
            "  %2 exporter --toutes [FICHIER]\n"
            "      ceux de toutes les configurations, une colonne configuration en tête\n"
            "  %2 importer CONFIGURATION FICHIER [--remplacer|--ajouter] [--essai] [--ignorer-libelles]\n"
            "      la configuration utilise les éléments du fichier ; rien n'est écrit si une ligne est fausse\n"
            "      ou si son libellé n'est pas celui de l'élément dans la base\n"
            "  %2 copier SOURCE CIBLE [CIBLE…] [--remplacer|--ajouter] [--essai]\n"
            "      chaque cible reçoit les éléments de la source, dans une transaction à elle\n"
            "  %2 utilisations CATEGORIE CLE [FICHIER]\n"
            "      les configurations qui utilisent l'élément, en CSV (configuration;station;nom_station)\n"
            "  %2 ajouter-element CATEGORIE CLE (CONFIGURATION… | --toutes) [--essai]\n"
            "  %2 retirer-element CATEGORIE CLE (CONFIGURATION… | --toutes) [--essai]\n"
            "      ces configurations, ou toutes, gagnent ou perdent l'élément, dans une seule transaction ;\n"
            "      CATEGORIE : Secteur, Groupe, Article ou Filtre\n"
            "Statut de sortie : 0 en cas de succès, 1 après un message d'erreur, 128 + n après le signal n.")
            .arg(emplacementsDansLAide(), QStringLiteral(PDA_NOM)));
    // "-platform" is one unknown option, not eight short ones.
    analyse.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): its texts have no French translation, and its
    // --help-all would list Qt's own options, which are refused here.
    const QCommandLineOption aide({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Afficher cette aide."));
    analyse.addOption(aide);
    analyse.addVersionOption();
    const QCommandLineOption toutes(QStringLiteral("toutes"),
                                    QStringLiteral("exporter, ajouter-element, retirer-element : toutes les "
                                                   "configurations."));
    const QCommandLineOption remplacer(
        QStringLiteral("remplacer"),
        QStringLiteral("importer, copier : la configuration utilise exactement ces éléments (par défaut) ; "
                       "ceux que le système central a fixés (ligne de détail de clé négative ou nulle) "
                       "restent."));
    const QCommandLineOption ajouter(QStringLiteral("ajouter"),
                                     QStringLiteral("importer, copier : la configuration garde ses éléments et "
                                                    "reçoit ceux-ci en plus."));
    const QCommandLineOption essai(QStringLiteral("essai"),
                                   QStringLiteral("importer, copier, ajouter-element, retirer-element : affiche "
                                                  "les changements, n'écrit rien."));
    const QCommandLineOption ignorerLibelles(
        QStringLiteral("ignorer-libelles"),
        QStringLiteral("importer : la clé d'une ligne compte même si son libellé n'est pas celui de l'élément "
                       "dans la base ; chaque différence est affichée."));
    analyse.addOptions({toutes, remplacer, ajouter, essai, ignorerLibelles});
    // Prints the version, or the error of an unknown option, and ends the program.
    analyse.process(application);
    // Comes after process(), so an unknown option is reported even when --help is given too.
    // showHelp() ends the program and does not return.
    if (analyse.isSet(aide))
        analyse.showHelp();

    const QStringList arguments = analyse.positionalArguments();
    // The options that depend on a mode. Their order decides which one a refusal names when
    // several are misplaced. An option added to the parser but not here would escape both checks
    // below.
    const QList<const QCommandLineOption*> optionsDesModes{&toutes, &remplacer, &ajouter, &essai, &ignorerLibelles};
    if (arguments.isEmpty()) {
        // An option without a mode is refused rather than ignored while the window opens. For
        // --essai alone the message names "importer, copier, ajouter-element ou retirer-element".
        for (const QCommandLineOption* option : optionsDesModes) {
            if (!analyse.isSet(*option))
                continue;
            QStringList modes;
            for (const Usage& u : usages)
                if (prend(u, option->names().first()))
                    modes << QLatin1String(u.nom);
            return refuser(QStringLiteral("l'option --%1 ne s'emploie qu'avec %2.")
                               .arg(option->names().first(), enumeration(modes)));
        }
        return std::nullopt;
    }

    // The parser has already separated options from positional arguments, so "--essai copier 1 2"
    // and "copier 1 2 --essai" give the same command.
    const Usage* usage = usageDe(arguments.first());
    if (!usage)
        return refuser(QStringLiteral("Argument inattendu \"%1\".").arg(arguments.first()));
    TCommande commande;
    commande.mode = usage->mode;
    // Must be set before lireArguments, which counts the expected arguments by it.
    commande.toutes = analyse.isSet(toutes);
    commande.essai = analyse.isSet(essai);
    commande.ignorerLibelles = analyse.isSet(ignorerLibelles);
    // Only --ajouter changes the command. --remplacer asks for the default and serves just for the
    // checks below.
    if (analyse.isSet(ajouter))
        commande.diffusion = TModeDiffusion::Ajouter;
    for (const QCommandLineOption* option : optionsDesModes)
        if (analyse.isSet(*option) && !prend(*usage, option->names().first()))
            return refuser(QStringLiteral("l'option --%1 ne s'emploie pas avec %2.")
                               .arg(option->names().first(), arguments.first()));
    if (analyse.isSet(remplacer) && analyse.isSet(ajouter))
        return refuser(QStringLiteral("--remplacer et --ajouter s'excluent."));
    // mid(1) drops the mode's name, leaving its own arguments.
    if (const std::optional<int> refus = lireArguments(commande, *usage, arguments.mid(1)))
        return refus;
    // Placed after the last check, so a refused command prints its refusal alone. It only warns;
    // the mode runs all the same.
    avertirSiMotDePasseExpose();
    // Even status 0 fills the optional, so the caller can tell a finished mode from an empty
    // command line. The execution keeps a reference to commande, which outlives the call.
    return executerCommande(commande);
}
