// The lists as a screen reader sees them through Qt's accessibility: the list
// and its entries, and the events that have the reader announce the current
// entry. Qt sends events only while its bridge to readers is active, so this
// runs on X in a desktop with an accessibility bus (soutien/Bureau.h); what a
// reader reads from that bus of the real program is in test_lecteur.cpp.

#include "model/Affectation.h"
#include "ui/Controles.h"
#include "ui/PaireVues.h"
#include "ui/DialogueCopie.h"
#include "ui/ListeVue.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#include <iostream>

// Failures show texts as texts.
inline void PrintTo(const QString& texte, std::ostream* sortie)
{
    *sortie << '"' << texte.toStdString() << '"';
}

namespace {

// Records the events readers are sent: what happened and to whom (an entry's
// label, or the list's name when the event is about the list itself).
class Enregistreur {
public:
    Enregistreur()
    {
        s_courant = this;
        QAccessible::installUpdateHandler(&Enregistreur::recevoir);
    }
    ~Enregistreur()
    {
        QAccessible::installUpdateHandler(nullptr);
        s_courant = nullptr;
    }
    Enregistreur(const Enregistreur&) = delete;
    Enregistreur& operator=(const Enregistreur&) = delete;

    // Those that make a reader speak, once the pending ones are sent.
    QStringList annonces()
    {
        QCoreApplication::processEvents();
        return std::exchange(m_annonces, {});
    }

private:
    static void recevoir(QAccessibleEvent* event)
    {
        const char* quoi = nullptr;
        switch (event->type()) {
        case QAccessible::Focus:
            quoi = "focus";
            break;
        case QAccessible::SelectionAdd:
            quoi = "choisie";
            break;
        case QAccessible::SelectionRemove:
            quoi = "quittée";
            break;
        case QAccessible::TextCaretMoved:
            quoi = "curseur";
            break;
        case QAccessible::StateChanged:
            if (!static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().checked)
                return;
            quoi = "coche";
            break;
        default:
            return;
        }
        QAccessibleInterface* cible = event->accessibleInterface();
        s_courant->m_annonces << QStringLiteral("%1 %2").arg(QString::fromUtf8(quoi),
                                                             cible ? cible->text(QAccessible::Name) : QStringLiteral("?"));
    }

    static inline Enregistreur* s_courant = nullptr;
    QStringList m_annonces;
};

// Qt's bridge becomes active once it has reached the desktop's accessibility bus.
bool accessibiliteActive()
{
    return QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000);
}

const QStringList alphabet{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};

void remplir(TListe& liste, const QStringList& textes)
{
    TListe::Remplissage remplissage(liste);
    for (int i = 0; i < textes.size(); ++i)
        remplissage.ajouter({textes[i], i});
}

// Two lists, as on a page, and a button to take the focus elsewhere.
class Listes : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(accessibiliteActive());
        remplir(source, alphabet);
        vueSource.setAccessibleName(QStringLiteral("Disponible (Secteur)"));
        vueCible.setAccessibleName(QStringLiteral("Utilisé (Secteur)"));
        vueSource.setGeometry(16, 24, 305, 489);
        vueCible.setGeometry(392, 24, 305, 489);
        ailleurs->move(720, 24);
        fenetre.resize(800, 540);
        fenetre.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
        fenetre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    }

    QAccessibleInterface* liste(TListeVue& vue) { return QAccessible::queryAccessibleInterface(&vue); }
    QAccessibleInterface* entree(TListeVue& vue, int ligne) { return liste(vue)->child(ligne); }
    QPoint centre(int ligne) { return vueSource.visualRect(source.index(ligne)).center(); }

    QWidget fenetre;
    TListe source, cible;
    TListeVue vueSource{source, &fenetre};
    TListeVue vueCible{cible, &fenetre};
    QPushButton* ailleurs = new QPushButton(QStringLiteral("ailleurs"), &fenetre);
};

}  // namespace

