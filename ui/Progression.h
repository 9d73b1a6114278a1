#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The modal dialog of a long operation, a save ("Enregistrement de la
// configuration…", the changes written out of how many) or a copy: its text
// and a bar. The operator cannot close it: the operation runs to its end or
// to its error, or, for a save whose server has gone silent, until the
// operator stops waiting.
class TProgression : public QDialog {
    Q_OBJECT
public:
    // Its title, its text, and the name a screen reader gives its bar.
    struct Textes {
        QString titre, texte, barre;
    };
    TProgression(QWidget* fenetre, const Textes& textes);

    // Lets the windows repaint and a screen reader ask, their input blocked;
    // shows the count at once the first time, then at most every intervalle ms.
    // With a screen reader on, the dialog first waits lecture ms once shown.
    void avancer(qsizetype faits, qsizetype total);
    // The server has sent nothing for that long: says so, with a button that
    // stops waiting (arretDemande), which has the focus.
    void sansNouvelles(qint64 secondes);

    static constexpr qint64 intervalle = 100;
    // Enough for Orca to speak the dialog and its bar as it opens (under
    // 250 ms measured), little next to the save of thousands of changes.
    static constexpr int lecture = 500;

signals:
    void arretDemande();

public slots:
    // Escape and the window manager's close button do nothing.
    void reject() override {}

private:
    QProgressBar* m_barre;
    QLabel* m_silence = nullptr;
    QPushButton* m_arreter = nullptr;
    QElapsedTimer m_affichage;  // since the count was last drawn
};
