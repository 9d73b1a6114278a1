#pragma once

#include "model/Categories.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>

// Item keys per category (indexed by TCategorie), in ascending order.
using TCles = std::array<QList<qint64>, 4>;
// Every item's label as stored (empty when NULL), by key, per category.
using TLibelles = std::array<QHash<qint64, QString>, 4>;

// The items a configuration uses: per category the keys of the items it has a
// detail row for, and among them those held for good by a row whose key is
// not positive, which no write deletes.
struct TElementsUtilises {
    TCles cles;
    std::array<QSet<qint64>, 4> tenues;
};