TEST_F(Listes, UneListeEtSesEntrees)
{
    source.selectionner(2);
    vueSource.setFocus();
    QAccessibleInterface* l = liste(vueSource);
    ASSERT_NE(l, nullptr);
    // A table, whose size and focus Orca reads without walking the entries.
    EXPECT_EQ(l->role(), QAccessible::Table);
    EXPECT_EQ(l->text(QAccessible::Name), QStringLiteral("Disponible (Secteur)"));
    EXPECT_TRUE(l->state().focused);
    ASSERT_EQ(l->childCount(), 6);

    for (int i = 0; i < l->childCount(); ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* e = l->child(i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->role(), QAccessible::ListItem);
        EXPECT_EQ(e->text(QAccessible::Name), alphabet[i]);
        EXPECT_EQ(e->parent(), l);
        EXPECT_EQ(l->indexOfChild(e), i);
        ASSERT_NE(e->tableCellInterface(), nullptr);
        EXPECT_EQ(e->tableCellInterface()->rowIndex(), i);
        const QAccessible::State etat = e->state();
        EXPECT_TRUE(etat.selectable);
        EXPECT_TRUE(etat.focusable);
        EXPECT_EQ(bool(etat.selected), i == 2);
        EXPECT_EQ(bool(etat.focused), i == 2);
        EXPECT_FALSE(etat.invisible);
        EXPECT_EQ(e->rect(), QRect(vueSource.viewport()->mapToGlobal(vueSource.visualRect(source.index(i)).topLeft()),
                                   vueSource.visualRect(source.index(i)).size()));
        // Asked again, the same entry under the same id.
        EXPECT_EQ(l->child(i), e);
    }
    EXPECT_EQ(l->child(-1), nullptr);
    EXPECT_EQ(l->child(6), nullptr);
    EXPECT_EQ(l->focusChild(), l->child(2));
    EXPECT_EQ(l->childAt(vueSource.viewport()->mapToGlobal(centre(4)).x(),
                         vueSource.viewport()->mapToGlobal(centre(4)).y()),
              l->child(4));

    // The list loses the focus: the selected entry stays selected and is no longer focused.
    ailleurs->setFocus();
    EXPECT_FALSE(l->state().focused);
    EXPECT_TRUE(l->child(2)->state().selected);
    EXPECT_FALSE(l->child(2)->state().focused);

    // An empty list, and an entry out of sight.
    EXPECT_EQ(liste(vueCible)->childCount(), 0);
    remplir(source, QList<QString>(200, QStringLiteral("Zoulou")));
    EXPECT_FALSE(entree(vueSource, 0)->state().invisible);
    EXPECT_TRUE(entree(vueSource, 199)->state().invisible);

    // As a table of one column: the reader can select an entry, as the keyboard
    // does, but not leave the list without one.
    QAccessibleTableInterface* table = l->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 200);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_TRUE(table->selectRow(7));
    EXPECT_EQ(source.selectionnee(), 7);
    EXPECT_EQ(vueSource.currentIndex().row(), 7);
    EXPECT_EQ(table->selectedRows(), QList<int>{7});
    EXPECT_FALSE(table->unselectRow(7));
    EXPECT_EQ(source.selectionnee(), 7);
}

// An entry keeps its child, under the same id, while it stays in the list;
// the child of an entry that is gone is dropped.
TEST_F(Listes, LesEnfantsSuiventLeursEntrees)
{
    QAccessibleInterface* l = liste(vueSource);
    QList<QAccessible::Id> ids;
    for (int i = 0; i < 6; ++i)
        ids << QAccessible::uniqueId(l->child(i));

    source.retirer(2);  // Charlie
    EXPECT_EQ(QAccessible::accessibleInterface(ids[2]), nullptr);
    for (const int avant : {0, 1, 3, 5}) {
        SCOPED_TRACE(avant);
        QAccessibleInterface* e = QAccessible::accessibleInterface(ids[avant]);
        ASSERT_NE(e, nullptr);
        const int apres = avant < 2 ? avant : avant - 1;
        EXPECT_EQ(l->child(apres), e);
        EXPECT_EQ(l->indexOfChild(e), apres);
        EXPECT_EQ(e->text(QAccessible::Name), alphabet[avant]);
    }

    source.ajouter({QStringLiteral("Golf"), 6});
    EXPECT_EQ(l->child(4), QAccessible::accessibleInterface(ids[5]));
    EXPECT_EQ(l->child(5)->text(QAccessible::Name), QStringLiteral("Golf"));

    remplir(source, alphabet);
    for (const QAccessible::Id id : ids)
        EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
    EXPECT_EQ(l->child(2)->text(QAccessible::Name), QStringLiteral("Charlie"));
}

