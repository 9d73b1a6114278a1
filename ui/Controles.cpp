/*
 * Sets the application-wide font and builds small shared widgets: a button drawn only from its
 * icon, and a tab widget that uses TOnglets as its bar.
 */
#include "ui/Controles.h"

#include <QApplication>
#include <QPainter>

void installerPolice()
{
    QFont police(QStringLiteral("Calibri"));
    police.setPixelSize(12);
    QApplication::setFont(police);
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
    // QTabWidget requires its bar to be replaced before a page is added.
    setTabBar(new TOnglets(this));
}
