#pragma once

#include "demarrage/Configuration.h"
#include "demarrage/Poste.h"
#include "model/Diffusion.h"
#include "db/Diffusion.h"
#include "ui/Dialogues.h"
#include "ui/Progression.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class TListeVue;

// The program's one window: the station list on the left, the four category
// pages on the right, Valider and Quitter at the bottom. Creating it connects
// to the database and loads the first station.
class TfrmPrincipale : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrincipale(TInteractions interactions = interactionsStandard(), QWidget* parent = nullptr);
    ~TfrmPrincipale() override;

    const TPoste& poste() const { return m_poste; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objet, QEvent* event) override;

private:
    void construirePage(TCategorieDonnees& cat);
    // Double-click, keys and context menu of an item list; ajout for "Disponible".
    void lierListe(TListeVue* vue, TCategorieDonnees& cat, bool ajout);
    // The menu's entry and the key that open the configurations of the list's selected item.
    void lierUtilisations(TListeVue* vue, QMenu* menu, const TCategorieDonnees& cat, const TListe& source);
    // Undo and redo of the moves: Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z in the item
    // lists (their find fields keep those keys for their text) and entries of
    // their menus.
    void creerAnnulation();
    void lierAnnulation(TListeVue* vue, QMenu* menu);
    // Shows the page of the move taken back or done again, and its entry.
    void annulerOuRetablir(bool retablir);

    void FormCreate();
    // False when the operator keeps the window open after a save that failed.
    bool FormClose();
    void tvStationClick();
    void btnValiderClick();
    void btnQuitterClick();
    void deplacer(TListe& source, TListe& cible);
    // Every save of the window; beyond a thousand changes it shows its progress.
    // A failure is shown and leaves the moves as they were: false.
    bool enregistrer(bool bSansRechargement);
    // The write of a save on a thread of its own, the window handling its
    // events meanwhile without taking input: the progress beyond a thousand
    // changes, and after a few seconds of silence from the server, the
    // offer to stop waiting, which makes the save fail.
    TBilan ecrireEnAttendant(const TIntentions& intentions);
    // After "&Oui" to saving on the way out and a failed save: whether to end all the same.
    bool quitterQuandMeme();
    // The station list shows again the entry of the configuration on display.
    void reselectionnerAffichee();
    // Runs a save or a copy: the busy pointer, no close of the window meanwhile,
    // and no progress dialog left after it.
    template <class Travail>
    void occuper(Travail&& travail);
    // The progress of a long operation: its dialog comes at its first step when
    // it has more than seuil, and goes at its last.
    void avancer(const TProgression::Textes& textes, qsizetype seuil, qsizetype faits, qsizetype total);
    // The station list's menu, on the entry under the mouse (a point of the
    // list's viewport) or, from the keyboard, on the selected entry.
    void tvStationContextPopup(std::optional<QPoint> souris);
    void mnuCopierVersClick();
    // Asks with the totals, then writes each target in a transaction of its own.
    void copier(const TConfigurationStation& source, const QList<qint64>& cibles, TModeDiffusion mode);
    // The configurations of the item selected in source, in a dialog that writes them.
    void utilisationsClick(const TCategorieDonnees& cat, const TListe& source);
    // Shows the configuration on display again if it is one of those written;
    // with rejouer, the moves pending on it are made again on the new lists.
    void rechargerAffichee(const QList<qint64>& ecrites, bool rejouer);
    // What the database had already made of a write's announced moves, told
    // after it; nom names each line's subject.
    void informerDejaFaits(const TIntentions& annonce, const TBilan& bilan,
                           const std::function<QString(const TDejaFait&, qint64)>& nom, QWidget* dialogue = nullptr);
    // Every entry source shows, after a question when there is more than one.
    void confirmerDeplacerAffichees(TListe& source, TListe& cible, bool ajout);

    // Shows which configuration the pages hold and Valider writes to, whatever the station list shows.
    void montrerConfigurationAffichee();
    // Runs an event handler; an error it lets through is shown, never thrown into the event loop.
    template <class Gestionnaire>
    void executer(Gestionnaire&& gestionnaire);
    // Over the window, or over a dialog of its own. After a signal, nothing is
    // asked any more: Non.
    TReponse demander(const QString& question, const QString& details = {}, TReponse parDefaut = TReponse::Oui,
                      QWidget* dialogue = nullptr);
    // A question whose "Oui" saves, with what the save writes below it.
    TReponse demanderEnregistrement(const QString& question);
    void afficherErreur(const QString& texte, QWidget* dialogue = nullptr);

    TInteractions m_interactions;
    TEnr_Config m_config;
    TPoste m_poste;
    QTabWidget* pc001 = nullptr;
    QLabel* lblConfigurationAffichee = nullptr;
    std::unique_ptr<TProgression> m_progression;  // while a long save or copy runs
    bool m_occupee = false;                        // while a save or a copy runs, error and reload included
    TListeVue* tvStation = nullptr;
    QMenu* mnuStation = nullptr;
    QAction* mnuAnnuler = nullptr;
    QAction* mnuRetablir = nullptr;
    int m_ligneMenu = -1;  // the station entry the menu was opened on
};
