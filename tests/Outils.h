#pragma once

#include "demarrage/Demarrage.h"
#include "db/ConfigurationPda.h"
#include "ServeurPrive.h"
#include "soutien/Soutien.h"

#include <gtest/gtest.h>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString& texte, std::ostream* sortie)
{
    *sortie << '"' << texte.toStdString() << '"';
}

// The messages an operations object would show, and the database's error codes behind each.
struct Messages {
    QStringList messages;
    QList<QList<qint64>> codes;       // empty for a failure outside the database
    QList<qsizetype> instructions;  // the failing statement's place, -1 when none

    void oublier()
    {
        messages.clear();
        codes.clear();
        instructions.clear();
    }

    TConfigurationPda::Signalement signalement()
    {
        return [this](const QString& texte, const fb::Erreur* cause) {
            messages << texte;
            codes << (cause ? cause->codes() : QList<qint64>{});
            instructions << (cause ? cause->instruction() : -1);
        };
    }
};

// An operations object connected to the private server, with the messages it would show.
struct Poste : Messages {
    TConfigurationPda pda{signalement()};

    Poste() { pda.dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres()); }

    TCategorieDonnees& cat(TCategorie c) { return pda.donnees.categorie(c); }

    // Selects the station entry of a configuration and loads it.
    void afficher(qint64 idPDAC)
    {
        selectionnerStation(idPDAC);
        pda.ChargerConfiguration();
    }
    void selectionnerStation(qint64 idPDAC)
    {
        pda.donnees.tvStation.selectionner(soutien::ligneDeConfiguration(pda.donnees, idPDAC));
    }

    // Moves the entry with this text from one list to the other, as a double-click would.
    void deplacer(TListe& source, TListe& cible, const QString& texte)
    {
        for (int i = 0; i < source.taille(); ++i) {
            if (source.entree(i).texte == texte) {
                source.selectionner(i);
                pda.donnees.DeplacerElement(source, cible);
                return;
            }
        }
        ADD_FAILURE() << texte.toStdString() << " absent de la liste";
    }
};

using soutien::montrees;
using soutien::tags;
using soutien::textes;

// A start-up as the window runs it, with the messages it would show.
struct Demarrage : Messages {
    TConfigurationPda pda{signalement()};
    TEnr_Config config;

    void connecter(const QString& programData, const QString& dossierExecutable = QString())
    {
        qputenv("PROGRAMDATA", programData.toUtf8());
        ConnecterBase(pda, config, dossierExecutable);
    }
    QStringList stations() const { return textes(pda.donnees.tvStation); }
};
