// The main window: its layout, moves by mouse, the configuration on display,
// station switches, Valider, Quitter and the close, a server lost or absent.

#include "Fenetre.h"

#include "ui/Controles.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

namespace {

qint64 attachementsDesAutres()
{
    return serveur::entiers("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                            "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
        .value(0);
}

}  // namespace

TEST_F(Fenetre, DispositionEtReglages)
{
    ouvrir();
    // "*" only while moves are pending.
    EXPECT_EQ(fenetre->windowHandle()->title(), QStringLiteral("Configuration"));
    EXPECT_EQ(fenetre->size(), QSize(950, 604));
    EXPECT_EQ(fenetre->font().family(), QStringLiteral("Calibri"));
    EXPECT_EQ(fenetre->font().pixelSize(), 12);
    EXPECT_EQ(QFontInfo(fenetre->font()).family(), QStringLiteral("Carlito"));  // Calibri's metric twin
    EXPECT_LE((fenetre->geometry().center() - fenetre->screen()->geometry().center()).manhattanLength(), 2);

    // The window's docking for three sizes; the controls inside keep their places.
    for (const QSize taille : {QSize(950, 604), QSize(1200, 800), QSize(800, 500)}) {
        fenetre->resize(taille);
        QTest::qWait(0);
        const int w = taille.width(), h = taille.height();
        const struct {
            const char* nom;
            QRect place;
        } places[] = {
            {"Panel1", {0, h - 41, w, 41}},       {"btnValider", {536, 8, 75, 25}},
            {"btnQuitter", {864, 8, 75, 25}},     {"Panel2", {0, 0, 225, h - 41}},
            {"tvStation", {1, 1, 223, h - 43}},   {"Panel3", {225, 0, w - 225, h - 41}},
            {"pc001", {0, 0, w - 225, h - 41}},
        };
        for (const auto& p : places)
            EXPECT_EQ(controle(p.nom)->geometry(), p.place) << p.nom << " à " << w << "x" << h;
    }

    auto* pc001 = controle<QTabWidget>("pc001");
    ASSERT_EQ(pc001->count(), 4);
    EXPECT_EQ(pc001->currentIndex(), 0);
    for (int i = 0; i < 4; ++i) {
        const TDefinitionCategorie& def = Categories[i];
        SCOPED_TRACE(def.legende);
        EXPECT_EQ(pc001->tabText(i), QString::fromUtf8(def.legende));
        EXPECT_EQ(pc001->tabBar()->tabRect(i).size(), QSize(120, 32));
        QWidget* page = pc001->widget(i);
        EXPECT_EQ(page->objectName(), QLatin1String(def.page));

        QStringList etiquettes;
        for (QLabel* l : page->findChildren<QLabel*>())
            etiquettes << QStringLiteral("%1@%2,%3").arg(l->text()).arg(l->x()).arg(l->y());
        etiquettes.sort();
        EXPECT_EQ(etiquettes, (QStringList{"Disponible@16,8", "Utilisé@392,8"}));

        const struct {
            const char* nom;
            QRect place;
        } places[] = {
            {def.listeDispo, {16, 24, 305, 489}},
            {def.listeUtil, {392, 24, 305, 489}},
            {def.boutonAjouter, {344, 32, 24, 24}},
            {def.boutonSupprimer, {344, 64, 24, 24}},
        };
        for (const auto& p : places) {
            QWidget* c = page->findChild<QWidget*>(QLatin1String(p.nom));
            ASSERT_NE(c, nullptr) << p.nom;
            EXPECT_EQ(c->geometry(), p.place) << p.nom;
        }
        for (const char* nom : {def.boutonAjouter, def.boutonSupprimer}) {
            auto* image = page->findChild<TImageBouton*>(QLatin1String(nom));
            EXPECT_EQ(image->focusPolicy(), Qt::NoFocus);
            EXPECT_EQ(image->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_EQ(image->icon().availableSizes(), (QList<QSize>{{24, 24}, {48, 48}})) << nom;
        }
        EXPECT_EQ(page->findChild<QWidget*>(QLatin1String(def.boutonAjouter))->accessibleName(),
                  QStringLiteral("Ajouter (%1)").arg(QString::fromUtf8(def.legende)));
    }

    // The nine lists: settings, and the model's own storage and selection.
    const QList<TListeVue*> listes = fenetre->findChildren<TListeVue*>();
    ASSERT_EQ(listes.size(), 9);
    for (TListeVue* v : listes) {
        SCOPED_TRACE(v->objectName().toStdString());
        EXPECT_EQ(v->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(v->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(v->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(v->selectionModel(), modele(v).selection());
        // Selection stays visible when the list does not have the focus.
        EXPECT_NE(v->palette().color(QPalette::Inactive, QPalette::Highlight),
                  v->palette().color(QPalette::Inactive, QPalette::Base));
    }
    EXPECT_EQ(&modele(vue("tvStation")), &fenetre->poste().donnees.tvStation);
    EXPECT_EQ(&modele(vue("tvArticleUtil")),
              &const_cast<TPoste&>(fenetre->poste()).donnees.categorie(TCategorie::Article).util);
}

TEST_F(Fenetre, ClicsEtDoubleClicsDeplacent)
{
    ouvrir();
    ASSERT_EQ(affichee(), 10);
    TListe& dispo = modele(vue("tvSecteurDispo"));
    TListe& util = modele(vue("tvSecteurUtil"));
    ASSERT_EQ(textes(dispo), (QStringList{"S2", "S3"}));
    ASSERT_EQ(textes(util), (QStringList{"S1"}));

    // The add picture moves the selected entry (the first after a load).
    cliquer("btnSecteur_Ajouter_Un");
    EXPECT_EQ(textes(dispo), (QStringList{"S3"}));
    EXPECT_EQ(textes(util), (QStringList{"S1", "S2"}));
    EXPECT_TRUE(modifiee());

    // A double-click on an entry moves that entry; on the empty area, the selected one.
    doubleCliquer("tvSecteurUtil", "S2");
    EXPECT_EQ(textes(dispo), (QStringList{"S3", "S2"}));
    EXPECT_EQ(textes(util), (QStringList{"S1"}));
    TListeVue* tvUtil = vue("tvSecteurUtil");
    QTest::mouseDClick(tvUtil->viewport(), Qt::LeftButton, {}, zoneVide(tvUtil));
    EXPECT_TRUE(textes(util).isEmpty());
    EXPECT_EQ(textes(dispo), (QStringList{"S3", "S2", "S1"}));

    // Nothing selected: neither the picture nor a double-click does anything.
    cliquer("btnSecteur_Supprimer_Un");
    QTest::mouseDClick(tvUtil->viewport(), Qt::LeftButton, {}, zoneVide(tvUtil));
    EXPECT_EQ(textes(dispo), (QStringList{"S3", "S2", "S1"}));

    // Only a primary-button press on an entry selects it; nothing clears the selection.
    TListeVue* tvDispo = vue("tvSecteurDispo");
    QWidget* zone = tvDispo->viewport();
    QTest::mouseClick(zone, Qt::LeftButton, {}, centreLigne(tvDispo, 1));
    EXPECT_EQ(dispo.selectionnee(), 1);
    QTest::mouseClick(zone, Qt::LeftButton, {}, zoneVide(tvDispo));
    EXPECT_EQ(dispo.selectionnee(), 1);
    QTest::mouseClick(zone, Qt::RightButton, {}, centreLigne(tvDispo, 2));
    EXPECT_EQ(dispo.selectionnee(), 1);
    QTest::mouseClick(zone, Qt::LeftButton, Qt::ControlModifier, centreLigne(tvDispo, 1));
    EXPECT_EQ(dispo.selectionnee(), 1);
    QTest::mousePress(zone, Qt::LeftButton, {}, centreLigne(tvDispo, 0));
    QTest::mouseMove(zone, centreLigne(tvDispo, 2));
    QTest::mouseRelease(zone, Qt::LeftButton, {}, centreLigne(tvDispo, 2));
    EXPECT_EQ(dispo.selectionnee(), 0);

    // Each page's controls act on their own category.
    page(3);
    cliquer("btnFiltre_Ajouter_Un");
    page(2);
    doubleCliquer("tvArticleDispo", "A2");
    EXPECT_EQ(textes(modele(vue("tvFiltreUtil"))), (QStringList{"F1"}));
    EXPECT_EQ(textes(modele(vue("tvArticleUtil"))), (QStringList{"A2"}));
    EXPECT_EQ(textes(modele(vue("tvArticleDispo"))), (QStringList{"A1"}));
    EXPECT_TRUE(script.questions.isEmpty());
}

// The configuration the pages show, and Valider writes to, is named next to
// the tabs whatever the station list shows: another selection, or a find
// that hides its entry.
TEST_F(Fenetre, LaConfigurationAfficheeEstNommee)
{
    serveur::executer({"INSERT INTO PDA_CONFIGURATION VALUES (11, 1)"});
    ouvrir();
    activer();
    auto* nom = controle<QLabel>("lblConfigurationAffichee");
    const auto lu = [&] { return std::pair(nom->text(), nom->accessibleName()); };
    EXPECT_EQ(lu(), std::pair(QStringLiteral("Nord (configuration 10)"),
                              QStringLiteral("Configuration affichée : Nord (configuration 10)")));
    cliquerStation(20);
    EXPECT_EQ(lu(), std::pair(QStringLiteral("Sud"), QStringLiteral("Configuration affichée : Sud")));

    cliquer("btnSecteur_Ajouter_Un");
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_Home);
    QTest::keyClick(tv, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(tv->champRecherche(), QStringLiteral("nord"));
    ASSERT_EQ(modele(tv).affichees(), 2);
    EXPECT_EQ(lu().first, QStringLiteral("Sud"));
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(serveur::details(20), (QList<qint64>{1, 2}));
    EXPECT_EQ(serveur::details(10), QList<qint64>{1});
    // Reloaded from the entry selected, as a save does.
    EXPECT_EQ(lu().first, QStringLiteral("Nord (configuration 10)"));

    // A long name is cut to its place, right of the tabs, and read in full.
    const QString longNom = QStringLiteral("Station de la Porte de Versailles, quai numéro 12, côté bus");
    serveur::executer({QStringLiteral("INSERT INTO STATION VALUES (3, '%1')").arg(longNom),
                       "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)"});
    fenetre.reset();
    ouvrir();
    nom = controle<QLabel>("lblConfigurationAffichee");
    cliquerStation(30);
    EXPECT_TRUE(nom->text().endsWith(QChar(0x2026))) << nom->text().toStdString();
    EXPECT_EQ(nom->accessibleName(), QStringLiteral("Configuration affichée : ") + longNom);
    QTabBar* onglets = controle<QTabWidget>("pc001")->tabBar();
    EXPECT_GE(nom->geometry().left(), onglets->geometry().right());
    EXPECT_LE(nom->geometry().right(), controle<QTabWidget>("pc001")->width());
}

// Ctrl+Z takes the last move back, Ctrl+Y and Ctrl+Shift+Z do it again, from
// the lists or their menus; a find field keeps those keys for its text. The
// entry comes back at its place, selected, and the page of the move is shown.
TEST_F(Fenetre, AnnulerEtRetablir)
{
    ajouterSecteurs();
    serveur::executer({"EXECUTE BLOCK AS DECLARE i INTEGER = 3; BEGIN WHILE (i <= 200) DO BEGIN "
                       "INSERT INTO ARTICLE VALUES (:i, 'A' || LPAD(:i, 3, '0')); i = i + 1; END END"});
    ouvrir();
    activer();
    TListeVue* dispo = vue("tvSecteurDispo");
    TListeVue* util = vue("tvSecteurUtil");
    TListe& lDispo = modele(dispo);
    TListe& lUtil = modele(util);
    const QStringList dispoCharge = textes(lDispo), utilCharge = textes(lUtil);

    // After the move of the entries shown, the two entries with their keys,
    // disabled while there is nothing to take back or do again.
    clicDroit(util, centreLigne(util, 0));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 6);  // then the item's configurations
    EXPECT_TRUE(actions[1]->isSeparator());
    QAction* annuler = actions[2];
    QAction* retablir = actions[3];
    EXPECT_EQ(annuler->text(), QStringLiteral("Annuler le déplacement"));
    EXPECT_EQ(annuler->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(retablir->text(), QStringLiteral("Rétablir le déplacement"));
    EXPECT_EQ(retablir->shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_FALSE(retablir->isEnabled());
    QTest::keyClick(menu, Qt::Key_Escape);

    dispo->setFocus();
    lDispo.selectionnerAffichee(3);
    const QString deplacee = selection("tvSecteurDispo");
    QTest::keyClick(dispo, Qt::Key_Right, Qt::ControlModifier);
    const QStringList dispoApres = textes(lDispo);
    ASSERT_EQ(textes(lUtil), utilCharge + QStringList{deplacee});

    // Per step: the list with the focus, the keys, and whether the move stands after them.
    const struct {
        TListeVue* focus;
        Qt::KeyboardModifiers modificateurs;
        Qt::Key touche;
        bool deplacee;
    } etapes[] = {
        {dispo, Qt::ControlModifier, Qt::Key_Z, false},
        {dispo, Qt::ControlModifier, Qt::Key_Y, true},
        {util, Qt::ControlModifier, Qt::Key_Z, false},
        {util, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, true},
        {dispo, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, true},  // nothing left to do again
        {util, Qt::ControlModifier, Qt::Key_Z, false},
    };
    for (const auto& e : etapes) {
        SCOPED_TRACE(QKeySequence(e.modificateurs | e.touche).toString().toStdString());
        e.focus->setFocus();
        QTest::keyClick(e.focus, e.touche, e.modificateurs);
        EXPECT_EQ(textes(lDispo), e.deplacee ? dispoApres : dispoCharge);
        EXPECT_EQ(textes(lUtil), e.deplacee ? utilCharge + QStringList{deplacee} : utilCharge);
        // Back at its place, selected; or, moved again, the entry now in its place.
        EXPECT_EQ(selection("tvSecteurDispo"), e.deplacee ? dispoApres.at(3) : deplacee);
        EXPECT_EQ(QApplication::focusWidget(), e.focus);
        EXPECT_EQ(annuler->isEnabled(), e.deplacee);
        EXPECT_EQ(retablir->isEnabled(), !e.deplacee);
        // Back where it was loaded, the lists still count as changed.
        EXPECT_TRUE(modifiee());
    }

    // In a find field Ctrl+Z takes the typing back, not the move.
    QTest::keyClick(dispo, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(dispo->champRecherche(), QStringLiteral("s"));
    QTest::keyClick(dispo->champRecherche(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dispo->champRecherche()->text(), QString());
    EXPECT_EQ(textes(lDispo), dispoApres);
    QTest::keyClick(dispo->champRecherche(), Qt::Key_Escape);

    // From the menu of the other page: the page of the move comes up, its list
    // takes the focus and shows the entry, selected at its place.
    page(2);
    TListeVue* articles = vue("tvArticleDispo");
    TListe& lArticles = modele(articles);
    articles->setFocus();
    lArticles.selectionner(150);
    const QString article = selection("tvArticleDispo");
    QTest::keyClick(articles, Qt::Key_Right, Qt::ControlModifier);
    articles->scrollToTop();
    page(0);
    util->setFocus();
    toucheMenu();
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->setActiveAction(annuler);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(controle<QTabWidget>("pc001")->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), articles);
    EXPECT_EQ(lArticles.entree(150).texte, article);
    EXPECT_EQ(selection("tvArticleDispo"), article);
    EXPECT_TRUE(articles->viewport()->rect().contains(articles->visualRect(articles->currentIndex())));

    // The question tells what a "Oui" writes; the save clears what could be taken back.
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(script.details, QStringList{QStringLiteral("Secteur : 1 ajout")});
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_FALSE(retablir->isEnabled());
    page(0);
    util->setFocus();
    const QStringList utilEnregistre = textes(lUtil);
    QTest::keyClick(util, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(textes(lUtil), utilEnregistre);

    // So does a load: an undo back where it was loaded still asks, and says nothing is written.
    QTest::keyClick(util, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(util, Qt::Key_Z, Qt::ControlModifier);
    script.reponses = {false};
    cliquerStation(20);
    EXPECT_EQ(script.details.last(), QStringLiteral("Aucun changement à enregistrer."));
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_FALSE(retablir->isEnabled());
}

TEST_F(Fenetre, ClicDansLaListeDesStations)
{
    // Per case: where the click lands, the answer, and what must be written and shown.
    const struct Cas {
        const char* nom;
        qint64 cible;  // configuration clicked; 0 for the empty area
        bool enAttente;
        bool reponse;
        QList<qint64> details10;
        qint64 affichee;
    } cas[] = {
        {"autre station, oui", 20, true, true, {1, 1001}, 20},
        {"autre station, non", 20, true, false, {1}, 20},
        {"même station, oui", 10, true, true, {1, 1001}, 10},
        {"zone vide, non", 0, true, false, {1}, 10},
        {"rien en attente", 20, false, false, {1}, 20},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        page(1);
        if (c.enAttente)
            cliquer("btnGroupe_Ajouter_un");
        script.reponses = {c.reponse};
        if (c.cible)
            cliquerStation(c.cible);
        else
            QTest::mouseClick(vue("tvStation")->viewport(), Qt::LeftButton, {}, zoneVide(vue("tvStation")));

        EXPECT_EQ(script.questions, c.enAttente ? QStringList{questionStation} : QStringList{});
        EXPECT_EQ(script.details, c.enAttente ? QStringList{"Groupe : 1 ajout"} : QStringList{});
        EXPECT_EQ(serveur::details(10), c.details10);
        EXPECT_EQ(serveur::details(20), (QList<qint64>{2}));
        EXPECT_EQ(affichee(), c.affichee);
        EXPECT_FALSE(modifiee());
        // The lists are those of the configuration shown, freshly loaded.
        const QStringList groupe = textes(modele(vue("tvGroupeUtil")));
        EXPECT_EQ(groupe, c.affichee == 10 && c.reponse && c.enAttente ? QStringList{"G1"} : QStringList{});
        EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))),
                  c.affichee == 10 ? QStringList{"S1"} : QStringList{"S2"});
        EXPECT_TRUE(script.erreurs.isEmpty());
        fenetre.reset();
    }
}

// A double-click in the station list is one click: one question, one load.
TEST_F(Fenetre, DoubleClicSurUneStation)
{
    ouvrir();
    int remises = 0;
    QObject::connect(&modele(vue("tvSecteurDispo")), &QAbstractItemModel::modelReset, [&] { ++remises; });
    TListeVue* tv = vue("tvStation");
    const auto doubleClic = [&](qint64 idPDAC) {
        const int ligne = soutien::ligneDeConfiguration(fenetre->poste().donnees, idPDAC);
        // Through the window, as the platform delivers it: press, release, double-click, release.
        QTest::mouseDClick(fenetre->windowHandle(), Qt::LeftButton, {},
                           tv->viewport()->mapTo(fenetre.get(), centreLigne(tv, ligne)));
    };
    cliquerStation(20);
    const int remisesParChargement = remises;
    ASSERT_GT(remisesParChargement, 0);

    remises = 0;
    cliquer("btnSecteur_Ajouter_Un");
    script.reponses = {false};
    doubleClic(10);
    EXPECT_EQ(script.questions, QStringList{questionStation});
    EXPECT_EQ(remises, remisesParChargement);
    EXPECT_EQ(affichee(), 10);
    EXPECT_FALSE(modifiee());
}

TEST_F(Fenetre, Valider)
{
    ouvrir();
    // Nothing pending: no question and no database work (a row added meanwhile stays unseen).
    serveur::executer({"INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000003, 10, 0, 3)"});
    cliquer("btnValider");
    EXPECT_TRUE(script.questions.isEmpty());
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1"}));

    // "Non": the moves stay pending, nothing is written.
    cliquer("btnSecteur_Ajouter_Un");
    script.reponses = {false};
    cliquer("btnValider");
    EXPECT_EQ(script.questions, QStringList{questionValider});
    EXPECT_TRUE(modifiee());
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 3}));
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1", "S2"}));

    // "Oui": written to the configuration shown, then reloaded in label order.
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(script.questions.size(), 2);
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(script.curseursPendantDialogue, (QList<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Quitter and the window's close: "&Oui" saves then ends; "&Non" ends without
// writing; Escape keeps Quitter's window with its moves and, on a close that
// cannot be turned down, saves. After a failed save one more question: ending
// loses the moves, "&Non" (its default) keeps them.
TEST_F(Fenetre, QuitterEtFermer)
{
    enum Sortie { Quitter, Fermer };
    const QString echec =
        QStringLiteral("L'enregistrement a échoué. Quitter quand même ? Les déplacements non enregistrés seront perdus.");
    const struct Cas {
        const char* nom;
        Sortie sortie;
        bool enAttente;
        QList<Reponse> reponses;
        bool echec;
        bool finie;  // the program ends, or the window closes
        QList<qint64> details10;
    } cas[] = {
        {"Quitter, oui", Quitter, true, {true}, false, true, {1, 1001}},
        {"Quitter, non", Quitter, true, {false}, false, true, {1}},
        {"Quitter sans changement", Quitter, false, {}, false, true, {1}},
        {"Quitter, Échap", Quitter, true, {TReponse::Annuler}, false, false, {1}},
        {"Quitter après un échec, oui", Quitter, true, {true, true}, true, true, {1}},
        {"Quitter après un échec, non", Quitter, true, {true, false}, true, false, {1}},
        {"fermer, oui", Fermer, true, {true}, false, true, {1, 1001}},
        {"fermer, non", Fermer, true, {false}, false, true, {1}},
        {"fermer, Échap", Fermer, true, {TReponse::Annuler}, false, true, {1, 1001}},
        {"fermer après un échec, oui", Fermer, true, {true, true}, true, true, {1}},
        {"fermer après un échec, Échap", Fermer, true, {true, TReponse::Annuler}, true, false, {1}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        if (c.echec)
            serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_TYPE <> 1)"});
        ouvrir();
        page(1);
        if (c.enAttente)
            cliquer("btnGroupe_Ajouter_un");
        script.reponses = c.reponses;
        const qint64 attachements = attachementsDesAutres();

        if (c.sortie == Quitter) {
            cliquer("btnQuitter");
            EXPECT_EQ(script.fins, c.finie ? 1 : 0);
            // The close handler does not run: the connection stays until the program ends.
            EXPECT_EQ(attachementsDesAutres(), attachements);
            if (c.finie)
                fenetre.reset();
        } else {
            EXPECT_EQ(fenetre->close(), c.finie);
            EXPECT_EQ(script.fins, 0);
            EXPECT_EQ(fenetre->isVisible(), !c.finie);
            EXPECT_EQ(fenetre->poste().base.dbZelvor.estOuverte(), !c.finie);
            EXPECT_EQ(fenetre->poste().donnees.lstStation.isEmpty(), c.finie);
        }
        QStringList questions;
        QList<TReponse> parDefaut;
        if (c.enAttente) {
            questions << questionQuitter;
            parDefaut << TReponse::Oui;
        }
        if (c.echec) {
            questions << echec;
            parDefaut << TReponse::Non;
        }
        EXPECT_EQ(script.questions, questions);
        EXPECT_EQ(script.parDefaut, parDefaut);
        EXPECT_EQ(serveur::details(10), c.details10);
        EXPECT_EQ(script.erreurs.size(), c.echec ? 1 : 0);
        if (c.echec) {
            EXPECT_TRUE(script.erreurs.value(0).startsWith(QStringLiteral("Erreur lors de l'enregistrement. (")));
        }
        if (c.finie) {
            EXPECT_EQ(attachementsDesAutres(), attachements - 1);
        } else {
            // Still there with its move, which a Valider writes once the cause is gone.
            EXPECT_TRUE(modifiee());
            EXPECT_EQ(textes(modele(vue("tvGroupeUtil"))), QStringList{"G1"});
            if (c.echec)
                serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});
            script.reponses = {true};
            cliquer("btnValider");
            EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 1001}));
            EXPECT_FALSE(modifiee());
        }
        fenetre.reset();
        if (c.echec && c.finie)
            serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});
    }
}

