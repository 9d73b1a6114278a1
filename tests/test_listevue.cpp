// The lists: the list view on its own over many entries, and in the window
// the keyboard, the finds and the move of the entries shown.

#include "Fenetre.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include <functional>

namespace {

// A list of n entries "Article 000000", "Article 000001"...
void remplirArticles(TListe& liste, int n)
{
    TListe::Remplissage remplissage(liste);
    for (int i = 0; i < n; ++i)
        remplissage.ajouter({QStringLiteral("Article %1").arg(i, 6, 10, QLatin1Char('0')), i});
}

}  // namespace

TEST_F(Fenetre, OrdreDuClavier)
{
    ouvrir();
    QApplication::setActiveWindow(fenetre.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre.get()));
    controle("btnQuitter")->setFocus();
    QStringList ordre;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        ordre << (qobject_cast<QTabBar*>(f) ? f->parentWidget()->objectName() : f->objectName());
    }
    EXPECT_EQ(ordre, (QStringList{"btnValider", "tvStation", "pc001", "tvSecteurDispo", "tvSecteurUtil", "btnQuitter"}));

    // Arrow keys and Space move the selection and nothing else: no load, no
    // move; Return is a click on the selected entry.
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    ASSERT_EQ(affichee(), 10);
    QTest::keyClick(tv, Qt::Key_Down);
    EXPECT_EQ(modele(tv).selectionnee(), 1);
    QTest::keyClick(tv, Qt::Key_Space);
    EXPECT_EQ(affichee(), 10);
    QTest::keyClick(tv, Qt::Key_Return);
    EXPECT_EQ(affichee(), 20);
    EXPECT_FALSE(modifiee());

    // Return presses the focused button.
    cliquer("btnSecteur_Ajouter_Un");
    script.reponses = {false};
    controle("btnValider")->setFocus();
    QTest::keyClick(controle("btnValider"), Qt::Key_Return);
    EXPECT_EQ(script.questions, QStringList{questionValider});
}

// Each key on an item list runs the handler of that list's double-click, or nothing.
TEST_F(Fenetre, ClavierDansLesListes)
{
    const QStringList dispo0{"S2", "S3"}, util0{"S1"};
    const struct {
        const char* nom;
        const char* liste;
        Qt::Key touche;
        Qt::KeyboardModifiers modificateurs;
        QStringList dispo, util;
    } cas[] = {
        {"Entrée dans Disponible", "tvSecteurDispo", Qt::Key_Return, {}, {"S3"}, {"S1", "S2"}},
        {"Entrée du pavé dans Utilisé", "tvSecteurUtil", Qt::Key_Enter, Qt::KeypadModifier, {"S2", "S3", "S1"}, {}},
        {"Ctrl+Droite dans Disponible", "tvSecteurDispo", Qt::Key_Right, Qt::ControlModifier, {"S3"}, {"S1", "S2"}},
        {"Ctrl+Gauche dans Utilisé", "tvSecteurUtil", Qt::Key_Left, Qt::ControlModifier, {"S2", "S3", "S1"}, {}},
        {"Ctrl+Gauche dans Disponible", "tvSecteurDispo", Qt::Key_Left, Qt::ControlModifier, dispo0, util0},
        {"Ctrl+Droite dans Utilisé", "tvSecteurUtil", Qt::Key_Right, Qt::ControlModifier, dispo0, util0},
        {"Droite seule", "tvSecteurDispo", Qt::Key_Right, {}, dispo0, util0},
        {"Entrée avec Maj", "tvSecteurDispo", Qt::Key_Return, Qt::ShiftModifier, dispo0, util0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        activer();
        TListeVue* v = vue(c.liste);
        v->setFocus();
        QTest::keyClick(v, c.touche, c.modificateurs);
        EXPECT_EQ(textes(modele(vue("tvSecteurDispo"))), c.dispo);
        EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), c.util);
        const bool deplace = c.dispo != dispo0;
        EXPECT_EQ(modifiee(), deplace);
        // The source reselects as after a double-click; the focus stays.
        if (deplace && v->objectName() == QLatin1String("tvSecteurDispo")) {
            EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("S3"));
        }
        EXPECT_EQ(QApplication::focusWidget(), v);
        EXPECT_TRUE(script.questions.isEmpty());
        fenetre.reset();
    }
}

