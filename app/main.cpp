#include "ui/ufrmPrincipale.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    TfrmPrincipale frmPrincipale;
    frmPrincipale.show();
    return application.exec();
}
