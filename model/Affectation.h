#pragma once

#include "model/Categories.h"
#include "model/Donnees.h"
#include "model/Intentions.h"
#include "model/Liste.h"
#include "model/PaireListes.h"

#include <QList>
#include <QUndoStack>

#include <array>

// The items of one category and the two lists that split them.
struct TCategorieDonnees : TPaireListes {
    explicit TCategorieDonnees(const TDefinitionCategorie& d) : def(d) {}

    const TDefinitionCategorie& def;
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
    const std::array<TCategorieDonnees, 4>& categories() const { return m_categories; }

    // Moves the selected entry of source to the end of cible; one step to undo.
    void DeplacerElement(TListe& source, TListe& cible);
    // Moves every entry source shows, in their order, to the end of cible:
    // what moving them one at a time from the top gives, in one change of each
    // list and one step to undo.
    void DeplacerAffichees(TListe& source, TListe& cible);

    // The label of an item of the configuration on display; its key when it has none.
    QString libelle(TCategorie categorie, qint64 cle) const;

    // What the moves since the load ask of the configuration idPDAC: the
    // items now in "Utilisé" that had no detail row must be used, those now in
    // "Disponible" whose rows a write deletes must not. In list order.
    TIntentions intentions(qint64 idPDAC) const;

    // The moves that an undo would take back, by item key, in the order they
    // were made: to make them again on the lists of a new load.
    struct TMouvement {
        TCategorie categorie;
        bool versUtil;
        QList<qint64> cles;
    };
    QList<TMouvement> mouvements() const;
    // Makes them again, each one step to undo, on the lists as they stand;
    // items no longer where a move would take them from are left out.
    void rejouer(const QList<TMouvement>& mouvements);

private:
    void deplacer(TListe& source, TListe& cible, QList<int> lignes);

    std::array<TCategorieDonnees, 4> m_categories;
};
