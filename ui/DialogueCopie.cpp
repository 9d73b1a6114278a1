/*
 * Builds the dialog, then keeps it in step with the check boxes, which are the only record of the
 * chosen targets. Any change to an item reaches actualiser through itemChanged; it recounts with
 * cibles() and allows Copier only when something is checked. The find merely hides lines, so a
 * line checked earlier stays a target after it is hidden, while the two buttons act on the visible
 * lines alone. Nothing is copied here: the choice is read through cibles() and mode().
 */
#include "ui/DialogueCopie.h"

#include "model/Recherche.h"
#include "ui/Controles.h"
#include "ui/ListeAccessible.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column indexes: the header labels and the strings given to each item must follow this order.
// Check box, id and accessible name all sit on ColonneStation.
enum Colonne { ColonneStation, ColonneConfiguration };

// The targets, one line per configuration in two columns. A screen reader
// reads them as the window's lists (ui/ListeAccessible.h), each line one
// check box named by its station and number, checked or not: of Qt's own
// tree, Orca 43 hears the cells of a line without its state, and nothing on
// Space.
class TListeCibles : public QTreeWidget {
public:
    // Without Q_OBJECT the class still reports itself as QTreeWidget, so the property set by
    // exposer is what makes the factory answer with a list of rows.
    TListeCibles() { accessibilite::exposer(this); }

protected:
    // QTreeView's own, which would tell the reader of its cells, left out.
    void currentChanged(const QModelIndex& courant, const QModelIndex& precedent) override
    {
        // The base version still scrolls to the new current line. QTreeView's repaint of whole
        // rows goes with its skipped override, hence the update of the viewport.
        QAbstractItemView::currentChanged(courant, precedent);
        viewport()->update();
        // Only schedules an announcement: a key press that changes both the current line and the
        // selection is told once, after both have settled.
        accessibilite::signaler(this);
    }
    void selectionChanged(const QItemSelection& choisies, const QItemSelection& retirees) override
    {
        QAbstractItemView::selectionChanged(choisies, retirees);
        accessibilite::signaler(this);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        // Qt's handler goes first, so the reader hears of the list before focusRecu has the
        // current line announced again, even if it has not changed.
        QTreeWidget::focusInEvent(event);
        accessibilite::focusRecu(this);
    }
    void dataChanged(const QModelIndex& debut, const QModelIndex& fin, const QList<int>& roles) override
    {
        QTreeWidget::dataChanged(debut, fin, roles);
        // An empty role list is Qt's way of saying that any role may have changed, so it counts as
        // a possible change of check state.
        if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
            accessibilite::cochesChangees(this, debut.row(), fin.row());
    }
};

}  // namespace

TDialogueCopie::TDialogueCopie(const TConfigurationStation& source, const QList<TConfigurationStation>& autres,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgCopie"));
    setWindowTitle(QStringLiteral("Copier la configuration"));

    // Both values go in with one arg call, so a station name that contains "%1" is not itself
    // substituted.
    auto* titre = nommer(new QLabel(QStringLiteral("Copier la configuration %1 de la station « %2 » vers :")
                                 .arg(QString::number(source.idPDAC), source.station)),
                         "lblSource");
    titre->setTextFormat(Qt::PlainText);
    titre->setWordWrap(true);

    m_recherche = nommer(new QLineEdit, "edtRecherche");
    m_recherche->setClearButtonEnabled(true);
    auto* etiquetteRecherche = new QLabel(QStringLiteral("&Rechercher :"));
    etiquetteRecherche->setBuddy(m_recherche);

    m_liste = nommer(new TListeCibles, "lstCibles");
    m_liste->setHeaderLabels({QStringLiteral("Station"), QStringLiteral("Configuration")});
    m_liste->setRootIsDecorated(false);
    m_liste->setUniformRowHeights(true);
    m_liste->setAccessibleName(QStringLiteral("Configurations cibles"));
    QList<QTreeWidgetItem*> elements;
    for (const TConfigurationStation& c : autres) {
        auto* e = new QTreeWidgetItem({c.station, QString::number(c.idPDAC)});
        // cibles() reads the id back from here rather than parsing the displayed number.
        e->setData(ColonneStation, Qt::UserRole, c.idPDAC);
        // The reader's name for the whole line: station "Nord" with id 12 gives "Nord
        // (configuration 12)".
        e->setData(ColonneStation, Qt::AccessibleTextRole,
                   QStringLiteral("%1 (configuration %2)").arg(c.station, QString::number(c.idPDAC)));
        e->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // An item shows a box only once it has a check state, so even the unchecked state must be
        // set.
        e->setCheckState(ColonneStation, Qt::Unchecked);
        e->setTextAlignment(ColonneConfiguration, Qt::AlignRight | Qt::AlignVCenter);
        elements << e;
    }
    m_liste->addTopLevelItems(elements);
    m_liste->header()->setSectionResizeMode(ColonneStation, QHeaderView::Stretch);
    m_liste->header()->setSectionResizeMode(ColonneConfiguration, QHeaderView::ResizeToContents);
    // A tree's header stretches its last column by default, which would override the fit to
    // contents asked for the number.
    m_liste->header()->setStretchLastSection(false);
    if (!elements.isEmpty())
        m_liste->setCurrentItem(elements.front());

    auto* toutCocher = nommer(new QPushButton(QStringLiteral("Tout &cocher")), "btnToutCocher");
    auto* toutDecocher = nommer(new QPushButton(QStringLiteral("Tout &décocher")), "btnToutDecocher");
    m_compte = nommer(new QLabel, "lblCompte");

    auto* choix = new QGroupBox(QStringLiteral("Chaque configuration cochée"));
    m_remplacer = nommer(new QRadioButton(QStringLiteral("R&emplacer : utilise exactement les éléments de la source")),
                         "rbRemplacer");
    m_ajouter = nommer(new QRadioButton(QStringLiteral("&Ajouter : garde ses éléments et reçoit ceux de la source")),
                       "rbAjouter");
    // The two buttons exclude each other within the group box, so with one checked from the start
    // mode() needs to test only m_ajouter.
    m_remplacer->setChecked(true);
    auto* pileChoix = new QVBoxLayout(choix);
    pileChoix->addWidget(m_remplacer);
    pileChoix->addWidget(m_ajouter);

    auto* boutons = new QDialogButtonBox;
    m_copier = nommer(boutons->addButton(QStringLiteral("Co&pier"), QDialogButtonBox::AcceptRole), "btnCopier");
    nommer(boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole), "btnAnnuler");

    auto* ligneRecherche = new QHBoxLayout;
    ligneRecherche->addWidget(etiquetteRecherche);
    ligneRecherche->addWidget(m_recherche);
    auto* ligneCocher = new QHBoxLayout;
    ligneCocher->addWidget(toutCocher);
    ligneCocher->addWidget(toutDecocher);
    ligneCocher->addStretch();
    ligneCocher->addWidget(m_compte);
    auto* pile = new QVBoxLayout(this);
    pile->addWidget(titre);
    pile->addLayout(ligneRecherche);
    pile->addWidget(m_liste);
    pile->addLayout(ligneCocher);
    pile->addWidget(choix);
    pile->addWidget(boutons);
    resize(520, 560);
    // Once in the dialog: a default set before is lost, and the dialog takes
    // the first button after the focus, "Tout cocher", for its default.
    m_copier->setDefault(true);

    connect(m_recherche, &QLineEdit::textChanged, this, &TDialogueCopie::filtrer);
    m_recherche->installEventFilter(this);
    connect(toutCocher, &QPushButton::clicked, this, [this] { cocher(true); });
    connect(toutDecocher, &QPushButton::clicked, this, [this] { cocher(false); });
    connect(m_liste, &QTreeWidget::itemChanged, this, &TDialogueCopie::actualiser);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The items were filled in before itemChanged was connected, so the first count and the
    // disabled Copier are set by hand.
    actualiser();
    m_recherche->setFocus();
}

