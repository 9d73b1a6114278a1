#pragma once

#include <QString>

#include <functional>

class QWidget;

// The operator's answer to a question: "&Oui", "&Non", or neither (Escape, the
// box's close button).
enum class TReponse { Oui, Non, Annuler };

// What the window asks of the operator and of the application, in one place
// so that tests can script it.
struct TInteractions {
    // A question answered by "&Oui" or "&Non". details, when not empty, is
    // shown below it and read with it. parDefaut is the button Return presses:
    // the answer that loses nothing.
    std::function<TReponse(QWidget* fenetre, const QString& question, const QString& details, TReponse parDefaut)>
        confirmer;
    std::function<void(QWidget* fenetre, const QString& texte)> signalerErreur;
    // What the operator should know, that asks nothing.
    std::function<void(QWidget* fenetre, const QString& texte)> informer;
    // Ends the application at once, without closing the window.
    std::function<void()> terminer;
};

// Modal message boxes titled "Confirmer", "Erreur" and "Information", and the end of the event loop.
TInteractions interactionsStandard();