// Return in the station list asks and loads as a click on the selected entry does.
TEST_F(Fenetre, EntreeDansLaListeDesStations)
{
    ouvrir();
    activer();
    cliquer("btnSecteur_Ajouter_Un");
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_Down);
    EXPECT_TRUE(script.questions.isEmpty());
    script.reponses = {true};
    QTest::keyClick(tv, Qt::Key_Return);
    EXPECT_EQ(script.questions, QStringList{questionStation});
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2}));
    EXPECT_EQ(affichee(), 20);
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(QApplication::focusWidget(), tv);
    // The first entry as well.
    QTest::keyClick(tv, Qt::Key_Home);
    QTest::keyClick(tv, Qt::Key_Return);
    EXPECT_EQ(affichee(), 10);

    // A find that shows no station leaves nothing selected: Return does nothing.
    cliquer("btnSecteur_Ajouter_Un");
    QTest::keyClick(tv, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(tv->champRecherche(), QStringLiteral("zz"));
    QTest::keyClick(tv->champRecherche(), Qt::Key_Return);
    EXPECT_EQ(script.questions.size(), 1);
    EXPECT_EQ(affichee(), 10);
    EXPECT_TRUE(modifiee());
}

// In a list with entries but none selected, the first key selects where the
// cursor enters: the first entry, the last for End.
TEST_F(Fenetre, SansSelectionLaPremiereToucheEntreEnTete)
{
    const struct {
        Qt::FocusReason raison;
        Qt::Key touche;
        const char* attendue;
    } cas[] = {
        {Qt::TabFocusReason, Qt::Key_Down, "S2"},   {Qt::MouseFocusReason, Qt::Key_Down, "S2"},
        {Qt::TabFocusReason, Qt::Key_Up, "S2"},     {Qt::TabFocusReason, Qt::Key_PageDown, "S2"},
        {Qt::TabFocusReason, Qt::Key_End, "S3"},    {Qt::OtherFocusReason, Qt::Key_Home, "S2"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << "raison " << c.raison << ", touche " << std::hex << c.touche);
        SetUp();
        script = {};
        ouvrir();
        activer();
        // "Utilisé" emptied, then given S2 and S3, which arrive unselected.
        cliquer("btnSecteur_Supprimer_Un");
        cliquer("btnSecteur_Ajouter_Un");
        cliquer("btnSecteur_Ajouter_Un");
        TListeVue* util = vue("tvSecteurUtil");
        ASSERT_EQ(textes(modele(util)), (QStringList{"S2", "S3"}));
        ASSERT_EQ(modele(util).selectionnee(), -1);
        util->setFocus(c.raison);
        QTest::keyClick(util, c.touche);
        EXPECT_EQ(selection("tvSecteurUtil"), QString::fromUtf8(c.attendue));
        QTest::keyClick(util, Qt::Key_Down);
        EXPECT_EQ(selection("tvSecteurUtil"), QStringLiteral("S3"));
        fenetre.reset();
    }
}

