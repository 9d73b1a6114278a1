#include "ui/ListeVue.h"

#include "model/Liste.h"
#include "ui/ListeAccessible.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Left and right of the find's count.
constexpr int margeCompte = 4;

// An entry's note is marked in the corner, as a spreadsheet marks a cell that
// has a comment; the note itself is the entry's tooltip.
void marquerNote(QPainter& peintre, const QStyleOptionViewItem& option)
{
    const int cote = std::max(4, option.rect.height() / 3);
    const int droite = option.rect.right() + 1;
    const QPoint coin[] = {{droite - cote, option.rect.top()}, {droite, option.rect.top()},
                           {droite, option.rect.top() + cote}};
    peintre.save();
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                  : QPalette::Text));
    peintre.drawPolygon(coin, 3);
    peintre.restore();
}

}  // namespace

TListeVue::TListeVue(TListe& liste, QWidget* parent)
    : QAbstractItemView(parent), m_liste(liste), m_champ(new QLineEdit(this))
{
    setModel(&liste);
    setSelectionModel(liste.selection());
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&liste, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int debut, int fin) {
        lignesDeplacees(debut, -(fin - debut + 1));
    });

    // Made with the list, so that while shown it comes right after it in the keyboard order.
    m_champ->hide();
    m_champ->setPlaceholderText(QStringLiteral("Rechercher"));
    m_champ->setClearButtonEnabled(true);
    m_champ->installEventFilter(this);
    connect(m_champ, &QLineEdit::textChanged, &liste, &TListe::rechercher);
    connect(&liste, &TListe::rechercheFermee, this, &TListeVue::fermerRecherche);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&liste, signal, this, &TListeVue::compter);
    connect(&liste, &QAbstractItemModel::modelReset, this, &TListeVue::compter);
}

QString TListeVue::compte() const
{
    if (m_champ->isHidden())
        return {};
    // French figures: 1 204, with a narrow no-break space.
    const QLocale francais(QLocale::French, QLocale::France);
    return QStringLiteral("%1 sur %2").arg(francais.toString(m_liste.affichees()), francais.toString(m_liste.taille()));
}

void TListeVue::compter()
{
    const QString texte = compte();
    if (texte == m_compte)
        return;
    m_compte = texte;
    // A reader hears it with its find field, and with the list's name (ui/ListeAccessible.cpp).
    m_champ->setAccessibleDescription(texte);
    if (m_champ->isVisible())
        placerChamp();
}

QRect TListeVue::visualRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    return {0, index.row() * m_hauteur - verticalOffset(), viewport()->width(), m_hauteur};
}

void TListeVue::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int haut = index.row() * m_hauteur;
    const int hauteurVue = viewport()->height();
    QScrollBar* barre = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        barre->setValue(haut);
        break;
    case PositionAtBottom:
        barre->setValue(haut + m_hauteur - hauteurVue);
        break;
    case PositionAtCenter:
        barre->setValue(haut + (m_hauteur - hauteurVue) / 2);
        break;
    case EnsureVisible:
        if (haut < barre->value())
            barre->setValue(haut);
        else if (haut + m_hauteur > barre->value() + hauteurVue)
            barre->setValue(haut + m_hauteur - hauteurVue);
        break;
    }
}

int TListeVue::ligneA(int y) const
{
    const int ligne = (y + verticalOffset()) / m_hauteur;
    return y >= 0 && ligne < lignes() ? ligne : -1;
}

QModelIndex TListeVue::indexAt(const QPoint& point) const
{
    const int ligne = ligneA(point.y());
    return ligne < 0 ? QModelIndex() : model()->index(ligne, 0, rootIndex());
}

void TListeVue::reset()
{
    QAbstractItemView::reset();
    // The scroll range right away, not at the next layout: a selection made
    // next is scrolled to within it.
    updateGeometries();
    accessibilite::signaler(this);
}

QModelIndex TListeVue::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int n = lignes();
    if (n == 0)
        return {};
    // From the selected entry; with none, the cursor enters at the first
    // entry (at the last for End).
    const QModelIndexList choisies = selectionModel()->selectedIndexes();
    if (choisies.isEmpty())
        return model()->index(action == MoveEnd ? n - 1 : 0, 0, rootIndex());
    const int courante = choisies.first().row();
    const int parPage = std::max(1, viewport()->height() / m_hauteur);
    int cible = courante;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        cible = courante - 1;
        break;
    case MoveDown:
    case MoveNext:
        cible = courante + 1;
        break;
    case MovePageUp:
        cible = courante - parPage;
        break;
    case MovePageDown:
        cible = courante + parPage;
        break;
    case MoveHome:
        cible = 0;
        break;
    case MoveEnd:
        cible = n - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return model()->index(std::clamp(cible, 0, n - 1), 0, rootIndex());
}

