#pragma once

#include "model/Categories.h"
#include "model/Difference.h"
#include "model/Donnees.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>

// Rolling a configuration out: what a copy or an import writes, and the file
// format of export and import.

enum class TModeDiffusion {
    Remplacer,  // the target ends up using exactly the items given
    Ajouter,    // the target keeps its items and gains those given
};

// Item keys per category (indexed by TCategorie), in ascending order.
using TCles = std::array<QList<qint64>, 4>;
// Every item's label as stored (empty when NULL), by key, per category.
using TLibelles = std::array<QHash<qint64, QString>, 4>;

// The items a configuration uses: per category the keys of the items it has a
// detail row for, and among them those held by a row whose key is not
// positive, which no write deletes.
struct TUtilisation {
    TCles cles;
    std::array<QSet<qint64>, 4> tenues;
};

// What makes the configuration use voulues: Remplacer removes the items it
// uses that voulues does not hold (held ones stay) and adds the missing ones;
// Ajouter only adds.
TDifference differenceVers(const TUtilisation& configuration, const TCles& voulues, TModeDiffusion mode);

// "N ajouts, S suppressions".
QString compteChangements(qsizetype ajouts, qsizetype retraits);

namespace fichier {

// The header line of the export of one configuration, and of every configuration.
QString enTete();
QString enTeteToutes();

// One used item: category name as the tabs show it, code, key, label as stored.
QString ligne(const TDefinitionCategorie& def, qint64 cle, const QString& libelle);
QString ligne(qint64 idPDAC, const TDefinitionCategorie& def, qint64 cle, const QString& libelle);

// The configurations that use one item: number, station, station name.
QString enTeteUtilisations();
QString ligneUtilisation(const TEnr_Data& configuration);

struct TErreurLigne {
    int ligne = 0;  // 0 for the file as a whole
    QString texte;
};

// What a line whose label is not the item's makes of the file.
enum class TLibelleDifferent {
    Erreur,  // the file is refused
    Note,    // the line's key counts all the same; the difference is noted
};

struct TImport {
    TCles cles;  // per category, ascending
    QList<TErreurLigne> erreurs;
    QList<TErreurLigne> notes;  // labels that differ, with TLibelleDifferent::Note
};

// Reads the export of one configuration. Each line's code and key count, and
// must name an item of existants; the category name must be that of the code;
// the label must be the item's, exactly, unless libelleDifferent is Note.
// Every error is reported, with its line.
TImport lire(const QByteArray& octets, const TLibelles& existants, TLibelleDifferent libelleDifferent);

}  // namespace fichier