TEST_F(Fenetre, RechercheDansUneListe)
{
    ajouterSecteurs();
    ouvrir();
    activer();
    TListeVue* dispo = vue("tvSecteurDispo");
    TListe& lDispo = modele(dispo);
    const QStringList tous = textes(lDispo);
    ASSERT_EQ(tous.size(), 7);
    QLineEdit* champ = dispo->champRecherche();
    EXPECT_FALSE(champ->isVisible());

    // Ctrl+F: the field over the list's bottom edge, inside it; no row under it.
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(champ->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), champ);
    EXPECT_EQ(champ->accessibleName(), QStringLiteral("Rechercher dans Disponible (Secteur)"));
    EXPECT_EQ(dispo->geometry(), QRect(16, 24, 305, 489));
    EXPECT_TRUE(dispo->rect().contains(champ->geometry()));
    EXPECT_GE(champ->geometry().bottom(), dispo->height() - 1 - dispo->frameWidth());
    EXPECT_LT(dispo->viewport()->geometry().bottom(), champ->geometry().top());
    // While open, it comes right after its list in the keyboard order.
    QTest::keyClick(champ, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), vue("tvSecteurUtil"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), champ);

    // Case and accents ignored; the first match selected; the keys act on the list.
    QTest::keyClicks(champ, QStringLiteral("creme"));
    EXPECT_EQ(montrees(lDispo), (QStringList{"Crème", "Crèmerie"}));
    EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("Crème"));
    QTest::keyClick(champ, Qt::Key_Down);
    EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("Crèmerie"));
    QTest::keyClick(champ, Qt::Key_Return);
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1", "Crèmerie"}));
    EXPECT_EQ(montrees(lDispo), QStringList{"Crème"});
    EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("Crème"));
    EXPECT_TRUE(modifiee());
    EXPECT_EQ(QApplication::focusWidget(), champ);

    // Escape: everything shown again, the selection kept, the focus back on the list.
    QTest::keyClick(champ, Qt::Key_Escape);
    EXPECT_FALSE(champ->isVisible());
    EXPECT_EQ(montrees(lDispo), textes(lDispo));
    EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("Crème"));
    EXPECT_EQ(QApplication::focusWidget(), dispo);
    EXPECT_EQ(dispo->viewport()->geometry().bottom(), dispo->height() - 1 - dispo->frameWidth());

    // Each list keeps its own find.
    TListeVue* util = vue("tvSecteurUtil");
    util->setFocus();
    QTest::keyClick(util, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(util->champRecherche(), QStringLiteral("È"));
    EXPECT_EQ(montrees(modele(util)), QStringList{"Crèmerie"});
    // Escape in the list closes its find too.
    util->setFocus();
    QTest::keyClick(util, Qt::Key_Escape);
    EXPECT_FALSE(util->champRecherche()->isVisible());
    EXPECT_EQ(montrees(modele(util)).size(), 2);
    QTest::keyClick(util, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(util->champRecherche(), QStringLiteral("È"));
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(champ, QStringLiteral("CAF"));
    EXPECT_EQ(montrees(lDispo).size(), 2);
    EXPECT_EQ(montrees(modele(util)), QStringList{"Crèmerie"});
    // Ctrl+F in the list goes back to its field; emptying it shows everything.
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), champ);
    EXPECT_EQ(champ->text(), QStringLiteral("CAF"));
    QTest::keyClick(champ, Qt::Key_Backspace);  // the whole text is selected
    EXPECT_TRUE(champ->isVisible());
    EXPECT_EQ(montrees(lDispo), textes(lDispo));
    QTest::keyClicks(champ, QStringLiteral("zz"));
    EXPECT_TRUE(montrees(lDispo).isEmpty());
    QTest::keyClick(champ, Qt::Key_Return);
    EXPECT_EQ(textes(lDispo).size(), 6);

    // The station list: the find picks the station, Return loads it. The
    // load closes the finds of the lists it fills.
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(tv->champRecherche(), QStringLiteral("sud"));
    EXPECT_EQ(montrees(modele(tv)), QStringList{"Sud"});
    script.reponses = {false};
    QTest::keyClick(tv->champRecherche(), Qt::Key_Return);
    EXPECT_EQ(script.questions, QStringList{questionStation});
    EXPECT_EQ(affichee(), 20);
    EXPECT_FALSE(champ->isVisible());
    EXPECT_FALSE(util->champRecherche()->isVisible());
    EXPECT_EQ(montrees(lDispo), textes(lDispo));
    EXPECT_EQ(textes(lDispo).size(), 7);
    EXPECT_TRUE(tv->champRecherche()->isVisible());
}

