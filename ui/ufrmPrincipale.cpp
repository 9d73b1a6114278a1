/*
 * Builds the main window, where entries move between paired lists for the configuration on
 * display, and ties its controls to the model and the database. Handlers go through executer,
 * which turns an exception into an error box and then refreshes the title's mark and the
 * configuration label. Long database work runs inside occuper: it holds the flag that makes
 * closeEvent refuse to close, and removes the progress dialog when the work ends or throws.
 * Pending moves are offered for saving before another configuration is loaded, before a copy and
 * before leaving. Questions and errors pass through demander and afficherErreur, which stay silent
 * once a stop signal has come.
 */
#include "ui/ufrmPrincipale.h"

#include "db/Diffusion.h"
#include "db/Lecteur.h"
#include "demarrage/Demarrage.h"
#include "demarrage/Signaux.h"
#include "model/Deplacement.h"
#include "ui/Controles.h"
#include "ui/PaireVues.h"
#include "ui/DialogueCopie.h"
#include "ui/DialogueConfigurationsElement.h"
#include "ui/Geometrie.h"
#include "ui/ListeAccessible.h"
#include "ui/ListeVue.h"
#include "ui/Progression.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace {

const QString questionStation = QStringLiteral("La configuration a été modifiée, voulez-vous l'enregistrer ?");
const QString questionValider = QStringLiteral("Etes-vous sûr(e) de vouloir valider cette configuration ?");
const QString questionQuitter = QStringLiteral("Voulez-vous enregistrer la configuration de la station ?");
// Asked only after enregistrer has failed and shown its own error, so it speaks of the consequence
// and not of the cause.
const QString questionEchec =
    QStringLiteral("L'enregistrement a échoué. Quitter quand même ? Les déplacements non enregistrés seront perdus.");

// Saves of more changes than this show their progress, and copies to more targets than this.
constexpr qsizetype seuilEnregistrement = 1000;
// The threshold itself shows nothing, since avancer returns while total <= seuil: a copy to 9
// targets runs without a dialog, one to 10 has it.
constexpr qsizetype seuilCopie = 9;
// A save whose server has sent nothing for this long says so and offers to stop waiting.
constexpr std::chrono::seconds silenceSignale(5);

const TProgression::Textes progressionEnregistrement{
    QStringLiteral("Enregistrement"), QStringLiteral("Enregistrement de la configuration…"),
    QStringLiteral("Changements enregistrés")};
// The progress callbacks of a copy keep a reference to one of these sets, not a copy, so the sets
// must outlive the calls; at namespace scope they do.
const TProgression::Textes progressionLecture{QStringLiteral("Copie de la configuration"),
                                              QStringLiteral("Lecture des configurations cibles…"),
                                              QStringLiteral("Configurations lues")};
const TProgression::Textes progressionCopie{QStringLiteral("Copie de la configuration"),
                                            QStringLiteral("Copie de la configuration…"),
                                            QStringLiteral("Configurations écrites")};
const TProgression::Textes progressionUtilisations{
    QStringLiteral("Enregistrement"), QStringLiteral("Enregistrement des configurations…"),
    QStringLiteral("Changements enregistrés")};

// Opens, from an item list, the configurations of its selected item.
const QKeySequence toucheUtilisations(Qt::CTRL | Qt::Key_U);

// The busy pointer while database work runs, the normal one while a dialog waits.
class Curseur {
public:
    // Qt stacks the override pointers, so these objects nest: a CurseurNormal inside a
    // CurseurAttente shows the arrow for a dialog, and its end brings the busy pointer back.
    explicit Curseur(Qt::CursorShape forme) { QGuiApplication::setOverrideCursor(forme); }
    ~Curseur() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore twice for a single push and take away the pointer of an enclosing
    // scope.
    Curseur(const Curseur&) = delete;
    Curseur& operator=(const Curseur&) = delete;
};
struct CurseurAttente : Curseur {
    CurseurAttente() : Curseur(Qt::WaitCursor) {}
};
struct CurseurNormal : Curseur {
    CurseurNormal() : Curseur(Qt::ArrowCursor) {}
};

QFrame* panneau(QWidget* parent, const char* nom, QFrame::Shape forme)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QLatin1String(nom));
    p->setFrameStyle(forme | QFrame::Sunken);
    return p;
}

// Hands back the pointer with its concrete type, so that a control can be created, named and
// placed in one expression and still be connected by its own signals.
template <class Controle>
Controle* placer(Controle* controle, const char* nom, QRect place)
{
    nommer(controle, nom)->setGeometry(place);
    return controle;
}

void etiquette(QWidget* page, const QString& texte, QPoint place)
{
    auto* l = new QLabel(texte, page);
    l->move(place);
    // No layout manages the label, so it must take the size of its text itself.
    l->adjustSize();
}

// The row of a configuration in the station list, -1 when it is not there.
int ligneDeConfiguration(const TAffectation& donnees, qint64 idPDAC)
{
    for (int i = 0; i < donnees.lstStation.size(); ++i)
        if (donnees.lstStation[i].IDPDAC == idPDAC)
            return i;
    return -1;
}

// Failures listed at the end of a copy, and moves the database had already made after a save, at most.
constexpr qsizetype lignesAffichees = 20;