TEST_F(Fenetre, AttenteSurLesChargements)
{
    ouvrir();
    QList<Qt::CursorShape> pendantChargement;
    QObject::connect(&modele(vue("tvArticleDispo")), &QAbstractItemModel::modelAboutToBeReset,
                     [&] { pendantChargement << Script::curseur(); });
    cliquerStation(20);
    cliquer("btnSecteur_Ajouter_Un");
    script.reponses = {true};
    cliquer("btnValider");
    // The click's load and the one after the save.
    EXPECT_GE(pendantChargement.size(), 2);
    EXPECT_EQ(pendantChargement.count(Qt::WaitCursor), pendantChargement.size());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Fenetre, ServeurAbsentAuDemarrage)
{
    serveur::arreter();
    ouvrir();
    serveur::redemarrer();

    // One message, an empty window, and every control still answers.
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(QStringLiteral("Erreur lors de la connexion: "))) << script.erreurs[0].toStdString();
    EXPECT_TRUE(textes(modele(vue("tvStation"))).isEmpty());
    QTest::mouseClick(vue("tvStation")->viewport(), Qt::LeftButton, {}, zoneVide(vue("tvStation")));
    cliquer("btnSecteur_Ajouter_Un");
    cliquer("btnValider");
    cliquer("btnQuitter");
    EXPECT_EQ(script.fins, 1);
    EXPECT_TRUE(fenetre->close());
    EXPECT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.questions.isEmpty());
}

