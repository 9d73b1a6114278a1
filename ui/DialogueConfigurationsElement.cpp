/*
 * Shows which configurations use one item in two lists, and lets the user move entries across
 * before anything is written. Single and bulk moves change the caller's TConfigurationsElement
 * directly, then actualiser refreshes the count. valider asks that object for the resulting
 * difference, confirms it once and passes it to the m_ecrire callback; an ErreurEcriture keeps the
 * dialog open with its moves. reject is the way out without writing, and asks first when moves are
 * pending.
 */
#include "ui/DialogueConfigurationsElement.h"

#include "db/Ecrivain.h"
#include "model/Affectation.h"
#include "ui/Controles.h"
#include "ui/PaireVues.h"
#include "ui/Geometrie.h"
#include "ui/ListeVue.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString nomNUtilisentPas = QStringLiteral("N'utilisent pas");
// Used for the list's heading, its accessible name, the bulk question and the refusals, so that
// messages name the list exactly as the screen does.
const QString nomUtilisent = QStringLiteral("Utilisent");
const QString questionAnnuler = QStringLiteral("Voulez-vous fermer sans enregistrer les déplacements ?");

// Plain text keeps QLabel from guessing that a caption is markup. The label has no parent here: it
// must be put in the dialog's layout, which adopts it.
QLabel* texte(const QString& t)
{
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Why configurations stay in "Utilisent": the central system fixed the item
// for them (a detail row of key zero or below, which no write deletes).
// Names the one, or counts them.
QString refus(const QString& libelle, const QStringList& tenues)
{
    // The arguments go in one arg call, which substitutes them in a single pass; with chained
    // calls, a "%2" inside a database label would itself be replaced.
    if (tenues.size() == 1)
        return QStringLiteral("« %1 » reste dans « %2 » : « %3 » y est fixé par le système central, le programme ne "
                              "peut pas l'en retirer.")
            .arg(tenues.front(), nomUtilisent, libelle);
    return QStringLiteral("%1 restent dans « %2 » : « %3 » y est fixé par le système central, le programme ne peut "
                          "pas l'en retirer.")
        .arg(nombreConfigurations(tenues.size()), nomUtilisent, libelle);
}

QStringList affichees(const TListe& liste)
{
    QStringList textes;
    // Displayed rows are not stored rows once a find hides some. If only stored rows 0 and 2 are
    // shown, i = 1 must be mapped to 2 before the entry is read.
    for (int i = 0; i < liste.affichees(); ++i)
        textes << liste.entree(liste.ligneStockee(i)).texte;
    return textes;
}

}  // namespace

// The element is kept by reference and must outlive the dialog. Its lists are changed in place, so
// moves stay in the caller's object even after Annuler.
TDialogueConfigurationsElement::TDialogueConfigurationsElement(TConfigurationsElement& element, TInteractions interactions,
                                             Ecriture ecrire, QWidget* parent)
    : QDialog(parent), m_element(element), m_interactions(std::move(interactions)), m_ecrire(std::move(ecrire))
{
    setObjectName(QStringLiteral("dlgUtilisations"));
    setWindowTitle(QStringLiteral("Configurations de « %1 » (%2)")
                       .arg(element.libelle, QString::fromUtf8(Categories[std::size_t(element.categorie)].legende)));

    // Created in keyboard order: the two lists, Valider, Annuler.
    auto* non = nommer(new TListeVue(element.dispo, this), "tvNUtilisentPas");
    auto* oui = nommer(new TListeVue(element.util, this), "tvUtilisent");
    auto* valider = nommer(new QPushButton(QStringLiteral("Valider"), this), "btnValider");
    auto* annuler = nommer(new QPushButton(QStringLiteral("Annuler"), this), "btnAnnuler");
    auto* ajouter = nommer(chevron(true, this), "btnAjouter");
    auto* retirer = nommer(chevron(false, this), "btnRetirer");
    m_compte = nommer(texte(QString()), "lblUtilisations");
    non->setAccessibleName(QStringLiteral("%1 (%2)").arg(nomNUtilisentPas, element.libelle));
    oui->setAccessibleName(QStringLiteral("%1 (%2)").arg(nomUtilisent, element.libelle));
    ajouter->setAccessibleName(QStringLiteral("Ajouter (%1)").arg(element.libelle));
    retirer->setAccessibleName(QStringLiteral("Retirer (%1)").arg(element.libelle));
    for (TListeVue* vue : {non, oui})
        vue->setMinimumSize(geometrie::listeDispo.size());

    // As on a page: the labels above the lists, the chevrons between them.
    auto* chevrons = new QVBoxLayout;
    chevrons->addSpacing(geometrie::boutonAjouter.top() - geometrie::listeDispo.top());
    chevrons->addWidget(ajouter);
    // QRect::bottom() is top + height - 1, hence the extra -1: a button at 40 that is 24 high has
    // its bottom at 63, and a next one at 70 leaves a gap of 70 - 63 - 1 = 6. The horizontal
    // spacing below does the same with right().
    chevrons->addSpacing(geometrie::boutonSupprimer.top() - geometrie::boutonAjouter.bottom() - 1);
    chevrons->addWidget(retirer);
    chevrons->addStretch();
    auto* bas = new QHBoxLayout;
    bas->addWidget(m_compte);
    bas->addStretch();
    bas->addWidget(valider);
    bas->addWidget(annuler);
    auto* grille = new QGridLayout(this);
    grille->setHorizontalSpacing(geometrie::boutonAjouter.left() - geometrie::listeDispo.right() - 1);
    grille->addWidget(texte(nomNUtilisentPas), 0, 0);
    grille->addWidget(texte(nomUtilisent), 0, 2);
    grille->addWidget(non, 1, 0);
    grille->addLayout(chevrons, 1, 1);
    grille->addWidget(oui, 1, 2);
    grille->addLayout(bas, 2, 0, 1, 3);

    // These references name lists inside the element, not locals of the constructor, so the
    // lambdas that capture them stay valid after it returns.
    TListe& n = element.dispo;
    TListe& u = element.util;
    connect(ajouter, &QAbstractButton::clicked, this, [this, &n, &u] { deplacer(n, u); });
    connect(retirer, &QAbstractButton::clicked, this, [this, &n, &u] { deplacer(u, n); });
    lierDeplacements(
        non, n, true, [this, &n, &u] { deplacer(n, u); }, [this, &n, &u] { confirmerDeplacerAffichees(n, u, true); });
    lierDeplacements(
        oui, u, false, [this, &n, &u] { deplacer(u, n); }, [this, &n, &u] { confirmerDeplacerAffichees(u, n, false); });
    connect(valider, &QPushButton::clicked, this, &TDialogueConfigurationsElement::valider);
    connect(annuler, &QPushButton::clicked, this, &TDialogueConfigurationsElement::reject);
    // The count label was created empty; this gives it its first text.
    actualiser();
    non->setFocus();
}