// The first lignesAffichees lines, then how many more there are.
QString enumerer(const QStringList& lignes)
{
    // With 23 lines, the first 20 are shown and the last line reads "… et 3 autres"; with 20 or
    // fewer nothing is added.
    QString texte = lignes.mid(0, lignesAffichees).join(QLatin1Char('\n'));
    if (lignes.size() > lignesAffichees)
        texte += QStringLiteral("\n… et %1 autres").arg(lignes.size() - lignesAffichees);
    return texte;
}

}  // namespace

TfrmPrincipale::TfrmPrincipale(TInteractions interactions, QWidget* parent)
    : QWidget(parent),
      m_interactions(std::move(interactions)),
      m_poste()
{
    setObjectName(QStringLiteral("frmPrincipale"));
    // "*" while moves are pending, as the platform shows a modified document.
    setWindowTitle(QStringLiteral("Configuration[*]"));
    installerPolice();

    // Created in keyboard order: the bottom bar (Quitter before Valider), the
    // station pane, then the pages.
    QFrame* panel1 = panneau(this, "Panel1", QFrame::NoFrame);
    panel1->setFixedHeight(geometrie::hauteurPanel1);
    auto* btnQuitter = placer(new QPushButton(QStringLiteral("Quitter"), panel1), "btnQuitter", geometrie::btnQuitter);
    auto* btnValider = placer(new QPushButton(QStringLiteral("Valider"), panel1), "btnValider", geometrie::btnValider);
    // Return presses the button that has the focus, as on the platform the operators know.
    btnQuitter->setAutoDefault(true);
    btnValider->setAutoDefault(true);

    QFrame* panel2 = panneau(this, "Panel2", QFrame::Panel);
    panel2->setFixedWidth(geometrie::largeurPanel2);
    tvStation = new TListeVue(m_poste.donnees.tvStation, panel2);
    tvStation->setObjectName(QStringLiteral("tvStation"));
    tvStation->setAccessibleName(QStringLiteral("Stations"));
    auto* pile = new QVBoxLayout(panel2);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->addWidget(tvStation);

    QFrame* panel3 = panneau(this, "Panel3", QFrame::NoFrame);
    pc001 = new TPageControl(panel3);
    pc001->setObjectName(QStringLiteral("pc001"));
    lblConfigurationAffichee = new QLabel(pc001);
    lblConfigurationAffichee->setObjectName(QStringLiteral("lblConfigurationAffichee"));
    lblConfigurationAffichee->setTextFormat(Qt::PlainText);
    lblConfigurationAffichee->setFixedWidth(geometrie::largeurConfigurationAffichee);
    lblConfigurationAffichee->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblConfigurationAffichee->setContentsMargins(0, 0, geometrie::margeConfigurationAffichee, 0);
    pc001->setCornerWidget(lblConfigurationAffichee, Qt::TopRightCorner);
    auto* remplissage = new QVBoxLayout(panel3);
    remplissage->setContentsMargins(0, 0, 0, 0);
    remplissage->addWidget(pc001);
    // Must come before the pages are built: construirePage ends up in lierAnnulation, which adds
    // these two actions to each item list.
    creerAnnulation();
    for (TCategorieDonnees& cat : m_poste.donnees.categories())
        construirePage(cat);

    auto* haut = new QHBoxLayout;
    haut->setSpacing(0);
    haut->addWidget(panel2);
    haut->addWidget(panel3);
    auto* fenetre = new QVBoxLayout(this);
    fenetre->setContentsMargins(0, 0, 0, 0);
    fenetre->setSpacing(0);
    fenetre->addLayout(haut);
    fenetre->addWidget(panel1);

    connect(btnValider, &QPushButton::clicked, this, [this] { executer([this] { btnValiderClick(); }); });
    connect(btnQuitter, &QPushButton::clicked, this, [this] { executer([this] { btnQuitterClick(); }); });
    connect(tvStation, &TListeVue::clic, this, [this] { executer([this] { tvStationClick(); }); });
    // Return is a click on the selected entry; with none there is nothing to click.
    connect(tvStation, &TListeVue::validation, this, [this] {
        if (m_poste.donnees.tvStation.selectionnee() >= 0)
            executer([this] { tvStationClick(); });
    });

    mnuStation = new QMenu(this);
    mnuStation->setObjectName(QStringLiteral("mnuStation"));
    QAction* mnuCopierVers = mnuStation->addAction(QStringLiteral("Copier cette configuration vers…"));
    mnuCopierVers->setObjectName(QStringLiteral("mnuCopierVers"));
    connect(mnuCopierVers, &QAction::triggered, this, [this] { executer([this] { mnuCopierVersClick(); }); });
    // Mouse requests reach the viewport, keyboard ones the list.
    tvStation->installEventFilter(this);
    tvStation->viewport()->installEventFilter(this);

    resize(geometrie::fenetre);
    // Reads the size set just above, so the resize has to come first. The window is centred on the
    // whole screen, areas reserved for panels included.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->geometry()));

    // Comes last because executer refreshes the label and may show an error over the window, which
    // both need the controls above. A failed connection is reported, and the window still exists.
    executer([this] { FormCreate(); });
}

// Defined where TProgression is a complete type, which deleting the dialog held by m_progression
// requires.
TfrmPrincipale::~TfrmPrincipale() = default;

