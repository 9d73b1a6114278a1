#pragma once

#include "demarrage/Demarrage.h"
#include "demarrage/Poste.h"
#include "ServeurPrive.h"
#include "soutien/Soutien.h"

#include <gtest/gtest.h>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString& texte, std::ostream* sortie)
{
    *sortie << '"' << texte.toStdString() << '"';
}

// The messages a workstation would show, and the database's error codes behind each.
struct Messages {
    QStringList messages;
    QList<QList<qint64>> codes;  // empty for a failure outside the database

    void oublier()
    {
        messages.clear();
        codes.clear();
    }

    void noter(const std::exception& e)
    {
        messages << QString::fromUtf8(e.what());
        const auto* erreur = dynamic_cast<const fb::Erreur*>(&e);
        codes << (erreur ? erreur->codes() : QList<qint64>{});
    }
};

// A workstation's session with the messages its window would show.
struct Session : Messages {
    TPoste pda;

    // A save as the window runs it: a failure is noted, not thrown.
    TBilan enregistrer(bool bSansRechargement)
    {
        try {
            return pda.EnregistrerConfiguration(bSansRechargement);
        } catch (const std::exception& e) {
            noter(e);
            return {};
        }
    }
};

// A session connected to the private server.
struct Poste : Session {
    Poste() { pda.base.dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres()); }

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
using soutien::elements;
using soutien::textes;

// A start-up as the window runs it, with the messages it would show.
struct Demarrage : Session {
    TEnr_Config config;

    void connecter(const QString& programData, const QString& dossierExecutable = QString())
    {
        qputenv("PROGRAMDATA", programData.toUtf8());
        try {
            ConnecterBase(pda, config, dossierExecutable);
        } catch (const std::exception& e) {
            noter(e);
        }
    }
    QStringList stations() const { return textes(pda.donnees.tvStation); }
};
