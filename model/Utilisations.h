#pragma once

#include "model/Categories.h"
#include "model/Difference.h"
#include "model/Donnees.h"
#include "model/Liste.h"

#include <QList>

// One item across the configurations: those that do not use it and those that
// use it, as two lists like a category's, each entry one configuration.
class TUtilisationsElement {
public:
    TCategorie categorie = TCategorie::Secteur;
    qint64 cle = 0;
    QString libelle;
    // Every configuration, in the station list's order: IDData = STA_ID,
    // IDPDAC = PDAC_ID, Libelle = STA_NOM, idPCDE = the lowest key of its
    // detail rows for the item, none when it has none.
    QList<TEnr_Data> configurations;

    TListe nUtilisentPas;  // "N'utilisent pas"
    TListe utilisent;      // "Utilisent"
    bool bModifie = false;

    // Splits the configurations between the two lists, each named as the
    // station list names it, the first entry of each selected.
    void remplir();

    // Whether the configuration holds the item by a detail row that no write deletes.
    bool tenue(const TEntree& entree) const;
    // Moves the selected entry, as in the window's lists; a configuration
    // that holds the item for good stays in "Utilisent": false, nothing moves.
    bool DeplacerElement(TListe& source, TListe& cible);
    // Every entry shown, but those held for good; returns how many stayed.
    qsizetype DeplacerAffichees(TListe& source, TListe& cible);

    // By PDAC_ID, in list order: the configurations that gain the item
    // (ajouts) and those that lose it (retraits).
    TChangements difference() const;
};