// A server that stops under an open window: each action reports its error,
// with the normal pointer, and the window goes on with the operator's move;
// once the server is back, the next action attaches again and Valider writes.
TEST_F(Fenetre, ServeurPerduPendantLaSession)
{
    ouvrir();
    cliquer("btnSecteur_Ajouter_Un");
    serveur::arreter();

    script.reponses = {true};
    cliquer("btnValider");
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(
        QStringLiteral("Erreur lors de l'enregistrement. (Le serveur ne peut pas être joint : ")))
        << script.erreurs[0].toStdString();
    EXPECT_TRUE(modifiee());
    // Escape on a station switch's question keeps the configuration and its move.
    script.reponses = {TReponse::Annuler};
    cliquerStation(20);
    EXPECT_EQ(affichee(), 10);
    EXPECT_TRUE(modifiee());
    EXPECT_EQ(script.curseursPendantDialogue.count(Qt::ArrowCursor), script.curseursPendantDialogue.size());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(fenetre->isVisible());

    serveur::redemarrer();
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(script.erreurs.size(), 1) << script.erreurs.join('\n').toStdString();
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2}));
    EXPECT_FALSE(modifiee());
    cliquerStation(20);
    EXPECT_EQ(affichee(), 20);
    EXPECT_EQ(script.erreurs.size(), 1);
}

