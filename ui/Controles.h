#pragma once

#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

class TListe;

// A flat list as the window shows it, over a list of the model and its
// selection. A click on the empty area keeps the selected entry; clicks and
// double-clicks of the primary button are reported wherever they land.
class TListeVue : public QTreeView {
    Q_OBJECT
public:
    TListeVue(TListe& liste, QWidget* parent);

signals:
    void clic();
    void doubleClic();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressionPrincipale = false;
};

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
    QSize tabSizeHint(int) const override { return {120, 32}; }
    QSize minimumTabSizeHint(int) const override { return {120, 32}; }
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent);
};
