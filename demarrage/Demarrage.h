#pragma once

#include "demarrage/Configuration.h"
#include "db/ConfigurationPda.h"

// The client library next to the executable when it is there, else the system's.
QString cheminBibliothequeClient(const QString& dossierExecutable);

// Reads the configuration file and opens the connection; throws on failure.
void connecter(TConfigurationPda& pda, TEnr_Config& config, const QString& dossierExecutable);

// Reads the configuration file, opens the connection and loads the station
// list; a failure anywhere is reported once and leaves the lists empty.
void ConnecterBase(TConfigurationPda& pda, TEnr_Config& config, const QString& dossierExecutable);
