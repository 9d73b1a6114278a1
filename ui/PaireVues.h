#pragma once

#include <QString>

#include <functional>

class QMenu;
class QWidget;
class TImageBouton;
class TListe;
class TListeVue;

// How every pair of lists moves its entries, on the window's pages and in the
// dialog of one item's configurations. ajout is the left-hand list's side.

// The blue chevron that moves the selected entry to the right (ajout) or to the left.
TImageBouton* chevron(bool ajout, QWidget* parent);

// The question asked before more than one entry shown moves; utilise is the
// right-hand list's name.
QString questionDeplacerAffichees(bool ajout, int nombre, const QString& utilise);

// A double-click, Return and Ctrl with the arrow towards the other list run
// unSeul; Ctrl+Shift with that arrow, and the first action of the list's
// context menu, run affichees. Returns the menu, for the list's other actions.
QMenu* lierDeplacements(TListeVue* vue, const TListe& source, bool ajout, std::function<void()> unSeul,
                        std::function<void()> affichees);
