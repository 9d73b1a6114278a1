#include "ui/DialogueCopie.h"

#include "model/Recherche.h"
#include "ui/Controles.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Colonne { ColonneStation, ColonneConfiguration };

}  // namespace

TDialogueCopie::TDialogueCopie(const TConfigurationStation& source, const QList<TConfigurationStation>& autres,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgCopie"));
    setWindowTitle(QStringLiteral("Copier la configuration"));

    auto* titre = nommer(new QLabel(QStringLiteral("Copier la configuration %1 de la station « %2 » vers :")
                                 .arg(QString::number(source.idPDAC), source.station)),
                         "lblSource");
    titre->setTextFormat(Qt::PlainText);
    titre->setWordWrap(true);

    m_recherche = nommer(new QLineEdit, "edtRecherche");
    m_recherche->setClearButtonEnabled(true);
    auto* etiquetteRecherche = new QLabel(QStringLiteral("&Rechercher :"));
    etiquetteRecherche->setBuddy(m_recherche);

    m_liste = nommer(new QTreeWidget, "lstCibles");
    m_liste->setHeaderLabels({QStringLiteral("Station"), QStringLiteral("Configuration")});
    m_liste->setRootIsDecorated(false);
    m_liste->setUniformRowHeights(true);
    m_liste->setAccessibleName(QStringLiteral("Configurations cibles"));
    QList<QTreeWidgetItem*> elements;
    for (const TConfigurationStation& c : autres) {
        auto* e = new QTreeWidgetItem({c.station, QString::number(c.idPDAC)});
        e->setData(ColonneStation, Qt::UserRole, c.idPDAC);
        e->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        e->setCheckState(ColonneStation, Qt::Unchecked);
        e->setTextAlignment(ColonneConfiguration, Qt::AlignRight | Qt::AlignVCenter);
        elements << e;
    }
    m_liste->addTopLevelItems(elements);
    m_liste->header()->setSectionResizeMode(ColonneStation, QHeaderView::Stretch);
    m_liste->header()->setSectionResizeMode(ColonneConfiguration, QHeaderView::ResizeToContents);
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
    m_remplacer->setChecked(true);
    auto* pileChoix = new QVBoxLayout(choix);
    pileChoix->addWidget(m_remplacer);
    pileChoix->addWidget(m_ajouter);

    auto* boutons = new QDialogButtonBox;
    m_copier = nommer(boutons->addButton(QStringLiteral("Co&pier"), QDialogButtonBox::AcceptRole), "btnCopier");
    nommer(boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole), "btnAnnuler");
    m_copier->setDefault(true);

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

    connect(m_recherche, &QLineEdit::textChanged, this, &TDialogueCopie::filtrer);
    connect(toutCocher, &QPushButton::clicked, this, [this] { cocher(true); });
    connect(toutDecocher, &QPushButton::clicked, this, [this] { cocher(false); });
    connect(m_liste, &QTreeWidget::itemChanged, this, &TDialogueCopie::actualiser);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    actualiser();
    m_recherche->setFocus();
}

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
    QTreeWidgetItem* premiere = nullptr;
    for (int i = 0; i < m_liste->topLevelItemCount(); ++i) {
        QTreeWidgetItem* e = m_liste->topLevelItem(i);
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
    for (int i = 0; i < m_liste->topLevelItemCount(); ++i) {
        QTreeWidgetItem* e = m_liste->topLevelItem(i);
        if (!e->isHidden())
            e->setCheckState(ColonneStation, coche ? Qt::Checked : Qt::Unchecked);
    }
    actualiser();
}

void TDialogueCopie::actualiser()
{
    const qsizetype n = cibles().size();
    m_compte->setText(QStringLiteral("Configurations cochées : %1").arg(n));
    m_copier->setEnabled(n > 0);
}
