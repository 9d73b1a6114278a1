// Copying a configuration from the station list's menu.

#include "Fenetre.h"

#include "ui/DialogueCopie.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

namespace {

using SurDialogueCopie = SurDialogue<TDialogueCopie>;

QTreeWidget* cibles(TDialogueCopie& d) { return soutien::controle<QTreeWidget>(d, "lstCibles"); }

// "station configuration" of the entries the dialog shows, and of those checked.
QStringList montrees(TDialogueCopie& d, bool cocheesSeulement = false)
{
    QStringList resultat;
    QTreeWidget* liste = cibles(d);
    for (int i = 0; i < liste->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* e = liste->topLevelItem(i);
        if (!e->isHidden() && (!cocheesSeulement || e->checkState(0) == Qt::Checked))
            resultat << e->text(0) + QLatin1Char(' ') + e->text(1);
    }
    return resultat;
}

// Checks the entry of that configuration with the keyboard.
void cocherAuClavier(TDialogueCopie& d, qint64 idPDAC)
{
    QTreeWidget* liste = cibles(d);
    const QList<QTreeWidgetItem*> trouves = liste->findItems(QString::number(idPDAC), Qt::MatchExactly, 1);
    ASSERT_EQ(trouves.size(), 1);
    liste->setFocus();
    liste->setCurrentItem(trouves.front());
    QTest::keyClick(liste, Qt::Key_Space);
}

void cliquerDans(TDialogueCopie& d, const char* nom) { QTest::mouseClick(soutien::controle(d, nom), Qt::LeftButton); }

}  // namespace

class CopieFenetre : public Fenetre {
protected:
    void SetUp() override
    {
        Fenetre::SetUp();
        serveur::executer({"INSERT INTO STATION VALUES (3, 'Crèmerie Est')", "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)",
                           "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000003, 30, 1, 1)"});
    }

    int ligne(qint64 idPDAC) { return soutien::ligneDeConfiguration(fenetre->poste().donnees, idPDAC); }

    // The menu as the platform asks for it: a right-button click at a point of
    // the list, or the Menu key, which asks the list itself; or Shift+F10.
    QMenu* menuA(QPoint point)
    {
        TListeVue* tv = vue("tvStation");
        QContextMenuEvent menu(QContextMenuEvent::Mouse, point, tv->viewport()->mapToGlobal(point));
        QApplication::sendEvent(tv->viewport(), &menu);
        return controle<QMenu>("mnuStation");
    }
    QMenu* menuAuClavier(bool majF10)
    {
        TListeVue* tv = vue("tvStation");
        if (majF10) {
            QTest::keyClick(tv, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), tv->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(tv, &menu);
        }
        return controle<QMenu>("mnuStation");
    }
    void copierDepuis(QMenu* menu)
    {
        ASSERT_TRUE(menu->isVisible());
        QAction* copier = menu->findChild<QAction*>(QStringLiteral("mnuCopierVers"));
        ASSERT_NE(copier, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copier).center());
    }
};

// The menu of an entry copies that entry's configuration, not the one on
// display; the displayed one, when it is a target, shows what was written.
TEST_F(CopieFenetre, CopieParLeMenu)
{
    ouvrir();
    ASSERT_EQ(affichee(), 10);
    TListeVue* tv = vue("tvStation");
    const int selection = modele(tv).selectionnee();

    // The right button selects nothing and loads nothing; on the empty area there is no menu.
    QTest::mouseClick(tv->viewport(), Qt::RightButton, {}, centreLigne(tv, ligne(20)));
    EXPECT_EQ(modele(tv).selectionnee(), selection);
    EXPECT_FALSE(menuA(zoneVide(tv))->isVisible());
    QMenu* menu = menuA(centreLigne(tv, ligne(20)));
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Copier cette configuration vers…"));
    EXPECT_EQ(modele(tv).selectionnee(), selection);
    EXPECT_EQ(affichee(), 10);

    QStringList listees;
    Progressions progressions;
    SurDialogueCopie pilote([&](TDialogueCopie& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Copier la configuration"));
        listees = montrees(d);
        EXPECT_FALSE(soutien::controle(d, "btnCopier")->isEnabled());
        cocherAuClavier(d, 10);
        cocherAuClavier(d, 30);
        EXPECT_EQ(soutien::controle<QLabel>(d, "lblCompte")->text(), QStringLiteral("Configurations cochées : 2"));
        cliquerDans(d, "rbAjouter");
        cliquerDans(d, "btnCopier");
    });
    script.reponses = {true};
    copierDepuis(menu);

    ASSERT_TRUE(pilote.fait());
    listees.sort();
    EXPECT_EQ(listees, (QStringList{"Crèmerie Est 30", "Nord 10"}));
    EXPECT_EQ(script.questions, QStringList{"Copier « Sud » (Ajouter) vers 2 configurations : 2 ajouts"});
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2}));
    EXPECT_EQ(serveur::details(20), QList<qint64>{2});
    EXPECT_EQ(serveur::details(30), (QList<qint64>{2, 1001}));
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1", "S2"}));
    EXPECT_EQ(affichee(), 10);
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(progressions.vues, 0);
    EXPECT_TRUE(script.erreurs.isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Cancelled, or "Non" to the totals: nothing is written.
    for (const bool annuler : {true, false}) {
        SurDialogueCopie autre([&](TDialogueCopie& d) {
            cocherAuClavier(d, 30);
            cliquerDans(d, annuler ? "btnAnnuler" : "btnCopier");
        });
        script = {};
        script.reponses = {false};
        copierDepuis(menuA(centreLigne(tv, ligne(10))));
        EXPECT_TRUE(autre.fait());
        EXPECT_EQ(script.questions, annuler ? QStringList{} : QStringList{"Copier « Nord » (Remplacer) vers 1 configuration : 1 ajout, 1 retrait"});
        EXPECT_EQ(serveur::details(30), (QList<qint64>{2, 1001}));
    }
}

