#include "app/LigneDeCommande.h"
#include "ui/ufrmPrincipale.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    traiterLigneDeCommande(argc, argv);

    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icones/configuration-pda.png")));
    TfrmPrincipale frmPrincipale;
    frmPrincipale.show();
    return application.exec();
}
