#include "Outils.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace {

QList<qint64> clesDetail()
{
    return serveur::entiers(QStringLiteral("SELECT PCDE_ID FROM PDA_CONFIGURATION_DETAIL ORDER BY PCDE_ID"));
}

class Enregistrement : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::nordEtSud({
            "INSERT INTO ARTICLE_GROUPE VALUES (1, 'G1')",
            "INSERT INTO ARTICLE_GROUPE VALUES (2, 'G2')",
            "INSERT INTO FILTRE VALUES (1, 'F1')",
            "INSERT INTO FILTRE VALUES (2, 'F2')",
            "INSERT INTO ARTICLE VALUES (1, 'A1')",
            "INSERT INTO ARTICLE VALUES (2, 'A2')",
            "INSERT INTO ARTICLE VALUES (3, 'A3')",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000002, 10, 1, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000003, 10, 2, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000004, 10, 3, 1)",
            // A negative key is never deleted nor inserted again.
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (-5, 10, 0, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000005, 20, 0, 3)",
        });
        poste.pda.ChargerStations();
        poste.afficher(10);
    }
    void TearDown() override { serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"}); }

    void ajouter(TCategorie c, const char* texte) { poste.deplacer(poste.cat(c).dispo, poste.cat(c).util, texte); }
    void retirer(TCategorie c, const char* texte) { poste.deplacer(poste.cat(c).util, poste.cat(c).dispo, texte); }

    Poste poste;
};

}  // namespace

// What a save asks of the database, from the moves: the items moved to
// "Utilisé" that had no row must be used, those moved to "Disponible" whose
// rows a write deletes must not; nothing for an item moved and moved back,
// nor for one held for good.
TEST_F(Enregistrement, CeQuUnEnregistrementDemande)
{
    // A second used article, so that a category can lose two items.
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA >= 0)",
                       "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000007, 10, 3, 2)"});
    struct Deplacement {
        TCategorie categorie;
        bool versUtil;
        const char* texte;
    };
    // Per category in the pages' order: the keys to use, then those not to.
    using Attendu = std::array<std::pair<QList<qint64>, QList<qint64>>, 4>;
    using enum TCategorie;
    const struct {
        const char* nom;
        QList<Deplacement> deplacements;
        Attendu attendu;
    } cas[] = {
        {"rien", {}, {}},
        {"allers et retours", {{Secteur, false, "S1"}, {Secteur, true, "S1"}, {Groupe, true, "G2"}, {Groupe, false, "G2"}},
         {}},
        {"clé négative retirée", {{Secteur, false, "S2"}}, {}},
        {"clé négative retirée puis remise", {{Secteur, false, "S2"}, {Secteur, true, "S2"}}, {}},
        {"une page chacune",
         {{Filtre, true, "F2"}, {Article, true, "A3"}, {Groupe, true, "G2"}, {Secteur, true, "S3"}},
         {{{{3}, {}}, {{2}, {}}, {{3}, {}}, {{2}, {}}}}},
        {"retraits et ajouts", {{Secteur, true, "S3"}, {Secteur, false, "S1"}}, {{{{3}, {1}}, {}, {}, {}}}},
        // Inside a category, each list's order: moved entries go to its end.
        {"ordre des listes",
         {{Article, false, "A2"}, {Article, true, "A3"}, {Article, false, "A1"}, {Groupe, false, "G1"},
          {Groupe, true, "G2"}},
         {{{}, {{2}, {1}}, {{3}, {2, 1}}, {}}}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        poste.pda.ChargerConfiguration();
        for (const Deplacement& d : c.deplacements) {
            TCategorieDonnees& cat = poste.cat(d.categorie);
            poste.deplacer(d.versUtil ? cat.dispo : cat.util, d.versUtil ? cat.util : cat.dispo, d.texte);
        }
        const TIntentions intentions = poste.pda.intentionsEnregistrement();
        for (const TDefinitionCategorie& def : Categories) {
            SCOPED_TRACE(def.legende);
            const TVoulu v = intentions.voulu(10, def.categorie);
            EXPECT_EQ(v.utilises, c.attendu[std::size_t(def.categorie)].first);
            EXPECT_EQ(v.nonUtilises, c.attendu[std::size_t(def.categorie)].second);
            EXPECT_EQ(v.etendue, TEtendue::Nommes);
        }
    }
    // Asked of the configuration loaded, whatever is selected since.
    poste.selectionnerStation(20);
    EXPECT_EQ(poste.pda.intentionsEnregistrement().configurations().keys(), QList<qint64>{10});
}

