// Long saves and their progress dialog.

#include "Fenetre.h"

#include "soutien/Relais.h"
#include "ui/Progression.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// Looks at the window from the event loop that the progress dialog turns
// while a save writes: what the dialog shows and how the window behaves.
class Sonde : public QObject {
public:
    explicit Sonde(TfrmPrincipale& fenetre) : m_fenetre(fenetre)
    {
        fenetre.installEventFilter(this);
        QObject::connect(&m_minuterie, &QTimer::timeout, [this] { regarder(); });
        m_minuterie.start(0);
        m_chrono.start();
    }

    static TProgression* dialogue(const TfrmPrincipale& fenetre)
    {
        auto* d = fenetre.findChild<TProgression*>();
        return d && d->isVisible() ? d : nullptr;
    }

    QList<int> valeurs;  // of the bar, each time a look found it changed
    QList<qint64> instants;  // of those looks, in ms
    int maximum = 0;
    QString texte, nomBarre, valeurAccessible;
    bool modal = false;
    bool boutons = true;
    QList<Qt::CursorShape> curseurs;
    int peintures = -1;  // of the window, after an update asked during the save
    bool resteAffiche = false;  // the dialog, after Escape
    bool ferme = false;  // after a close asked during the save
    QList<qsizetype> changementsAvantApres;  // pending, before and after clicks during the save

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (objet == &m_fenetre && evenement->type() == QEvent::Paint && peintures >= 0)
            ++peintures;
        return false;
    }

private:
    void regarder()
    {
        TProgression* d = dialogue(m_fenetre);
        if (!d)
            return;
        auto* barre = d->findChild<QProgressBar*>();
        if (valeurs.isEmpty() || valeurs.last() != barre->value()) {
            valeurs << barre->value();
            instants << m_chrono.elapsed();
        }
        curseurs << Script::curseur();
        if (m_vu)
            return;
        m_vu = true;

        maximum = barre->maximum();
        modal = d->isModal() && QApplication::activeModalWidget() == d;
        const QList<QAbstractButton*> b = d->findChildren<QAbstractButton*>();
        boutons = std::any_of(b.begin(), b.end(), [](const QAbstractButton* x) { return x->isVisible(); });
        texte = QAccessible::queryAccessibleInterface(d->findChild<QLabel*>())->text(QAccessible::Name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(barre);
        nomBarre = accessible->text(QAccessible::Name);
        valeurAccessible = QStringLiteral("%1 / %2")
                               .arg(accessible->valueInterface()->currentValue().toInt())
                               .arg(accessible->valueInterface()->maximumValue().toInt());

        // Clicks and keys through the window system, as the operator's would come.
        const TPoste& poste = m_fenetre.poste();
        changementsAvantApres << poste.intentionsEnregistrement().nombre();
        QWindow* fenetre = m_fenetre.windowHandle();
        for (const char* nom : {"btnValider", "btnQuitter", "tvStation", "btnSecteur_Ajouter_Un"}) {
            QWidget* c = soutien::controle(m_fenetre, nom);
            QTest::mouseClick(fenetre, Qt::LeftButton, {}, c->mapTo(&m_fenetre, QPoint(5, 5)));
        }
        QTest::keyClick(fenetre, Qt::Key_Return);
        QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
        resteAffiche = d->isVisible();
        changementsAvantApres << poste.intentionsEnregistrement().nombre();
        m_fenetre.close();
        ferme = !m_fenetre.isVisible() || !m_fenetre.poste().base.dbZelvor.estOuverte();
        m_fenetre.update();
        peintures = 0;
    }

    TfrmPrincipale& m_fenetre;
    QTimer m_minuterie;
    QElapsedTimer m_chrono;
    bool m_vu = false;  // the first look, which tries the window, done
};

// Articles enough for saves of more than a thousand changes.
class Progression : public Fenetre {
protected:
    void SetUp() override
    {
        Fenetre::SetUp();
        ajouterAuCatalogue(100, 1200);
    }