TEST_F(Fenetre, DeplacerLesEntreesAffichees)
{
    ajouterSecteurs();
    ouvrir();
    activer();
    TListeVue* dispo = vue("tvSecteurDispo");
    TListeVue* util = vue("tvSecteurUtil");
    TListe& lDispo = modele(dispo);
    TListe& lUtil = modele(util);

    // The right button opens the menu and selects nothing.
    QTest::mouseClick(dispo->viewport(), Qt::LeftButton, {}, centreLigne(dispo, 1));
    clicDroit(dispo, centreLigne(dispo, 3));
    EXPECT_EQ(lDispo.selectionnee(), 1);
    EXPECT_EQ(dispo->currentIndex().row(), 1);
    QAction* action = actionDuMenu();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Ajouter les 7 entrées affichées"));
    EXPECT_TRUE(action->isEnabled());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // With a find, only the entries shown; "Non" moves nothing, "Oui" moves them in order.
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(dispo->champRecherche(), QStringLiteral("cafe"));
    const QStringList cafes = montrees(lDispo);
    ASSERT_EQ(cafes.size(), 2);
    dispo->setFocus();
    for (const bool reponse : {false, true}) {
        script.reponses = {reponse};
        clicDroit(dispo, centreLigne(dispo, 0));
        action = actionDuMenu();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QStringLiteral("Ajouter les 2 entrées affichées"));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        EXPECT_EQ(script.questions.last(),
                  QStringLiteral("Voulez-vous ajouter les 2 entrées affichées à la liste « Utilisé » ?"));
        EXPECT_EQ(modifiee(), reponse);
    }
    EXPECT_EQ(textes(lUtil), QStringList{"S1"} + cafes);
    EXPECT_TRUE(montrees(lDispo).isEmpty());
    EXPECT_EQ(textes(lDispo).size(), 5);
    EXPECT_EQ(QApplication::focusWidget(), dispo);

    // The menu key on "Utilisé", then Ctrl+Shift+Left does the same.
    util->setFocus();
    toucheMenu();
    action = actionDuMenu();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Retirer les 3 entrées affichées"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    script.reponses = {true};
    QTest::keyClick(util, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(script.questions.last(),
              QStringLiteral("Voulez-vous retirer les 3 entrées affichées de la liste « Utilisé » ?"));
    EXPECT_TRUE(textes(lUtil).isEmpty());
    EXPECT_EQ(textes(lDispo).mid(5), QStringList{"S1"} + cafes);
    EXPECT_EQ(montrees(lDispo), cafes);  // the find is still open there
    EXPECT_EQ(QApplication::focusWidget(), util);

    // One entry shown: the singular, no question. None: the action is there, disabled.
    const qsizetype questions = script.questions.size();
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(dispo->champRecherche(), QStringLiteral("the"));
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F10, Qt::ShiftModifier);
    action = actionDuMenu();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Ajouter l'entrée affichée"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    EXPECT_EQ(textes(lUtil), QStringList{"Thé"});
    EXPECT_EQ(script.questions.size(), questions);
    toucheMenu();
    action = actionDuMenu();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Ajouter les 0 entrées affichées"));
    EXPECT_FALSE(action->isEnabled());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);

    // The save writes what those moves mean: S1's row goes, Thé gains one.
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(serveur::details(10), QList<qint64>{8});
}

