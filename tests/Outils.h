#pragma once

#include "app/Demarrage.h"
#include "db/ConfigurationPda.h"
#include "ServeurPrive.h"

#include <gtest/gtest.h>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString& texte, std::ostream* sortie)
{
    *sortie << '"' << texte.toStdString() << '"';
}

// An operations object connected to the private server, with the messages it would show.
struct Poste {
    QStringList messages;
    TConfigurationPda pda{[this](const QString& texte) { messages << texte; }};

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
        const auto& stations = pda.donnees.lstStation;
        for (int i = 0; i < stations.size(); ++i) {
            if (stations[i].IDPDAC == idPDAC) {
                pda.donnees.tvStation.selectionner(i);
                return;
            }
        }
        ADD_FAILURE() << "configuration " << idPDAC << " absente";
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

inline QStringList textes(const TListe& liste)
{
    QStringList resultat;
    for (int i = 0; i < liste.taille(); ++i)
        resultat << liste.entree(i).texte;
    return resultat;
}

inline QList<int> tags(const TListe& liste)
{
    QList<int> resultat;
    for (int i = 0; i < liste.taille(); ++i)
        resultat << liste.entree(i).tag;
    return resultat;
}

// A start-up as the window runs it, with the messages it would show.
struct Demarrage {
    QStringList messages;
    TConfigurationPda pda{[this](const QString& texte) { messages << texte; }};
    TEnr_Config config;

    void connecter(const QString& programData, const QString& dossierExecutable = QString())
    {
        qputenv("PROGRAMDATA", programData.toUtf8());
        ConnecterBase(pda, config, dossierExecutable);
    }
    QStringList stations() const { return textes(pda.donnees.tvStation); }
};
