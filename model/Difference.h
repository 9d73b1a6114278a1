#pragma once

#include "model/Categories.h"

#include <QList>
#include <QString>

#include <array>

// What a write changes in one configuration, by item key: per category, the
// items whose detail rows go and the items that gain one.
struct TChangements {
    QList<qint64> retraits;
    QList<qint64> ajouts;
};

struct TDifference {
    std::array<TChangements, 4> categories;  // indexed by TCategorie

    TChangements& operator[](TCategorie c) { return categories[std::size_t(c)]; }
    const TChangements& operator[](TCategorie c) const { return categories[std::size_t(c)]; }

    // One statement for each change.
    qsizetype nombre() const
    {
        qsizetype n = 0;
        for (const TChangements& c : categories)
            n += c.retraits.size() + c.ajouts.size();
        return n;
    }
};

// What a save writes, for the operator: one line per page that has changes,
// in the pages' order ("Secteur : 2 ajouts, 1 retrait").
QString detailChangements(const TDifference& difference);
