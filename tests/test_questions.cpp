// The real message boxes, answered from the keyboard, and Qt's own texts in French.

#include "Fenetre.h"

#include "demarrage/Traductions.h"

#include <QAbstractButton>
#include <QMessageBox>

// Answers the real message boxes from the keyboard, as an operator would,
// and records what each one showed.
class Repondeur {
public:
    struct Vu {
        QString titre, texte, informatif;
        QStringList boutons;
    };

    explicit Repondeur(QList<int> touches) : m_touches(std::move(touches))
    {
        QObject::connect(&m_minuterie, &QTimer::timeout, [this] { regarder(); });
        m_minuterie.start(20);
    }
    QList<Vu> vus;

private:
    void regarder()
    {
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!boite || !boite->isVisible() || boite->property("vu").toBool())
            return;
        boite->setProperty("vu", true);
        Vu vu{boite->windowTitle(), boite->text(), boite->informativeText(), {}};
        EXPECT_EQ(boite->textFormat(), Qt::PlainText) << vu.texte.toStdString();
        for (QAbstractButton* b : boite->buttons())
            if (b->isVisible())
                vu.boutons << b->text();
        vu.boutons.sort();
        vus << vu;
        if (m_touches.isEmpty()) {
            ADD_FAILURE() << "boîte inattendue : " << vu.texte.toStdString();
            QTest::keyClick(boite, Qt::Key_Escape);
            return;
        }
        QTest::keyClick(boite, Qt::Key(m_touches.takeFirst()));
    }

    QList<int> m_touches;
    QTimer m_minuterie;
};

TEST_F(Fenetre, BoitesDeDialogue)
{
    auto interactions = interactionsStandard();
    interactions.terminer = [] {};
    fenetre = std::make_unique<TfrmPrincipale>(interactions);
    fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));

    // "N" on the question of the context menu; "N", Escape, then "O" on
    // Valider's; then "O" on Quitter's, Return on the error of the save that
    // fails on the way out, and Return on the question that follows, whose
    // default keeps the moves.
    Repondeur repondeur(
        {Qt::Key_N, Qt::Key_N, Qt::Key_Escape, Qt::Key_O, Qt::Key_O, Qt::Key_Return, Qt::Key_Return});
    // The box opens while the menu is still closing.
    TListeVue* dispo = vue("tvSecteurDispo");
    clicDroit(dispo, centreLigne(dispo, 0));
    ASSERT_NE(actionDuMenu(), nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    EXPECT_EQ(textes(modele(dispo)), (QStringList{"S2", "S3"}));
    EXPECT_FALSE(modifiee());
    cliquer("btnSecteur_Ajouter_Un");
    for (int i = 0; i < 2; ++i) {
        cliquer("btnValider");
        EXPECT_TRUE(modifiee());
    }
    cliquer("btnValider");
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2}));

    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_TYPE <> 0)"});
    cliquer("btnSecteur_Ajouter_Un");
    cliquer("btnQuitter");
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});
    EXPECT_TRUE(modifiee());

    const QList<Repondeur::Vu>& vus = repondeur.vus;
    ASSERT_EQ(vus.size(), 7);
    const QString questionMenu = QStringLiteral("Voulez-vous ajouter les 2 entrées affichées à la liste « Utilisé » ?");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(vus[i].titre, QStringLiteral("Confirmer"));
        EXPECT_EQ(vus[i].texte, i == 0 ? questionMenu : i < 4 ? questionValider : questionQuitter);
        // What a "Oui" writes, below the questions that save.
        EXPECT_EQ(vus[i].informatif, i == 0 ? QString() : QStringLiteral("Secteur : 1 ajout"));
        EXPECT_EQ(vus[i].boutons, (QStringList{"&Non", "&Oui"}));
    }
    EXPECT_EQ(vus[5].titre, QStringLiteral("Erreur"));
    EXPECT_TRUE(vus[5].texte.startsWith(QStringLiteral("Erreur lors de l'enregistrement. ("))) << vus[5].texte.toStdString();
    EXPECT_EQ(vus[5].boutons, QStringList{"OK"});
    EXPECT_EQ(vus[6].texte, QStringLiteral("L'enregistrement a échoué. Quitter quand même ? Les déplacements non "
                                           "enregistrés seront perdus."));
    EXPECT_EQ(vus[6].boutons, (QStringList{"&Non", "&Oui"}));
}

TEST(Traductions, TextesDeQtEnFrancais)
{
    installerTraductionsQt(*QCoreApplication::instance());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
}
