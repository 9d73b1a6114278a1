#include "ui/Dialogues.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The button texts are set here so that they never depend on a translation.
bool confirmer(QWidget* fenetre, const QString& question)
{
    QMessageBox boite(QMessageBox::Question, QStringLiteral("Confirmer"), question, QMessageBox::NoButton, fenetre);
    QPushButton* oui = boite.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
    QPushButton* non = boite.addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
    boite.setDefaultButton(oui);
    boite.setEscapeButton(non);
    boite.exec();
    return boite.clickedButton() == oui;
}

void signalerErreur(QWidget* fenetre, const QString& texte)
{
    QMessageBox boite(QMessageBox::Critical, QStringLiteral("Erreur"), texte, QMessageBox::Ok, fenetre);
    boite.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    boite.exec();
}

}  // namespace

TInteractions interactionsStandard()
{
    return {confirmer, signalerErreur, [] { QCoreApplication::exit(0); }};
}
