#pragma once

#include "model/Donnees.h"
#include "model/Liste.h"

#include <QList>
#include <QStringList>

// The two lists of a category's page, or of one item's configurations: the
// elements they split, each entry pointing to its element, and what each
// element's detail key was when it was read. "dispo" holds the elements
// that do not use (or are not used), "util" those that do.
class TPaireListes {
public:
    // Entries held for good carry noteTenu.
    TPaireListes();
    TPaireListes(const TPaireListes&) = delete;
    TPaireListes& operator=(const TPaireListes&) = delete;

    QList<TEnr_Data> elements;  // in the order read
    TListe dispo;
    TListe util;

    void vider();
    // Splits the elements between the two lists by their detail key, each
    // entry named by its text (by default the element's label), in order, and
    // selects the first entry of each list.
    void remplir(QList<TEnr_Data> lus, const QStringList& textes = {});

    // Held for good: its detail row has a key of zero or below, which no
    // write deletes; moving it to "dispo" changes nothing in the database.
    bool tenu(const TEntree& entree) const;

    // The elements the moves since the reading change: those now in "util"
    // that had no detail row, those now in "dispo" whose rows a write deletes.
    // By element, in list order.
    QList<int> aAjouter() const;
    QList<int> aRetirer() const;

    // What an operator reads on an entry held for good.
    static const QString noteTenu;
};