TEST_F(Enregistrement, EcritLaDifferenceParCategorie)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA >= 0)"});
    // Inserted in the order of the categories' codes, whatever the order of the moves.
    ajouter(TCategorie::Article, "A2");
    ajouter(TCategorie::Filtre, "F2");
    ajouter(TCategorie::Groupe, "G2");
    ajouter(TCategorie::Secteur, "S3");
    retirer(TCategorie::Secteur, "S1");
    retirer(TCategorie::Filtre, "F1");

    poste.enregistrer(false);

    EXPECT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    EXPECT_EQ(serveur::details(10), (QList<qint64>{2, 3, 1001, 1002, 2002, 3001, 3002}));
    // Keys produced by the database come before the fixture's.
    EXPECT_EQ(serveur::entiers("SELECT PCDE_TYPE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_ID BETWEEN 1 AND 999999 "
                               "ORDER BY PCDE_ID"),
              (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(serveur::details(20), (QList<qint64>{3}));
    EXPECT_FALSE(poste.pda.base.TransEcriture.estActive());

    // Reloaded: label order again, new detail keys known, flag cleared.
    EXPECT_FALSE(poste.pda.donnees.bStationModifiee);
    TCategorieDonnees& secteur = poste.cat(TCategorie::Secteur);
    EXPECT_EQ(textes(secteur.util), (QStringList{"S2", "S3"}));
    EXPECT_GT(secteur.elements[2].idPCDE, 0);
    EXPECT_EQ(textes(poste.cat(TCategorie::Filtre).util), (QStringList{"F2"}));
}

TEST_F(Enregistrement, SansChangementRienNEstEcrit)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA >= 0)"});
    const QList<qint64> avant = clesDetail();
    retirer(TCategorie::Secteur, "S1");
    ajouter(TCategorie::Secteur, "S1");
    ajouter(TCategorie::Groupe, "G2");
    retirer(TCategorie::Groupe, "G2");
    ASSERT_TRUE(poste.pda.donnees.bStationModifiee);

    poste.enregistrer(false);

    EXPECT_TRUE(poste.messages.isEmpty());
    EXPECT_EQ(clesDetail(), avant);
    EXPECT_FALSE(poste.pda.donnees.bStationModifiee);
    EXPECT_FALSE(poste.pda.base.TransEcriture.estActive());
}

