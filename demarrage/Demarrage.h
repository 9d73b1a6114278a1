#pragma once

#include "demarrage/Configuration.h"
#include "demarrage/Poste.h"

// The client library next to the executable when it is there, else the system's.
QString cheminBibliothequeClient(const QString& dossierExecutable);

// Reads the configuration file and opens the connection; throws on failure.
// From its start the process may no longer be dumped (no core file, no
// reading of its memory by the same user): it holds the clear password.
// A failed attachment's message ends with what was tried: the file, or the
// places searched when there is none, the database and the user.
void connecter(TBase& base, TEnr_Config& config, const QString& dossierExecutable);

// "Erreur lors de la connexion: …", with the failure's codes.
fb::Erreur erreurConnexion(const std::exception& cause);

// Reads the configuration file, opens the connection and loads the station
// list; a failure anywhere throws erreurConnexion(), the lists left as far as
// they were filled.
void ConnecterBase(TPoste& poste, TEnr_Config& config, const QString& dossierExecutable);