// After each kind of change, the reader is told once: the entry now selected
// (and the one left when it is still there), then, when the list has the
// focus, the entry now current, or the list when none is.
TEST_F(Listes, AnnoncesApresChaqueChangement)
{
    TAffectation affectation;
    const auto deplacer = [&] { affectation.DeplacerElement(source, cible); };
    const auto touche = [&](Qt::Key t) { return [this, t] { QTest::keyClick(&vueSource, t); }; };
    // First letters, once the list has forgotten those typed before.
    const auto taper = [&](const QString& lettres) {
        return [this, lettres] {
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            QTest::keyClicks(&vueSource, lettres);
        };
    };
    const struct Cas {
        const char* nom;
        QStringList entrees;
        int choisie;
        bool focus;
        std::function<void()> action;
        QStringList annonces;
    } cas[] = {
        {"flèche bas", alphabet, 1, true, touche(Qt::Key_Down),
         {"choisie Charlie", "quittée Bravo", "focus Charlie"}},
        {"fin", alphabet, 1, true, touche(Qt::Key_End), {"choisie Foxtrot", "quittée Bravo", "focus Foxtrot"}},
        {"début", alphabet, 3, true, touche(Qt::Key_Home), {"choisie Alpha", "quittée Delta", "focus Alpha"}},
        {"page suivante", alphabet, 0, true, touche(Qt::Key_PageDown),
         {"choisie Foxtrot", "quittée Alpha", "focus Foxtrot"}},
        {"premières lettres", alphabet, 0, true, taper(QStringLiteral("ec")),
         {"choisie Echo", "quittée Alpha", "focus Echo"}},
        {"premières lettres sans casse ni accents", {"Alpha", "Crème", "ECHO", "Éclair au café"}, 2, true,
         taper(QStringLiteral("ec")), {"choisie Éclair au café", "quittée ECHO", "focus Éclair au café"}},
        {"clic", alphabet, 0, true,
         [this] { QTest::mouseClick(vueSource.viewport(), Qt::LeftButton, {}, centre(3)); },
         {"choisie Delta", "quittée Alpha", "focus Delta"}},
        // A move never announces the entry the selection passes through on its way.
        {"déplacement au milieu", alphabet, 2, true, deplacer, {"choisie Delta", "focus Delta"}},
        {"déplacement du premier", alphabet, 0, true, deplacer, {"choisie Bravo", "focus Bravo"}},
        {"déplacement du dernier", alphabet, 5, true, deplacer, {"choisie Echo", "focus Echo"}},
        {"déplacement du seul", {"Alpha"}, 0, true, deplacer, {"focus Disponible (Secteur)"}},
        {"rechargement", alphabet, 3, true,
         [this] {
             remplir(source, {"Golf", "Hotel"});
             source.selectionner(0);
         },
         {"choisie Golf", "focus Golf"}},
        {"rechargement vide", alphabet, 3, true, [this] { remplir(source, {}); }, {"focus Disponible (Secteur)"}},
        {"sans le focus", alphabet, 0, false, [this] { source.selectionner(4); }, {"choisie Echo", "quittée Alpha"}},
        {"déplacement sans le focus", alphabet, 2, false, deplacer, {"choisie Delta"}},
        // Qt announces the list, then the reader is told where it stands in it.
        {"focus reçu", alphabet, 4, false, [this] { vueSource.setFocus(Qt::TabFocusReason); },
         {"focus Disponible (Secteur)", "focus Echo"}},
        {"focus reçu, liste vide", {}, -1, false, [this] { vueSource.setFocus(Qt::TabFocusReason); },
         {"focus Disponible (Secteur)"}},
    };
    Enregistreur enregistreur;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        remplir(source, c.entrees);
        remplir(cible, {"Zoulou"});
        source.selectionner(c.choisie);
        cible.selectionner(0);
        (c.focus ? static_cast<QWidget*>(&vueSource) : ailleurs)->setFocus();
        enregistreur.annonces();

        c.action();
        EXPECT_EQ(enregistreur.annonces(), c.annonces);
        // Nothing more once the change is over, and nothing from the other list.
        QTest::qWait(20);
        EXPECT_EQ(enregistreur.annonces(), QStringList{});
    }
}