// A detail row whose key is not positive holds its item for good: the item
// shows as used, a save writes nothing for it, moved or not, and the row stays.
TEST_F(Enregistrement, CleNonPositiveJamaisSupprimeeNiReinseree)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA >= 0)"});
    // The lowest key of all too, which stands for no row in memory.
    for (const qint64 cle : {qint64(-5), qint64(0), std::numeric_limits<qint64>::min()}) {
        SCOPED_TRACE(cle);
        serveur::executer({QStringLiteral("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_ID = %1 "
                                          "WHERE PCDE_IDPDAC = 10 AND PCDE_TYPE = 0 AND PCDE_IDDATA = 2")
                               .arg(cle)});
        poste.pda.ChargerConfiguration();
        EXPECT_EQ(poste.cat(TCategorie::Secteur).elements[1].idPCDE, detailLu(cle));
        EXPECT_EQ(textes(poste.cat(TCategorie::Secteur).util), (QStringList{"S1", "S2"}));
        // Marked for the operator, S1 not.
        const TListe& util = poste.cat(TCategorie::Secteur).util;
        EXPECT_EQ(util.data(util.index(1), Qt::ToolTipRole).toString(), TPaireListes::noteTenu);
        EXPECT_TRUE(util.data(util.index(0), Qt::ToolTipRole).toString().isEmpty());
        EXPECT_TRUE(poste.pda.intentionsEnregistrement().estVide());

        retirer(TCategorie::Secteur, "S2");
        EXPECT_TRUE(poste.pda.intentionsEnregistrement().estVide());
        poste.enregistrer(false);
        EXPECT_TRUE(poste.messages.isEmpty());
        EXPECT_TRUE(clesDetail().contains(cle));
        EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2, 1001, 2001, 3001}));
        // Still shown as used: the row is still there.
        EXPECT_EQ(textes(poste.cat(TCategorie::Secteur).util), (QStringList{"S1", "S2"}));
    }

    // Next to a positive row, the lowest key is the one loaded: held for
    // good, the move writes nothing, the positive row stays too.
    serveur::executer({"INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000006, 10, 0, 3)",
                       "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (-6, 10, 0, 3)"});
    poste.pda.ChargerConfiguration();
    EXPECT_EQ(poste.cat(TCategorie::Secteur).elements[2].idPCDE, -6);
    retirer(TCategorie::Secteur, "S3");
    EXPECT_TRUE(poste.pda.intentionsEnregistrement().estVide());
    poste.enregistrer(false);
    EXPECT_TRUE(poste.messages.isEmpty());
    EXPECT_TRUE(clesDetail().contains(-6));
    EXPECT_TRUE(clesDetail().contains(1000006));
    EXPECT_TRUE(textes(poste.cat(TCategorie::Secteur).util).contains("S3"));
}

// A save the server refuses writes nothing and keeps the operator's work:
// the lists as arranged, the modified flag and every move to take back. Once
// the cause is gone, Valider again writes each move once.
TEST_F(Enregistrement, UnEchecGardeLesDeplacements)
{
    // Rejects the article insert, the last statement of the save.
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI "
                       "CHECK (PCDE_TYPE <> 3 OR PCDE_IDDATA <> 3)"});
    const QList<qint64> avant = clesDetail();
    ajouter(TCategorie::Secteur, "S3");
    retirer(TCategorie::Groupe, "G1");
    ajouter(TCategorie::Article, "A3");

    poste.enregistrer(false);

    ASSERT_EQ(poste.messages.size(), 1);
    EXPECT_TRUE(poste.messages[0].startsWith(QStringLiteral("Erreur lors de l'enregistrement. (")));
    EXPECT_TRUE(poste.messages[0].contains(QStringLiteral("CK_ESSAI"))) << poste.messages[0].toStdString();
    EXPECT_FALSE(poste.messages[0].contains(QStringLiteral("At block"))) << poste.messages[0].toStdString();
    EXPECT_TRUE(poste.messages[0].endsWith(QLatin1Char(')')));
    EXPECT_EQ(clesDetail(), avant);
    EXPECT_FALSE(poste.pda.base.TransEcriture.estActive());
    EXPECT_TRUE(poste.pda.donnees.bStationModifiee);
    EXPECT_EQ(poste.pda.donnees.annulations.count(), 3);
    EXPECT_EQ(textes(poste.cat(TCategorie::Secteur).util), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(textes(poste.cat(TCategorie::Groupe).util), QStringList{});
    EXPECT_EQ(textes(poste.cat(TCategorie::Article).util), (QStringList{"A1", "A3"}));

    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI",
                       "ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA >= 0)"});
    poste.oublier();
    poste.enregistrer(false);
    EXPECT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2, 3, 2001, 3001, 3003}));
    EXPECT_FALSE(poste.pda.donnees.bStationModifiee);
}

// A save without a reload leaves the keys of what it wrote: a second save
// writes only the moves made since.
TEST_F(Enregistrement, SansRechargementPuisUnAutre)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA >= 0)"});
    ajouter(TCategorie::Groupe, "G2");
    retirer(TCategorie::Article, "A1");
    poste.enregistrer(true);
    ASSERT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2, 1001, 1002, 2001}));
    EXPECT_GT(poste.cat(TCategorie::Groupe).elements[1].idPCDE, 0);
    EXPECT_EQ(poste.cat(TCategorie::Article).elements[0].idPCDE, aucunDetail);
    EXPECT_TRUE(poste.pda.intentionsEnregistrement().estVide());

    ajouter(TCategorie::Secteur, "S3");
    const QList<qint64> avant = clesDetail();
    poste.enregistrer(true);
    EXPECT_TRUE(poste.messages.isEmpty());
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2, 3, 1001, 1002, 2001}));
    EXPECT_EQ(clesDetail().size(), avant.size() + 1);
}