void TDialogueConfigurationsElement::deplacer(TListe& source, TListe& cible)
{
    // Read before the move, because a false result has two causes: nothing was selected (ligne is
    // negative, no message) or the configuration is held. In the second case the entry has not
    // moved, so the same row still names it.
    const int ligne = source.selectionnee();
    if (!m_element.DeplacerElement(source, cible) && ligne >= 0)
        m_interactions.signalerErreur(this, refus(m_element.libelle, {source.entree(ligne).texte}));
    actualiser();
}

void TDialogueConfigurationsElement::confirmerDeplacerAffichees(TListe& source, TListe& cible, bool ajout)
{
    // Counts the entries shown, not the whole list, since a find limits what moves. A single entry
    // moves without a question.
    const int nombre = source.affichees();
    if (nombre > 1 && m_interactions.confirmer(this, questionDeplacerAffichees(ajout, nombre, nomUtilisent), {},
                                               TReponse::Oui) != TReponse::Oui)
        return;
    // What a find still shows afterwards is what had to stay.
    const bool restees = m_element.DeplacerAffichees(source, cible) > 0;
    // The count is brought up to date before the message, as part of the entries may have moved
    // even when others stayed. With 10, 11 and 20 in "Utilisent" and 11 held, two leave and the
    // message names 11 alone.
    actualiser();
    if (restees)
        m_interactions.signalerErreur(this, refus(m_element.libelle, affichees(source)));
}

void TDialogueConfigurationsElement::valider()
{
    const TIntentions intentions = m_element.intentions();
    // An entry moved across and back leaves no difference, so the dialog closes with neither a
    // question nor a write.
    if (intentions.estVide()) {
        accept();
        return;
    }
    qsizetype ajouts = 0, retraits = 0;
    // The intentions are grouped by configuration, then by category; only this item's category
    // counts. Adding 30 and 40 while removing 10 gives ajouts = 2 and retraits = 1.
    for (const auto& categories : intentions.configurations()) {
        ajouts += categories[std::size_t(m_element.categorie)].utilises.size();
        retraits += categories[std::size_t(m_element.categorie)].nonUtilises.size();
    }
    if (m_interactions.confirmer(this, QStringLiteral("%1 : %2").arg(windowTitle(), compteChangements(ajouts, retraits)),
                                 {}, TReponse::Oui) != TReponse::Oui)
        return;
    try {
        // Must either write everything or throw having written nothing: the message below tells
        // the user that no configuration was changed.
        m_ecrire(intentions);
    } catch (const ErreurEcriture& e) {
        int ligne = -1;
        // The error may carry no configuration; the loop then does not run, ligne stays -1, and
        // the message leaves out the name when it comes back empty.
        for (int i = 0; e.idPDAC() && i < m_element.elements.size(); ++i)
            if (m_element.elements.at(i).IDPDAC == *e.idPDAC())
                ligne = i;
        const QString nom = nomConfiguration(m_element.elements, ligne);
        m_interactions.signalerErreur(
            this, QStringLiteral("Erreur lors de l'enregistrement%1 : aucune configuration n'a été modifiée. (%2)")
                      .arg(nom.isEmpty() ? QString() : QStringLiteral(" de « %1 »").arg(nom), e.texte()));
        // Returning without accept() keeps the lists as they were, so the user can try again or
        // cancel.
        return;
    }
    accept();
}

// QDialog sends Escape and the close button here too, so overriding it covers them along with
// Annuler. accept() does not pass through it, so a successful write closes without this question.
void TDialogueConfigurationsElement::reject()
{
    if (m_element.bModifie && m_interactions.confirmer(this, questionAnnuler, {}, TReponse::Non) != TReponse::Oui)
        return;
    QDialog::reject();
}

// Called after each move attempt. It uses taille(), not affichees(), so a find does not change the
// figure: 10, 11 and 20 using the item out of five configurations gives 3 on 5.
void TDialogueConfigurationsElement::actualiser()
{
    m_compte->setText(QStringLiteral("Utilisé par %1 sur %2")
                          .arg(nombreConfigurations(m_element.util.taille()))
                          .arg(m_element.elements.size()));
}