bool TDialogueCopie::eventFilter(QObject* objet, QEvent* event)
{
    // Return in the find goes to the lines it shows, as in the window's lists,
    // and never presses the default button.
    if (objet == m_recherche && event->type() == QEvent::KeyPress) {
        const auto* touche = static_cast<QKeyEvent*>(event);
        // Enter on the keypad carries KeypadModifier, so that one is ignored; with Shift, Ctrl or
        // Alt the key follows its normal path.
        if ((touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) &&
            (touche->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            m_liste->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(objet, event);
}

// Includes checked lines that the find currently hides: with 3 checked and 1 of them hidden, 3 ids
// are returned.
QList<qint64> TDialogueCopie::cibles() const
{
    QList<qint64> ids;
    for (int i = 0; i < m_liste->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* e = m_liste->topLevelItem(i);
        if (e->checkState(ColonneStation) == Qt::Checked)
            ids << e->data(ColonneStation, Qt::UserRole).toLongLong();
    }
    return ids;
}

TModeDiffusion TDialogueCopie::mode() const
{
    return m_ajouter->isChecked() ? TModeDiffusion::Ajouter : TModeDiffusion::Remplacer;
}

void TDialogueCopie::filtrer(const QString& texte)
{
    const TRecherche recherche(texte);
    // Stays null when nothing matches: the list then has no current line, and the next search that
    // finds something makes its first visible line current.
    QTreeWidgetItem* premiere = nullptr;
    for (int i = 0; i < m_liste->topLevelItemCount(); ++i) {
        QTreeWidgetItem* e = m_liste->topLevelItem(i);
        // A line is hidden only when neither its station nor its number matches.
        e->setHidden(!recherche.trouveDans(e->text(ColonneStation)) &&
                     !recherche.trouveDans(e->text(ColonneConfiguration)));
        if (!premiere && !e->isHidden())
            premiere = e;
    }
    // Space must never check a line that the find hides.
    if (!m_liste->currentItem() || m_liste->currentItem()->isHidden())
        m_liste->setCurrentItem(premiere);
}

void TDialogueCopie::cocher(bool coche)
{
    // One update of the count for the whole list.
    const QSignalBlocker silence(m_liste);
    // Only the list's own signals are blocked, not those of its model, so the boxes are still
    // repainted and dataChanged still tells the reader.
    for (int i = 0; i < m_liste->topLevelItemCount(); ++i) {
        QTreeWidgetItem* e = m_liste->topLevelItem(i);
        if (!e->isHidden())
            e->setCheckState(ColonneStation, coche ? Qt::Checked : Qt::Unchecked);
    }
    // Called directly because itemChanged, blocked until the end of this method, has not done it.
    actualiser();
}

void TDialogueCopie::actualiser()
{
    const qsizetype n = cibles().size();
    m_compte->setText(QStringLiteral("Configurations cochées : %1").arg(n));
    m_copier->setEnabled(n > 0);
}
