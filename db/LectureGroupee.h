#pragma once

// A configuration's load read in a few round trips, for a workstation far from
// its server. The client library fetches at most a thousand rows per round
// trip, so the large catalogue's 106,000 rows cost over a hundred of them; the
// server here packs the same rows into rows of two texts of up to 32,000
// characters, ten of which travel per round trip.

#include "db/Firebird.h"
#include "model/Categories.h"
#include "model/Donnees.h"

#include <QList>

#include <array>

// Each category's items, indexed by TCategorie: IDData, Libelle and idPCDE
// (the lowest detail key the configuration has for the item, through
// detailLu; aucunDetail when it has none), IDPDAC left at 0.
using LignesChargement = std::array<QList<TEnr_Data>, Categories.size()>;

// The rows the four load statements give for the configuration, in their
// order (each category's rows by label; equal labels as the statement orders
// them, since the server runs the same query and sort), read in one statement
// on the connection, in a read-only transaction of its own that sees one
// state of the database for all four categories. On failure the transaction
// is rolled back and the error goes on.
LignesChargement lireGroupe(fb::Connexion& connexion, qint64 idPDAC);

