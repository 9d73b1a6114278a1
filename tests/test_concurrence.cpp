// Several writers of the program on one configuration at once: the window's
// save, the item dialog's writer, and the command line as processes, started
// together or interleaved after a writer's reading or just before its
// commit. Each case checks the rows (one per item held, none for an item
// taken away, nothing else touched), the statuses, and what each was told.

#include "Commande.h"
#include "Outils.h"

#include "db/Ecrivain.h"
#include "db/Lecteur.h"
#include "model/ConfigurationsElement.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Configuration 10 uses article 2; 20 uses nothing; article 1 is the item
// every case writes, article 3 stands for "nothing else touched".
class Concurrence : public testing::Test, public Commande {
protected:
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO STATION VALUES (2, 'Sud')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
            "INSERT INTO ARTICLE VALUES (1, 'Baguette')",
            "INSERT INTO ARTICLE VALUES (2, 'Croissant')",
            "INSERT INTO ARTICLE VALUES (3, 'Thé')",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1002, 10, 3, 2)",
        });
    }

    // How many rows a configuration has for an article.
    static qint64 lignes(qint64 idPDAC, qint64 article)
    {
        return serveur::entiers(QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 "
                                               "AND PCDE_TYPE = 3 AND PCDE_IDDATA = %2")
                                    .arg(idPDAC)
                                    .arg(article))
            .value(0);
    }

    // A window showing configuration 10, its Article page at hand.
    struct Fenetre : Poste {
        Fenetre()
        {
            pda.ChargerStations();
            afficher(10);
        }
        void deplacer(bool versUtil, const QString& article)
        {
            TCategorieDonnees& a = cat(TCategorie::Article);
            Poste::deplacer(versUtil ? a.dispo : a.util, versUtil ? a.util : a.dispo, article);
        }
        // Saves; pendant runs once the save's statements are written, just before its commit.
        TBilan enregistrer(const std::function<void()>& pendant = {})
        {
            bool fait = false;
            return pda.EnregistrerConfiguration(false, [&](qsizetype faits, qsizetype total) {
                if (pendant && faits == total && !fait) {
                    fait = true;
                    pendant();
                }
            });
        }
    };

    // Waits until another writer waits for a configuration's lock.
    static void attendreLeVerrou()
    {
        QElapsedTimer attente;
        attente.start();
        while (attente.elapsed() < 20000) {
            if (serveur::entiers("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                 "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'WITH LOCK'")
                    .value(0) > 0)
                return;
            std::this_thread::sleep_for(20ms);
        }
        ADD_FAILURE() << "aucun écrivain n'attend le verrou";
    }

    // A process started, then left to wait: the caller ends it with terminer().
    struct EnCours {
        QProcess processus;
        QStringList arguments;
    };
    void lancerEnFond(EnCours& e, const QStringList& arguments)
    {
        e.arguments = arguments;
        demarrer(e.processus, arguments);
        ASSERT_TRUE(e.processus.waitForStarted());
    }
};

}  // namespace

// The same item added twice: after the window's reading, at the same time by
// two processes, and while the window is about to commit. One row, whoever
// comes second says it was there already, and nobody fails.
TEST_F(Concurrence, LeMemeElementAjouteDeuxFois)
{
    {
        SCOPED_TRACE("après la lecture de la fenêtre");
        SetUp();
        Fenetre f;
        f.deplacer(true, QStringLiteral("Baguette"));
        const TIntentions annonce = f.pda.intentionsEnregistrement();
        const Resultat r = lancer({"ajouter-element", "Article", "1", "10"});
        EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
        EXPECT_EQ(r.lignesSortie(), QStringList{"Article 1 (Baguette) : 1 ajout, écrit."});
        const TBilan bilan = f.enregistrer();
        EXPECT_EQ(lignes(10, 1), 1);
        const QList<TDejaFait> deja = dejaFaits(annonce, bilan);
        ASSERT_EQ(deja.size(), 1);
        EXPECT_EQ(deja[0].presents, QList<qint64>{1});
        EXPECT_TRUE(textes(f.cat(TCategorie::Article).util).contains(QStringLiteral("Baguette")));
    }
    {
        SCOPED_TRACE("deux processus ensemble");
        SetUp();
        EnCours a, b;
        lancerEnFond(a, {"ajouter-element", "Article", "1", "10", "20"});
        lancerEnFond(b, {"ajouter-element", "Article", "1", "10", "20"});
        const Resultat ra = terminer(a.processus, a.arguments), rb = terminer(b.processus, b.arguments);
        EXPECT_EQ(ra.code, 0) << ra.erreur.toStdString();
        EXPECT_EQ(rb.code, 0) << rb.erreur.toStdString();
        QStringList sorties = ra.lignesSortie() + rb.lignesSortie();
        sorties.sort();
        EXPECT_EQ(sorties, (QStringList{"Article 1 (Baguette) : 2 ajouts, écrit.",
                                        "Article 1 (Baguette) : aucun changement, 2 configurations l'utilisent déjà, "
                                        "écrit."}));
        EXPECT_EQ(lignes(10, 1), 1);
        EXPECT_EQ(lignes(20, 1), 1);
    }
    {
        SCOPED_TRACE("la fenêtre sur le point de valider");
        SetUp();
        Fenetre f;
        f.deplacer(true, QStringLiteral("Baguette"));
        EnCours toutes;
        const TBilan bilan = f.enregistrer([&] {
            lancerEnFond(toutes, {"ajouter-element", "Article", "1", "--toutes"});
            attendreLeVerrou();
        });
        EXPECT_EQ(bilan.fait(10, TCategorie::Article).ajoutes, QList<qint64>{1});
        const Resultat r = terminer(toutes.processus, toutes.arguments);
        EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
        EXPECT_EQ(r.lignesSortie(),
                  QStringList{"Article 1 (Baguette) : 1 ajout, 1 configuration l'utilise déjà, écrit."});
        EXPECT_EQ(lignes(10, 1), 1);
        EXPECT_EQ(lignes(20, 1), 1);
    }
    EXPECT_EQ(lignes(10, 2), 1);
    EXPECT_EQ(lignes(10, 3), 0);
}