// The connections made here and in lierListe keep references to cat and its two lists, so these
// must stay at the same address as long as the page can send signals. The page is created without
// a parent; addTab takes it over.
void TfrmPrincipale::construirePage(TCategorieDonnees& cat)
{
    const QString legende = QString::fromUtf8(cat.def.legende);
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(cat.def.page));
    etiquette(page, QStringLiteral("Disponible"), geometrie::etiquetteDispo);
    etiquette(page, QStringLiteral("Utilisé"), geometrie::etiquetteUtil);
    auto* dispo = placer(new TListeVue(cat.dispo, page), cat.def.listeDispo, geometrie::listeDispo);
    auto* util = placer(new TListeVue(cat.util, page), cat.def.listeUtil, geometrie::listeUtil);
    auto* ajouter = placer(chevron(true, page), cat.def.boutonAjouter, geometrie::boutonAjouter);
    auto* supprimer = placer(chevron(false, page), cat.def.boutonSupprimer, geometrie::boutonSupprimer);
    dispo->setAccessibleName(QStringLiteral("Disponible (%1)").arg(legende));
    util->setAccessibleName(QStringLiteral("Utilisé (%1)").arg(legende));
    ajouter->setAccessibleName(QStringLiteral("Ajouter (%1)").arg(legende));
    supprimer->setAccessibleName(QStringLiteral("Retirer (%1)").arg(legende));

    connect(ajouter, &QAbstractButton::clicked, this, [this, &cat] { deplacer(cat.dispo, cat.util); });
    connect(supprimer, &QAbstractButton::clicked, this, [this, &cat] { deplacer(cat.util, cat.dispo); });
    lierListe(dispo, cat, true);
    lierListe(util, cat, false);

    pc001->addTab(page, legende);
}

void TfrmPrincipale::lierListe(TListeVue* vue, TCategorieDonnees& cat, bool ajout)
{
    // The side decides the direction: the available list (ajout) sends to the used one, and the
    // used list sends back. The closures below hold references to these lists, not to the local
    // names.
    TListe& source = ajout ? cat.dispo : cat.util;
    TListe& cible = ajout ? cat.util : cat.dispo;
    QMenu* menu = lierDeplacements(
        vue, source, ajout, [this, &source, &cible] { deplacer(source, cible); },
        [this, &source, &cible, ajout] { confirmerDeplacerAffichees(source, cible, ajout); });
    // The order of these calls is the order of the menu: the move of the shown entries, put there
    // by lierDeplacements, stays first, then undo and redo, then the configurations of the
    // selected entry.
    lierAnnulation(vue, menu);
    lierUtilisations(vue, menu, cat, source);
}

void TfrmPrincipale::lierUtilisations(TListeVue* vue, QMenu* menu, const TCategorieDonnees& cat, const TListe& source)
{
    // Copied into both the shortcut and the menu action. It holds references, not a snapshot, so
    // each use reads the selection of that moment; utilisationsClick itself copes with there being
    // none.
    const auto ouvrir = [this, &cat, &source] { executer([&] { utilisationsClick(cat, source); }); };
    // The key is the list's own, whatever the menu showed last; the menu only names it.
    new QShortcut(toucheUtilisations, vue, ouvrir, Qt::WidgetShortcut);
    menu->addSeparator();
    QAction* action = menu->addAction(QString());
    connect(action, &QAction::triggered, this, ouvrir);
    action->setShortcut(toucheUtilisations);
    // The text and the enabled state are worked out at each opening, since the selection may have
    // changed since the last one.
    connect(menu, &QMenu::aboutToShow, action, [action, &cat, &source] {
        const int ligne = source.selectionnee();
        action->setEnabled(ligne >= 0);
        if (ligne < 0) {
            action->setText(QStringLiteral("Configurations de l'entrée choisie…"));
            return;
        }
        // "&" marks a mnemonic in an action's text.
        QString libelle = cat.elements.at(source.entree(ligne).element).Libelle;
        libelle.replace(u'&', QStringLiteral("&&"));
        action->setText(QStringLiteral("Configurations de « %1 »…").arg(libelle));
    });
}

// One pair of actions serves all the item lists, because the moves of every category share a
// single undo stack.
void TfrmPrincipale::creerAnnulation()
{
    const QUndoStack& pile = m_poste.donnees.annulations;
    mnuAnnuler = new QAction(QStringLiteral("Annuler le déplacement"), this);
    mnuAnnuler->setObjectName(QStringLiteral("mnuAnnuler"));
    mnuAnnuler->setShortcut(QKeySequence::Undo);
    mnuRetablir = new QAction(QStringLiteral("Rétablir le déplacement"), this);
    mnuRetablir->setObjectName(QStringLiteral("mnuRetablir"));
    mnuRetablir->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* action : {mnuAnnuler, mnuRetablir}) {
        // With this context the keys work only while a widget that holds the action has the focus.
        // lierAnnulation adds the actions to the item lists, and the station list does not get
        // them.
        action->setShortcutContext(Qt::WidgetShortcut);
        // The stack signals changes only, so the state that goes with an empty stack has to be set
        // by hand.
        action->setEnabled(false);
    }
    connect(&pile, &QUndoStack::canUndoChanged, mnuAnnuler, &QAction::setEnabled);
    connect(&pile, &QUndoStack::canRedoChanged, mnuRetablir, &QAction::setEnabled);
    connect(mnuAnnuler, &QAction::triggered, this, [this] { executer([this] { annulerOuRetablir(false); }); });
    connect(mnuRetablir, &QAction::triggered, this, [this] { executer([this] { annulerOuRetablir(true); }); });
}

// Adding an action to the view gives it its keys there; adding it to the menu gives it a visible
// entry. Neither replaces the other.
void TfrmPrincipale::lierAnnulation(TListeVue* vue, QMenu* menu)
{
    vue->addAction(mnuAnnuler);
    vue->addAction(mnuRetablir);
    menu->addSeparator();
    menu->addAction(mnuAnnuler);
    menu->addAction(mnuRetablir);
}

