#pragma once

#include <QDialog>

class QProgressBar;

// The modal dialog of a long save: "Enregistrement de la configuration…" and
// the changes written out of how many. It has no button and the operator
// cannot close it: the save runs to its end or to its error.
class TProgression : public QDialog {
    Q_OBJECT
public:
    explicit TProgression(QWidget* fenetre);

    // Shows the count, then lets the windows repaint; their input stays blocked.
    void avancer(qsizetype ecrites, qsizetype total);

public slots:
    // Escape and the window manager's close button do nothing.
    void reject() override {}

private:
    QProgressBar* m_barre;
};
