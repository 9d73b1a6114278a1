// The configurations of one item, from the context menu of an item list.

#include "Fenetre.h"

#include "ui/DialogueConfigurationsElement.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <chrono>
#include <thread>

namespace {

TListeVue* vueDans(TDialogueConfigurationsElement& d, const char* nom) { return soutien::controle<TListeVue>(d, nom); }
QString compte(TDialogueConfigurationsElement& d) { return soutien::controle<QLabel>(d, "lblUtilisations")->text(); }

}  // namespace

class UtilisationsFenetre : public Fenetre {
protected:
    // S1 is used by Nord (10), and held for good by the second configuration
    // of Crèmerie Est (31, a detail key of 0) and by Ouest (40, a key of -1);
    // Sud (20) and the first of Crèmerie Est (30) do not use it.
    void SetUp() override
    {
        Fenetre::SetUp();
        serveur::executer({
            "INSERT INTO STATION VALUES (3, 'Crèmerie Est')",
            "INSERT INTO STATION VALUES (4, 'Ouest')",
            "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)",
            "INSERT INTO PDA_CONFIGURATION VALUES (31, 3)",
            "INSERT INTO PDA_CONFIGURATION VALUES (40, 4)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (0, 31, 0, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (-1, 40, 0, 1)",
        });
    }

    // Ctrl+U on that list opens the configurations of its selected item; action acts on them.
    void utilisations(const char* liste, std::function<void(TDialogueConfigurationsElement&)> action)
    {
        SurDialogue<TDialogueConfigurationsElement> pilote(std::move(action));
        activer();
        TListeVue* v = vue(liste);
        v->setFocus();
        QTest::keyClick(v, Qt::Key_U, Qt::ControlModifier);
        EXPECT_TRUE(pilote.fait());
    }
};

