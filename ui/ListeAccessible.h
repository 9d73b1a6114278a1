#pragma once

class QAbstractItemView;

// What a screen reader sees of a list view (TListeVue): a table of one column
// with one entry per row of the view's model, made only when a reader asks for
// it, then its find field while shown, and the events that have the reader
// announce the current entry. And of a plain QFrame: a pane.
namespace accessibilite {

// Makes every TListeVue answer as such a list, and every plain QFrame as a
// pane; the first call does it, before any of them is asked.
void installer();

// The view's current entry or selection changed, or its model was reset: the
// reader is told once the change is over, so that a move announces the entry
// that ends up current and not the ones it passes through; also while the
// keyboard is in the find field, whose keys act on the list.
void signaler(QAbstractItemView* vue);

// The view got the focus: after the reader hears the list, it hears the
// current entry.
void focusRecu(QAbstractItemView* vue);

}  // namespace accessibilite