// A trigger that refuses a row speaks the database's language: its text reaches
// the operator as the server wrote it, accents included.
TEST_F(Enregistrement, MessageDUnDeclencheurTelQuel)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA >= 0)"});
    serveur::executer({"CREATE EXCEPTION E_REFUS 'Opération refusée'"});
    const struct {
        const char* levee;
        QString texte;
    } cas[] = {
        {"EXCEPTION E_REFUS", QStringLiteral("Opération refusée")},
        {"EXCEPTION E_REFUS 'Opération refusée à l''article ' || NEW.PCDE_IDDATA",
         QStringLiteral("Opération refusée à l'article 3")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.levee);
        serveur::executer({QStringLiteral("CREATE OR ALTER TRIGGER T_REFUS FOR PDA_CONFIGURATION_DETAIL BEFORE INSERT "
                                          "AS BEGIN IF (NEW.PCDE_TYPE = 3) THEN %1; END")
                               .arg(QLatin1String(c.levee))});
        poste.oublier();
        poste.pda.ChargerConfiguration();  // the failed save kept the last case's move
        ajouter(TCategorie::Article, "A3");
        poste.enregistrer(false);
        EXPECT_EQ(poste.messages.size(), 1);
        EXPECT_EQ(poste.messages.value(0), QStringLiteral("Erreur lors de l'enregistrement. (exception 1\n-E_REFUS\n-%1\n"
                                                    "-At trigger 'T_REFUS' line: 1, col: 113)")
                                         .arg(c.texte));
        EXPECT_TRUE(poste.codes.value(0).contains(isc_except));
    }
    serveur::executer({"DROP TRIGGER T_REFUS"});
    serveur::executer({"DROP EXCEPTION E_REFUS"});
}

TEST_F(Enregistrement, EnSortantLesListesRestentEnLEtat)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA <> 3)"});
    ajouter(TCategorie::Groupe, "G2");
    ajouter(TCategorie::Secteur, "S3");
    poste.enregistrer(true);

    EXPECT_EQ(poste.messages.size(), 1);
    EXPECT_TRUE(poste.pda.donnees.bStationModifiee);
    EXPECT_EQ(textes(poste.cat(TCategorie::Secteur).util), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2, 1001, 2001, 3001}));
    // Nothing was written: both moves can still be taken back.
    EXPECT_EQ(poste.pda.donnees.annulations.count(), 2);
}

// What was loaded is no longer what an undo goes back to once a save wrote it.
TEST_F(Enregistrement, UnEnregistrementEffaceLesAnnulations)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA >= 0)"});
    ajouter(TCategorie::Groupe, "G2");
    poste.enregistrer(true);
    EXPECT_FALSE(poste.pda.donnees.annulations.canUndo());
    ajouter(TCategorie::Secteur, "S3");
    poste.enregistrer(false);
    EXPECT_FALSE(poste.pda.donnees.annulations.canUndo());
    EXPECT_TRUE(poste.messages.isEmpty());
}

TEST_F(Enregistrement, EcritDansLaConfigurationAffichee)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA >= 0)"});
    ajouter(TCategorie::Groupe, "G2");
    poste.selectionnerStation(20);

    poste.enregistrer(false);

    EXPECT_TRUE(poste.messages.isEmpty());
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2, 1001, 1002, 2001, 3001}));
    EXPECT_EQ(serveur::details(20), (QList<qint64>{3}));
    // The reload shows the station selected since.
    EXPECT_EQ(poste.pda.configurationAffichee(), 20);
    EXPECT_EQ(textes(poste.cat(TCategorie::Secteur).util), (QStringList{"S3"}));
}

