#include "ui/PaireVues.h"

#include "model/Liste.h"
#include "ui/Controles.h"
#include "ui/ListeVue.h"

#include <QMenu>

namespace {

// What the context menu offers to move every entry shown.
QString texteDeplacerAffichees(bool ajout, int nombre)
{
    if (nombre == 1)
        return ajout ? QStringLiteral("Ajouter l'entrée affichée") : QStringLiteral("Retirer l'entrée affichée");
    return (ajout ? QStringLiteral("Ajouter les %1 entrées affichées")
                  : QStringLiteral("Retirer les %1 entrées affichées"))
        .arg(nombre);
}

}  // namespace

TImageBouton* chevron(bool ajout, QWidget* parent)
{
    const QString image = ajout ? QStringLiteral(":/images/chevron-droite") : QStringLiteral(":/images/chevron-gauche");
    return new TImageBouton(image, parent);
}

QString questionDeplacerAffichees(bool ajout, int nombre, const QString& utilise)
{
    return (ajout ? QStringLiteral("Voulez-vous ajouter les %1 entrées affichées à la liste « %2 » ?")
                  : QStringLiteral("Voulez-vous retirer les %1 entrées affichées de la liste « %2 » ?"))
        .arg(nombre)
        .arg(utilise);
}

QMenu* lierDeplacements(TListeVue* vue, const TListe& source, bool ajout, std::function<void()> unSeul,
                        std::function<void()> affichees)
{
    // The key that points to the other list: right from the left-hand one, left from the other.
    const Qt::ArrowType versCible = ajout ? Qt::RightArrow : Qt::LeftArrow;
    QObject::connect(vue, &TListeVue::doubleClic, vue, unSeul);
    QObject::connect(vue, &TListeVue::validation, vue, unSeul);
    QObject::connect(vue, &TListeVue::deplacementClavier, vue, [=](Qt::ArrowType sens, bool toutes) {
        if (sens != versCible)
            return;
        if (toutes)
            affichees();
        else
            unSeul();
    });

    // One menu for the list's whole life: its action asks a question in a
    // dialog of its own, while the menu is still closing.
    auto* menu = new QMenu(vue);
    QAction* action = menu->addAction(QString());
    QObject::connect(action, &QAction::triggered, vue, affichees);
    // The key is the list's own (TListeVue::deplacementClavier); the menu only names it.
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | (ajout ? Qt::Key_Right : Qt::Key_Left)));
    vue->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(vue, &QWidget::customContextMenuRequested, vue, [=, &source](QPoint place) {
        const int nombre = source.affichees();
        action->setText(texteDeplacerAffichees(ajout, nombre));
        action->setEnabled(nombre > 0);
        menu->popup(vue->viewport()->mapToGlobal(place));
        // Return takes it at once, and a screen reader reads it.
        menu->setActiveAction(nombre > 0 ? action : nullptr);
    });
    return menu;
}
