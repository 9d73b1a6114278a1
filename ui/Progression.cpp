#include "ui/Progression.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TProgression::TProgression(QWidget* fenetre)
    : QDialog(fenetre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_barre(new QProgressBar(this))
{
    setObjectName(QStringLiteral("dlgProgression"));
    setWindowTitle(QStringLiteral("Enregistrement"));
    setWindowModality(Qt::ApplicationModal);
    auto* texte = new QLabel(QStringLiteral("Enregistrement de la configuration…"), this);
    texte->setObjectName(QStringLiteral("lblProgression"));
    m_barre->setObjectName(QStringLiteral("pbProgression"));
    m_barre->setAccessibleName(QStringLiteral("Changements enregistrés"));
    m_barre->setFormat(QStringLiteral("%v / %m"));
    m_barre->setMinimumWidth(320);
    auto* pile = new QVBoxLayout(this);
    pile->setSizeConstraint(QLayout::SetFixedSize);
    pile->addWidget(texte);
    pile->addWidget(m_barre);
}

void TProgression::avancer(qsizetype ecrites, qsizetype total)
{
    m_barre->setRange(0, int(total));
    m_barre->setValue(int(ecrites));
    if (!isVisible())
        show();
    QCoreApplication::processEvents();
}
