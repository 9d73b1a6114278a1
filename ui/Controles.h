#pragma once

#include "ui/Geometrie.h"

#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>

// The program's one font, Calibri at 12 pixels, set on the application: the
// window, its dialogs, menus and message boxes all have it.
void installerPolice();

// A control under the name that tests, benchmarks and screen-reader scripts find it by.
template <class Controle>
Controle* nommer(Controle* controle, const char* nom)
{
    controle->setObjectName(QLatin1String(nom));
    return controle;
}

// A picture that acts on a click: no frame, no keyboard focus, a hand pointer.
// The image is a resource with a twice as large "@2x" variant for high-density screens.
class TImageBouton : public QAbstractButton {
    Q_OBJECT
public:
    TImageBouton(const QString& image, QWidget* parent);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Tabs of one fixed size, whatever their caption.
class TOnglets : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int) const override { return geometrie::onglet; }
    QSize minimumTabSizeHint(int) const override { return geometrie::onglet; }
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent);
};
