#include "model/Deplacement.h"

#include "model/Liste.h"

#include <algorithm>
#include <numeric>

TDeplacement::TDeplacement(TListe& source, TListe& cible, QList<int> lignes, bool& modifie)
    : m_source(source), m_cible(cible), m_lignes(std::move(lignes)), m_modifie(modifie)
{
    // The entry selected before the move, else the first that moves.
    const int selection = source.selectionnee();
    const bool partie = std::binary_search(m_lignes.cbegin(), m_lignes.cend(), selection);
    m_selection = partie ? selection : m_lignes.first();
    m_elements.reserve(m_lignes.size());
    for (int ligne : m_lignes)
        m_elements << source.entree(ligne).element;
}

void TDeplacement::redo()
{
    deplacer(m_source, m_cible, m_lignes);
    m_modifie = true;
}

void TDeplacement::undo()
{
    // The entries stand at the end of cible, as the move left them.
    QList<int> fin(m_lignes.size());
    std::iota(fin.begin(), fin.end(), int(m_cible.taille() - m_lignes.size()));
    const bool selectionPartie = m_cible.selectionnee() >= fin.first();
    m_source.inserer(m_lignes, m_cible.retirer(fin));
    // As when entries leave the end of a list: the new last one.
    if (selectionPartie && m_cible.affichees() > 0)
        m_cible.selectionnerAffichee(m_cible.affichees() - 1);
    if (m_source.ligneAffichee(m_selection) >= 0)
        m_source.selectionner(m_selection);
    m_modifie = true;
}