// Added by one, taken away by another: each write applies to what the one
// before it committed. The window adds while a process waits to take away;
// then a process adds while the window, which read the item unused, takes
// away nothing it did not move.
TEST_F(Concurrence, AjouteEtRetire)
{
    {
        SCOPED_TRACE("retiré pendant que la fenêtre valide l'ajout");
        SetUp();
        Fenetre f;
        f.deplacer(true, QStringLiteral("Baguette"));
        EnCours retrait;
        f.enregistrer([&] {
            lancerEnFond(retrait, {"retirer-element", "Article", "1", "10"});
            attendreLeVerrou();
        });
        const Resultat r = terminer(retrait.processus, retrait.arguments);
        EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
        EXPECT_EQ(r.lignesSortie(), QStringList{"Article 1 (Baguette) : 1 retrait, écrit."});
        EXPECT_EQ(lignes(10, 1), 0);
    }
    {
        SCOPED_TRACE("ajouté ailleurs, la fenêtre enregistre autre chose");
        SetUp();
        Fenetre f;
        f.deplacer(false, QStringLiteral("Croissant"));
        ASSERT_EQ(lancer({"ajouter-element", "Article", "1", "10"}).code, 0);
        f.enregistrer();
        EXPECT_EQ(lignes(10, 1), 1);  // nobody moved it in the window: left as the database holds it
        EXPECT_EQ(lignes(10, 2), 0);
        EXPECT_TRUE(textes(f.cat(TCategorie::Article).util).contains(QStringLiteral("Baguette")));
    }
}

// Taken away twice: the second is told it was done already.
TEST_F(Concurrence, RetireDeuxFois)
{
    Fenetre f;
    f.deplacer(false, QStringLiteral("Croissant"));
    const TIntentions annonce = f.pda.intentionsEnregistrement();
    const Resultat r = lancer({"retirer-element", "Article", "2", "10"});
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    const TBilan bilan = f.enregistrer();
    EXPECT_EQ(lignes(10, 2), 0);
    EXPECT_TRUE(bilan.fait(10, TCategorie::Article).retires.isEmpty());
    const QList<TDejaFait> deja = dejaFaits(annonce, bilan);
    ASSERT_EQ(deja.size(), 1);
    EXPECT_EQ(deja[0].absents, QList<qint64>{2});

    // The command line says so too.
    const Resultat encore = lancer({"retirer-element", "Article", "2", "10"});
    EXPECT_EQ(encore.code, 0);
    EXPECT_EQ(encore.lignesSortie(),
              QStringList{"Article 2 (Croissant) : aucun changement, 1 configuration ne l'utilise pas, écrit."});
}

// An import that replaces configuration 10 with article 2 and 3 waits while
// the item dialog's writer, about to commit, adds article 1 to 10 and 20;
// the import then works on what the dialog committed: article 1 goes from 10,
// not from 20.
TEST_F(Concurrence, UnImportContreLeDialogueDUnElement)
{
    ecrire(QStringLiteral("dix.csv"), "categorie;code;id;libelle\r\nArticle;3;2;Croissant\r\nArticle;3;3;Thé\r\n");
    Poste dialogue;
    dialogue.pda.ChargerStations();
    TConfigurationsElement element;
    element.categorie = TCategorie::Article;
    element.cle = 1;
    TLecteur::TElementLu lu = TLecteur(dialogue.pda.base).element(element.categorie, element.cle);
    element.libelle = lu.libelle;
    element.remplirConfigurations(lu.configurations);
    element.DeplacerAffichees(element.dispo, element.util);
    ASSERT_EQ(element.intentions().configurations().keys(), (QList<qint64>{10, 20}));

    EnCours import;
    const TBilan bilan = TEcrivain(dialogue.pda.base).ecrire(element.intentions(), [&](qsizetype faits, qsizetype total) {
        if (faits == total && import.arguments.isEmpty()) {
            lancerEnFond(import, {"importer", "10", "dix.csv"});
            attendreLeVerrou();
        }
    });
    EXPECT_EQ(bilan.ajoutes(), 2);
    const Resultat r = terminer(import.processus, import.arguments);
    EXPECT_EQ(r.code, 0) << r.erreur.toStdString();
    EXPECT_TRUE(r.sortie.endsWith(QStringLiteral("Configuration 10 (Nord) : 1 ajout, 1 retrait, écrit.\n")))
        << r.sortie.toStdString();
    EXPECT_EQ(serveur::details(10), (QList<qint64>{3002, 3003}));
    EXPECT_EQ(serveur::details(20), QList<qint64>{3001});
}
