#include "model/Affectation.h"

TAffectation::TAffectation()
    : m_categories{{TCategorieDonnees(Categories[0]), TCategorieDonnees(Categories[1]),
                    TCategorieDonnees(Categories[2]), TCategorieDonnees(Categories[3])}}
{
}

void TAffectation::DeplacerElement(TListe& source, TListe& cible)
{
    // Positions among the entries shown: the reselection is the operator's.
    const int k = source.afficheeSelectionnee();
    if (k < 0)
        return;
    const int ligne = source.ligneStockee(k);
    cible.ajouter(source.entree(ligne));
    source.retirer(ligne);
    const int n = source.affichees();
    if (n > 0)
        source.selectionnerAffichee(k <= n - 1 ? k : k - 1);
    bStationModifiee = true;
}

void TAffectation::DeplacerAffichees(TListe& source, TListe& cible)
{
    QList<TEntree> entrees = source.retirerAffichees();
    if (entrees.isEmpty())
        return;
    cible.ajouter(std::move(entrees));
    bStationModifiee = true;
}

TDifference TAffectation::difference() const
{
    TDifference d;
    for (const TCategorieDonnees& cat : m_categories) {
        TChangements& ch = d[cat.def.categorie];
        for (int i = 0; i < cat.dispo.taille(); ++i) {
            const TEnr_Data& e = cat.elements.at(cat.dispo.entree(i).tag);
            if (e.idPCDE > 0)
                ch.retraits << e.IDData;
        }
        for (int i = 0; i < cat.util.taille(); ++i) {
            const TEnr_Data& e = cat.elements.at(cat.util.entree(i).tag);
            if (e.idPCDE == 0)
                ch.ajouts << e.IDData;
        }
    }
    return d;
}
