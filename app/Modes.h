#pragma once

#include "model/Diffusion.h"

#include <QList>
#include <QString>

// A mode of the program that runs without a window.
struct TCommande {
    enum class Mode { Exporter, Importer, Copier, Utilisations, AjouterElement, RetirerElement };
    Mode mode = Mode::Exporter;
    // exporter: none (--toutes) or one; importer: one; copier: source, then
    // targets; ajouter-element, retirer-element: none (--toutes) or those given
    QList<qint64> configurations;
    QString fichier;               // empty: standard output (exporter and utilisations only)
    // The item of utilisations, ajouter-element and retirer-element.
    TCategorie categorie = TCategorie::Secteur;
    qint64 cle = 0;
    bool toutes = false;
    bool essai = false;
    bool ignorerLibelles = false;  // importer: a line's key counts even when its label is not the item's
    TModeDiffusion diffusion = TModeDiffusion::Remplacer;
};

// Connects as the window does and runs the command. Returns the exit status:
// 0 on success, 1 after a message on standard error, 128 + n after signal n.
int executerCommande(const TCommande& commande);
