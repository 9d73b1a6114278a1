/*
 * Moves configurations between the lists for one item, keeping in util those that tenu reports.
 * Moves apply at once, with no undo step, and set bModifie.
 */
#include "model/ConfigurationsElement.h"

#include "model/Affectation.h"

void TConfigurationsElement::remplirConfigurations(QList<TEnr_Data> configurations)
{
    bModifie = false;
    // Named before the call, since std::move may empty the list.
    const QStringList noms = nomsConfigurations(configurations);
    remplir(std::move(configurations), noms);
}

bool TConfigurationsElement::DeplacerElement(TListe& source, TListe& cible)
{
    const int ligne = source.selectionnee();
    if (ligne < 0 || (&source == &util && tenu(source.entree(ligne))))
        return false;
    deplacer(source, cible, {ligne});
    bModifie = true;
    return true;
}

qsizetype TConfigurationsElement::DeplacerAffichees(TListe& source, TListe& cible)
{
    // tenu matters only when leaving util.
    const QList<int> lignes =
        source.lignesAffichees([&](const TEntree& e) { return &source == &util && tenu(e); });
    if (!lignes.isEmpty()) {
        deplacer(source, cible, lignes);
        bModifie = true;
    }
    // Counted after the move: five shown with two held returns 2.
    return source.affichees();
}

TIntentions TConfigurationsElement::intentions() const
{
    TIntentions intentions;
    // Here the key is fixed and the configuration varies.
    for (int element : aAjouter())
        intentions(elements.at(element).IDPDAC, categorie).utilises << cle;
    for (int element : aRetirer())
        intentions(elements.at(element).IDPDAC, categorie).nonUtilises << cle;
    return intentions;
}
