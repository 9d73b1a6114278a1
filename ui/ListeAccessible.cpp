#include "ui/ListeAccessible.h"

#include "ui/ListeVue.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

// One entry: only its row is kept, its label and states are read from the
// view when asked. The list moves the row when rows above it come and go.
class TEntreeAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TEntreeAccessible(QAbstractItemView* vue, int ligne) : m_vue(vue), m_ligne(ligne) {}

    int ligne() const { return m_ligne; }
    void deplacer(int ligne) { m_ligne = ligne; }

    bool isValid() const override
    {
        return m_vue && m_vue->model() && m_ligne < m_vue->model()->rowCount(m_vue->rootIndex());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QAccessibleInterface* liste = parent();
        return liste ? liste->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_vue); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            const QVariant nom = index().data(Qt::AccessibleTextRole);
            return (nom.isValid() ? nom : index().data(Qt::DisplayRole)).toString();
        }
        case QAccessible::Description:
            return index().data(Qt::ToolTipRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_vue->visualRect(index());
        return {m_vue->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }

    // A check box, as a reader says it: its name, then checked or not checked.
    QAccessible::Role role() const override { return cochable() ? QAccessible::CheckBox : QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State etat;
        if (!isValid()) {
            etat.invalid = true;
            return etat;
        }
        const QModelIndex i = index();
        if (i.flags() & Qt::ItemIsSelectable) {
            etat.selectable = true;
            etat.focusable = true;
        }
        if (cochable()) {
            etat.checkable = true;
            etat.checked = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        etat.selected = isSelected();
        etat.focused = m_vue->hasFocus() && m_vue->currentIndex() == i;
        etat.invisible = !m_vue->isVisible() || !m_vue->viewport()->rect().intersects(m_vue->visualRect(i));
        etat.disabled = !m_vue->isEnabled();
        return etat;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    // Its place in the list.
    bool isSelected() const override
    {
        return isValid() && m_vue->selectionModel() && m_vue->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return m_ligne; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QModelIndex index() const { return m_vue->model()->index(m_ligne, 0, m_vue->rootIndex()); }
    bool cochable() const { return isValid() && index().flags().testFlag(Qt::ItemIsUserCheckable); }

    QPointer<QAbstractItemView> m_vue;
    int m_ligne;
};

// The list: its children are the rows of the view's model, whichever model
// the view shows. A child is made when asked for and kept, under the same id,
// while its entry stays in the model.
// A table of one column, not a list: Orca counts a list's entries one by one
// when it gets the focus, and walks them up to the current one at each move,
// where it reads a table's size and focus in one call.
class TListeAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TListeAccessible(QAbstractItemView* vue) : QAccessibleWidget(vue, QAccessible::Table) {}
    ~TListeAccessible() override { oublier(); }

    // While a find is open, the list's name says what it shows of all its
    // entries, "Disponible (Secteur), 3 sur 1 204": Orca says a list's name
    // whenever it enters it, but not its description when the focus goes
    // straight on to an entry, as it does here.
    QString text(QAccessible::Text t) const override
    {
        const QString texte = QAccessibleWidget::text(t);
        const auto* liste = qobject_cast<const TListeVue*>(widget());
        if (t != QAccessible::Name || !liste || liste->compte().isEmpty())
            return texte;
        return texte + QStringLiteral(", ") + liste->compte();
    }

    // The entries, then the find field while it is shown: a reader takes a
    // control missing from its parent's children for a dead one, and says nothing.
    QAccessibleInterface* child(int i) const override
    {
        if (QLineEdit* c = champ(); c && i == rowCount())
            return QAccessible::queryAccessibleInterface(c);
        return entree(i);
    }
    int childCount() const override { return rowCount() + (champ() ? 1 : 0); }
    int indexOfChild(const QAccessibleInterface* enfant) const override
    {
        if (enfant && enfant->object() && enfant->object() == champ())
            return rowCount();
        const auto* entree = dynamic_cast<const TEntreeAccessible*>(enfant);
        if (!entree || entree->parent() != this || !entree->isValid())
            return -1;
        return entree->ligne();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (QLineEdit* c = champ(); c && c->rect().contains(c->mapFromGlobal(QPoint(x, y))))
            return QAccessible::queryAccessibleInterface(c);
        const QPoint point = vue()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!vue()->viewport()->rect().contains(point))
            return nullptr;
        const QModelIndex index = vue()->indexAt(point);
        return index.isValid() ? entree(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex courant = vue()->currentIndex();
        return courant.isValid() ? entree(courant.row()) : nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // One column of rows, at most one selected.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int ligne, int colonne) const override
    {
        return colonne == 0 ? entree(ligne) : nullptr;
    }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cellules;
        for (const int ligne : selectedRows())
            cellules << entree(ligne);
        return cellules;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return vue()->model() ? vue()->model()->rowCount(vue()->rootIndex()) : 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> lignes;
        if (vue()->selectionModel())
            for (const QModelIndex& index : vue()->selectionModel()->selectedIndexes())
                lignes << index.row();
        return lignes;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int ligne) const override { return selectedRows().contains(ligne); }
    // As the keyboard does: the entry becomes the selected and current one.
    bool selectRow(int ligne) override
    {
        if (ligne < 0 || ligne >= rowCount() || !vue()->selectionModel())
            return false;
        vue()->selectionModel()->setCurrentIndex(vue()->model()->index(ligne, 0, vue()->rootIndex()),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    // A selection is only ever replaced.
    bool unselectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // Called by Qt after each change of the view's rows.
    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        if (m_enfants.isEmpty())
            return;
        const int premiere = event->firstRow();
        const int nombre = event->lastRow() - premiere + 1;
        switch (event->modelChangeType()) {
        case QAccessibleTableModelChangeEvent::ModelReset:
            oublier();
            break;
        case QAccessibleTableModelChangeEvent::RowsInserted:
            decaler(premiere, 0, nombre);
            break;
        case QAccessibleTableModelChangeEvent::RowsRemoved:
            decaler(premiere, nombre, -nombre);
            break;
        default:  // one column, and a change of data leaves every entry on its row
            break;
        }
    }

    void planifier()
    {
        if (std::exchange(m_planifie, true))
            return;
        QTimer::singleShot(0, vue(), [v = vue()] {
            if (auto* liste = dynamic_cast<TListeAccessible*>(QAccessible::queryAccessibleInterface(v)))
                liste->annoncer();
        });
    }

    // Qt has just told the reader that the list has the focus.
    void focusRecu()
    {
        m_surEntree = false;
        planifier();
    }

    void cochesChangees(int premiere, int derniere)
    {
        QAccessible::State coche;
        coche.checked = true;
        for (auto it = m_enfants.cbegin(); it != m_enfants.cend(); ++it) {
            if (it.key() < premiere || it.key() > derniere)
                continue;
            QAccessibleStateChangeEvent event(vue(), coche);
            event.setChild(it.key());
            QAccessible::updateAccessibility(&event);
        }
    }

private:
    QAbstractItemView* vue() const { return static_cast<QAbstractItemView*>(widget()); }
    QLineEdit* champ() const
    {
        const auto* liste = qobject_cast<const TListeVue*>(widget());
        return liste && !liste->champRecherche()->isHidden() ? liste->champRecherche() : nullptr;
    }

    QAccessibleInterface* entree(int ligne) const
    {
        if (ligne < 0 || ligne >= rowCount())
            return nullptr;
        if (const QAccessible::Id id = m_enfants.value(ligne))
            return QAccessible::accessibleInterface(id);
        auto* enfant = new TEntreeAccessible(vue(), ligne);
        m_enfants.insert(ligne, QAccessible::registerAccessibleInterface(enfant));
        return enfant;
    }

    // The children of the rows from premiere on: the first `retires` are
    // gone, the others move by `decalage` rows.
    void decaler(int premiere, int retires, int decalage)
    {
        QHash<int, QAccessible::Id> suivants;
        for (auto it = m_enfants.cbegin(); it != m_enfants.cend(); ++it) {
            int ligne = it.key();
            if (ligne >= premiere && ligne < premiere + retires) {
                QAccessible::deleteAccessibleInterface(it.value());
                continue;
            }
            if (ligne >= premiere) {
                ligne += decalage;
                if (auto* enfant = static_cast<TEntreeAccessible*>(QAccessible::accessibleInterface(it.value())))
                    enfant->deplacer(ligne);
            }
            suivants.insert(ligne, it.value());
        }
        m_enfants = std::move(suivants);
    }

    void oublier()
    {
        for (const QAccessible::Id id : std::as_const(m_enfants))
            QAccessible::deleteAccessibleInterface(id);
        m_enfants.clear();
    }

    // The events of Qt's own list view, once per change: the selection, then
    // the focus on the current entry when the view has the focus, or on the
    // list when the entry the reader was on is gone and none is current.
    void annoncer()
    {
        m_planifie = false;
        if (!QAccessible::isActive())
            return;
        const QModelIndex courant = vue()->currentIndex();
        const QModelIndex choisie =
            vue()->selectionModel() ? vue()->selectionModel()->selectedIndexes().value(0) : QModelIndex();
        if (choisie != m_choisie) {
            if (choisie.isValid())
                envoyer(QAccessible::SelectionAdd, choisie.row());
            if (m_choisie.isValid())
                envoyer(QAccessible::SelectionRemove, m_choisie.row());
            m_choisie = choisie;
        }
        const bool focus = vue()->hasFocus() || (champ() && champ()->hasFocus());
        if (focus && courant.isValid() && (!m_surEntree || courant != m_courant))
            envoyer(QAccessible::Focus, courant.row());
        else if (focus && !courant.isValid() && m_surEntree)
            envoyer(QAccessible::Focus, -1);
        m_courant = courant;
        m_surEntree = focus && courant.isValid();
    }

    void envoyer(QAccessible::Event type, int ligne)
    {
        QAccessibleEvent event(vue(), type);
        event.setChild(ligne);
        QAccessible::updateAccessibility(&event);
    }

    mutable QHash<int, QAccessible::Id> m_enfants;  // by row
    // What the reader was last told: the entries current and selected, and
    // whether its focus is on one of the entries.
    QPersistentModelIndex m_courant;
    QPersistentModelIndex m_choisie;
    bool m_surEntree = false;
    bool m_planifie = false;
};

// Marks the views of rows other than TListeVue that answer as lists.
constexpr char proprieteLignes[] = "accessibilite_lignes";

QAccessibleInterface* fabrique(const QString& classe, QObject* objet)
{
    // Qt gives a plain frame the role of a window's frame, and Orca takes the
    // nearest one above the focus for the window, finds it inactive and says
    // nothing: a panel is a pane.
    if (auto* cadre = qobject_cast<QFrame*>(objet); cadre && classe == QLatin1String("QFrame"))
        return new QAccessibleWidget(cadre, QAccessible::Pane);
    auto* vue = qobject_cast<QAbstractItemView*>(objet);
    if (!vue || classe != QLatin1String(vue->metaObject()->className()))
        return nullptr;
    return qobject_cast<TListeVue*>(vue) || vue->property(proprieteLignes).toBool() ? new TListeAccessible(vue) : nullptr;
}

TListeAccessible* liste(QAbstractItemView* vue)
{
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<TListeAccessible*>(QAccessible::queryAccessibleInterface(vue));
}

}  // namespace

namespace accessibilite {

void installer() { QAccessible::installFactory(fabrique); }

void exposer(QAbstractItemView* vue)
{
    vue->setProperty(proprieteLignes, true);
    // The one Qt made for it while it was built (a QTreeWidget sets its model then) is dropped.
    QAccessibleInterface* deja = QAccessible::queryAccessibleInterface(vue);
    if (deja && !dynamic_cast<TListeAccessible*>(deja))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(deja));
}

void signaler(QAbstractItemView* vue)
{
    if (TListeAccessible* l = liste(vue))
        l->planifier();
}

void focusRecu(QAbstractItemView* vue)
{
    if (TListeAccessible* l = liste(vue))
        l->focusRecu();
}

void cochesChangees(QAbstractItemView* vue, int premiere, int derniere)
{
    if (TListeAccessible* l = liste(vue))
        l->cochesChangees(premiere, derniere);
}

}  // namespace accessibilite
