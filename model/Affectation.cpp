#include "model/Affectation.h"

TAffectation::TAffectation()
    : m_categories{{TCategorieDonnees(Categories[0]), TCategorieDonnees(Categories[1]),
                    TCategorieDonnees(Categories[2]), TCategorieDonnees(Categories[3])}}
{
}

void TAffectation::DeplacerElement(TListe& source, TListe& cible)
{
    const int k = source.selectionnee();
    if (k < 0)
        return;
    cible.ajouter(source.entree(k));
    source.retirer(k);
    const int n = source.taille();
    if (n > 0)
        source.selectionner(k <= n - 1 ? k : k - 1);
    bStationModifiee = true;
}
