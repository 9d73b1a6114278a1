#pragma once

#include <QList>
#include <QUndoCommand>

class TAffectation;
class TListe;

// A move between the two lists of a category as the undo stack keeps it: the
// places its entries had in source, which an undo puts them back at, in one
// change of each list.
class TDeplacement : public QUndoCommand {
public:
    // lignes: places in source, ascending.
    TDeplacement(TAffectation& affectation, TListe& source, TListe& cible, QList<int> lignes);

    void redo() override;
    void undo() override;

    // The list the move takes from and an undo gives back to.
    TListe& source() const { return m_source; }

private:
    TAffectation& m_affectation;
    TListe& m_source;
    TListe& m_cible;
    QList<int> m_lignes;
    int m_selection;  // the place an undo selects again
};