    // Articles apres + 1 to apres + n, labelled in the order of their keys after "A2".
    static void ajouterAuCatalogue(int apres, int n)
    {
        serveur::executer({QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = %1; BEGIN WHILE (i <= %2) DO "
                                          "BEGIN INSERT INTO ARTICLE VALUES (:i, 'B' || LPAD(:i, 6, '0')); "
                                          "i = i + 1; END END")
                               .arg(apres + 1)
                               .arg(apres + n)});
    }

    // The first n articles of "Disponible" to "Utilisé": a save of n insertions.
    void ajouterArticles(int n)
    {
        TAffectation& d = const_cast<TPoste&>(fenetre->poste()).donnees;
        TCategorieDonnees& a = d.categorie(TCategorie::Article);
        if (n == a.dispo.taille()) {
            d.DeplacerAffichees(a.dispo, a.util);
            return;
        }
        for (int i = 0; i < n; ++i) {
            a.dispo.selectionner(0);
            d.DeplacerElement(a.dispo, a.util);
        }
    }
    qint64 articlesEnregistres()
    {
        return serveur::entiers("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = 10 AND PCDE_TYPE = 3")
            .value(0);
    }
};

}  // namespace

// Every path that saves shows the dialog beyond a thousand changes, and only
// then: modal, without a button, with its texts and counts readable by a
// screen reader; meanwhile the window repaints, ignores clicks, keys and a
// close, and keeps the busy pointer.
TEST_F(Progression, LesLongsEnregistrementsMontrentLeurAvancement)
{
    enum Chemin { Valider, Station, Quitter, Fermer };
    const struct Cas {
        const char* nom;
        Chemin chemin;
        int changements;
        QString question;
    } cas[] = {
        {"Valider", Valider, 1001, questionValider},
        {"clic sur une autre station", Station, 1001, questionStation},
        {"Quitter", Quitter, 1200, questionQuitter},
        {"fermeture", Fermer, 1001, questionQuitter},
        {"Valider, 1 000 changements", Valider, 1000, questionValider},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        ajouterArticles(c.changements);
        script.reponses = {true};
        std::optional<Sonde> sonde(std::in_place, *fenetre);
        switch (c.chemin) {
        case Valider: cliquer("btnValider"); break;
        case Station: cliquerStation(20); break;
        case Quitter: cliquer("btnQuitter"); break;
        case Fermer: EXPECT_TRUE(fenetre->close()); break;
        }

        EXPECT_EQ(articlesEnregistres(), c.changements);
        EXPECT_EQ(script.questions, QStringList{c.question});
        EXPECT_TRUE(script.erreurs.isEmpty()) << script.erreurs.join('\n').toStdString();
        EXPECT_EQ(script.fins, c.chemin == Quitter ? 1 : 0);
        EXPECT_EQ(Sonde::dialogue(*fenetre), nullptr);
        EXPECT_EQ(fenetre->findChild<TProgression*>(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (c.changements <= 1000) {
            EXPECT_TRUE(sonde->valeurs.isEmpty());
            continue;
        }
        ASSERT_FALSE(sonde->valeurs.isEmpty());
        EXPECT_EQ(sonde->valeurs.first(), 0);
        EXPECT_TRUE(std::is_sorted(sonde->valeurs.begin(), sonde->valeurs.end()));
        EXPECT_LT(sonde->valeurs.last(), c.changements);
        EXPECT_EQ(sonde->maximum, c.changements);
        EXPECT_TRUE(sonde->modal);
        EXPECT_FALSE(sonde->boutons);
        EXPECT_EQ(sonde->texte, QStringLiteral("Enregistrement de la configuration…"));
        EXPECT_EQ(sonde->nomBarre, QStringLiteral("Changements enregistrés"));
        EXPECT_EQ(sonde->valeurAccessible, QStringLiteral("0 / %1").arg(c.changements));
        EXPECT_EQ(sonde->curseurs.count(Qt::WaitCursor), sonde->curseurs.size());
        EXPECT_GT(sonde->peintures, 0);
        EXPECT_EQ(sonde->changementsAvantApres, QList<qsizetype>({c.changements, c.changements}));
        EXPECT_TRUE(sonde->resteAffiche);
        EXPECT_FALSE(sonde->ferme);
        // Closed only when the operator asked it, once the save was over.
        EXPECT_EQ(fenetre->isVisible(), c.chemin != Fermer);
        EXPECT_EQ(fenetre->poste().base.dbZelvor.estOuverte(), c.chemin != Fermer);
        sonde.reset();
        fenetre.reset();
    }
}

// A save that lasts many intervals: its counts come one an interval at most
// (less a margin for a busy machine; the first may be seen late, while the
// dialog opens), each more than the last.
TEST_F(Progression, LesComptesViennentAIntervalles)
{
    // Enough for several of the writer's largest blocks.
    ajouterAuCatalogue(1300, 60000);
    ouvrir();
    const int tous = int(fenetre->poste().donnees.categorie(TCategorie::Article).dispo.taille());
    ajouterArticles(tous);
    script.reponses = {true};
    Sonde sonde(*fenetre);
    cliquer("btnValider");

    EXPECT_EQ(articlesEnregistres(), tous);
    EXPECT_TRUE(script.erreurs.isEmpty()) << script.erreurs.join('\n').toStdString();
    ASSERT_GE(sonde.valeurs.size(), 3) << testing::PrintToString(sonde.valeurs);
    EXPECT_TRUE(std::is_sorted(sonde.valeurs.begin(), sonde.valeurs.end()));
    EXPECT_LT(sonde.valeurs.last(), tous);
    qint64 ecart = TProgression::intervalle;
    for (qsizetype i = 2; i < sonde.instants.size(); ++i)
        ecart = std::min(ecart, sonde.instants[i] - sonde.instants[i - 1]);
    EXPECT_GE(ecart, TProgression::intervalle / 2) << testing::PrintToString(sonde.instants);
}

// A statement that fails in the middle of a long save: the dialog goes, then
// the error is shown; nothing is kept in the database, and the moves stay.
TEST_F(Progression, UnEchecFermeLeDialogueAvantLErreur)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA <> 700)"});
    TInteractions interactions = script.interactions();
    bool dialogueSousLErreur = true;
    interactions.signalerErreur = [&, signaler = interactions.signalerErreur](QWidget* f, const QString& texte) {
        dialogueSousLErreur = Sonde::dialogue(*fenetre) != nullptr;
        signaler(f, texte);
    };
    fenetre = std::make_unique<TfrmPrincipale>(interactions);
    fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));
    ajouterArticles(1200);
    script.reponses = {true};
    Sonde sonde(*fenetre);
    cliquer("btnValider");
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});

    EXPECT_FALSE(sonde.valeurs.isEmpty());
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(QStringLiteral("Erreur lors de l'enregistrement. (")));
    EXPECT_FALSE(dialogueSousLErreur);
    EXPECT_EQ(articlesEnregistres(), 0);
    EXPECT_TRUE(modifiee());
    EXPECT_EQ(textes(modele(vue("tvArticleUtil"))).size(), 1200);
    EXPECT_EQ(fenetre->findChild<TProgression*>(), nullptr);
    EXPECT_EQ(script.curseursPendantDialogue, QList<Qt::CursorShape>({Qt::ArrowCursor, Qt::ArrowCursor}));
}

