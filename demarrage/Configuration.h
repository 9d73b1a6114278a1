#pragma once

#include <QString>
#include <QStringList>

// The program's one configuration record; only IPServeur is ever filled.
struct TEnr_Config {
    QString IPServeur;
    QString Alias;
    qint64 IDStation = 0;
    qint32 CodeCentre = 0;
    qint64 IDPDAC = 0;
};

// Where the file may be, in the order they are tried: "Zelvor System/zelvorKT4.conf"
// under PROGRAMDATA when it is set and not empty, and always on Windows;
// otherwise under the user's configuration folder, then the system's
// ($XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS, as QStandardPaths gives them).
QStringList emplacementsConfiguration();

// The first of those places where anything stands, even what cannot be read:
// an unreadable user's file is reported, not replaced by the system's.
// Empty when there is none.
QString cheminFichierConfiguration();

// Reads section "Serveur0" of the file when it exists: IPServeur (default
// "127.0.0.1") into config, and the scrambled password setting MotDePasse
// (empty when absent). Returns false, changing nothing, when there is no file
// (or no path); throws std::runtime_error naming it when it is there but
// cannot be read (permissions, a folder in its place).
bool lireConfiguration(const QString& chemin, TEnr_Config& config, QString& motDePasseBrouille);

// The eight connection parameters, in the order the driver expects them.
QStringList parametresConnexion(const TEnr_Config& config, const QString& motDePasse);
