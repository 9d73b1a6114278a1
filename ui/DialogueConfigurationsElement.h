#pragma once

#include "model/ConfigurationsElement.h"
#include "ui/Dialogues.h"

#include <QDialog>

#include <functional>

class QLabel;

// Which configurations use one item, as a page shows an item's category: two
// lists, "N'utilisent pas" and "Utilisent", each entry one configuration, the
// same moves, and how many use it. Valider writes the moves after one
// question and closes; a failed write leaves the dialog and its moves as they
// were. Annuler, Escape and the close button close without writing, after a
// question when moves are pending.
class TDialogueConfigurationsElement : public QDialog {
    Q_OBJECT
public:
    // Writes what the moves ask, or throws ErreurEcriture having written nothing.
    using Ecriture = std::function<void(const TIntentions&)>;

    TDialogueConfigurationsElement(TConfigurationsElement& element, TInteractions interactions, Ecriture ecrire,
                          QWidget* parent = nullptr);

public slots:
    void reject() override;

private:
    void deplacer(TListe& source, TListe& cible);
    void confirmerDeplacerAffichees(TListe& source, TListe& cible, bool ajout);
    void valider();
    void actualiser();

    TConfigurationsElement& m_element;
    TInteractions m_interactions;
    Ecriture m_ecrire;
    QLabel* m_compte;
};
