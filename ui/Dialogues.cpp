#include "ui/Dialogues.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The button texts are set here so that they never depend on a translation.
// Texts are shown as they are: a station name or a server's message that
// looks like markup is not markup.
bool confirmer(QWidget* fenetre, const QString& question, const QString& details)
{
    QMessageBox boite(QMessageBox::Question, QStringLiteral("Confirmer"), question, QMessageBox::NoButton, fenetre);
    boite.setTextFormat(Qt::PlainText);
    boite.setInformativeText(details);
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
    boite.setTextFormat(Qt::PlainText);
    boite.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    boite.exec();
}

}  // namespace

TInteractions interactionsStandard()
{
    return {confirmer, signalerErreur, [] { QCoreApplication::exit(0); }};
}
