/*
 * Edits which configurations use one element, by moving entries between two lists, then hands the
 * difference to a write callback. The lists belong to the caller's element, held by reference, so
 * it must outlive the dialog and sees each move at once. Buttons and list gestures lead to
 * deplacer or deplacerAffichees, which let the element do the move, refresh the count and explain
 * what had to stay. Valider closes only when there is nothing to write or the write succeeds;
 * questions and errors go through m_interactions.
 */
#include "ui/DialogueUtilisations.h"

#include "db/Utilisations.h"
#include "model/Affectation.h"
#include "model/Diffusion.h"
#include "ui/Controles.h"
#include "ui/Deplacements.h"
#include "ui/Geometrie.h"
#include "ui/ListeVue.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString nomNUtilisentPas = QStringLiteral("N'utilisent pas");
// Used above the list and in the messages, so that a message names the list as the operator sees
// it.
const QString nomUtilisent = QStringLiteral("Utilisent");
const QString questionAnnuler = QStringLiteral("Voulez-vous fermer sans enregistrer les déplacements ?");

// Plain text, so that a label containing markup characters is shown as written.
QLabel* texte(const QString& t)
{
    auto* l = new QLabel(t);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Why configurations stay in "Utilisent": nothing the program writes deletes a
// detail row whose key is not positive. Names the one, or counts them.
QString refus(const QString& libelle, const QStringList& tenues)
{
    const QString pourquoi = QStringLiteral(
        "par une ligne de détail de clé négative ou nulle, qu'aucun enregistrement ne supprime.");
    if (tenues.size() == 1)
        return QStringLiteral("« %1 » reste dans « %2 » : cette configuration tient « %3 » %4")
            .arg(tenues.front(), nomUtilisent, libelle, pourquoi);
    // The number fills %1 first; the next call then fills the remaining markers %2, %3 and %4 in
    // order. Three entries give "3 configurations restent dans « Utilisent »…".
    return QStringLiteral("%1 configurations restent dans « %2 » : elles tiennent « %3 » %4")
        .arg(tenues.size())
        .arg(nomUtilisent, libelle, pourquoi);
}

// Goes by displayed position and converts each to its stored row, since entree() expects the
// latter. While a find is open, only the entries it shows are returned.
QStringList affichees(const TListe& liste)
{
    QStringList textes;
    for (int i = 0; i < liste.affichees(); ++i)
        textes << liste.entree(liste.ligneStockee(i)).texte;
    return textes;
}

}  // namespace

TDialogueUtilisations::TDialogueUtilisations(TUtilisationsElement& element, TInteractions interactions,
                                             Ecriture ecrire, QWidget* parent)
    : QDialog(parent), m_element(element), m_interactions(std::move(interactions)), m_ecrire(std::move(ecrire))
{
    setObjectName(QStringLiteral("dlgUtilisations"));
    setWindowTitle(QStringLiteral("Configurations de « %1 » (%2)")
                       .arg(element.libelle, QString::fromUtf8(Categories[std::size_t(element.categorie)].legende)));

    // Created in keyboard order: the two lists, Valider, Annuler.
    auto* non = nommer(new TListeVue(element.nUtilisentPas, this), "tvNUtilisentPas");
    auto* oui = nommer(new TListeVue(element.utilisent, this), "tvUtilisent");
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
    // Distances are derived from the page's rectangles: 32 - 24 = 8 here.
    chevrons->addSpacing(geometrie::boutonAjouter.top() - geometrie::listeDispo.top());
    chevrons->addWidget(ajouter);
    // QRect::bottom() is the last pixel inside, 55 for a top of 32 and a height of 24, hence the
    // extra 1: 64 - 55 - 1 = 8.
    chevrons->addSpacing(geometrie::boutonSupprimer.top() - geometrie::boutonAjouter.bottom() - 1);
    chevrons->addWidget(retirer);
    chevrons->addStretch();
    auto* bas = new QHBoxLayout;
    bas->addWidget(m_compte);
    bas->addStretch();
    bas->addWidget(valider);
    bas->addWidget(annuler);
    auto* grille = new QGridLayout(this);
    // The same with right(): 344 - 320 - 1 = 23.
    grille->setHorizontalSpacing(geometrie::boutonAjouter.left() - geometrie::listeDispo.right() - 1);
    grille->addWidget(texte(nomNUtilisentPas), 0, 0);
    grille->addWidget(texte(nomUtilisent), 0, 2);
    grille->addWidget(non, 1, 0);
    grille->addLayout(chevrons, 1, 1);
    grille->addWidget(oui, 1, 2);
    grille->addLayout(bas, 2, 0, 1, 3);

    // References to the element's own lists, so the lambdas that capture them stay valid after the
    // constructor returns.
    TListe& n = element.nUtilisentPas;
    TListe& u = element.utilisent;
    connect(ajouter, &QAbstractButton::clicked, this, [this, &n, &u] { deplacer(n, u); });
    connect(retirer, &QAbstractButton::clicked, this, [this, &n, &u] { deplacer(u, n); });
    lierDeplacements(
        non, n, true, [this, &n, &u] { deplacer(n, u); }, [this, &n, &u] { deplacerAffichees(n, u, true); });
    lierDeplacements(
        oui, u, false, [this, &n, &u] { deplacer(u, n); }, [this, &n, &u] { deplacerAffichees(u, n, false); });
    connect(valider, &QPushButton::clicked, this, &TDialogueUtilisations::valider);
    connect(annuler, &QPushButton::clicked, this, &TDialogueUtilisations::reject);
    actualiser();
    non->setFocus();
}