// The find field is a child of its list while shown: a reader that cannot
// find a control among its parent's children takes it for a dead one. The
// reader hears the field before its text, then, the field's keys acting on
// the list, the entry each find or key selects.
TEST_F(Listes, LaRecherche)
{
    source.selectionner(0);
    vueSource.setFocus();
    Enregistreur enregistreur;
    enregistreur.annonces();
    const auto sansCurseur = [&enregistreur] {
        QStringList annonces = enregistreur.annonces();
        annonces.removeIf([](const QString& a) { return a.startsWith(QLatin1String("curseur ")); });
        return annonces;
    };

    vueSource.ouvrirRecherche();
    const QStringList ouverture = enregistreur.annonces();
    ASSERT_FALSE(ouverture.isEmpty());
    EXPECT_EQ(ouverture.first(), QStringLiteral("focus Rechercher dans Disponible (Secteur)")) << ouverture.join('\n').toStdString();

    QAccessibleInterface* l = liste(vueSource);
    QAccessibleInterface* champ = QAccessible::queryAccessibleInterface(vueSource.champRecherche());
    ASSERT_EQ(l->childCount(), 7);
    EXPECT_EQ(l->child(6), champ);
    EXPECT_EQ(l->indexOfChild(champ), 6);
    EXPECT_EQ(champ->parent(), l);
    EXPECT_EQ(champ->role(), QAccessible::EditableText);
    const QPoint milieu = vueSource.champRecherche()->mapToGlobal(vueSource.champRecherche()->rect().center());
    EXPECT_EQ(l->childAt(milieu.x(), milieu.y()), champ);

    QTest::keyClicks(vueSource.champRecherche(), QStringLiteral("ch"));
    EXPECT_EQ(sansCurseur(), QStringList({"choisie Charlie", "focus Charlie"}));
    QTest::keyClick(vueSource.champRecherche(), Qt::Key_Down);
    EXPECT_EQ(sansCurseur(), QStringList({"choisie Echo", "quittée Charlie", "focus Echo"}));

    vueSource.fermerRecherche();
    EXPECT_EQ(l->childCount(), 6);
    EXPECT_EQ(l->indexOfChild(champ), -1);
}

// The find field says what it is for, clears itself with Qt's button, and
// counts what the list shows of all its entries, French figures: the reader
// hears the count with the field and with the list's name.
TEST_F(Listes, LeCompteDeLaRecherche)
{
    QStringList libelles;
    for (int i = 0; i < 1204; ++i)
        libelles << QStringLiteral("%1 %2").arg(i % 400 ? "Article" : "Café").arg(i);
    remplir(source, libelles);
    vueSource.setFocus();
    QLineEdit* champ = vueSource.champRecherche();
    QAccessibleInterface* l = liste(vueSource);
    QAccessibleInterface* c = QAccessible::queryAccessibleInterface(champ);
    EXPECT_EQ(vueSource.compte(), QString());

    vueSource.ouvrirRecherche();
    EXPECT_EQ(champ->placeholderText(), QStringLiteral("Rechercher"));
    EXPECT_TRUE(champ->isClearButtonEnabled());
    const struct {
        const char* texte;
        const char* compte;
    } cas[] = {
        {"", "1\u202f204 sur 1\u202f204"},
        {"caf", "4 sur 1\u202f204"},
        {"zz", "0 sur 1\u202f204"},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.texte);
        champ->setText(QString::fromUtf8(k.texte));
        QTest::qWait(0);  // the scroll bar comes and goes once the events are handled
        const QString attendu = QString::fromUtf8(k.compte);
        EXPECT_EQ(vueSource.compte(), attendu);
        // Drawn at the right of the field, under the rows and clear of the
        // scroll bar, shown for every entry and gone for a few.
        const QRect place(champ->geometry().topRight() + QPoint(1, 0),
                          QPoint(vueSource.viewport()->geometry().right(), champ->geometry().bottom()));
        EXPECT_EQ(place.width(), vueSource.fontMetrics().horizontalAdvance(attendu) + 8);
        EXPECT_EQ(vueSource.verticalScrollBar()->isVisible(), k.texte[0] == 0);
        const QImage image = vueSource.grab(place).toImage();
        const QColor encre = vueSource.palette().color(QPalette::WindowText);
        int points = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                points += image.pixelColor(x, y) == encre;
        EXPECT_GT(points, 10);
        EXPECT_EQ(l->text(QAccessible::Name), QStringLiteral("Disponible (Secteur), ") + attendu);
        EXPECT_EQ(c->text(QAccessible::Description), attendu);
    }
    // Qt's clear button empties the field: every entry is shown again.
    champ->setText(QStringLiteral("caf"));
    QToolButton* effacer = nullptr;
    for (QToolButton* b : champ->findChildren<QToolButton*>())
        effacer = b->isVisible() ? b : effacer;
    ASSERT_NE(effacer, nullptr);
    QTest::mouseClick(effacer, Qt::LeftButton);
    EXPECT_EQ(champ->text(), QString());
    EXPECT_EQ(vueSource.compte(), QStringLiteral("1\u202f204 sur 1\u202f204"));

    // Moves while it is open count too.
    champ->setText(QStringLiteral("caf"));
    source.retirer(source.ligneStockee(0));
    EXPECT_EQ(vueSource.compte(), QStringLiteral("3 sur 1\u202f203"));
    EXPECT_EQ(l->text(QAccessible::Name), QStringLiteral("Disponible (Secteur), 3 sur 1\u202f203"));

    vueSource.fermerRecherche();
    EXPECT_EQ(vueSource.compte(), QString());
    EXPECT_EQ(l->text(QAccessible::Name), QStringLiteral("Disponible (Secteur)"));
}

