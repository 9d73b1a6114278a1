#pragma once

// The program's modes without a window, run as processes against the private
// server: without a display, in a folder of their own that holds their
// configuration file (PROGRAMDATA) and the files they read and write.

#include "ServeurPrive.h"

#include <QProcess>
#include <QTemporaryDir>

struct Resultat {
    int code = -1;      // -1 when the process did not end normally
    QByteArray octets;  // of the standard output
    QString sortie;
    QString erreur;
    QStringList lignesSortie() const { return sortie.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QStringList lignesErreur() const { return erreur.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

class Commande {
public:
    // A configuration file for SYSDBA, or for the user and role that
    // autresCles name with that password.
    explicit Commande(const QString& motDePasse = serveur::motDePasse(), const QString& autresCles = {});

    QString dossier() const { return m_dossier.path(); }
    QString chemin(const QString& nom) const { return m_dossier.filePath(nom); }
    QByteArray lire(const QString& nom) const;
    QString ecrire(const QString& nom, const QByteArray& contenu) const;  // its path

    // Starts the program with these arguments; terminer() waits for its end
    // (a minute at most) and checks that nothing it printed shows the password.
    void demarrer(QProcess& p, const QStringList& arguments) const;
    Resultat terminer(QProcess& p, const QStringList& arguments) const;
    Resultat lancer(const QStringList& arguments) const;

private:
    QTemporaryDir m_dossier;
};