int TListeVue::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void TListeVue::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const int n = lignes();
    if (n == 0)
        return;
    const QRect r = rect.normalized();
    const int premiere = std::clamp((r.top() + verticalOffset()) / m_hauteur, 0, n - 1);
    const int derniere = std::clamp((r.bottom() + verticalOffset()) / m_hauteur, 0, n - 1);
    selectionModel()->select(
        QItemSelection(model()->index(premiere, 0, rootIndex()), model()->index(derniere, 0, rootIndex())), command);
}

QRegion TListeVue::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& plage : selection) {
        const QRect haut = visualRect(plage.topLeft());
        const QRect bas = visualRect(plage.bottomRight());
        region += QRect(haut.topLeft(), bas.bottomRight()) & viewport()->rect();
    }
    return region;
}

void TListeVue::paintEvent(QPaintEvent* event)
{
    QPainter peintre(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State etat = option.state;
    const QModelIndex courant = currentIndex();
    const bool focus = hasFocus() || viewport()->hasFocus();
    const int n = lignes();
    // Only the rows the region touches: after a move that is a row or two.
    int peinte = -1;
    for (const QRect& zone : event->region()) {
        const int premiere = std::max(peinte + 1, (zone.top() + verticalOffset()) / m_hauteur);
        const int derniere = std::min(n - 1, (zone.bottom() + verticalOffset()) / m_hauteur);
        for (int ligne = premiere; ligne <= derniere; ++ligne) {
            const QModelIndex index = model()->index(ligne, 0, rootIndex());
            option.rect = visualRect(index);
            option.state = etat;
            if (selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (focus && index == courant)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&peintre, option, index);
            if (!index.data(Qt::ToolTipRole).toString().isEmpty())
                marquerNote(peintre, option);
            peinte = ligne;
        }
    }
}

void TListeVue::updateGeometries()
{
    // One height for every row: that of a line of text in the style's item frame.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Ég");
    m_hauteur = std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, this).height());

    QScrollBar* barre = verticalScrollBar();
    barre->setSingleStep(m_hauteur);
    barre->setPageStep(viewport()->height());
    barre->setRange(0, std::max(0, lignes() * m_hauteur - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void TListeVue::scrollContentsBy(int dx, int dy)
{
    // The rows move as pixels; only those uncovered are painted.
    viewport()->scroll(dx, dy);
}

void TListeVue::rowsInserted(const QModelIndex& parent, int debut, int fin)
{
    QAbstractItemView::rowsInserted(parent, debut, fin);
    lignesDeplacees(debut, fin - debut + 1);
}

void TListeVue::lignesDeplacees(int debut, int nombre)
{
    updateGeometries();
    // The rows on screen from debut on move by nombre rows; the pixels move
    // with them and only the rows uncovered are painted again.
    const int haut = std::max(0, debut * m_hauteur - verticalOffset());
    if (haut < viewport()->height())
        viewport()->scroll(0, nombre * m_hauteur, QRect(0, haut, viewport()->width(), viewport()->height() - haut));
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
    // Another button leaves the entry the keys start from where it is.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QAbstractItemView::mousePressEvent(event);
    m_pressionPrincipale = true;
}

void TListeVue::mouseDoubleClickEvent(QMouseEvent* event)
{
    QAbstractItemView::mouseDoubleClickEvent(event);
    // The release that ends a double-click is no second click.
    m_pressionPrincipale = false;
    if (event->button() == Qt::LeftButton)
        emit doubleClic();
}

void TListeVue::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractItemView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && std::exchange(m_pressionPrincipale, false))
        emit clic();
}

void TListeVue::currentChanged(const QModelIndex& courant, const QModelIndex& precedent)
{
    QAbstractItemView::currentChanged(courant, precedent);
    accessibilite::signaler(this);
}

void TListeVue::selectionChanged(const QItemSelection& choisies, const QItemSelection& retirees)
{
    QAbstractItemView::selectionChanged(choisies, retirees);
    accessibilite::signaler(this);
}

void TListeVue::focusInEvent(QFocusEvent* event)
{
    QAbstractItemView::focusInEvent(event);
    update();  // the frame
    accessibilite::focusRecu(this);
}

void TListeVue::focusOutEvent(QFocusEvent* event)
{
    QAbstractItemView::focusOutEvent(event);
    update();
}

