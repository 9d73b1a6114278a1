#pragma once

// What the tests and the benchmark share: statements run on a connection of
// theirs, and the model's lists read as the operator sees them.

#include "demarrage/Poste.h"

#include <QStringList>

namespace soutien {

// Runs the statements in one committed transaction.
void executer(fb::Connexion& connexion, const QStringList& instructions);
// Integers from the first column of a query, in row order.
QList<qint64> entiers(fb::Connexion& connexion, const QString& requete);

// Every entry of a list, shown or not, in list order.
QStringList textes(const TListe& liste);

// Puts in the folder a file named as the client library that is not one: a
// program started from there fails at once to connect, with its own message.
void ecrireFausseBibliotheque(const QString& dossier);
QList<int> elements(const TListe& liste);
// The texts the list's model shows, row by row, as its view reads them.
QStringList montrees(const TListe& liste);

// The row of a configuration in the station list; throws when it is not there.
int ligneDeConfiguration(const TAffectation& donnees, qint64 idPDAC);
// Selects the configuration in the station list and loads it, as a click does.
void afficher(TPoste& poste, qint64 idPDAC);

}  // namespace soutien
