#include "app/LigneDeCommande.h"
#include "demarrage/Signaux.h"
#include "demarrage/Traductions.h"
#include "ui/ListeAccessible.h"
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
    TSignauxArret signaux([&application](int signal) {
        QMetaObject::invokeMethod(
            &application, [signal] { QCoreApplication::exit(128 + signal); }, Qt::QueuedConnection);
    });
    installerTraductionsQt(application);
    accessibilite::installer();

    TfrmPrincipale frmPrincipale;
    // A signal that came while the window was being created ended only its dialogs.
    if (TSignauxArret::recu())
        return signaux.terminer(0);
    frmPrincipale.show();
    return signaux.terminer(application.exec());
}