bool TListeVue::event(QEvent* event)
{
    const bool traite = QAbstractItemView::event(event);
    if (event->type() == QEvent::Paint && m_champ->isVisible()) {
        QPainter peintre(this);
        style()->drawItemText(&peintre, m_zoneCompte, Qt::AlignCenter, palette(), isEnabled(), m_compte,
                              QPalette::WindowText);
    }
    // Which list has the keyboard shows on its frame, in the highlight colour
    // of a field that has it: the selection looks the same in every list.
    if (event->type() == QEvent::Paint && hasFocus() && frameWidth() > 0) {
        QPainter peintre(this);
        QPen crayon(palette().color(QPalette::Highlight));
        crayon.setWidth(frameWidth());
        crayon.setJoinStyle(Qt::MiterJoin);
        peintre.setPen(crayon);
        // A pen's width straddles its line: inset by half of it, the odd pixel on the far sides.
        const int debut = frameWidth() / 2;
        const int fin = debut + frameWidth() % 2;
        peintre.drawRect(rect().adjusted(debut, debut, -fin, -fin));
    }
    return traite;
}

void TListeVue::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modificateurs = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modificateurs == Qt::NoModifier) {
            emit validation();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (modificateurs == Qt::ControlModifier || modificateurs == (Qt::ControlModifier | Qt::ShiftModifier)) {
            emit deplacementClavier(event->key() == Qt::Key_Left ? Qt::LeftArrow : Qt::RightArrow,
                                    modificateurs & Qt::ShiftModifier);
            return;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        // The keys go from the selected entry; with none, the first key selects
        // where the cursor enters, even when that row is already the current one.
        const QModelIndexList choisies = selectionModel()->selectedIndexes();
        if (choisies.isEmpty())
            selectionModel()->clearCurrentIndex();
        else if (currentIndex() != choisies.first())
            selectionModel()->setCurrentIndex(choisies.first(), QItemSelectionModel::NoUpdate);
        break;
    }
    case Qt::Key_Escape:
        if (m_champ->isVisible()) {
            fermerRecherche();
            return;
        }
        break;
    case Qt::Key_F10:
        // The menu key of keyboards that have none.
        if (modificateurs == Qt::ShiftModifier) {
            const QPoint place = visualRect(currentIndex()).center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, place, viewport()->mapToGlobal(place));
            QCoreApplication::sendEvent(viewport(), &menu);
            return;
        }
        break;
    default:
        break;
    }
    if (event->matches(QKeySequence::Find)) {
        ouvrirRecherche();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

bool TListeVue::eventFilter(QObject* objet, QEvent* event)
{
    if (objet != m_champ || event->type() != QEvent::KeyPress)
        return QAbstractItemView::eventFilter(objet, event);
    auto* touche = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modificateurs = touche->modifiers() & ~Qt::KeypadModifier;
    switch (touche->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The field keeps the focus while these act on the list.
        if (modificateurs != Qt::NoModifier)
            return false;
        keyPressEvent(touche);
        return true;
    case Qt::Key_Escape:
        fermerRecherche();
        return true;
    default:
        break;
    }
    if (touche->matches(QKeySequence::Find)) {
        m_champ->selectAll();
        return true;
    }
    return false;
}

void TListeVue::ouvrirRecherche()
{
    if (!m_champ->isVisible()) {
        m_champ->setAccessibleName(QStringLiteral("Rechercher dans %1").arg(accessibleName()));
        // The rows end above the field: none is hidden under it.
        setViewportMargins(0, 0, 0, m_champ->sizeHint().height());
        m_champ->show();
        compter();
        placerChamp();
    }
    // Not a shortcut focus, whose select-all would reach a reader before the focus
    // and have it skip the field: the text is selected once it has the focus.
    m_champ->setFocus(Qt::OtherFocusReason);
    m_champ->selectAll();
}

void TListeVue::fermerRecherche()
{
    if (m_champ->isHidden())
        return;
    if (m_champ->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_champ->hide();
    setViewportMargins(0, 0, 0, 0);
    m_champ->clear();
    compter();
}

void TListeVue::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    if (m_champ->isVisible())
        placerChamp();
}

void TListeVue::placerChamp()
{
    // Under the rows, as wide as they are (the scroll bar goes down to the
    // frame): the field, then its count. Also called when the scroll bar
    // comes or goes, which resizes the rows' area.
    const QRect interieur = contentsRect();
    const int fin = viewport()->geometry().right() + 1;
    const int hauteur = m_champ->sizeHint().height();
    const int largeurCompte = fontMetrics().horizontalAdvance(m_compte) + 2 * margeCompte;
    const int haut = interieur.bottom() + 1 - hauteur;
    m_champ->setGeometry(interieur.left(), haut, fin - largeurCompte - interieur.left(), hauteur);
    update(m_zoneCompte);
    m_zoneCompte = QRect(fin - largeurCompte, haut, largeurCompte, hauteur);
    update(m_zoneCompte);
}