void TDialogueUtilisations::deplacer(TListe& source, TListe& cible)
{
    // Read before the move, which may change the selection. A negative value means nothing was
    // selected, and then a failed move is not reported.
    const int ligne = source.selectionnee();
    if (!m_element.DeplacerElement(source, cible) && ligne >= 0)
        m_interactions.signalerErreur(this, refus(m_element.libelle, {source.entree(ligne).texte}));
    actualiser();
}

void TDialogueUtilisations::deplacerAffichees(TListe& source, TListe& cible, bool ajout)
{
    // The question is asked from two entries on; a single one moves without it.
    const int nombre = source.affichees();
    if (nombre > 1 && !m_interactions.confirmer(this, questionDeplacerAffichees(ajout, nombre, nomUtilisent), {}))
        return;
    // What a find still shows afterwards is what had to stay.
    const bool restees = m_element.DeplacerAffichees(source, cible) > 0;
    // Before the message, so that the count behind the box is already right.
    actualiser();
    if (restees)
        m_interactions.signalerErreur(this, refus(m_element.libelle, affichees(source)));
}

void TDialogueUtilisations::valider()
{
    const TChangements changements = m_element.difference();
    // With nothing to write, the dialog closes without a question and without calling m_ecrire.
    if (changements.ajouts.isEmpty() && changements.retraits.isEmpty()) {
        accept();
        return;
    }
    const QString totaux = compteChangements(changements.ajouts.size(), changements.retraits.size());
    if (!m_interactions.confirmer(this, QStringLiteral("%1 : %2").arg(windowTitle(), totaux), {}))
        return;
    try {
        // An ErreurConfiguration leaves the dialog open with the moves still in the lists, so the
        // operator can try again. Any other exception passes through.
        m_ecrire(changements);
    } catch (const ErreurConfiguration& e) {
        // Stays -1 when the error carries no id or the id matches no configuration. The id is
        // tested in the loop condition, before it is dereferenced.
        int ligne = -1;
        for (int i = 0; e.idPDAC() && i < m_element.configurations.size(); ++i)
            if (m_element.configurations.at(i).IDPDAC == *e.idPDAC())
                ligne = i;
        // An empty name drops the « de » part from the message.
        const QString nom = nomConfiguration(m_element.configurations, ligne);
        m_interactions.signalerErreur(
            this, QStringLiteral("Erreur lors de l'enregistrement%1 : aucune configuration n'a été modifiée. (%2)")
                      .arg(nom.isEmpty() ? QString() : QStringLiteral(" de « %1 »").arg(nom), e.texte()));
        return;
    }
    accept();
}

// Escape and the window's close button also come through here, as QDialog routes both to reject(),
// so they ask the same question as Annuler. The moves already made in the element are not undone.
void TDialogueUtilisations::reject()
{
    if (m_element.bModifie && !m_interactions.confirmer(this, questionAnnuler, {}))
        return;
    QDialog::reject();
}

// With 12 entries in "Utilisent" out of 40 configurations, reads "Utilisé par 12 configurations
// sur 40".
void TDialogueUtilisations::actualiser()
{
    m_compte->setText(QStringLiteral("Utilisé par %1 configurations sur %2")
                          .arg(m_element.utilisent.taille())
                          .arg(m_element.configurations.size()));
}
