#pragma once

#include <QString>

#include <functional>

class QWidget;

// What the window asks of the operator and of the application, in one place
// so that tests can script it.
struct TInteractions {
    // A question answered by "&Oui" or "&Non"; true only for "&Oui". details,
    // when not empty, is shown below it and read with it.
    std::function<bool(QWidget* fenetre, const QString& question, const QString& details)> confirmer;
    std::function<void(QWidget* fenetre, const QString& texte)> signalerErreur;
    // Ends the application at once, without closing the window.
    std::function<void()> terminer;
};

// Modal message boxes titled "Confirmer" and "Erreur", and the end of the event loop.
TInteractions interactionsStandard();