// With a find open in the station list, the menu copies the entry it was opened on.
TEST_F(CopieFenetre, MenuSurUneListeFiltree)
{
    ouvrir();
    TListeVue* tv = vue("tvStation");
    modele(tv).rechercher(QStringLiteral("est"));
    ASSERT_EQ(textes(modele(tv)).size(), 3);  // every entry is kept; one is shown
    ASSERT_EQ(modele(tv).affichees(), 1);
    for (const bool clavier : {false, true}) {
        SCOPED_TRACE(clavier ? "touche Menu" : "bouton droit");
        QString source;
        SurDialogueCopie pilote([&](TDialogueCopie& d) {
            source = soutien::controle<QLabel>(d, "lblSource")->text();
            cliquerDans(d, "btnAnnuler");
        });
        copierDepuis(clavier ? menuAuClavier(false) : menuA(centreLigne(tv, 0)));
        EXPECT_TRUE(pilote.fait());
        EXPECT_EQ(source, QStringLiteral("Copier la configuration 30 de la station « Crèmerie Est » vers :"));
    }
}

// The configuration on display, as a target, is shown again after the copy
// even when the station list's find hides its entry.
TEST_F(CopieFenetre, LaConfigurationAfficheeRechargeeSousUneRecherche)
{
    ouvrir();
    ASSERT_EQ(affichee(), 10);
    TListeVue* tv = vue("tvStation");
    modele(tv).rechercher(QStringLiteral("est"));
    ASSERT_EQ(modele(tv).affichees(), 1);
    SurDialogueCopie pilote([&](TDialogueCopie& d) {
        cocherAuClavier(d, 10);
        cliquerDans(d, "btnCopier");
    });
    script.reponses = {true};
    copierDepuis(menuAuClavier(false));
    ASSERT_TRUE(pilote.fait());
    EXPECT_EQ(serveur::details(10), QList<qint64>{1001});
    EXPECT_EQ(affichee(), 10);
    EXPECT_EQ(textes(modele(vue("tvGroupeUtil"))), QStringList{"G1"});
    EXPECT_EQ(textes(modele(vue("tvSecteurDispo"))), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(controle<QLabel>("lblConfigurationAffichee")->text(), QStringLiteral("Nord"));
    EXPECT_EQ(modele(tv).selectionnee(), ligne(30));
}

// Pending moves are asked about first, as for a station switch; a copy onto
// the configuration on display says that they will be lost, and Escape on the
// first question copies nothing.
TEST_F(CopieFenetre, ChangementsEnAttente)
{
    const QString perdus =
        QStringLiteral("\nLa configuration affichée sera rechargée : ses déplacements non enregistrés seront perdus.");
    const struct {
        const char* nom;
        Reponse reponse;
        qint64 cible;
        QStringList questions;
        QList<qint64> details10;
        bool enAttente;  // the move still pending afterwards
    } cas[] = {
        {"oui", true, 30,
         {questionStation, QStringLiteral("Copier « Sud » (Remplacer) vers 1 configuration : 1 ajout, 1 retrait")},
         {1, 2}, false},
        {"non", false, 30,
         {questionStation, QStringLiteral("Copier « Sud » (Remplacer) vers 1 configuration : 1 ajout, 1 retrait")},
         {1}, true},
        {"non, vers la configuration affichée", false, 10,
         {questionStation, QStringLiteral("Copier « Sud » (Remplacer) vers 1 configuration : 1 ajout, 1 retrait") +
                               perdus},
         {2}, false},
        {"Échap", TReponse::Annuler, 30, {questionStation}, {1}, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        cliquer("btnSecteur_Ajouter_Un");  // S2 into 10's "Utilisé"
        SurDialogueCopie pilote([&](TDialogueCopie& d) {
            cocherAuClavier(d, c.cible);
            cliquerDans(d, "btnCopier");
        });
        script.reponses = {c.reponse, true};
        copierDepuis(menuA(centreLigne(vue("tvStation"), ligne(20))));
        script.reponses.clear();

        EXPECT_EQ(script.questions, c.questions);
        const bool copiee = c.cible == 30 && c.reponse.reponse != TReponse::Annuler;
        EXPECT_EQ(serveur::details(30), (copiee ? QList<qint64>{2} : QList<qint64>{1001}));
        EXPECT_EQ(serveur::details(10), c.details10);
        EXPECT_EQ(modifiee(), c.enAttente);
        EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (c.cible == 10 ? QStringList{"S2"} : QStringList{"S1", "S2"}));
        fenetre.reset();
    }
}

// A target that fails stays as it was; the others are written, and one box lists the failures.
TEST_F(CopieFenetre, UneCibleEnEchec)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDPDAC <> 30)"});
    ouvrir();
    SurDialogueCopie pilote([&](TDialogueCopie& d) {
        cliquerDans(d, "btnToutCocher");
        cliquerDans(d, "btnCopier");
    });
    script.reponses = {true};
    copierDepuis(menuA(centreLigne(vue("tvStation"), ligne(20))));
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});

    EXPECT_EQ(serveur::details(10), QList<qint64>{2});
    EXPECT_EQ(serveur::details(30), QList<qint64>{1001});
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(QStringLiteral(
        "La copie a échoué pour 1 configuration sur 2 ; celles-ci n'ont pas été modifiées, les autres ont été "
        "écrites.\n\nCrèmerie Est (configuration 30) : ")))
        << script.erreurs[0].toStdString();
    EXPECT_TRUE(script.erreurs[0].contains(QStringLiteral("CK_ESSAI")));
    // The configuration on display was a target: it shows what is stored.
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), QStringList{"S2"});
    EXPECT_EQ(script.curseursPendantDialogue, (QList<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
}

// The Menu key opens the menu of the selected entry; the find and the check
// buttons act on the entries shown; many targets show a progress dialog.
TEST_F(CopieFenetre, ClavierRechercheEtProgression)
{
    QStringList sql;
    for (int i = 1; i <= 12; ++i)
        sql << QStringLiteral("INSERT INTO STATION VALUES (%1, 'Dépôt %1')").arg(100 + i)
            << QStringLiteral("INSERT INTO PDA_CONFIGURATION VALUES (%1, %1)").arg(100 + i);
    serveur::executer(sql);
    ouvrir();
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    modele(tv).selectionner(ligne(20));  // as the arrow keys do: nothing loads

    QString titre;
    QStringList trouvees, cochees;
    Progressions progressions;
    SurDialogueCopie pilote([&](TDialogueCopie& d) {
        titre = soutien::controle<QLabel>(d, "lblSource")->text();
        auto* recherche = soutien::controle<QLineEdit>(d, "edtRecherche");
        EXPECT_EQ(QApplication::focusWidget(), recherche);
        QTest::keyClicks(recherche, QStringLiteral("CREME"));
        trouvees = montrees(d);
        // Space checks a line the find shows, never a hidden one.
        QTest::keyClick(recherche, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(soutien::controle<QLabel>(d, "lblCompte")->text(), QStringLiteral("Configurations cochées : 1"));
        EXPECT_EQ(montrees(d, true), QStringList{"Crèmerie Est 30"});
        recherche->clear();
        QTest::keyClicks(recherche, QStringLiteral("depot 1"));
        cliquerDans(d, "btnToutCocher");
        QTest::keyClicks(recherche, QStringLiteral("11"));  // "Dépôt 111"
        cliquerDans(d, "btnToutDecocher");
        recherche->clear();
        cochees = montrees(d, true);
        cliquerDans(d, "btnToutCocher");
        cliquerDans(d, "btnCopier");
    });
    script.reponses = {true};
    QMenu* menu = menuAuClavier(false);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    copierDepuis(menuAuClavier(true));

    EXPECT_EQ(titre, QStringLiteral("Copier la configuration 20 de la station « Sud » vers :"));
    EXPECT_EQ(trouvees, QStringList{"Crèmerie Est 30"});
    cochees.sort();
    EXPECT_EQ(cochees, (QStringList{"Crèmerie Est 30", "Dépôt 101 101", "Dépôt 102 102", "Dépôt 103 103",
                                    "Dépôt 104 104", "Dépôt 105 105", "Dépôt 106 106", "Dépôt 107 107",
                                    "Dépôt 108 108", "Dépôt 109 109", "Dépôt 110 110", "Dépôt 112 112"}));
    EXPECT_EQ(script.questions, QStringList{"Copier « Sud » (Remplacer) vers 14 configurations : 14 ajouts, 2 retraits"});
    for (qint64 id : {10, 30, 101, 112})
        EXPECT_EQ(serveur::details(id), QList<qint64>{2}) << id;
    // Read, then written: one dialog each.
    EXPECT_EQ(progressions.vues, 2);
    // The configuration on display, a target, is shown again, selected.
    EXPECT_EQ(affichee(), 10);
    EXPECT_EQ(modele(tv).selectionnee(), ligne(10));
}
