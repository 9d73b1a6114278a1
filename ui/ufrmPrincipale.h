#pragma once

#include "demarrage/Configuration.h"
#include "db/ConfigurationPda.h"
#include "ui/Dialogues.h"

#include <QWidget>

class QTabWidget;
class TListeVue;

// The program's one window: the station list on the left, the four category
// pages on the right, Valider and Quitter at the bottom. Creating it connects
// to the database and loads the first station.
class TfrmPrincipale : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrincipale(TInteractions interactions = interactionsStandard(), QWidget* parent = nullptr);

    const TConfigurationPda& configuration() const { return m_pda; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void construirePage(TCategorieDonnees& cat);
    // Double-click, keys and context menu of an item list; ajout for "Disponible".
    void lierListe(TListeVue* vue, TListe& source, TListe& cible, bool ajout);

    void FormCreate();
    void FormClose();
    void tvStationClick();
    void btnValiderClick();
    void btnQuitterClick();
    void deplacer(TListe& source, TListe& cible);
    // Every entry source shows, after a question when there is more than one.
    void deplacerAffichees(TListe& source, TListe& cible, bool ajout);

    // Runs an event handler; an error it lets through is shown, never thrown into the event loop.
    template <class Gestionnaire>
    void executer(Gestionnaire&& gestionnaire);
    bool demander(const QString& question);
    void afficherErreur(const QString& texte);

    TInteractions m_interactions;
    TEnr_Config m_config;
    TConfigurationPda m_pda;
    QTabWidget* pc001 = nullptr;
};
