// One item across every configuration: what is read of it, how its two lists
// move, and the one transaction that writes them.

#include "Outils.h"

#include "db/Ecrivain.h"
#include "db/Lecteur.h"
#include "model/ConfigurationsElement.h"

namespace {

class Utilisations : public testing::Test {
protected:
    // Article 1 is used by 10, held for good by 11 (a key of 0), used twice
    // by 20; 30 uses it only as a sector, 40 not at all.
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO STATION VALUES (2, 'Sud')",
            "INSERT INTO STATION VALUES (3, 'Est')",
            "INSERT INTO STATION VALUES (4, 'Ouest')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (11, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
            "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)",
            "INSERT INTO PDA_CONFIGURATION VALUES (40, 4)",
            "INSERT INTO ARTICLE VALUES (1, 'Pain')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Boulangerie')",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1001, 10, 3, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (0, 11, 3, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1003, 20, 3, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1002, 20, 3, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1004, 30, 0, 1)",
        });
        poste.pda.ChargerStations();
        element.categorie = TCategorie::Article;
        element.cle = 1;
        TLecteur::TElementLu lu = TLecteur(poste.pda.base).element(element.categorie, element.cle);
        element.libelle = lu.libelle;
        element.remplirConfigurations(lu.configurations);
    }

    // Selects the entry of that name and moves it.
    bool deplacer(TListe& source, TListe& cible, const QString& nom)
    {
        source.selectionner(textes(source).indexOf(nom));
        return element.DeplacerElement(source, cible);
    }

    Poste poste;
    TConfigurationsElement element;
};

}  // namespace

TEST_F(Utilisations, ChaqueConfigurationDansLOrdreDeLaListeDesStations)
{
    EXPECT_EQ(element.libelle, QStringLiteral("Pain"));
    QList<qint64> ordre;
    for (const TEnr_Data& c : element.elements)
        ordre << c.IDPDAC;
    QList<qint64> stations;
    for (const TEnr_Data& s : poste.pda.donnees.lstStation)
        stations << s.IDPDAC;
    EXPECT_EQ(ordre, stations);

    // The lowest key of each configuration's rows for that item, that category.
    QMap<qint64, qint64> details;
    for (const TEnr_Data& c : element.elements)
        details.insert(c.IDPDAC, c.idPCDE);
    EXPECT_EQ(details.value(10), 1001);
    EXPECT_EQ(details.value(11), 0);
    EXPECT_EQ(details.value(20), 1002);
    EXPECT_EQ(details.value(30), aucunDetail);
    EXPECT_EQ(details.value(40), aucunDetail);

    // A row stored with the lowest key of all holds the item for good too.
    serveur::executer({"INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (-9223372036854775808, 40, 3, 1)"});
    TConfigurationsElement relu;
    relu.remplirConfigurations(TLecteur(poste.pda.base).element(TCategorie::Article, 1).configurations);
    const int ouest = textes(relu.util).indexOf(QStringLiteral("Ouest"));
    ASSERT_GE(ouest, 0);
    EXPECT_EQ(relu.elements.at(relu.util.entree(ouest).element).idPCDE, aucunDetail + 1);
    EXPECT_TRUE(relu.tenu(relu.util.entree(ouest)));

    QStringList utilisent = textes(element.util);
    utilisent.sort();
    EXPECT_EQ(utilisent, (QStringList{"Nord (configuration 10)", "Nord (configuration 11)", "Sud"}));
    QStringList non = textes(element.dispo);
    non.sort();
    EXPECT_EQ(non, (QStringList{"Est", "Ouest"}));

    try {
        TLecteur(poste.pda.base).element(TCategorie::Filtre, 1);
        ADD_FAILURE() << "lu";
    } catch (const fb::Erreur& e) {
        EXPECT_EQ(e.texte(), QStringLiteral("Filtre 1 n'existe pas."));
    }
}

// A configuration held for good stays in "Utilisent", one by one or all at
// once; the others move, and the difference is what moved.
TEST_F(Utilisations, UneConfigurationTenueNeSortPas)
{
    EXPECT_FALSE(deplacer(element.util, element.dispo, "Nord (configuration 11)"));
    EXPECT_FALSE(element.bModifie);
    EXPECT_TRUE(textes(element.util).contains("Nord (configuration 11)"));

    EXPECT_TRUE(deplacer(element.dispo, element.util, "Est"));
    EXPECT_TRUE(element.bModifie);
    EXPECT_EQ(element.DeplacerAffichees(element.util, element.dispo), 1);
    EXPECT_EQ(textes(element.util), QStringList{"Nord (configuration 11)"});
    // Est, moved in and out again, changes nothing.
    const auto configurations = [](const TIntentions& i, bool utilises) {
        QList<qint64> ids;
        for (auto c = i.configurations().cbegin(); c != i.configurations().cend(); ++c) {
            const TVoulu& v = (*c)[std::size_t(TCategorie::Article)];
            if ((utilises ? v.utilises : v.nonUtilises) == QList<qint64>{1})
                ids << c.key();
        }
        return ids;
    };
    EXPECT_EQ(configurations(element.intentions(), true), QList<qint64>{});
    EXPECT_EQ(configurations(element.intentions(), false), (QList<qint64>{10, 20}));

    EXPECT_EQ(element.DeplacerAffichees(element.dispo, element.util), 0);
    EXPECT_EQ(configurations(element.intentions(), true), (QList<qint64>{30, 40}));
    EXPECT_EQ(configurations(element.intentions(), false), QList<qint64>{});
}

// Every configuration in one transaction: all are written, or, when one
// refuses its row, none, and the failure names that one.
TEST_F(Utilisations, UneTransactionPourToutes)
{
    TIntentions intentions;
    intentions(10, TCategorie::Article).nonUtilises = {1};
    intentions(20, TCategorie::Article).nonUtilises = {1};
    intentions(30, TCategorie::Article).utilises = {1};
    intentions(40, TCategorie::Article).utilises = {1};
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI "
                       "CHECK (PCDE_IDPDAC <> 40 OR PCDE_TYPE <> 3)"});
    try {
        TEcrivain(poste.pda.base).ecrire(intentions);
        ADD_FAILURE() << "écrit";
    } catch (const ErreurEcriture& e) {
        EXPECT_EQ(e.idPDAC(), 40);
        EXPECT_TRUE(e.texte().contains(QStringLiteral("CK_ESSAI"))) << e.what();
    }
    EXPECT_FALSE(poste.pda.base.TransEcriture.estActive());
    EXPECT_EQ(serveur::details(10), QList<qint64>{3001});
    EXPECT_EQ(serveur::details(20), (QList<qint64>{3001, 3001}));
    EXPECT_EQ(serveur::details(40), QList<qint64>{});

    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});
    QList<qsizetype> avancement;
    TEcrivain(poste.pda.base).ecrire(intentions, [&](qsizetype faits, qsizetype) { avancement << faits; });
    EXPECT_EQ(avancement.last(), 4);
    EXPECT_EQ(serveur::details(10), QList<qint64>{});
    EXPECT_EQ(serveur::details(11), QList<qint64>{3001});
    EXPECT_EQ(serveur::details(20), QList<qint64>{});
    EXPECT_EQ(serveur::details(30), (QList<qint64>{1, 3001}));
    EXPECT_EQ(serveur::details(40), QList<qint64>{3001});
}
