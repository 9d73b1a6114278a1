/*
 * Shows one item's configurations as two lists, lets entries move between them, and derives the
 * changes to write from where each entry ends up. The detail keys stay as they were read, so
 * difference() compares them with the present lists and needs no record of the moves.
 */
#include "model/Utilisations.h"

#include "model/Affectation.h"

void TUtilisationsElement::remplir()
{
    bModifie = false;
    const QStringList noms = nomsConfigurations(configurations);
    {
        TListe::Remplissage non(nUtilisentPas);
        TListe::Remplissage oui(utilisent);
        for (int i = 0; i < configurations.size(); ++i)
            (estUtilise(configurations.at(i).idPCDE) ? oui : non).ajouter({noms.at(i), i});
    }
    // Once filled: the end of a filling clears the selection.
    nUtilisentPas.selectionner(0);
    utilisent.selectionner(0);
}

bool TUtilisationsElement::tenue(const TEntree& entree) const
{
    const qint64 detail = configurations.at(entree.tag).idPCDE;
    return estUtilise(detail) && !estSupprimable(detail);
}

bool TUtilisationsElement::DeplacerElement(TListe& source, TListe& cible)
{
    const int ligne = source.selectionnee();
    // The row is tested first, as entree() cannot take -1. Only leaving utilisent can be refused.
    if (ligne < 0 || (&source == &utilisent && tenue(source.entree(ligne))))
        return false;
    deplacer(source, cible, {ligne});
    bModifie = true;
    return true;
}

qsizetype TUtilisationsElement::DeplacerAffichees(TListe& source, TListe& cible)
{
    const auto garder = [&](const TEntree& e) { return &source == &utilisent && tenue(e); };
    // Set only when something moved, and never cleared here, so an earlier change still counts.
    if (deplacerAffichees(source, cible, garder) > 0)
        bModifie = true;
    return source.affichees();
}

// A configuration moved and moved back appears in neither result, though bModifie stays true.
TChangements TUtilisationsElement::difference() const
{
    TChangements d;
    for (int i = 0; i < nUtilisentPas.taille(); ++i) {
        const TEnr_Data& c = configurations.at(nUtilisentPas.entree(i).tag);
        // A configuration held for good yields no removal, even from this list.
        if (estSupprimable(c.idPCDE))
            d.retraits << c.IDPDAC;
    }
    for (int i = 0; i < utilisent.taille(); ++i) {
        const TEnr_Data& c = configurations.at(utilisent.entree(i).tag);
        if (!estUtilise(c.idPCDE))
            d.ajouts << c.IDPDAC;
    }
    return d;
}