// A note on an entry: its tooltip, its description for a reader, and a mark
// in the corner of its row; the entries without one have none.
TEST_F(Listes, UneNoteSurUneEntree)
{
    const QString note = QStringLiteral("Tenu pour cette configuration par le système central");
    source.noter([&](const TEntree& e) { return e.texte == QLatin1String("Charlie") ? note : QString(); });
    source.selectionner(4);
    vueSource.setFocus();
    QTest::qWait(50);
    const QImage image = vueSource.viewport()->grab().toImage();
    const QColor texte = vueSource.palette().color(QPalette::Text);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const bool notee = i == 2;
        QAccessibleInterface* e = entree(vueSource, i);
        EXPECT_EQ(e->text(QAccessible::Description), notee ? note : QString());
        EXPECT_EQ(source.index(i).data(Qt::ToolTipRole).toString(), notee ? note : QString());
        // The corner's pixel: the text's colour where there is a note, the
        // background elsewhere.
        const QRect r = vueSource.visualRect(source.index(i));
        const QColor coin = image.pixelColor(r.right() - 1, r.top() + 1);
        EXPECT_EQ(coin == texte, notee) << coin.name().toStdString();
    }
    // The tooltip, where the mouse stands.
    QHelpEvent aide(QEvent::ToolTip, centre(2), vueSource.viewport()->mapToGlobal(centre(2)));
    QCoreApplication::sendEvent(vueSource.viewport(), &aide);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), note);
    QToolTip::hideText();
}

// The menu of a list of moves names Ctrl+Shift with the arrow towards the
// other list, as it names the other keys; the key is still the list's own:
// one press, one move of every entry shown.
TEST_F(Listes, LeMenuNommeLesTouches)
{
    for (const bool ajout : {true, false}) {
        SCOPED_TRACE(ajout ? "Disponible" : "Utilisé");
        TListeVue& vue = ajout ? vueSource : vueCible;
        TListe& liste = ajout ? source : cible;
        remplir(liste, alphabet);
        int affichees = 0;
        QMenu* menu = lierDeplacements(&vue, liste, ajout, [] {}, [&] { ++affichees; });
        emit vue.customContextMenuRequested(centre(0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* action = menu->actions().value(0);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), ajout ? QStringLiteral("Ajouter les 6 entrées affichées")
                                        : QStringLiteral("Retirer les 6 entrées affichées"));
        const QString touche = ajout ? QStringLiteral("Ctrl+Shift+Right") : QStringLiteral("Ctrl+Shift+Left");
        EXPECT_EQ(action->shortcut().toString(), touche);
        // As a reader reads the menu's entry.
        QAccessibleInterface* entree = QAccessible::queryAccessibleInterface(menu)->child(0);
        ASSERT_NE(entree, nullptr);
        EXPECT_EQ(entree->text(QAccessible::Accelerator), touche);
        menu->close();

        vue.setFocus();
        QTest::keyClick(&vue, ajout ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(affichees, 1);
    }
}

namespace {

// The copy dialog over four other configurations, shown, the keyboard in its find.
class Copie : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(accessibiliteActive());
        dialogue.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogue));
        dialogue.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogue));
        ASSERT_EQ(QApplication::focusWidget(), recherche);
    }

    QAbstractButton* bouton(const char* nom) { return dialogue.findChild<QAbstractButton*>(QLatin1String(nom)); }

    TDialogueCopie dialogue{{10, QStringLiteral("Caisse Nord")},
                            {{201, QStringLiteral("Accueil")},
                             {202, QStringLiteral("Accueil")},
                             {30, QStringLiteral("Gare")},
                             {40, QStringLiteral("Écluse")}}};
    QLineEdit* recherche = dialogue.findChild<QLineEdit*>(QStringLiteral("edtRecherche"));
    QAbstractItemView* lignes = dialogue.findChild<QAbstractItemView*>(QStringLiteral("lstCibles"));
};

}  // namespace

