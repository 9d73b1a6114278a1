#pragma once

#include <QAbstractItemView>

class QLineEdit;
class TListe;

// A flat list as the window shows it, over a list of the model and its
// selection, with rows of one height: a move between lists of 100,000 entries
// costs the same as between lists of ten (Qt's list and tree views lay every
// row out again after each insertion or removal). A click on the empty area
// keeps the selected entry; clicks and double-clicks of the primary button are
// reported wherever they land, a double-click as one click then a double-click,
// and so are the keys that act on the list. Ctrl+F opens a find field over
// the list's bottom edge, inside its frame, with the count of the entries it
// shows. An entry with a note has a mark in its top right-hand corner.
class TListeVue : public QAbstractItemView {
    Q_OBJECT
public:
    TListeVue(TListe& liste, QWidget* parent);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;  // tells a screen reader too, as currentChanged and the others below

    // Shows the find field, if needed, and gives it the focus.
    void ouvrirRecherche();
    // Hides it and shows every entry again; the list keeps the focus it had.
    void fermerRecherche();
    QLineEdit* champRecherche() const { return m_champ; }
    // What the open find shows: "3 sur 1 204"; empty while it is closed.
    QString compte() const;

signals:
    void clic();
    void doubleClic();
    // Return or Enter, in the list or in its find field.
    void validation();
    // Ctrl+Left or Ctrl+Right; with Shift, for every entry shown.
    void deplacementClavier(Qt::ArrowType sens, bool toutes);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int debut, int fin) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // What a screen reader is told (ui/ListeAccessible.h).
    void currentChanged(const QModelIndex& courant, const QModelIndex& precedent) override;
    void selectionChanged(const QItemSelection& choisies, const QItemSelection& retirees) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int lignes() const { return model()->rowCount(rootIndex()); }
    int ligneA(int y) const;  // the row at height y of the viewport, -1 past the end
    // Rows inserted (nombre > 0) or removed (nombre < 0) at debut.
    void lignesDeplacees(int debut, int nombre);
    void placerChamp();
    void compter();

    TListe& m_liste;
    QLineEdit* m_champ;
    // The count drawn at the right of the field, and where.
    QString m_compte;
    QRect m_zoneCompte;
    int m_hauteur = 1;
    bool m_pressionPrincipale = false;
};
