#include "ui/Progression.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TProgression::TProgression(QWidget* fenetre, const Textes& textes)
    : QDialog(fenetre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_barre(new QProgressBar(this))
{
    setObjectName(QStringLiteral("dlgProgression"));
    setWindowTitle(textes.titre);
    setWindowModality(Qt::ApplicationModal);
    auto* texte = new QLabel(textes.texte, this);
    texte->setObjectName(QStringLiteral("lblProgression"));
    m_barre->setObjectName(QStringLiteral("pbProgression"));
    m_barre->setAccessibleName(textes.barre);
    m_barre->setFormat(QStringLiteral("%v / %m"));
    m_barre->setMinimumWidth(320);
    auto* pile = new QVBoxLayout(this);
    pile->setSizeConstraint(QLayout::SetFixedSize);
    pile->addWidget(texte);
    pile->addWidget(m_barre);
}

void TProgression::avancer(qsizetype faits, qsizetype total)
{
    // The bar draws itself at once for each new value, an eighth of a round
    // trip to the server: ten counts a second are enough to read.
    if (!isVisible() || m_affichage.hasExpired(intervalle)) {
        m_affichage.start();
        m_barre->setRange(0, int(total));
        m_barre->setValue(int(faits));
        if (!isVisible())
            show();
    }
    QCoreApplication::processEvents();
}
