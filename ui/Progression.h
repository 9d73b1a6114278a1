#pragma once

#include <QDialog>

class QProgressBar;

// The modal dialog of a long operation, a save ("Enregistrement de la
// configuration…", the changes written out of how many) or a copy: its text
// and a bar. It has no button and the operator cannot close it: the
// operation runs to its end or to its error.
class TProgression : public QDialog {
    Q_OBJECT
public:
    // Its title, its text, and the name a screen reader gives its bar.
    struct Textes {
        QString titre, texte, barre;
    };
    TProgression(QWidget* fenetre, const Textes& textes);

    // Shows the count, then lets the windows repaint; their input stays blocked.
    // With a screen reader on, the dialog first waits lecture ms once shown.
    void avancer(qsizetype faits, qsizetype total);

    // Enough for Orca to speak the dialog and its bar as it opens (under
    // 250 ms measured), little next to the save of thousands of changes.
    static constexpr int lecture = 500;

public slots:
    // Escape and the window manager's close button do nothing.
    void reject() override {}

private:
    QProgressBar* m_barre;
};