// The list view on its own, over 100,000 entries: rows are found, shown and
// reached by keyboard and mouse without laying out the whole list.
TEST(ListeVue, GrandeListe)
{
    TListe liste;
    remplirArticles(liste, 100000);
    QWidget fenetre;
    TListeVue vue(liste, &fenetre);
    vue.setGeometry(16, 24, 305, 489);
    auto* autre = new QPushButton(QStringLiteral("autre"), &fenetre);
    autre->move(400, 24);
    fenetre.resize(500, 540);
    fenetre.show();
    QApplication::setActiveWindow(&fenetre);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    const auto index = [&](int ligne) { return liste.index(ligne); };
    const auto visible = [&](int ligne) { return vue.viewport()->rect().contains(vue.visualRect(index(ligne))); };

    const int h = vue.visualRect(index(0)).height();
    ASSERT_GT(h, 0);
    EXPECT_EQ(vue.verticalScrollBar()->maximum(), 100000 * h - vue.viewport()->height());

    liste.selectionner(0);
    vue.setFocus();
    QTest::keyClick(&vue, Qt::Key_End);
    EXPECT_EQ(liste.selectionnee(), 99999);
    EXPECT_TRUE(visible(99999));
    EXPECT_EQ(vue.indexAt(vue.visualRect(index(99999)).center()).row(), 99999);
    QTest::keyClick(&vue, Qt::Key_PageUp);
    EXPECT_LT(liste.selectionnee(), 99999 - 10);
    EXPECT_TRUE(visible(liste.selectionnee()));
    QTest::keyClick(&vue, Qt::Key_Home);
    EXPECT_EQ(liste.selectionnee(), 0);
    EXPECT_EQ(vue.verticalScrollBar()->value(), 0);

    // Typing the first letters selects the next matching entry.
    QTest::keyClicks(&vue, QStringLiteral("Article 05"));
    EXPECT_EQ(liste.selectionnee(), 50000);
    EXPECT_TRUE(visible(50000));
    QTest::mouseClick(vue.viewport(), Qt::LeftButton, {}, vue.visualRect(index(49998)).center());
    EXPECT_EQ(liste.selectionnee(), 49998);

    // The selected row is drawn highlighted, also once the list has lost the focus.
    autre->setFocus();
    const QImage image = vue.viewport()->grab().toImage();
    const QRect rangee = vue.visualRect(index(49998));
    EXPECT_EQ(image.pixelColor(QPoint(rangee.right() - 3, rangee.center().y()) * image.devicePixelRatio()),
              vue.palette().color(QPalette::Active, QPalette::Highlight));

    // A find narrows to the last ten; closing it keeps the selected entry in view.
    vue.ouvrirRecherche();
    QTest::keyClicks(vue.champRecherche(), QStringLiteral("Article 09999"));
    EXPECT_EQ(liste.rowCount(), 10);
    EXPECT_EQ(liste.selectionnee(), 99990);
    QTest::keyClick(vue.champRecherche(), Qt::Key_Escape);
    EXPECT_EQ(liste.rowCount(), 100000);
    EXPECT_EQ(liste.selectionnee(), 99990);
    EXPECT_TRUE(visible(99990));

    // The keys go from the selected entry, also when something else made it
    // so without moving the cursor.
    autre->setFocus();
    liste.selection()->clearCurrentIndex();
    liste.selection()->select(index(10), QItemSelectionModel::ClearAndSelect);
    vue.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&vue, Qt::Key_Down);
    EXPECT_EQ(liste.selectionnee(), 11);

    // Rows removed and added: the scroll range follows.
    liste.retirer(0);
    liste.retirer(0);
    EXPECT_EQ(vue.verticalScrollBar()->maximum(), 99998 * h - vue.viewport()->height());
    liste.ajouter({QStringLiteral("Zèbre"), 0});
    EXPECT_EQ(vue.verticalScrollBar()->maximum(), 99999 * h - vue.viewport()->height());
}

// The list that has the keyboard shows it on its frame; the others do not.
TEST(ListeVue, LeFocusSeVoitSurLeCadre)
{
    TListe liste, autreListe;
    remplirArticles(liste, 10);
    remplirArticles(autreListe, 10);
    QWidget fenetre;
    TListeVue vue(liste, &fenetre);
    TListeVue autre(autreListe, &fenetre);
    vue.setGeometry(16, 24, 305, 489);
    autre.setGeometry(392, 24, 305, 489);
    fenetre.resize(720, 540);
    fenetre.show();
    QApplication::setActiveWindow(&fenetre);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    ASSERT_GT(vue.frameWidth(), 0);
    const auto cadre = [](TListeVue& v) {
        const QImage image = v.grab().toImage();
        return image.pixelColor(QPoint(v.width() / 2, 0) * image.devicePixelRatio());
    };
    const QColor surbrillance = vue.palette().color(QPalette::Highlight);
    for (TListeVue* focus : {&vue, &autre}) {
        focus->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(cadre(vue) == surbrillance, focus == &vue);
        EXPECT_EQ(cadre(autre) == surbrillance, focus == &autre);
    }
}