namespace {

// Two configurations using articles 1 to 100 of 300: a save of a few hundred
// statements goes to the server in several round trips.
class Groupes : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (20, 1)",
            "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 300) DO BEGIN "
            "INSERT INTO ARTICLE VALUES (:i, 'A' || LPAD(:i, 3, '0')); i = i + 1; END END",
            "INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_ID, PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
            "SELECT PDAC_ID * 100000 + ART_ID, PDAC_ID, 3, ART_ID FROM ARTICLE CROSS JOIN PDA_CONFIGURATION "
            "WHERE ART_ID <= 100",
        });
        poste.pda.ChargerStations();
        poste.afficher(10);
        poste.oublier();
    }

    // The first n articles of "Utilisé" go, then the first n of "Disponible"
    // come: n deletions, then n insertions in the save.
    void retirer(int n) { deplacerLesPremiers(articles().util, articles().dispo, n); }
    void ajouter(int n) { deplacerLesPremiers(articles().dispo, articles().util, n); }

    TCategorieDonnees& articles() { return poste.cat(TCategorie::Article); }

    Poste poste;

private:
    void deplacerLesPremiers(TListe& source, TListe& cible, int n)
    {
        for (int i = 0; i < n; ++i) {
            source.selectionner(0);
            poste.pda.donnees.DeplacerElement(source, cible);
        }
    }
};

// The articles of a configuration's detail rows, sorted.
QList<qint64> articlesUtilises(qint64 idPDAC)
{
    return serveur::entiers(QStringLiteral("SELECT PCDE_IDDATA FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 "
                                           "ORDER BY 1")
                                .arg(idPDAC));
}

QList<qint64> intervalle(qint64 premier, qint64 dernier)
{
    QList<qint64> l;
    for (qint64 i = premier; i <= dernier; ++i)
        l << i;
    return l;
}

// What the operator would read of this statement run alone in a transaction
// of its own, which it rolls back.
Messages seule(const QString& sql)
{
    Messages m;
    fb::Connexion connexion;
    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres());
    fb::Transaction transaction(connexion, fb::Transaction::Mode::Ecriture);
    transaction.demarrer();
    fb::Requete requete(transaction);
    try {
        requete.definirSql(fb::sqlLibre(sql));
        requete.executer();
    } catch (const fb::Erreur& e) {
        m.noter(TPoste::erreurEnregistrement(e));
    }
    return m;
}

}  // namespace

// Every item is written once, whatever the size of the save and where its
// round trips end; progress is told from 0 to the total, rising.
TEST_F(Groupes, ToutEstEcritEtLAvancementDit)
{
    const struct {
        int retraits, ajouts;
    } cas[] = {{0, 1}, {1, 0}, {50, 50}, {100, 1}, {100, 150}, {100, 200}};
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.retraits << " retraits, " << c.ajouts << " ajouts");
        SetUp();
        retirer(c.retraits);
        ajouter(c.ajouts);
        const qsizetype total = c.retraits + c.ajouts;
        QList<qsizetype> avancement;
        poste.pda.EnregistrerConfiguration(false, [&](qsizetype ecrites, qsizetype n) {
            EXPECT_EQ(n, total);
            avancement << ecrites;
        });

        EXPECT_EQ(articlesUtilises(10), intervalle(c.retraits + 1, 100 + c.ajouts));
        EXPECT_EQ(articlesUtilises(20), intervalle(1, 100));
        ASSERT_GE(avancement.size(), 2);
        EXPECT_EQ(avancement.first(), 0);
        EXPECT_EQ(avancement.last(), total);
        EXPECT_TRUE(std::is_sorted(avancement.begin(), avancement.end()) &&
                    std::adjacent_find(avancement.begin(), avancement.end()) == avancement.end())
            << testing::PrintToString(avancement);
        // Told along the way, not only at the end.
        if (c.retraits > 0 && c.ajouts > 0) {
            EXPECT_GE(avancement.size(), 3) << testing::PrintToString(avancement);
        }
        EXPECT_EQ(articles().util.taille(), 100 - c.retraits + c.ajouts);
    }
}