void TfrmPrincipale::annulerOuRetablir(bool retablir)
{
    QUndoStack& pile = m_poste.donnees.annulations;
    if (retablir ? !pile.canRedo() : !pile.canUndo())
        return;
    // index() is the number of moves currently applied: at 3, undo acts on command 2 and redo on
    // command 3. The command is fetched first because undo or redo shifts the index. The cast
    // relies on this stack holding only TDeplacement commands.
    const auto* deplacement = static_cast<const TDeplacement*>(pile.command(pile.index() - (retablir ? 0 : 1)));
    retablir ? pile.redo() : pile.undo();
    // Its list has the entry selected; on another page, it takes the focus
    // that the hidden page's list had.
    const QList<TListeVue*> vues = pc001->findChildren<TListeVue*>();
    // The list is itself the model of its view, so comparing addresses finds the view of the list
    // the move names as its source, on whichever page it is.
    TListeVue* vue = *std::find_if(vues.cbegin(), vues.cend(),
                                   [&](const TListeVue* v) { return v->model() == &deplacement->source(); });
    // construirePage gives each list its page as direct parent, which is what makes this lookup
    // work; a container added between the two would break it.
    const int page = pc001->indexOf(vue->parentWidget());
    if (page != pc001->currentIndex()) {
        pc001->setCurrentIndex(page);
        vue->setFocus(Qt::OtherFocusReason);
    }
    vue->scrollTo(vue->currentIndex());
}

void TfrmPrincipale::FormCreate()
{
    {
        // The block ends the busy pointer as soon as the connection is made. If ConnecterBase
        // throws, unwinding restores the pointer before executer shows the error, and the line
        // after the block is skipped.
        CurseurAttente attente;
        ConnecterBase(m_poste, m_config, QCoreApplication::applicationDirPath());
    }
    pc001->setCurrentIndex(0);
}

void TfrmPrincipale::tvStationClick()
{
    // The list has already moved its selection to the clicked entry, so staying on the current
    // configuration means putting that selection back. Oui goes on only if the save succeeds; Non
    // goes on without saving.
    if (m_poste.donnees.bStationModifiee) {
        const TReponse reponse = demanderEnregistrement(questionStation);
        // The moves stay, with the configuration they belong to.
        if (reponse == TReponse::Annuler || (reponse == TReponse::Oui && !enregistrer(false))) {
            reselectionnerAffichee();
            return;
        }
    }
    CurseurAttente attente;
    m_poste.ChargerConfiguration();
}

// Leaves the selection alone when no configuration is on display, or when the list's find hides
// its entry, as there is then no shown row to select.
void TfrmPrincipale::reselectionnerAffichee()
{
    TListe& stations = m_poste.donnees.tvStation;
    const int affichee = m_poste.stationAffichee();
    if (affichee >= 0 && stations.ligneAffichee(affichee) >= 0)
        stations.selectionner(affichee);
}

void TfrmPrincipale::btnValiderClick()
{
    if (m_poste.donnees.bStationModifiee && demanderEnregistrement(questionValider) == TReponse::Oui)
        enregistrer(false);
}

void TfrmPrincipale::btnQuitterClick()
{
    if (m_poste.donnees.bStationModifiee) {
        switch (demanderEnregistrement(questionQuitter)) {
        case TReponse::Annuler:
            return;
        case TReponse::Oui:
            // The short circuit matters: the second question comes only after a failed save.
            // Turning it down keeps the window and its pending moves.
            if (!enregistrer(true) && !quitterQuandMeme())
                return;
            break;
        case TReponse::Non:
            break;
        }
    }
    // Reached when nothing was pending, when the answer was Non, when the save succeeded, or when
    // its failure was accepted.
    m_interactions.terminer();
}

bool TfrmPrincipale::quitterQuandMeme()
{
    // Non is the default answer, so accepting the box without thought does not lose the moves.
    return demander(questionEchec, {}, TReponse::Non) == TReponse::Oui;
}

void TfrmPrincipale::closeEvent(QCloseEvent* event)
{
    // The progress dialog lets events through: a close meanwhile would cut the
    // save or the copy short and close the connection under it. The window stays.
    if (m_occupee) {
        event->ignore();
        return;
    }
    // Starts as true so that an exception in FormClose, which executer reports, still lets the
    // window close; only an explicit false keeps it open.
    bool fermer = true;
    executer([&] { fermer = FormClose(); });
    if (fermer)
        event->accept();
    else
        event->ignore();
}

// Returns false in one case: a save was wanted, it failed, and the operator declined to leave
// anyway. Otherwise the connection is closed and the loaded data is dropped before the window
// goes.
bool TfrmPrincipale::FormClose()
{
    // The close cannot be turned down: Escape saves, as "&Oui" does.
    if (m_poste.donnees.bStationModifiee && demanderEnregistrement(questionQuitter) != TReponse::Non &&
        !enregistrer(true) && !quitterQuandMeme())
        return false;
    CurseurAttente attente;
    m_poste.base.dbZelvor.fermer();
    m_poste.donnees.lstStation.clear();
    for (TCategorieDonnees& cat : m_poste.donnees.categories())
        cat.elements.clear();
    return true;
}

