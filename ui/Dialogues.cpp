#include "ui/Dialogues.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <memory>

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

void installerTraductionsQt(QCoreApplication& application)
{
    auto traduction = std::make_unique<QTranslator>();
    if (!traduction->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    application.installTranslator(traduction.get());
    traduction.release()->setParent(&application);
}
