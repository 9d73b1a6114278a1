#include "Outils.h"

namespace {

class Chargement : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO STATION VALUES (2, 'Sud')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (11, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
            "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Boissons')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'Épicerie')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (3, 'Alimentation')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (4, 'Boissons')",
            "INSERT INTO ARTICLE_GROUPE VALUES (1, 'Frais')",
            "INSERT INTO ARTICLE_GROUPE VALUES (2, 'Surgelés')",
            "INSERT INTO ARTICLE VALUES (1, 'Café moulu')",
            "INSERT INTO ARTICLE VALUES (2, 'Thé vert')",
            "INSERT INTO ARTICLE VALUES (3, 'Chocolat')",
            // Configuration 10: sector 2, sector 3 twice, group 1, article 2.
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000001, 10, 0, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000002, 10, 0, 3)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000003, 10, 0, 3)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000004, 10, 1, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000005, 10, 2, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000006, 10, 3, 2)",
            // Other configurations of the same key never count for configuration 10.
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000007, 11, 0, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000008, 20, 0, 4)",
        });
        poste.pda.ChargerStations();
    }
    Poste poste;
};

}  // namespace

TEST_F(Chargement, RepartitLesItemsEnLibellesTries)
{
    poste.afficher(10);
    EXPECT_EQ(poste.pda.configurationAffichee(), 10);
    EXPECT_FALSE(poste.pda.donnees.bStationModifiee);

    TCategorieDonnees& secteur = poste.cat(TCategorie::Secteur);
    ASSERT_EQ(secteur.elements.size(), 4);
    QStringList libelles;
    for (const TEnr_Data& e : secteur.elements)
        libelles << e.Libelle;
    EXPECT_EQ(libelles, (QStringList{"Alimentation", "Boissons", "Boissons", "Épicerie"}));
    // The two equal labels are sectors 1 and 4, in whichever order the server gave.
    EXPECT_EQ(QSet<qint64>({secteur.elements[1].IDData, secteur.elements[2].IDData}), QSet<qint64>({1, 4}));
    // Tags run over all rows, whichever list each entry lands in.
    EXPECT_EQ(elements(secteur.util), (QList<int>{0, 3}));
    EXPECT_EQ(elements(secteur.dispo), (QList<int>{1, 2}));
    EXPECT_EQ(textes(secteur.util), (QStringList{"Alimentation", "Épicerie"}));
    // Sector 3 has two detail rows: listed once, with one of the two keys.
    EXPECT_TRUE(secteur.elements[0].idPCDE == 1000002 || secteur.elements[0].idPCDE == 1000003);
    EXPECT_EQ(secteur.elements[3].idPCDE, 1000001);
    EXPECT_EQ(secteur.elements[1].idPCDE, aucunDetail);
    EXPECT_EQ(secteur.elements[1].IDPDAC, 0);
    EXPECT_EQ(secteur.util.selectionnee(), 0);
    EXPECT_EQ(secteur.dispo.selectionnee(), 0);

    // Key 1 is used by configuration 10 as a group and as a filter, and by
    // configuration 11 as a sector: sector 1 stays available.
    for (int tag : elements(secteur.dispo))
        EXPECT_EQ(secteur.elements[tag].idPCDE, aucunDetail);

    TCategorieDonnees& groupe = poste.cat(TCategorie::Groupe);
    EXPECT_EQ(textes(groupe.util), (QStringList{"Frais"}));
    EXPECT_EQ(textes(groupe.dispo), (QStringList{"Surgelés"}));

    TCategorieDonnees& article = poste.cat(TCategorie::Article);
    EXPECT_EQ(textes(article.util), (QStringList{"Thé vert"}));
    EXPECT_EQ(textes(article.dispo), (QStringList{"Café moulu", "Chocolat"}));
    EXPECT_EQ(article.elements[2].idPCDE, 1000006);

    // An empty table leaves both lists and the array empty, with nothing selected.
    TCategorieDonnees& filtre = poste.cat(TCategorie::Filtre);
    EXPECT_EQ(filtre.elements.size(), 0);
    EXPECT_EQ(filtre.dispo.taille() + filtre.util.taille(), 0);
    EXPECT_EQ(filtre.dispo.selectionnee(), -1);
}

TEST_F(Chargement, ChaqueChargementRepartDeZero)
{
    poste.afficher(10);
    poste.deplacer(poste.cat(TCategorie::Groupe).dispo, poste.cat(TCategorie::Groupe).util, "Surgelés");
    ASSERT_TRUE(poste.pda.donnees.bStationModifiee);

    poste.afficher(11);
    EXPECT_FALSE(poste.pda.donnees.bStationModifiee);
    EXPECT_EQ(poste.pda.configurationAffichee(), 11);
    EXPECT_EQ(textes(poste.cat(TCategorie::Secteur).util), (QStringList{"Boissons"}));
    EXPECT_EQ(poste.cat(TCategorie::Secteur).elements.size(), 4);
    EXPECT_EQ(poste.cat(TCategorie::Groupe).util.taille(), 0);
    EXPECT_EQ(poste.cat(TCategorie::Groupe).dispo.taille(), 2);

    // Nothing selected in the station list: no displayed configuration, empty pages.
    poste.pda.donnees.tvStation.selectionner(-1);
    poste.pda.ChargerConfiguration();
    EXPECT_FALSE(poste.pda.configurationAffichee());
    for (TCategorieDonnees& cat : poste.pda.donnees.categories())
        EXPECT_EQ(cat.elements.size() + cat.dispo.taille() + cat.util.taille(), 0);
}

TEST_F(Chargement, UnEchecLaisseLaLectureUtilisable)
{
    // A label that fails to compute for one article makes the third category's read fail.
    serveur::executer({"ALTER TABLE ARTICLE ALTER COLUMN ART_NOM TO ART_NOM_REEL",
                       "ALTER TABLE ARTICLE ADD ART_NOM COMPUTED BY "
                       "(IIF(ART_ID = 3, CAST(1 / 0 AS VARCHAR(80)), ART_NOM_REEL))"});
    poste.selectionnerStation(10);
    try {
        poste.pda.ChargerConfiguration();
        ADD_FAILURE() << "le chargement aurait dû échouer";
    } catch (const fb::Erreur& e) {
        EXPECT_TRUE(e.texte().contains(QStringLiteral("divide by zero"))) << e.what();
    }
    EXPECT_FALSE(poste.pda.base.transLectureGlobale.estActive());
    // What was read before the failure stays.
    EXPECT_EQ(poste.cat(TCategorie::Secteur).elements.size(), 4);
    EXPECT_EQ(poste.cat(TCategorie::Groupe).elements.size(), 2);

    serveur::executer({"ALTER TABLE ARTICLE DROP ART_NOM"});
    serveur::executer({"ALTER TABLE ARTICLE ALTER COLUMN ART_NOM_REEL TO ART_NOM"});
    poste.pda.ChargerConfiguration();
    EXPECT_EQ(textes(poste.cat(TCategorie::Article).dispo), (QStringList{"Café moulu", "Chocolat"}));
    EXPECT_FALSE(poste.pda.base.transLectureGlobale.estActive());
}