// After entries come and go, what is on screen is what a full repaint draws:
// the rows moved as pixels and the ones painted again agree.
TEST(ListeVue, LEcranSuitLesDeplacements)
{
    TListe liste;
    remplirArticles(liste, 2000);
    QWidget fenetre;
    TListeVue vue(liste, &fenetre);
    vue.setGeometry(16, 24, 305, 489);
    fenetre.resize(340, 540);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    const int h = vue.visualRect(liste.index(0)).height();

    const auto aLEcran = [&] {
        QCoreApplication::processEvents();
        const QRect zone(vue.viewport()->mapTo(&fenetre, QPoint(0, 0)), vue.viewport()->size());
        return fenetre.screen()->grabWindow(fenetre.winId(), zone.x(), zone.y(), zone.width(), zone.height()).toImage();
    };
    const auto entree = [](int i) { return TEntree{QStringLiteral("Nouvelle %1").arg(i), i}; };
    const struct {
        const char* nom;
        int defilement;  // first row shown, -1 for the end
        std::function<void()> action;
    } cas[] = {
        {"retrait en tête", 0, [&] { liste.retirer(0); }},
        {"retrait au milieu de l'écran", 0, [&] { liste.retirer(10); }},
        {"retrait de la ligne sélectionnée", 0, [&] { liste.selectionner(5); liste.retirer(5); liste.selectionner(5); }},
        {"ajout à la fin, hors de l'écran", 0, [&] { liste.ajouter(entree(1)); }},
        {"retrait au-dessus de l'écran", 500, [&] { liste.retirer(100); }},
        {"retrait d'une ligne coupée en haut", 500, [&] { liste.retirer(vue.indexAt(QPoint(5, 1)).row()); }},
        {"retrait en bas, liste au bout", -1, [&] { liste.retirer(liste.taille() - 1); }},
        {"ajout à la fin, liste au bout", -1, [&] { liste.ajouter(entree(2)); }},
        {"défilement", 300, [&] { vue.verticalScrollBar()->setValue(vue.verticalScrollBar()->value() + 3 * h + 5); }},
        // The same while a find shows some entries only.
        {"recherche ouverte", 0, [&] { vue.ouvrirRecherche(); QTest::keyClicks(vue.champRecherche(), QStringLiteral("1")); }},
        {"recherche affinée, au milieu", 200, [&] { QTest::keyClicks(vue.champRecherche(), QStringLiteral("2")); }},
        {"retrait d'une entrée affichée", 0, [&] { liste.retirer(liste.ligneStockee(4)); }},
        {"retrait d'une entrée cachée", 0, [&] { liste.retirer(liste.ligneStockee(4) - 1); }},
        {"ajout affiché, liste au bout", -1, [&] { liste.ajouter({QStringLiteral("Nouvelle 12"), 0}); }},
        {"ajout caché, liste au bout", -1, [&] { liste.ajouter({QStringLiteral("Nouvelle 3"), 0}); }},
        {"tout retirer", 10, [&] { liste.retirer(liste.lignesAffichees()); }},
        {"fin de la recherche", 500, [&] { vue.fermerRecherche(); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        vue.verticalScrollBar()->setValue(c.defilement < 0 ? vue.verticalScrollBar()->maximum() : c.defilement * h + h / 2);
        aLEcran();
        c.action();
        const QImage ecran = aLEcran();
        const QImage attendu = vue.viewport()->grab().toImage().convertToFormat(ecran.format());
        EXPECT_EQ(ecran, attendu);
    }
}
