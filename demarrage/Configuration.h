#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// The program's one configuration record; only IPServeur is ever filled.
struct TEnr_Config {
    QString IPServeur;
    QString Alias;
    qint64 IDStation = 0;
    qint32 CodeCentre = 0;
    qint64 IDPDAC = 0;
};

// How the file says to reach the database, besides the server: each value as
// written, the defaults when a key is absent or empty.
struct TAcces {
    QString motDePasseBrouille;  // MotDePasse
    QString utilisateur = QStringLiteral("SYSDBA");
    QString role;         // none when empty
    QString chiffrement;  // Requis, Actif or Désactivé; Actif when empty
    // AttenteServeur, in seconds: how long a read or a write waits for a
    // server that sends nothing before it gives up.
    std::chrono::seconds attenteServeur{60};
};

// Where the file may be, in the order they are tried: "Zelvor System/zelvorKT4.conf"
// under PROGRAMDATA when it is set and not empty, and always on Windows;
// otherwise under the user's configuration folder ($XDG_CONFIG_HOME when it
// is absolute, else ~/.config), then under each absolute folder of
// $XDG_CONFIG_DIRS (/etc/xdg when it is unset or empty).
QStringList emplacementsConfiguration();

// What one of those places holds. Absent: nothing, the search goes on.
// Fichier: something stands where the file goes, the search ends there
// (reading it may still fail). Inutilisable: the place exists but cannot be
// used (a dangling link, a plain file where a folder goes, a folder the
// program may not search); the search stops with raison, which names it.
struct TEmplacement {
    enum class Etat { Absent, Fichier, Inutilisable };
    Etat etat = Etat::Absent;
    QString raison;
};
TEmplacement examinerEmplacement(const QString& chemin);

// The file the start-up reads: the first place that is not absent. Empty
// when there is none; throws std::runtime_error with the place's raison when
// the first one that is not absent cannot be used.
QString cheminFichierConfiguration();

// Reads section "Serveur0" of the file when it exists: IPServeur (default
// "127.0.0.1") into config, the access settings into acces. Returns false,
// changing nothing, when there is no file (or no path); throws
// std::runtime_error naming it when it is there but cannot be read
// (permissions, a folder in its place, a link to nothing).
bool lireConfiguration(const QString& chemin, TEnr_Config& config, TAcces& acces);

// The file holds a MotDePasse setting and whoever is neither its owner nor
// in its group may read it (o+r); false when it cannot be read.
bool motDePasseLisibleParTous(const QString& chemin);

// The eight connection parameters, in the order the driver expects them, the
// user being acces's; then "Role=" when a role is set and "WireCrypt=" when
// Chiffrement is not Actif. Throws std::runtime_error for a Chiffrement
// setting that is none of the three.
QStringList parametresConnexion(const TEnr_Config& config, const QString& motDePasse, const TAcces& acces = {});
