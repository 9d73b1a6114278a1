#pragma once

#include "model/Categories.h"
#include "model/Csv.h"
#include "model/Donnees.h"
#include "model/ElementsUtilises.h"
#include "model/Intentions.h"

#include <QHash>
#include <QList>
#include <QString>

// Rolling a configuration out: what a copy or an import writes, and the file
// format of export and import.

enum class TModeDiffusion {
    Remplacer,  // the target ends up using exactly the items given
    Ajouter,    // the target keeps its items and gains those given
};

// What a copy or an import tells the operator it will write to the
// configuration idPDAC, which uses actuels, to make it use voulues:
// Remplacer takes away the items it uses that voulues does not hold (but
// those held for good) and adds the missing ones; Ajouter only adds.
TIntentions planDiffusion(qint64 idPDAC, const TElementsUtilises& actuels, const TCles& voulues, TModeDiffusion mode);
// What it asks the writer: the configuration uses voulues (and, with
// Remplacer, nothing else), whatever it holds when it is written.
TIntentions intentionsDiffusion(qint64 idPDAC, const TCles& voulues, TModeDiffusion mode);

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
// Every error is reported, with its line; a line too long to be read is one,
// after those of the lines before it.
TImport lire(const csv::TLecture& lecture, const TLibelles& existants, TLibelleDifferent libelleDifferent);

}  // namespace fichier