bool TfrmPrincipale::eventFilter(QObject* objet, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && (objet == tvStation || objet == tvStation->viewport())) {
        // A mouse position comes in the coordinates of the object that got the event. indexAt
        // expects those of the viewport, so a position received by the list itself is converted
        // first. An empty position stands for the keyboard.
        const auto& menu = static_cast<const QContextMenuEvent&>(*event);
        if (menu.reason() == QContextMenuEvent::Keyboard)
            tvStationContextPopup(std::nullopt);
        else
            tvStationContextPopup(objet == tvStation ? tvStation->viewport()->mapFrom(tvStation, menu.pos()) : menu.pos());
        return true;
    }
    return QWidget::eventFilter(objet, event);
}

void TfrmPrincipale::tvStationContextPopup(std::optional<QPoint> souris)
{
    // The keyboard's menu is that of the selected entry, the mouse's that of
    // the entry under it; the list's rows are those its find shows.
    const TListe& stations = m_poste.donnees.tvStation;
    const int affichee = souris ? tvStation->indexAt(*souris).row() : stations.afficheeSelectionnee();
    if (affichee < 0)
        return;
    // Kept in a member because popup returns at once, before the action is chosen. The stored row
    // is what mnuCopierVersClick needs: if the find hides the first two entries, shown row 0 is
    // stored row 2.
    m_ligneMenu = stations.ligneStockee(affichee);
    const QModelIndex index = stations.index(affichee);
    // Has to come before visualRect is read below, or a selected entry scrolled out of sight would
    // put the menu away from the visible list.
    if (!souris)
        tvStation->scrollTo(index);
    mnuStation->popup(tvStation->viewport()->mapToGlobal(souris ? *souris : tvStation->visualRect(index).bottomLeft()));
    // Return takes it at once, and a screen reader reads it, as in the item lists' menus.
    mnuStation->setActiveAction(mnuStation->actions().constFirst());
}

void TfrmPrincipale::mnuCopierVersClick()
{
    const QList<TEnr_Data>& stations = m_poste.donnees.lstStation;
    // The row dates from the opening of the menu, so it is checked against the list as it is now.
    if (m_ligneMenu < 0 || m_ligneMenu >= stations.size())
        return;
    // Settled before any question is asked, so that the copy starts from the entry the menu was
    // opened on.
    const TConfigurationStation source{stations[m_ligneMenu].IDPDAC, nomConfiguration(stations, m_ligneMenu)};
    if (m_poste.donnees.bStationModifiee) {
        // The copy works from the database and does not see the window's lists: Oui makes the
        // pending moves part of it, Non copies what is already stored.
        const TReponse reponse = demanderEnregistrement(questionStation);
        if (reponse == TReponse::Annuler || (reponse == TReponse::Oui && !enregistrer(false)))
            return;
    }
    QList<TConfigurationStation> autres;
    // Compared by IDPDAC and not by row, which keeps the source out of its own targets.
    for (int i = 0; i < stations.size(); ++i)
        if (stations[i].IDPDAC != source.idPDAC)
            autres << TConfigurationStation{stations[i].IDPDAC, stations[i].Libelle};
    TDialogueCopie dialogue(source, autres, this);
    {
        CurseurNormal normal;
        if (dialogue.exec() != QDialog::Accepted)
            return;
    }
    copier(source, dialogue.cibles(), dialogue.mode());
}

// Goes twice to the database: planifier works out the changes, so that the question can give their
// numbers, and copier then writes them. A failed target does not stop the report on the others; it
// comes back as a result holding its error.
void TfrmPrincipale::copier(const TConfigurationStation& source, const QList<qint64>& cibles, TModeDiffusion mode)
{
    TDiffusion diffusion(m_poste.base);
    const auto suivi = [this](const TProgression::Textes& textes) -> TDiffusion::SuiviCibles {
        return [this, &textes](const TResultatCible&, qsizetype faites, qsizetype total) {
            avancer(textes, seuilCopie, faites, total);
        };
    };
    qsizetype ajouts = 0, retraits = 0;
    occuper([&] {
        for (const TResultatCible& r : diffusion.planifier(source.idPDAC, cibles, mode, suivi(progressionLecture))) {
            for (const auto& categories : r.plan.configurations())
                for (const TVoulu& v : categories) {
                    // Added up over all targets and categories: three targets that each gain 2
                    // entries and lose 1 give 6 additions and 3 removals.
                    ajouts += v.utilises.size();
                    retraits += v.nonUtilises.size();
                }
        }
    });
    const bool modeRemplacer = mode == TModeDiffusion::Remplacer;
    // A single arg call fills the four places in one pass, so a "%1" inside a station's name is
    // not taken for a place to fill.
    QString question = QStringLiteral("Copier « %1 » (%2) vers %3 : %4")
                           .arg(source.station, modeRemplacer ? QStringLiteral("Remplacer") : QStringLiteral("Ajouter"),
                                nombreConfigurations(cibles.size()), compteChangements(ajouts, retraits));
    // The warning is needed only if the displayed configuration is a target and still has pending
    // moves, which happens when the operator answered Non to saving them.
    const std::optional<qint64> affichee = m_poste.configurationAffichee();
    if (affichee && cibles.contains(*affichee) && m_poste.donnees.bStationModifiee)
        question += QStringLiteral("\nLa configuration affichée sera rechargée : ses déplacements non enregistrés "
                                   "seront perdus.");
    if (demander(question, {}, TReponse::Oui) != TReponse::Oui)
        return;

    QList<TResultatCible> resultats;
    occuper([&] { resultats = diffusion.copier(source.idPDAC, cibles, mode, suivi(progressionCopie)); });

    // Passing false drops the moves pending on a displayed target, as the question announced. When
    // the displayed configuration is not among the targets, nothing is reloaded and its moves
    // stay.
    rechargerAffichee(cibles, false);

    QStringList echecs;
    qsizetype deja = 0;
    for (const TResultatCible& r : resultats) {
        if (r.erreur) {
            // If the configuration is not in the station list the row is -1, and value() then
            // gives a default entry instead of failing; the message still carries the number.
            const int ligne = ligneDeConfiguration(m_poste.donnees, r.idPDAC);
            echecs << QStringLiteral("%1 (configuration %2) : %3")
                          .arg(m_poste.donnees.lstStation.value(ligne).Libelle, QString::number(r.idPDAC),
                               r.erreur->texte());
        } else {
            // Only targets that were written count here: the plan is compared with what the
            // database really changed.
            deja += nombreDejaFaits(dejaFaits(r.plan, r.bilan));
        }
    }
    if (deja > 0)
        m_interactions.informer(this, QStringLiteral("Copie faite. Dans la base, %1 des changements annoncés étaient "
                                                     "déjà faits.")
                                          .arg(deja));
    if (echecs.isEmpty())
        return;
    // The list of failures is joined on after both arg calls, so a "%" in a name or in an error
    // text is left as it is.
    afficherErreur(QStringLiteral("La copie a échoué pour %1 sur %2 ; celles-ci n'ont pas été modifiées, les autres "
                                  "ont été écrites.\n\n")
                       .arg(nombreConfigurations(echecs.size()))
                       .arg(cibles.size()) +
                   enumerer(echecs));
}

