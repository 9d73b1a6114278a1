#pragma once

#include <QList>
#include <QUndoCommand>

class TListe;

// A move between two lists as the undo stack keeps it: the places its entries
// had in source, which an undo puts them back at, in one change of each list;
// and the modified flag, which an undo or a redo sets like any move.
class TDeplacement : public QUndoCommand {
public:
    // lignes: places in source, ascending.
    TDeplacement(TListe& source, TListe& cible, QList<int> lignes, bool& modifie);

    void redo() override;
    void undo() override;

    // The list the move takes from and an undo gives back to.
    TListe& source() const { return m_source; }
    TListe& cible() const { return m_cible; }
    // The elements it moves (their entries' tags), in the order they move.
    const QList<int>& elements() const { return m_elements; }

private:
    TListe& m_source;
    TListe& m_cible;
    QList<int> m_lignes;
    QList<int> m_elements;
    int m_selection;  // the place an undo selects again
    bool& m_modifie;
};