// A move each way, a configuration held for good that stays, and Valider:
// one question, one write, and the configuration on display shown again.
TEST_F(UtilisationsFenetre, DeplacerPuisValider)
{
    serveur::executer({"INSERT INTO ARTICLE_SECTEUR VALUES (9, 'Thé & café')"});
    ouvrir();
    activer();
    ASSERT_EQ(affichee(), 10);

    // The menu of an item list names its selected item; "&" is no mnemonic.
    TListeVue* dispo = vue("tvSecteurDispo");
    dispo->setFocus();
    modele(dispo).selectionner(textes(modele(dispo)).indexOf(QStringLiteral("Thé & café")));
    clicDroit(dispo, centreLigne(dispo, 0));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* action = menu->actions().last();
    EXPECT_TRUE(menu->actions().at(menu->actions().size() - 2)->isSeparator());
    EXPECT_EQ(action->text(), QStringLiteral("Configurations de « Thé && café »…"));
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    QString titre;
    SurDialogue<TDialogueConfigurationsElement> parLeMenu([&](TDialogueConfigurationsElement& d) {
        titre = d.windowTitle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // nothing moved: no question
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    EXPECT_TRUE(parLeMenu.fait());
    EXPECT_EQ(titre, QStringLiteral("Configurations de « Thé & café » (Secteur)"));

    utilisations("tvSecteurUtil", [&](TDialogueConfigurationsElement& d) {
        TListeVue* non = vueDans(d, "tvNUtilisentPas");
        TListeVue* oui = vueDans(d, "tvUtilisent");
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configurations de « S1 » (Secteur)"));
        EXPECT_EQ(non->accessibleName(), QStringLiteral("N'utilisent pas (S1)"));
        EXPECT_EQ(oui->accessibleName(), QStringLiteral("Utilisent (S1)"));
        // Named and ordered as in the station list.
        EXPECT_EQ(textes(modele(non)), (QStringList{"Sud", "Crèmerie Est (configuration 30)"}));
        EXPECT_EQ(textes(modele(oui)), (QStringList{"Nord", "Crèmerie Est (configuration 31)", "Ouest"}));
        EXPECT_EQ(compte(d), QStringLiteral("Utilisé par 3 configurations sur 5"));
        // The dialog takes the focus once the platform has activated it, which a busy machine delays.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == non; }));
        QStringList ordre;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ordre << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(ordre, (QStringList{"tvUtilisent", "btnValider", "btnAnnuler", "tvNUtilisentPas"}));

        // Return moves Sud in; the chevron moves Nord out.
        QTest::keyClick(non, Qt::Key_Return);
        QTest::mouseClick(soutien::controle(d, "btnRetirer"), Qt::LeftButton);
        EXPECT_EQ(textes(modele(non)), (QStringList{"Crèmerie Est (configuration 30)", "Nord"}));
        EXPECT_EQ(textes(modele(oui)), (QStringList{"Crèmerie Est (configuration 31)", "Ouest", "Sud"}));
        EXPECT_EQ(compte(d), QStringLiteral("Utilisé par 3 configurations sur 5"));
        // Ouest stays, and one message says why.
        modele(oui).selectionner(1);
        QTest::keyClick(oui, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(textes(modele(oui)), (QStringList{"Crèmerie Est (configuration 31)", "Ouest", "Sud"}));
        EXPECT_EQ(script.erreurs,
                  QStringList{"« Ouest » reste dans « Utilisent » : « S1 » y est fixé par le système central, le "
                              "programme ne peut pas l'en retirer."});

        script.reponses = {true};
        QTest::mouseClick(soutien::controle(d, "btnValider"), Qt::LeftButton);
    });
    EXPECT_EQ(script.questions, QStringList{"Configurations de « S1 » (Secteur) : 1 ajout, 1 retrait"});
    EXPECT_EQ(serveur::details(10), QList<qint64>{});
    EXPECT_EQ(serveur::details(20), (QList<qint64>{1, 2}));
    EXPECT_EQ(serveur::details(31), QList<qint64>{1});
    EXPECT_EQ(serveur::details(40), QList<qint64>{1});
    // Nord was on display: it shows what is now stored.
    EXPECT_EQ(affichee(), 10);
    EXPECT_TRUE(textes(modele(vue("tvSecteurUtil"))).isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The find, every entry shown moved at once, those held that stay, and
// Escape and Annuler, which ask while moves are pending and write nothing.
TEST_F(UtilisationsFenetre, RechercheToutesLesAfficheesEtAnnuler)
{
    ouvrir();
    activer();
    utilisations("tvSecteurUtil", [&](TDialogueConfigurationsElement& d) {
        TListeVue* non = vueDans(d, "tvNUtilisentPas");
        TListeVue* oui = vueDans(d, "tvUtilisent");
        QTest::keyClick(non, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(non->champRecherche(), QStringLiteral("CREME"));
        EXPECT_EQ(montrees(modele(non)), QStringList{"Crèmerie Est (configuration 30)"});
        non->setFocus();
        toucheMenu();
        QAction* action = actionDuMenu();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QStringLiteral("Ajouter l'entrée affichée"));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        EXPECT_TRUE(script.questions.isEmpty());

        script.reponses = {true};
        QTest::keyClick(oui, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(script.questions,
                  QStringList{"Voulez-vous retirer les 4 entrées affichées de la liste « Utilisent » ?"});
        EXPECT_EQ(textes(modele(oui)), (QStringList{"Crèmerie Est (configuration 31)", "Ouest"}));
        EXPECT_EQ(textes(modele(non)), (QStringList{"Sud", "Nord", "Crèmerie Est (configuration 30)"}));
        EXPECT_EQ(script.erreurs,
                  QStringList{"2 configurations restent dans « Utilisent » : « S1 » y est fixé par le système "
                              "central, le programme ne peut pas l'en retirer."});
        EXPECT_EQ(compte(d), QStringLiteral("Utilisé par 2 configurations sur 5"));

        const QString question = QStringLiteral("Voulez-vous fermer sans enregistrer les déplacements ?");
        script.questions.clear();
        script.reponses = {false};
        QTest::keyClick(oui, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        script.reponses = {true};
        QTest::mouseClick(soutien::controle(d, "btnAnnuler"), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(script.questions, (QStringList{question, question}));
        // Its default button keeps the moves.
        EXPECT_EQ(script.parDefaut.mid(script.parDefaut.size() - 2), (QList<TReponse>{TReponse::Non, TReponse::Non}));
    });
    for (qint64 id : {10, 31, 40})
        EXPECT_EQ(serveur::details(id), QList<qint64>{1}) << id;
    EXPECT_EQ(serveur::details(30), QList<qint64>{});
}

// The window's pending moves on the configuration on display stay pending
// through the dialog's write, with their undo, whether or not it writes that
// configuration; nothing is asked before the dialog opens.
TEST_F(UtilisationsFenetre, ChangementsEnAttenteDansLaFenetre)
{
    const struct {
        const char* nom;
        bool nordSort;  // the dialog takes S1 away from Nord, the configuration on display
        QList<qint64> details10;
        QStringList utilises;
        const char* question;
    } cas[] = {
        {"une autre configuration", false, {1}, {"S1", "S2"}, "Configurations de « S1 » (Secteur) : 1 ajout"},
        {"la configuration affichée", true, {}, {"S2"}, "Configurations de « S1 » (Secteur) : 1 ajout, 1 retrait"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        activer();
        cliquer("btnSecteur_Ajouter_Un");  // S2 into 10's "Utilisé"
        script.reponses = {true};
        utilisations("tvSecteurUtil", [&](TDialogueConfigurationsElement& d) {
            TListeVue* non = vueDans(d, "tvNUtilisentPas");
            EXPECT_EQ(selection("tvSecteurUtil"), QStringLiteral("S1"));
            QTest::keyClick(non, Qt::Key_Right, Qt::ControlModifier);  // Sud, selected first
            if (c.nordSort)
                QTest::mouseClick(soutien::controle(d, "btnRetirer"), Qt::LeftButton);  // Nord, selected first
            QTest::mouseClick(soutien::controle(d, "btnValider"), Qt::LeftButton);
        });
        EXPECT_EQ(script.questions, QStringList{QString::fromUtf8(c.question)});
        EXPECT_EQ(serveur::details(20), (QList<qint64>{1, 2}));
        EXPECT_EQ(serveur::details(10), c.details10);
        EXPECT_TRUE(modifiee());
        EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), c.utilises);
        // The move is still one step to take back.
        EXPECT_EQ(fenetre->poste().donnees.annulations.count(), 1);
        activer();
        TListeVue* util = vue("tvSecteurUtil");
        util->setFocus();
        QTest::keyClick(util, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(textes(modele(util)).contains(QStringLiteral("S2")));
        fenetre.reset();
    }
}

// One transaction for every configuration: a lock another client commits
// while the write waits for it fails the whole write, round trips already
// sent included, and the error box names that configuration; the dialog stays
// with its moves, and Valider then writes them all. More than 1,000 changes
// show the save's progress.
TEST_F(UtilisationsFenetre, UneTransactionPourToutes)
{
    serveur::executer({"EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 1001) DO BEGIN "
                       "INSERT INTO STATION VALUES (100 + :i, 'Dépôt ' || LPAD(:i, 4, '0')); "
                       "INSERT INTO PDA_CONFIGURATION VALUES (1000 + :i, 100 + :i); "
                       "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (2000000 + :i, 1000 + :i, 0, 1); "
                       "i = i + 1; END END"});
    const auto utilisent = [] {
        return serveur::entiers("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_TYPE = 0 AND PCDE_IDDATA = 1")
            .value(0);
    };
    ASSERT_EQ(utilisent(), 1004);
    ouvrir();
    activer();

    // Another client changes the last one's row; it commits once the write waits for it.
    serveur::Verrou verrou(QStringLiteral("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = 1 WHERE PCDE_ID = 2001001"));
    // While the write waits, the rows its transaction has already deleted, as the server counts them.
    bool attendu = false;
    qint64 supprimeesAvantEchec = 0;
    std::thread liberation([&] {
        QElapsedTimer attente;
        attente.start();
        while (!attendu && attente.elapsed() < 20000) {
            const QList<qint64> supprimees = serveur::entiers(
                "SELECT r.MON$RECORD_DELETES FROM MON$STATEMENTS s "
                "JOIN MON$TRANSACTIONS t ON t.MON$TRANSACTION_ID = s.MON$TRANSACTION_ID "
                "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$STAT_ID "
                "WHERE s.MON$STATE = 1 AND s.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                "AND s.MON$SQL_TEXT CONTAINING 'DELETE FROM PDA_CONFIGURATION_DETAIL'");
            attendu = !supprimees.isEmpty();
            if (attendu)
                supprimeesAvantEchec = supprimees.first();
            std::this_thread::sleep_for(std::chrono::milliseconds(attendu ? 300 : 20));
        }
        verrou.valider();
    });

    Progressions progressions;
    qint64 apresEchec = -1;
    QStringList nonApresEchec;
    utilisations("tvSecteurUtil", [&](TDialogueConfigurationsElement& d) {
        TListeVue* non = vueDans(d, "tvNUtilisentPas");
        TListeVue* oui = vueDans(d, "tvUtilisent");
        QTest::keyClick(oui, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(oui->champRecherche(), QStringLiteral("depot"));
        script.reponses = {true, true};
        QTest::keyClick(oui, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::mouseClick(soutien::controle(d, "btnValider"), Qt::LeftButton);
        liberation.join();
        apresEchec = utilisent();
        nonApresEchec = textes(modele(non));
        EXPECT_TRUE(d.isVisible());
        script.reponses = {true};
        QTest::mouseClick(soutien::controle(d, "btnValider"), Qt::LeftButton);
    });
    EXPECT_TRUE(attendu) << "l'écriture n'a pas attendu la ligne";
    const QString totaux = QStringLiteral("Configurations de « S1 » (Secteur) : 1001 retraits");
    EXPECT_EQ(script.questions,
              (QStringList{"Voulez-vous retirer les 1001 entrées affichées de la liste « Utilisent » ?", totaux,
                           totaux}));
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(QStringLiteral(
        "Erreur lors de l'enregistrement de « Dépôt 1001 » : aucune configuration n'a été modifiée. (")))
        << script.erreurs[0].toStdString();
    EXPECT_TRUE(script.erreurs[0].contains(QStringLiteral("concurrent"))) << script.erreurs[0].toStdString();
    // Rows went before the one that failed, and nothing of them stays. (The
    // server's counts lag behind the rows a running block has written.)
    EXPECT_GT(supprimeesAvantEchec, 0);
    EXPECT_EQ(apresEchec, 1004);
    EXPECT_EQ(nonApresEchec.size(), 1003);
    EXPECT_EQ(utilisent(), 3);
    EXPECT_EQ(progressions.vues, 2);
    EXPECT_EQ(fenetre->findChild<TProgression*>(), nullptr);
}