void TfrmPrincipale::rechargerAffichee(const QList<qint64>& ecrites, bool rejouer)
{
    // By its entry, which the station list's find may hide: the pages then
    // show it again, and the list keeps its own selection.
    const int affichee = m_poste.stationAffichee();
    // Nothing to do with no configuration on display (a negative row) or when the one shown was
    // not written: its lists still match the database.
    if (affichee < 0 || !ecrites.contains(m_poste.donnees.lstStation.at(affichee).IDPDAC))
        return;
    CurseurAttente attente;
    // Must be read before chargerStation replaces the lists they are drawn from. Without rejouer
    // the list stays empty, and the last call has nothing to replay.
    const QList<TAffectation::TMouvement> mouvements = rejouer ? m_poste.donnees.mouvements() : QList<TAffectation::TMouvement>();
    TListe& stations = m_poste.donnees.tvStation;
    if (stations.ligneAffichee(affichee) >= 0)
        stations.selectionner(affichee);
    m_poste.chargerStation(affichee);
    m_poste.donnees.rejouer(mouvements);
}

// Tells the operator which announced moves changed nothing because the database already had them.
// nom turns one such fact and a key into a line of text, since only the caller knows whether items
// or configurations should be named.
void TfrmPrincipale::informerDejaFaits(const TIntentions& annonce, const TBilan& bilan,
                                       const std::function<QString(const TDejaFait&, qint64)>& nom, QWidget* dialogue)
{
    const QList<TDejaFait> faits = dejaFaits(annonce, bilan);
    if (faits.isEmpty() || TSignauxArret::recu())
        return;
    const qsizetype n = nombreDejaFaits(faits);
    CurseurNormal normal;
    // The names are appended after arg has run, so a "%" in them cannot be mistaken for a place to
    // fill. With 3 moves the heading is plural, and at most 20 lines follow.
    m_interactions.informer(dialogue ? dialogue : this,
                            QStringLiteral("Enregistré. Dans la base, %1 :\n\n")
                                    .arg(n > 1 ? QStringLiteral("%1 déplacements étaient déjà faits").arg(n)
                                               : QStringLiteral("un déplacement était déjà fait")) +
                                enumerer(lignesDejaFaits(faits, nom)));
}

// Reads the item's configurations afresh from the database, lets the dialog edit them, and gives
// it ecrire to save with. Once the dialog is accepted, the displayed configuration is reloaded if
// it was among those written.
void TfrmPrincipale::utilisationsClick(const TCategorieDonnees& cat, const TListe& source)
{
    const int ligne = source.selectionnee();
    if (ligne < 0)
        return;
    TConfigurationsElement element;
    element.categorie = cat.def.categorie;
    element.cle = cat.elements.at(source.entree(ligne).element).IDData;
    {
        CurseurAttente attente;
        TLecteur::TElementLu lu = TLecteur(m_poste.base).element(element.categorie, element.cle);
        element.libelle = lu.libelle;
        element.remplirConfigurations(std::move(lu.configurations));
    }

    TIntentions ecrites;
    TBilan bilan;
    const auto ecrire = [&](const TIntentions& intentions) {
        occuper([&] {
            bilan = TEcrivain(m_poste.base).ecrire(intentions, [this](qsizetype faits, qsizetype total) {
                avancer(progressionUtilisations, seuilEnregistrement, faits, total);
            });
        });
        // Set only once the write has returned: if it throws, ecrites does not take in intentions
        // that were not written.
        ecrites = intentions;
    };
    // Questions and errors go through the window's own methods, which keeps their silence after a
    // stop signal, with the dialog passed on as parent of the boxes.
    const TInteractions interactions{
        [this](QWidget* dialogue, const QString& question, const QString& details, TReponse parDefaut) {
            return demander(question, details, parDefaut, dialogue);
        },
        [this](QWidget* dialogue, const QString& texte) { afficherErreur(texte, dialogue); },
        m_interactions.informer, {}};
    TDialogueConfigurationsElement dialogue(element, interactions, ecrire, this);
    {
        CurseurNormal normal;
        if (dialogue.exec() != QDialog::Accepted)
            return;
    }
    // The window's other moves on the configuration on display stay pending.
    rechargerAffichee(ecrites.configurations().keys(), true);
    const QStringList noms = nomsConfigurations(element.elements);
    // The key is ignored because the item is the same for every line; what tells the lines apart
    // is the configuration, shown by its number if it is not among those read.
    informerDejaFaits(ecrites, bilan, [&](const TDejaFait& fait, qint64) {
        for (int i = 0; i < element.elements.size(); ++i)
            if (element.elements.at(i).IDPDAC == fait.idPDAC)
                return QStringLiteral("« %1 »").arg(noms.at(i));
        return QString::number(fait.idPDAC);
    });
}

