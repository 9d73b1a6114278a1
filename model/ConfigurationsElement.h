#pragma once

#include "model/Categories.h"
#include "model/Intentions.h"
#include "model/PaireListes.h"

// One item across the configurations, as two lists like a category's: "dispo"
// for the configurations that do not use it, "util" for those that do. Its
// elements are the configurations, in the station list's order: IDData =
// STA_ID, IDPDAC = PDAC_ID, Libelle = STA_NOM, idPCDE = the lowest key of its
// detail rows for the item.
struct TConfigurationsElement : TPaireListes {
    TCategorie categorie = TCategorie::Secteur;
    qint64 cle = 0;
    QString libelle;
    bool bModifie = false;

    // Splits the configurations between the two lists, each named as the
    // station list names it.
    void remplirConfigurations(QList<TEnr_Data> configurations);

    // Moves the selected entry, as in the window's lists; a configuration that
    // holds the item for good stays in "util": false, nothing moves.
    bool DeplacerElement(TListe& source, TListe& cible);
    // Every entry shown, but those held for good; returns how many stayed.
    qsizetype DeplacerAffichees(TListe& source, TListe& cible);

    // The configurations moved since the reading: those that must use the
    // item and those that must not.
    TIntentions intentions() const;
};
