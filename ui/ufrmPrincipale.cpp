#include "ui/ufrmPrincipale.h"

#include "app/Demarrage.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

// Shows the busy pointer while database work runs.
class CurseurAttente {
public:
    CurseurAttente() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CurseurAttente() { QGuiApplication::restoreOverrideCursor(); }
    CurseurAttente(const CurseurAttente&) = delete;
    CurseurAttente& operator=(const CurseurAttente&) = delete;
};

}  // namespace

TfrmPrincipale::TfrmPrincipale(QWidget* parent)
    : QWidget(parent), m_pda([this](const QString& texte) { afficherErreur(texte); })
{
    setWindowTitle(QStringLiteral("Configuration"));
    resize(950, 604);
    QFont police(QStringLiteral("Calibri"));
    police.setPixelSize(12);
    setFont(police);

    auto* panel2 = new QFrame(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFrameShape(QFrame::Panel);
    panel2->setFrameShadow(QFrame::Sunken);
    panel2->setFixedWidth(225);
    tvStation = new QListView(panel2);
    tvStation->setObjectName(QStringLiteral("tvStation"));
    tvStation->setUniformItemSizes(true);
    tvStation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvStation->setModel(&m_pda.donnees.tvStation);
    tvStation->setSelectionModel(m_pda.donnees.tvStation.selection());
    auto* pile = new QVBoxLayout(panel2);
    pile->setContentsMargins(1, 1, 1, 1);
    pile->addWidget(tvStation);

    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(panel2);
    disposition->addStretch();

    FormCreate();
}

void TfrmPrincipale::FormCreate()
{
    CurseurAttente attente;
    ConnecterBase(m_pda, m_config, QCoreApplication::applicationDirPath());
}

void TfrmPrincipale::afficherErreur(const QString& texte)
{
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox::critical(this, QStringLiteral("Erreur"), texte, QMessageBox::Ok);
    QGuiApplication::restoreOverrideCursor();
}