void TfrmPrincipale::deplacer(TListe& source, TListe& cible)
{
    executer([&] { m_poste.donnees.DeplacerElement(source, cible); });
}

// Shows its own error and returns false, so callers only decide whether to stay. bSansRechargement
// is true when leaving: the report on moves already made is then skipped too.
bool TfrmPrincipale::enregistrer(bool bSansRechargement)
{
    // Taken once and used for the write, its completion and the report, so that all three speak of
    // the same changes.
    const TIntentions intentions = m_poste.intentionsEnregistrement();
    TBilan bilan;
    try {
        occuper([&] {
            bilan = ecrireEnAttendant(intentions);
            // Not reached when the write throws: the save is completed only after the database has
            // accepted it.
            m_poste.terminerEnregistrement(bSansRechargement, intentions);
        });
    } catch (const std::exception& e) {
        afficherErreur(QString::fromUtf8(e.what()));
        return false;
    }
    if (!bSansRechargement)
        informerDejaFaits(intentions, bilan, [this](const TDejaFait& fait, qint64 cle) {
            return QStringLiteral("« %1 » (%2)")
                .arg(m_poste.donnees.libelle(fait.categorie, cle),
                     QString::fromUtf8(Categories[std::size_t(fait.categorie)].legende));
        });
    return true;
}

