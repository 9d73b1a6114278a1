#pragma once

#include "model/Categories.h"
#include "model/Difference.h"
#include "model/Donnees.h"
#include "model/Liste.h"

#include <QList>
#include <QUndoStack>

#include <array>

// The items of one category and the two lists that split them.
struct TCategorieDonnees {
    explicit TCategorieDonnees(const TDefinitionCategorie& d) : def(d) {}

    const TDefinitionCategorie& def;
    QList<TEnr_Data> elements;  // lstSecteur, lstGroupe, lstArticle or lstFiltre
    TListe dispo;               // "Disponible"
    TListe util;                // "Utilisé"
};

// How the operator tells the configurations apart: the station's name, and
// the configuration's number when the station has several. By station row;
// empty for a place that has none.
QStringList nomsConfigurations(const QList<TEnr_Data>& stations);
QString nomConfiguration(const QList<TEnr_Data>& stations, int ligne);

// What the window shows: the stations, the four categories of the displayed
// configuration and whether the user has moved anything since it was loaded.
class TAffectation {
public:
    TAffectation();

    QList<TEnr_Data> lstStation;
    TListe tvStation;
    bool bStationModifiee = false;
    // The moves since the last load or save, to take back and do again; an
    // undo or a redo is a move too, for bStationModifiee.
    QUndoStack annulations;

    TCategorieDonnees& categorie(TCategorie c) { return m_categories[size_t(c)]; }
    const TCategorieDonnees& categorie(TCategorie c) const { return m_categories[size_t(c)]; }
    std::array<TCategorieDonnees, 4>& categories() { return m_categories; }

    // Moves the selected entry of source to the end of cible; one step to undo.
    void DeplacerElement(TListe& source, TListe& cible);
    // Moves every entry source shows, in their order, to the end of cible:
    // what moving them one at a time from the top gives, in one change of each
    // list and one step to undo.
    void DeplacerAffichees(TListe& source, TListe& cible);

    // The lists against the detail rows found when they were loaded: an item
    // now available loses its rows unless one holds it for good; an item now
    // used that had none gains one. In list order.
    TDifference difference() const;

private:
    std::array<TCategorieDonnees, 4> m_categories;
};
