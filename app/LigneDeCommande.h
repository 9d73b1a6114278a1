#pragma once

#include <optional>

// Gives the program its name, organisation and version, then reads the
// command line before any window or connection exists. --help and --version
// print and end the program. The modes (exporter, importer, copier,
// utilisations, ajouter-element, retirer-element) run without a window; their
// exit status is returned. Any other option or argument is refused with a
// message and status 1. Returns nothing when the command line is empty: the
// window opens.
std::optional<int> traiterLigneDeCommande(int& argc, char* argv[]);