// Every printable ISO8859_1 character reaches the screen as it is stored, in a
// font that has a glyph for it.
TEST_F(Fenetre, LibellesLatin1AffichesTelsQuels)
{
    QString tous;
    for (int code = 0x20; code <= 0xFF; ++code)
        if (code < 0x7F || code >= 0xA0)
            tous += QChar(char16_t(code));
    // Labels of at most 60 characters, written as bytes so that nothing is converted on the way in.
    QStringList libelles, sql;
    for (int debut = 0; debut < tous.size(); debut += 60) {
        libelles << tous.mid(debut, 60);
        QString octets;
        for (QChar c : libelles.last())
            octets += QStringLiteral("%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        sql << QStringLiteral("INSERT INTO ARTICLE_SECTEUR VALUES (%1, _ISO8859_1 x'%2')").arg(10 + debut).arg(octets);
    }
    serveur::executer(sql);
    ouvrir();

    TListeVue* v = vue("tvSecteurDispo");
    for (const QString& libelle : libelles)
        EXPECT_TRUE(textes(modele(v)).contains(libelle)) << libelle.toStdString();
    const QFontMetrics metriques(v->font());
    for (QChar c : tous)
        EXPECT_TRUE(metriques.inFont(c)) << "U+" << std::hex << int(c.unicode());
}
