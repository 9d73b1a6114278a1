// The lists as a screen reader sees them through Qt's accessibility: the list
// and its entries, and the events that have the reader announce the current
// entry. Qt sends events only while its bridge to readers is active, so this
// runs on X in a desktop with an accessibility bus (soutien/Bureau.h); what a
// reader reads from that bus of the real program is in test_lecteur.cpp.

#include "model/Affectation.h"
#include "ui/ListeVue.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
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
        {"premières lettres", alphabet, 0, true, [this] { QTest::keyClicks(&vueSource, QStringLiteral("ec")); },
         {"choisie Echo", "quittée Alpha", "focus Echo"}},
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
