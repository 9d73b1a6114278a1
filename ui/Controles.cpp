#include "ui/Controles.h"

#include "model/Liste.h"

#include <QMouseEvent>
#include <QPainter>

TListeVue::TListeVue(TListe& liste, QWidget* parent) : QTreeView(parent)
{
    setModel(&liste);
    setSelectionModel(liste.selection());
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(19);
    setUniformRowHeights(true);  // 100,000 entries are not measured one by one
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
}

QItemSelectionModel::SelectionFlags TListeVue::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // Only a press of the primary button, the keyboard or the program select an
    // entry, and a selection is only ever replaced, never cleared.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    if (event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<const QMouseEvent*>(event)->button() != Qt::LeftButton)
                return QItemSelectionModel::NoUpdate;
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return QItemSelectionModel::NoUpdate;
        default:
            break;
        }
    }
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

void TListeVue::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_pressionPrincipale = true;
}

void TListeVue::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressionPrincipale = true;
        emit doubleClic();
    }
}

void TListeVue::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && std::exchange(m_pressionPrincipale, false))
        emit clic();
}

TImageBouton::TImageBouton(const QString& image, QWidget* parent) : QAbstractButton(parent)
{
    QIcon icone;
    icone.addFile(image + QStringLiteral(".png"));
    icone.addFile(image + QStringLiteral("@2x.png"));
    setIcon(icone);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void TImageBouton::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    icon().paint(&peintre, rect());
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new TOnglets(this));
}
