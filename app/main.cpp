#include "app/LigneDeCommande.h"
#include "demarrage/Signaux.h"
#include "demarrage/Traductions.h"
#include "ui/ufrmPrincipale.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    if (const std::optional<int> statut = traiterLigneDeCommande(argc, argv))
        return *statut;

    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icones/configuration-pda.png")));
    // Before the window connects, so that the database client chains these handlers.
    TSignauxArret signaux;
    QObject::connect(&signaux, &TSignauxArret::arret, &application,
                     [](int signal) { QCoreApplication::exit(128 + signal); });
    installerTraductionsQt(application);

    TfrmPrincipale frmPrincipale;
    // A signal that came while the window was being created ended only its dialogs.
    if (signaux.recu())
        return 128 + signaux.recu();
    frmPrincipale.show();
    return application.exec();
}
