#pragma once

// Gives the program its name, organisation and version, then reads the
// command line before any window or connection exists. --help and --version
// print and end the program; any other option or argument ends it with a
// message and status 1. Returns only when the command line is empty.
void traiterLigneDeCommande(int& argc, char* argv[]);