// Return in the find goes to the lines it shows and checks none; Copier is
// the default button, which Return presses once a line is checked, and only then.
TEST_F(Copie, EntreeDansLaRecherche)
{
    auto* copier = static_cast<QPushButton*>(bouton("btnCopier"));
    EXPECT_TRUE(copier->isDefault());
    EXPECT_FALSE(static_cast<QPushButton*>(bouton("btnToutCocher"))->isDefault());

    QTest::keyClicks(recherche, QStringLiteral("acc"));
    QTest::keyClick(recherche, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), lignes);
    EXPECT_TRUE(dialogue.cibles().isEmpty());
    EXPECT_TRUE(dialogue.isVisible());
    EXPECT_EQ(lignes->currentIndex().data(Qt::UserRole).toLongLong(), 201);
    // Nothing checked: Return in the lines presses nothing.
    QTest::keyClick(lignes, Qt::Key_Return);
    EXPECT_TRUE(dialogue.isVisible());
    EXPECT_TRUE(copier->isDefault());

    QTest::keyClick(lignes, Qt::Key_Down);
    QTest::keyClick(lignes, Qt::Key_Space);
    EXPECT_EQ(dialogue.cibles(), QList<qint64>{202});
    QTest::keyClick(lignes, Qt::Key_Return);
    EXPECT_FALSE(dialogue.isVisible());
    EXPECT_EQ(dialogue.result(), QDialog::Accepted);
    EXPECT_EQ(dialogue.cibles(), QList<qint64>{202});
}

// The lines are a table of one column for a reader, each a check box named
// by its station and number; the reader is told the line the keys reach and
// the check box Space changes, never one cell of Qt's tree.
TEST_F(Copie, LesLignesPourUnLecteur)
{
    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(lignes);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->role(), QAccessible::Table);
    EXPECT_EQ(l->text(QAccessible::Name), QStringLiteral("Configurations cibles"));
    ASSERT_EQ(l->childCount(), 4);
    EXPECT_EQ(l->tableInterface()->columnCount(), 1);
    const QStringList noms{"Accueil (configuration 201)", "Accueil (configuration 202)", "Gare (configuration 30)",
                           "Écluse (configuration 40)"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* e = l->child(i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->role(), QAccessible::CheckBox);
        EXPECT_EQ(e->text(QAccessible::Name), noms[i]);
        EXPECT_TRUE(e->state().checkable);
        EXPECT_FALSE(e->state().checked);
        EXPECT_EQ(l->indexOfChild(e), i);
    }

    Enregistreur enregistreur;
    enregistreur.annonces();
    QTest::keyClicks(recherche, QStringLiteral("e"));
    enregistreur.annonces();
    QTest::keyClick(recherche, Qt::Key_Return);
    EXPECT_EQ(enregistreur.annonces(), (QStringList{"focus Configurations cibles", "focus Accueil (configuration 201)"}));
    QTest::keyClick(lignes, Qt::Key_End);
    EXPECT_EQ(enregistreur.annonces(),
              (QStringList{"choisie Écluse (configuration 40)", "quittée Accueil (configuration 201)",
                           "focus Écluse (configuration 40)"}));
    QTest::keyClick(lignes, Qt::Key_Space);
    EXPECT_EQ(enregistreur.annonces(), QStringList{"coche Écluse (configuration 40)"});
    EXPECT_TRUE(l->child(3)->state().checked);
    // Every line the find shows checked at once: each is told.
    bouton("btnToutDecocher")->click();
    EXPECT_FALSE(l->child(3)->state().checked);
    EXPECT_EQ(enregistreur.annonces(), QStringList{"coche Écluse (configuration 40)"});
}