// A link that dies as the save starts: after a few seconds the dialog says
// that the server no longer answers and offers to stop waiting; stopping
// fails the save, the moves kept, and once the link is back the next save
// attaches again and writes them.
TEST_F(Progression, UnServeurMuetSeDitEtLOperateurArreteDAttendre)
{
    soutien::Relais relais(quint16(serveur::adresse().section(QLatin1Char('/'), 1).toUInt()), std::chrono::milliseconds(1));
    serveur::ecrireConfiguration(programData.path(), relais.adresse(), serveur::motDePasse());
    ouvrir();
    ajouterArticles(1);
    script.reponses = {true, true};
    QString silence;
    SurDialogue<TProgression> arreter([&](TProgression& d) {
        silence = d.findChild<QLabel*>(QStringLiteral("lblSilence"))->text();
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnArreterAttente")), Qt::LeftButton);
    });
    relais.couper();
    QElapsedTimer chrono;
    chrono.start();
    cliquer("btnValider");

    EXPECT_TRUE(arreter.fait());
    EXPECT_TRUE(silence.startsWith(QStringLiteral("Le serveur ne répond plus depuis "))) << silence.toStdString();
    EXPECT_LT(chrono.elapsed(), 15000);
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(
        QStringLiteral("Erreur lors de l'enregistrement. (Le serveur ne répondait plus : l'attente a été arrêtée.")))
        << script.erreurs[0].toStdString();
    EXPECT_TRUE(modifiee());
    EXPECT_EQ(articlesEnregistres(), 0);

    relais.retablir();
    cliquer("btnValider");
    EXPECT_EQ(script.erreurs.size(), 1) << script.erreurs.join('\n').toStdString();
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(articlesEnregistres(), 1);
}
