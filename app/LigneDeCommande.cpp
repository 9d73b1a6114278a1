#include "app/LigneDeCommande.h"

#include "app/Modes.h"
#include "demarrage/Configuration.h"
#include "demarrage/Traductions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace {

int refuser(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", PDA_NOM, message.toLocal8Bit().constData());
    return EXIT_FAILURE;
}

struct Usage {
    TCommande::Mode mode;
    const char* nom;
    const char* usage;
};
const Usage usages[] = {
    {TCommande::Mode::Exporter, "exporter", "exporter CONFIGURATION [FICHIER] | exporter --toutes [FICHIER]"},
    {TCommande::Mode::Importer, "importer",
     "importer CONFIGURATION FICHIER [--remplacer|--ajouter] [--essai] [--ignorer-libelles]"},
    {TCommande::Mode::Copier, "copier", "copier SOURCE CIBLE [CIBLE…] [--remplacer|--ajouter] [--essai]"},
};

const Usage* usageDe(const QString& nom)
{
    for (const Usage& u : usages)
        if (nom == QLatin1String(u.nom))
            return &u;
    return nullptr;
}

// The mode's arguments, or the status of a refusal.
std::optional<int> lireArguments(TCommande& commande, const Usage& usage, QStringList arguments)
{
    qsizetype configurations = 0;
    bool fichier = false;
    switch (commande.mode) {
    case TCommande::Mode::Exporter:
        configurations = commande.toutes ? 0 : 1;
        fichier = arguments.size() == configurations + 1;
        break;
    case TCommande::Mode::Importer:
        configurations = 1;
        fichier = true;
        break;
    case TCommande::Mode::Copier:
        configurations = std::max<qsizetype>(2, arguments.size());
        break;
    }
    if (arguments.size() != configurations + (fichier ? 1 : 0))
        return refuser(QStringLiteral("utilisation : %1 %2").arg(QLatin1String(PDA_NOM), QString::fromUtf8(usage.usage)));
    if (fichier)
        commande.fichier = arguments.takeLast();
    for (const QString& argument : arguments) {
        bool ok = false;
        const qint64 id = argument.toLongLong(&ok);
        if (!ok)
            return refuser(QStringLiteral("« %1 » n'est pas un numéro de configuration.").arg(argument));
        commande.configurations << id;
    }
    return std::nullopt;
}

// The places of the configuration file in the order they are tried, the
// one found marked: an administrator sees at once which file counts.
QString emplacementsDansLAide()
{
    const QString trouve = cheminFichierConfiguration();
    QString texte;
    for (const QString& chemin : emplacementsConfiguration())
        texte += QStringLiteral("\n  ") + chemin + (chemin == trouve ? QStringLiteral(" (utilisé)") : QString());
    return trouve.isEmpty() ? texte + QStringLiteral("\n  (aucun n'existe)") : texte;
}

}  // namespace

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
                                    QStringLiteral("exporter : toutes les configurations."));
    const QCommandLineOption remplacer(
        QStringLiteral("remplacer"),
        QStringLiteral("importer, copier : la configuration utilise exactement ces éléments (par défaut) ; "
                       "ceux que tient une ligne de détail de clé négative restent."));
    const QCommandLineOption ajouter(QStringLiteral("ajouter"),
                                     QStringLiteral("importer, copier : la configuration garde ses éléments et "
                                                    "reçoit ceux-ci en plus."));
    const QCommandLineOption essai(QStringLiteral("essai"),
                                   QStringLiteral("importer, copier : affiche les changements, n'écrit rien."));
    const QCommandLineOption ignorerLibelles(
        QStringLiteral("ignorer-libelles"),
        QStringLiteral("importer : la clé d'une ligne compte même si son libellé n'est pas celui de l'élément "
                       "dans la base ; chaque différence est affichée."));
    analyse.addOptions({toutes, remplacer, ajouter, essai, ignorerLibelles});
    // Prints the version, or the error of an unknown option, and ends the program.
    analyse.process(application);
    if (analyse.isSet(aide))
        analyse.showHelp();

    const QStringList arguments = analyse.positionalArguments();
    const QList<const QCommandLineOption*> optionsDesModes{&toutes, &remplacer, &ajouter, &essai, &ignorerLibelles};
    if (arguments.isEmpty()) {
        for (const QCommandLineOption* option : optionsDesModes)
            if (analyse.isSet(*option))
                return refuser(QStringLiteral("l'option --%1 ne s'emploie qu'avec exporter, importer ou copier.")
                                   .arg(option->names().first()));
        return std::nullopt;
    }

    const Usage* usage = usageDe(arguments.first());
    if (!usage)
        return refuser(QStringLiteral("Argument inattendu \"%1\".").arg(arguments.first()));
    TCommande commande;
    commande.mode = usage->mode;
    commande.toutes = analyse.isSet(toutes);
    commande.essai = analyse.isSet(essai);
    commande.ignorerLibelles = analyse.isSet(ignorerLibelles);
    if (analyse.isSet(ajouter))
        commande.diffusion = TModeDiffusion::Ajouter;
    QList<const QCommandLineOption*> permises;
    switch (commande.mode) {
    case TCommande::Mode::Exporter:
        permises = {&toutes};
        break;
    case TCommande::Mode::Importer:
        permises = {&remplacer, &ajouter, &essai, &ignorerLibelles};
        break;
    case TCommande::Mode::Copier:
        permises = {&remplacer, &ajouter, &essai};
        break;
    }
    for (const QCommandLineOption* option : optionsDesModes)
        if (analyse.isSet(*option) && !permises.contains(option))
            return refuser(QStringLiteral("l'option --%1 ne s'emploie pas avec %2.")
                               .arg(option->names().first(), arguments.first()));
    if (analyse.isSet(remplacer) && analyse.isSet(ajouter))
        return refuser(QStringLiteral("--remplacer et --ajouter s'excluent."));
    if (const std::optional<int> refus = lireArguments(commande, *usage, arguments.mid(1)))
        return refus;
    return executerCommande(commande);
}
