#include "ui/Progression.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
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
    // The dialog's only control has the focus, so that a screen reader says
    // its name and count as the dialog opens.
    m_barre->setFocusPolicy(Qt::TabFocus);
    auto* pile = new QVBoxLayout(this);
    pile->setSizeConstraint(QLayout::SetFixedSize);
    pile->addWidget(texte);
    pile->addWidget(m_barre);
    // After the text, which stays the dialog's first label.
    m_silence = new QLabel(this);
    m_arreter = new QPushButton(QStringLiteral("Arrêter d'attendre"), this);
    m_silence->setObjectName(QStringLiteral("lblSilence"));
    m_arreter->setObjectName(QStringLiteral("btnArreterAttente"));
    m_silence->hide();
    m_arreter->hide();
    pile->addWidget(m_silence);
    pile->addWidget(m_arreter, 0, Qt::AlignRight);
    connect(m_arreter, &QPushButton::clicked, this, [this] {
        m_arreter->setEnabled(false);
        emit arretDemande();
    });
}

void TProgression::sansNouvelles(qint64 secondes)
{
    m_silence->setText(QStringLiteral("Le serveur ne répond plus depuis %1 s.").arg(secondes));
    if (m_arreter->isVisible())
        return;
    m_silence->show();
    m_arreter->show();
    m_arreter->setFocus();
    // Said once as it appears, not at each second.
    m_arreter->setAccessibleDescription(m_silence->text());
    show();
}

void TProgression::avancer(qsizetype faits, qsizetype total)
{
    // The bar draws itself at once for each new value, an eighth of a round
    // trip to the server: ten counts a second are enough to read.
    if (!isVisible() || m_affichage.hasExpired(intervalle)) {
        m_affichage.start();
        m_barre->setRange(0, int(total));
        m_barre->setValue(int(faits));
        if (!isVisible()) {
            show();
            // A reader reads the dialog only while the events are handled, and
            // a save of a few thousand changes is over before it speaks.
            if (QAccessible::isActive()) {
                QEventLoop attente;
                QTimer::singleShot(lecture, &attente, &QEventLoop::quit);
                attente.exec();
            }
        }
    }
    QCoreApplication::processEvents();
}
