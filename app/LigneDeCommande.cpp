#include "app/LigneDeCommande.h"

#include "demarrage/Configuration.h"
#include "demarrage/Traductions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

void traiterLigneDeCommande(int& argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral(PDA_NOM));
    QCoreApplication::setOrganizationName(QStringLiteral(PDA_ORGANISATION));
    QCoreApplication::setApplicationVersion(QStringLiteral(PDA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(PDA_NOM));

    // A core application only, gone before the window's: --help and --version
    // must work without a display.
    QCoreApplication application(argc, argv);
    // The parser's own texts ("Utilisation", "Option inconnue") in French, the program's language.
    installerTraductionsQt(application);

    QCommandLineParser analyse;
    analyse.setApplicationDescription(
        QStringLiteral("Choix des secteurs, groupes, articles et filtres proposés par les PDA de chaque station.\n"
                       "Serveur et mot de passe : %1")
            .arg(cheminFichierConfiguration()));
    // "-platform" is one unknown option, not eight short ones.
    analyse.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): its texts have no French translation, and its
    // --help-all would list Qt's own options, which are refused here.
    const QCommandLineOption aide({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Afficher cette aide."));
    analyse.addOption(aide);
    analyse.addVersionOption();
    // Prints the version, or the error of an unknown option, and ends the program.
    analyse.process(application);
    if (analyse.isSet(aide))
        analyse.showHelp();

    const QStringList arguments = analyse.positionalArguments();
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "%s: Argument inattendu \"%s\".\n", PDA_NOM,
                     arguments.first().toLocal8Bit().constData());
        std::exit(EXIT_FAILURE);
    }
}
