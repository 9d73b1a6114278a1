#pragma once

// The main window on the private server, driven with mouse and keyboard
// events: its questions answered by a script, its controls found by name.

#include "Outils.h"

#include "soutien/SoutienFenetre.h"
#include "ui/ListeVue.h"
#include "ui/ufrmPrincipale.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// An answer to a question: true for "&Oui", false for "&Non", or TReponse::Annuler.
struct Reponse {
    Reponse(bool oui) : reponse(oui ? TReponse::Oui : TReponse::Non) {}
    Reponse(TReponse r) : reponse(r) {}
    TReponse reponse;
};

// Answers the window's questions in order and records what it shows.
struct Script {
    QList<Reponse> reponses;
    QStringList questions;
    QStringList details;  // what each question shows below it
    QList<TReponse> parDefaut;  // the button Return would press
    QStringList erreurs;
    QStringList informations;
    QList<Qt::CursorShape> curseursPendantDialogue;
    int fins = 0;

    static Qt::CursorShape curseur();
    TInteractions interactions();
};

inline const QString questionStation = QStringLiteral("La configuration a été modifiée, voulez-vous l'enregistrer ?");
inline const QString questionValider = QStringLiteral("Etes-vous sûr(e) de vouloir valider cette configuration ?");
inline const QString questionQuitter = QStringLiteral("Voulez-vous enregistrer la configuration de la station ?");

using soutien::modele;

QPoint centreLigne(TListeVue* vue, int ligne);
QPoint zoneVide(TListeVue* vue);

// The context menu open now: its first action, the move of the entries shown, or a failure.
QAction* actionDuMenu();
// A right-button click as the window gets it from the platform: the press and
// release, and the context menu event after the press (which QTest leaves out).
void clicDroit(TListeVue* vue, QPoint place);
// What the platform sends for the menu key: a keyboard context menu event to
// the focused control, at its text cursor.
void toucheMenu();

// Stations Nord (10) and Sud (20), with the items of every category; the
// window reads a configuration file that points at the private server.
class Fenetre : public testing::Test {
protected:
    void SetUp() override;

    void ouvrir();

    template <class T = QWidget>
    T* controle(const char* nom)
    {
        return soutien::controle<T>(*fenetre, nom);
    }
    TListeVue* vue(const char* nom) { return controle<TListeVue>(nom); }

    void cliquer(const char* nom) { QTest::mouseClick(controle(nom), Qt::LeftButton); }
    void page(int indice);
    void cliquerStation(qint64 idPDAC);
    // Double-click on the entry with this text, as the operator moves an item.
    void doubleCliquer(const char* liste, const QString& texte);
    // The window active, as the operator's: keys go to the focused control.
    void activer();
    // More sectors, for the finds: config 10 then has seven available.
    void ajouterSecteurs();
    QString selection(const char* liste);
    bool modifiee() const { return fenetre->poste().donnees.bStationModifiee; }
    std::optional<qint64> affichee() const { return fenetre->poste().configurationAffichee(); }

    QTemporaryDir programData;
    Script script;
    std::unique_ptr<TfrmPrincipale> fenetre;
};

// Runs action once on a modal dialog of that class when it comes up, as an operator would act on it.
template <class Dialogue>
class SurDialogue {
public:
    explicit SurDialogue(std::function<void(Dialogue&)> action) : m_action(std::move(action))
    {
        QObject::connect(&m_minuterie, &QTimer::timeout, [this] {
            auto* dialogue = qobject_cast<Dialogue*>(QApplication::activeModalWidget());
            if (!dialogue || !dialogue->isVisible() || m_fait)
                return;
            m_fait = true;
            m_action(*dialogue);
        });
        m_minuterie.start(20);
    }
    bool fait() const { return m_fait; }

private:
    std::function<void(Dialogue&)> m_action;
    QTimer m_minuterie;
    bool m_fait = false;
};

// Records the progress dialogs shown.
class Progressions : public QObject {
public:
    Progressions() { qApp->installEventFilter(this); }
    int vues = 0;

protected:
    bool eventFilter(QObject* objet, QEvent* event) override;
};
