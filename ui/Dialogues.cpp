#include "ui/Dialogues.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The button texts are set here so that they never depend on a translation.
// Texts are shown as they are: a station name or a server's message that
// looks like markup is not markup.
TReponse confirmer(QWidget* fenetre, const QString& question, const QString& details, TReponse parDefaut)
{
    QMessageBox boite(QMessageBox::Question, QStringLiteral("Confirmer"), question, QMessageBox::NoButton, fenetre);
    boite.setTextFormat(Qt::PlainText);
    boite.setInformativeText(details);
    QPushButton* oui = boite.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
    QPushButton* non = boite.addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
    boite.setDefaultButton(parDefaut == TReponse::Non ? non : oui);
    // Escape and the close button answer neither: a hidden button takes them,
    // which would otherwise be "&Non".
    QPushButton* ni = boite.addButton(QMessageBox::Cancel);
    ni->hide();
    boite.setEscapeButton(ni);
    boite.exec();
    if (boite.clickedButton() == oui)
        return TReponse::Oui;
    return boite.clickedButton() == non ? TReponse::Non : TReponse::Annuler;
}

void boiteOk(QMessageBox::Icon icone, const QString& titre, QWidget* fenetre, const QString& texte)
{
    QMessageBox boite(icone, titre, texte, QMessageBox::Ok, fenetre);
    boite.setTextFormat(Qt::PlainText);
    boite.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    boite.exec();
}

}  // namespace

TInteractions interactionsStandard()
{
    return {confirmer,
            [](QWidget* fenetre, const QString& texte) {
                boiteOk(QMessageBox::Critical, QStringLiteral("Erreur"), fenetre, texte);
            },
            [](QWidget* fenetre, const QString& texte) {
                boiteOk(QMessageBox::Information, QStringLiteral("Information"), fenetre, texte);
            },
            [] { QCoreApplication::exit(0); }};
}
