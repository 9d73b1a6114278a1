#pragma once

// How the benchmarks of the window time its lists, on its pages and in its
// dialogs: clicks that move an entry, keystrokes in a find, moves of every
// entry shown, each until the lists are repainted, the actions of a round
// taking turns with their floors.

#include "Commun.h"

#include <QObject>

#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;
class TListe;
class TListeVue;

// The offscreen platform warns at each window shown that it passes no size
// hints on: that noise is left out of the benchmark's output.
void taireAvertissementsHorsEcran();

// Counts the paint events a widget receives.
class Peintures : public QObject {
public:
    explicit Peintures(QWidget* w);
    int nombre = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override;
};

// One timed action of a round, and what runs untimed after it (checks, clean-up).
struct Action {
    Mesures* mesures;
    std::function<void()> mesuree;
    std::function<void()> apres = {};
};

// The actions in turn, essais rounds after a warm-up one, so that each sees the same machine.
void alterner(const Banc& banc, int essais, const std::vector<Action>& actions);

// Median of the ratios of the runs of a round: the actions of a round run one
// after the other, so each ratio sees one state of a busy machine.
double rapportApparie(const Mesures& a, const Mesures& b);

// Opens the find of a list and gives it a text, as typing it would.
void rechercher(TListeVue* vue, const QString& texte);

struct Deplacements {
    QString nom;
    Serie mur, cpu;  // µs
    int repeints = 0;
};

// parPosition clicks on bouton with the selection at each position of the
// entries source shows, the entry brought into view first; each click is timed
// with the events it leaves, which repaint the views. nom names the lines.
std::vector<Deplacements> deplacerParClics(TListeVue* source, TListeVue* cible, QAbstractButton* bouton,
                                           const QString& nom, int parPosition);
void ecrireDeplacements(const std::vector<Deplacements>& deplacements);

struct Frappe {
    QString nom;
    Mesures mesures;
    int affichees = 0;
};

struct Frappes {
    int entrees = 0;
    std::vector<Frappe> frappes;
    Mesures balayage, qtSansCasse, repeint;

    double pire() const;
    const Frappe& relecture() const { return frappes.at(5); }
};

// Keystrokes in the find field of the list, each until the list is repainted:
// "crème" letter by letter (the first letter reads every label, the next ones
// what the text before showed), Backspace (every label again) and Escape
// (everything shown). Next to, in the same rounds: a bare scan of the same
// labels by the same matcher, Qt's own search without case over them, and a
// repaint of the list with nothing changed.
Frappes mesurerFrappes(const Banc& banc, TListeVue* vue, int essais);

struct EnBloc {
    QString nom;
    Mesures mesures;
};

struct EnBlocs {
    int entrees = 0;
    std::vector<EnBloc> deplacements;
    Mesures repeint, copie;
    // The moves, warm-up included, and those after which a list got no paint event.
    int deplacementsFaits = 0;
    QStringList nonRepeints;

    double pire() const;
    void ecrireNonRepeints() const;
};

// Every entry shown moved at once from the keyboard, each until both lists are
// repainted ("Oui" to the question): Ctrl+Shift+Right on the left list, then
// Ctrl+Shift+Left on the right one, without a find, then with finds for
// toutes, which every label holds; the moves after which a list got no
// paint event are kept, with each list's count. Next to: a repaint of both
// lists with nothing changed, and a bare copy of the labels moved into a list
// of Qt's.
EnBlocs mesurerEnBloc(const Banc& banc, TListeVue* gauche, TListeVue* droite, const QString& toutes, int essais);