// Writes in a second thread while this one keeps the window alive, counts the silence and shows
// the progress. The thread works on this function's locals by reference, so nothing may leave the
// function before join.
TBilan TfrmPrincipale::ecrireEnAttendant(const TIntentions& intentions)
{
    using Horloge = std::chrono::steady_clock;
    std::atomic<qsizetype> faits{0}, total{0};
    // Starts at the current time, so silence is also measured for a server that never sends a
    // first answer. It is kept as a tick count to be shared as a plain atomic number.
    std::atomic<Horloge::rep> nouvelles{Horloge::now().time_since_epoch().count()};
    std::atomic<bool> fini{false};
    std::mutex garde;
    std::condition_variable finie;
    TBilan bilan;
    // Neither this nor bilan is atomic: the thread writes them, and they are read only after join,
    // which orders the two.
    std::exception_ptr erreur;
    QEventLoop boucle;
    std::thread ecriture([&] {
        try {
            bilan = m_poste.ecrireConfiguration(intentions, [&](qsizetype f, qsizetype t) {
                faits = f;
                total = t;
                nouvelles = Horloge::now().time_since_epoch().count();
                // Ends the short wait below early: with 1001 changes or more the dialog is due at
                // once.
                if (t > seuilEnregistrement)
                    finie.notify_all();
            });
        } catch (...) {
            // An exception leaving a thread's function would end the program; it is carried over
            // to the caller's thread instead.
            erreur = std::current_exception();
        }
        {
            // Set under the lock so that the change cannot fall between the waiter's test and its
            // sleep, where the notification would be lost.
            const std::lock_guard verrou(garde);
            fini = true;
        }
        finie.notify_all();
        // The main thread may already have seen fini and left its loop by now; boucle still
        // exists, because join comes before the end of its scope.
        QMetaObject::invokeMethod(&boucle, [] {}, Qt::QueuedConnection);  // wakes the loop below
    });
    // Most saves end within a moment: the window's events then wait, as
    // during any other short call to the server. A long one shows its dialog
    // from its start.
    {
        std::unique_lock verrou(garde);
        // Waits at most 100 ms, without handling events, for the end of the write or for a total
        // above the threshold. A quick save therefore shows nothing.
        finie.wait_for(verrou, std::chrono::milliseconds(TProgression::intervalle),
                       [&] { return fini.load() || total.load() > seuilEnregistrement; });
    }
    if (!fini && total > seuilEnregistrement)
        avancer(progressionEnregistrement, seuilEnregistrement, 0, total);
    // With WaitForMoreEvents the loop sleeps until an event arrives. This timer provides one every
    // 100 ms, without which neither the count nor the silence would move on while the server says
    // nothing.
    QTimer reveil;
    connect(&reveil, &QTimer::timeout, &boucle, [] {});
    reveil.start(int(TProgression::intervalle));
    bool arretRelie = false;
    while (!fini) {
        const qsizetype f = faits, t = total;
        // Equal counts are left out because avancer would then remove the dialog, while the thread
        // may still be at work until fini is set.
        if (t > seuilEnregistrement && f < t)
            avancer(progressionEnregistrement, seuilEnregistrement, f, t);
        const auto silence = Horloge::now() - Horloge::time_point(Horloge::duration(nouvelles.load()));
        if (silence >= silenceSignale) {
            // A save below the threshold has no dialog so far; a silent server gives it one
            // whatever the number of changes.
            if (!m_progression)
                m_progression = std::make_unique<TProgression>(this, progressionEnregistrement);
            // Connected once per save: this passage runs again at each turn while the silence
            // lasts, and each further connection would repeat the call for one click. The click
            // does not end the loop, which still waits for the thread.
            if (!arretRelie) {
                connect(m_progression.get(), &TProgression::arretDemande, this, [this] { m_poste.base.arreterAttente(); });
                arretRelie = true;
            }
            // The cast cuts to whole seconds: a silence of 5.3 s is announced as 5 s.
            m_progression->sansNouvelles(std::chrono::duration_cast<std::chrono::seconds>(silence).count());
        }
        // The window takes no input while the server works; the dialog does, once it is shown.
        const bool dialogue = m_progression && m_progression->isVisible();
        // Excluded input events are not lost: they stay queued until the loop is over. Once the
        // dialog is visible they are let through for its button, and its application modality
        // keeps them from the window.
        boucle.processEvents((dialogue ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
                             QEventLoop::WaitForMoreEvents);
    }
    ecriture.join();
    // Rethrown in the main thread, where enregistrer catches it and shows the message.
    if (erreur)
        std::rethrow_exception(erreur);
    return bilan;
}

// The guard also runs when travail throws, so the window cannot stay marked as busy, and the
// progress dialog is gone before any error box opens.
template <class Travail>
void TfrmPrincipale::occuper(Travail&& travail)
{
    CurseurAttente attente;
    m_occupee = true;
    const auto fin = qScopeGuard([this] {
        m_progression.reset();
        m_occupee = false;
    });
    travail();
}

void TfrmPrincipale::avancer(const TProgression::Textes& textes, qsizetype seuil, qsizetype faits, qsizetype total)
{
    if (total <= seuil)
        return;
    // The last count removes the dialog rather than showing a full bar, so that nothing modal is
    // left in front of what follows.
    if (faits == total) {
        m_progression.reset();
        return;
    }
    // The texts serve only to create the dialog; an existing one keeps those it was opened with.
    if (!m_progression)
        m_progression = std::make_unique<TProgression>(this, textes);
    m_progression->avancer(faits, total);
}

void TfrmPrincipale::confirmerDeplacerAffichees(TListe& source, TListe& cible, bool ajout)
{
    // Counts the entries the find leaves visible, the only ones this moves. A single entry moves
    // without a question.
    const int nombre = source.affichees();
    if (nombre > 1 && demander(questionDeplacerAffichees(ajout, nombre, QStringLiteral("Utilisé"))) != TReponse::Oui)
        return;
    executer([&] { m_poste.donnees.DeplacerAffichees(source, cible); });
}

// The common frame of the handlers. An exception stops the handler where it stands and is shown;
// it does not reach Qt's event loop, which is not meant to carry exceptions.
template <class Gestionnaire>
void TfrmPrincipale::executer(Gestionnaire&& gestionnaire)
{
    try {
        gestionnaire();
    } catch (const std::exception& e) {
        afficherErreur(QString::fromUtf8(e.what()));
    }
    // Outside the try, so the title and the label are brought up to date after a failure too, when
    // part of the handler may have taken effect.
    montrerConfigurationAffichee();
}

void TfrmPrincipale::montrerConfigurationAffichee()
{
    setWindowModified(m_poste.donnees.bStationModifiee);
    const QString nom = nomConfiguration(m_poste.donnees.lstStation, m_poste.stationAffichee());
    const QString texte = nom.isEmpty() ? QString() : QStringLiteral("Configuration affichée : ") + nom;
    // Compared with the accessible name, which holds the full text; the label's own text may be
    // cut, and two long names could look the same there.
    if (lblConfigurationAffichee->accessibleName() == texte)
        return;
    // Cut to its place, in full for the mouse and for screen readers.
    const int largeur = lblConfigurationAffichee->contentsRect().width();
    lblConfigurationAffichee->setText(lblConfigurationAffichee->fontMetrics().elidedText(nom, Qt::ElideRight, largeur));
    lblConfigurationAffichee->setToolTip(texte);
    lblConfigurationAffichee->setAccessibleName(texte);
}

// Once a signal has come the program is ending: nothing more is asked, so
// nothing more is saved, and the failures of the interrupted database calls
// are not shown.
TReponse TfrmPrincipale::demander(const QString& question, const QString& details, TReponse parDefaut,
                                  QWidget* dialogue)
{
    if (TSignauxArret::recu())
        return TReponse::Non;
    CurseurNormal normal;
    return m_interactions.confirmer(dialogue ? dialogue : this, question, details, parDefaut);
}

TReponse TfrmPrincipale::demanderEnregistrement(const QString& question)
{
    // The details come from the same intentions that enregistrer asks for, so the operator is
    // shown what a save would write.
    return demander(question, detailChangements(m_poste.intentionsEnregistrement()));
}

void TfrmPrincipale::afficherErreur(const QString& texte, QWidget* dialogue)
{
    m_progression.reset();  // the error of a long save, shown once its dialog is gone
    // Tested after the progress dialog is removed: a stop signal silences the message but does not
    // leave the dialog on screen.
    if (TSignauxArret::recu())
        return;
    CurseurNormal normal;
    m_interactions.signalerErreur(dialogue ? dialogue : this, texte);
}