// Every window of the program has the window's font: its dialogs, message
// boxes, menus and tooltips.
TEST(Police, UneSeulePolice)
{
    installerPolice();
    QWidget fenetre;
    QMessageBox boite(QMessageBox::Question, QStringLiteral("Confirmer"), QStringLiteral("Oui ?"));
    TDialogueCopie copie({10, QStringLiteral("Nord")}, {});
    QMenu menu;
    for (const QWidget* w : std::initializer_list<const QWidget*>{&fenetre, &boite, &copie, &menu}) {
        SCOPED_TRACE(w->metaObject()->className());
        const QFontInfo police(w->font());
        EXPECT_EQ(police.family(), QStringLiteral("Carlito"));  // Calibri's metric twin
        EXPECT_EQ(police.pixelSize(), 12);
    }
    EXPECT_EQ(QFontInfo(QToolTip::font()).pixelSize(), 12);
}

// A panel between the window and its controls is no window to a reader:
// Orca takes the nearest frame, window, dialog or alert above the focus for
// the window, and says nothing when that one is not the active window.
TEST(Panneaux, UnPanneauNEstPasUneFenetre)
{
    ASSERT_TRUE(accessibiliteActive());
    QWidget fenetre;
    auto* panneau = new QFrame(&fenetre);
    panneau->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TListe liste;
    auto* vue = new TListeVue(liste, panneau);
    auto* bouton = new QPushButton(QStringLiteral("Valider"), panneau);
    auto* pile = new QVBoxLayout(panneau);
    pile->addWidget(vue);
    pile->addWidget(bouton);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));

    QAccessibleInterface* haut = QAccessible::queryAccessibleInterface(&fenetre);
    for (QWidget* controle : {static_cast<QWidget*>(vue), static_cast<QWidget*>(bouton)}) {
        SCOPED_TRACE(controle->metaObject()->className());
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(controle)->parent();
        ASSERT_NE(i, nullptr);
        for (; i && i != haut; i = i->parent())
            for (const QAccessible::Role fenetreLue : {QAccessible::Border, QAccessible::Window, QAccessible::Dialog,
                                                       QAccessible::AlertMessage})
                EXPECT_NE(i->role(), fenetreLue);
        EXPECT_EQ(i, haut);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panneau)->role(), QAccessible::Pane);
}

// A list of a million entries costs nothing until a reader asks, and then
// only what the reader asked for.
TEST(ListeVue, UnMillionDEntreesLuesALaDemande)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "la mémoire de glibc n'est pas celle d'ASan";
#endif
    ASSERT_TRUE(accessibiliteActive());
    TListe liste;
    {
        TListe::Remplissage remplissage(liste);
        for (int i = 0; i < 1000000; ++i)
            remplissage.ajouter({QStringLiteral("Article %1").arg(i, 7, 10, QLatin1Char('0')), i});
    }
    QWidget fenetre;
    TListeVue vue(liste, &fenetre);
    vue.setGeometry(16, 24, 305, 489);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    fenetre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    liste.selectionner(500000);
    Enregistreur enregistreur;
    enregistreur.annonces();

    const auto occupee = [] {
        const struct mallinfo2 m = mallinfo2();
        return qint64(m.uordblks + m.hblkhd);
    };
    const qint64 avant = occupee();
    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(&vue);
    ASSERT_EQ(l->childCount(), 1000000);
    QAccessibleInterface* derniere = l->child(999999);
    ASSERT_NE(derniere, nullptr);
    EXPECT_EQ(derniere->text(QAccessible::Name), QStringLiteral("Article 0999999"));
    EXPECT_EQ(l->indexOfChild(derniere), 999999);
    EXPECT_TRUE(l->tableInterface()->isRowSelected(500000));
    // The list and one entry, whatever the length: far below a byte per entry.
    const qint64 prise = occupee() - avant;
    EXPECT_LT(prise, 16 * 1024) << prise << " octets";
    std::cout << "[ mesure  ] une liste d'un million d'entrées, lue à sa dernière : " << prise << " octets\n";

    // Sent to the end, the selection is announced as in a short list.
    vue.setFocus();
    enregistreur.annonces();
    liste.selectionner(999999);
    EXPECT_EQ(enregistreur.annonces(),
              (QStringList{"choisie Article 0999999", "quittée Article 0500000", "focus Article 0999999"}));
}