// The operator sees what the failing statement alone gives, whatever else
// the save writes, and nothing of the save is kept: a check constraint, a
// lock held by another client, a column the statements name gone from the
// database. The connection goes on.
TEST_F(Groupes, EchecCommeUneInstructionSeuleEtRienNEstGarde)
{
    enum class Panne { Contrainte, Verrou, Colonne };
    const struct Cas {
        const char* nom;
        int ajouts;
        Panne panne;
        qint64 article;  // refused by the check constraint, or locked
    } cas[] = {
        {"contrainte, premier ajout", 150, Panne::Contrainte, 101},
        {"contrainte, dernier ajout", 150, Panne::Contrainte, 250},
        {"contrainte, au milieu", 150, Panne::Contrainte, 170},
        {"verrou d'un tiers validé pendant l'attente", 150, Panne::Verrou, 50},
        {"colonne disparue", 150, Panne::Colonne, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        retirer(100);
        ajouter(c.ajouts);
        const QList<qint64> avant10 = articlesUtilises(10);
        const QList<qint64> avant20 = articlesUtilises(20);

        Messages attendu;
        if (c.panne == Panne::Verrou) {
            // The same deletion on the other configuration meets the same lock
            // at the same time, with the same concurrent transaction.
            serveur::Verrou verrou(
                QStringLiteral("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = PCDE_IDDATA WHERE PCDE_IDDATA = %1")
                    .arg(c.article));
            std::thread reference([&] {
                attendu = seule(QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = 20 AND "
                                               "PCDE_TYPE = 3 AND PCDE_IDDATA = %1")
                                    .arg(c.article));
            });
            std::thread liberation([&] {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                verrou.valider();
            });
            poste.enregistrer(true);
            reference.join();
            liberation.join();
        } else {
            if (c.panne == Panne::Contrainte)
                serveur::executer({QStringLiteral("ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI "
                                                  "CHECK (PCDE_IDDATA <> %1)")
                                       .arg(c.article)});
            else
                serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ALTER COLUMN PCDE_IDDATA TO PCDE_ARTICLE"});
            attendu = seule(QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                                           "VALUES (10, 3, %1)")
                                .arg(c.article));
            poste.enregistrer(true);
            serveur::executer({c.panne == Panne::Contrainte
                                   ? "ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"
                                   : "ALTER TABLE PDA_CONFIGURATION_DETAIL ALTER COLUMN PCDE_ARTICLE TO PCDE_IDDATA"});
        }

        ASSERT_EQ(attendu.messages.size(), 1);
        ASSERT_EQ(poste.messages.size(), 1);
        if (c.panne == Panne::Colonne) {
            // Where the name stands differs between the two texts.
            EXPECT_TRUE(poste.messages[0].contains(QStringLiteral("Column unknown\n-PCDE_IDDATA")))
                << poste.messages[0].toStdString();
        } else {
            EXPECT_EQ(poste.messages[0], attendu.messages[0]);
        }
        EXPECT_EQ(poste.codes[0], attendu.codes[0]);
        EXPECT_FALSE(poste.pda.base.TransEcriture.estActive());
        EXPECT_EQ(articlesUtilises(10), avant10);
        EXPECT_EQ(articlesUtilises(20), avant20);
        poste.oublier();
        poste.enregistrer(false);
        EXPECT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
        EXPECT_EQ(articlesUtilises(10), intervalle(101, 100 + c.ajouts));
    }
}

// Whoever follows the progress can end the save between two round trips:
// it is rolled back like a failing statement.
TEST_F(Groupes, ArreteEntreDeuxAllersRetours)
{
    retirer(100);
    ajouter(150);
    try {
        poste.pda.EnregistrerConfiguration(false, [](qsizetype ecrites, qsizetype) {
            if (ecrites > 0)
                throw std::runtime_error("arrêt demandé");
        });
        ADD_FAILURE() << "l'enregistrement aurait dû s'arrêter";
    } catch (const fb::Erreur& e) {
        EXPECT_EQ(e.texte(), QStringLiteral("Erreur lors de l'enregistrement. (arrêt demandé)"));
    }
    EXPECT_FALSE(poste.pda.base.TransEcriture.estActive());
    EXPECT_EQ(articlesUtilises(10), intervalle(1, 100));
}
