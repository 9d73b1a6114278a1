#pragma once

class QAbstractItemView;

// What a screen reader sees of a list view (TListeVue): a table of one column
// with one entry per row of the view's model, made only when a reader asks for
// it, then its find field while shown, and the events that have the reader
// announce the current entry. An entry is named by the row's
// Qt::AccessibleTextRole, else its label, and described by its tooltip (its
// note); a row with a check box is a check box, checked or not. And of a plain
// QFrame: a pane.
namespace accessibilite {

// Makes every TListeVue answer as such a list, and every plain QFrame as a
// pane: once, at the application's start, as Qt installs its own.
void installer();

// Makes another view of rows answer as such a list, such as a tree of one
// level whose columns say what one entry is. Called from its constructor,
// before a reader asks for it; the view then calls the functions below as
// TListeVue does, and tells no reader of its own.
void exposer(QAbstractItemView* vue);

// The view's current entry or selection changed, or its model was reset: the
// reader is told once the change is over, so that a move announces the entry
// that ends up current and not the ones it passes through; also while the
// keyboard is in the find field, whose keys act on the list.
void signaler(QAbstractItemView* vue);

// The view got the focus: after the reader hears the list, it hears the
// current entry.
void focusRecu(QAbstractItemView* vue);

// The check boxes of these rows changed: a reader on one of them hears its new state.
void cochesChangees(QAbstractItemView* vue, int premiere, int derniere);

}  // namespace accessibilite
