#include "model/Affectation.h"
#include "model/Recherche.h"
#include "soutien/Soutien.h"

#include <gtest/gtest.h>

namespace {

using soutien::textes;

void remplir(TListe& liste, const QStringList& textes)
{
    for (int i = 0; i < textes.size(); ++i)
        liste.ajouter({textes[i], i});
}

}  // namespace

TEST(DeplacerElement, ReselectionSelonLaPositionRetiree)
{
    struct Cas {
        QStringList source;
        int selection;
        QStringList sourceApres;
        int selectionApres;
    };
    const QStringList abc = {"a", "b", "c"};
    const Cas cas[] = {
        {abc, 0, {"b", "c"}, 0},
        {abc, 1, {"a", "c"}, 1},
        {abc, 2, {"a", "b"}, 1},
        {{"seul"}, 0, {}, -1},
    };
    for (const Cas& c : cas) {
        TAffectation a;
        TListe source, cible;
        remplir(source, c.source);
        remplir(cible, {"x", "y"});
        cible.selectionner(0);
        source.selectionner(c.selection);
        const QString deplace = c.source[c.selection];

        a.DeplacerElement(source, cible);

        EXPECT_EQ(textes(source), c.sourceApres);
        EXPECT_EQ(source.selectionnee(), c.selectionApres);
        EXPECT_EQ(textes(cible), (QStringList{"x", "y", deplace}));
        EXPECT_EQ(cible.entree(2).tag, c.selection);
        EXPECT_EQ(cible.selectionnee(), 0);
        EXPECT_TRUE(a.bStationModifiee);
    }
}

TEST(DeplacerElement, SansSelectionRienNeChange)
{
    TAffectation a;
    TListe source, cible;
    remplir(source, {"a", "b"});
    a.DeplacerElement(source, cible);
    EXPECT_EQ(textes(source), (QStringList{"a", "b"}));
    EXPECT_EQ(cible.taille(), 0);
    EXPECT_FALSE(a.bStationModifiee);

    TListe vide;
    a.DeplacerElement(vide, cible);
    EXPECT_FALSE(a.bStationModifiee);
}

TEST(DeplacerElement, AllerRetourAjouteEnFinEtGardeLeTag)
{
    TAffectation a;
    TListe dispo, util;
    remplir(dispo, {"a", "b", "c"});
    dispo.selectionner(0);
    a.DeplacerElement(dispo, util);
    util.selectionner(0);
    a.DeplacerElement(util, dispo);
    EXPECT_EQ(textes(dispo), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(dispo.entree(2).tag, 0);
    EXPECT_EQ(util.taille(), 0);
    EXPECT_EQ(util.selectionnee(), -1);
    EXPECT_TRUE(a.bStationModifiee);
}

TEST(DeplacerElement, SelectionPartageeAvecLaVue)
{
    // A view selecting through the shared selection model is what the move sees.
    TAffectation a;
    TListe& dispo = a.categorie(TCategorie::Groupe).dispo;
    TListe& util = a.categorie(TCategorie::Groupe).util;
    remplir(dispo, {"a", "b", "c"});
    dispo.selection()->select(dispo.index(2), QItemSelectionModel::ClearAndSelect);
    a.DeplacerElement(dispo, util);
    EXPECT_EQ(textes(util), (QStringList{"c"}));
    EXPECT_EQ(dispo.selectionnee(), 1);
}

TEST(Recherche, SansCasseNiAccents)
{
    const struct {
        const char* texte;
        const char* libelle;
        bool trouve;
    } cas[] = {
        {"creme", "Crèmerie", true},
        {"CAFE", "Café", true},
        {"café", "CAFE NOIR", true},
        {"ŒUF", "oeuf", false},
        {"noel", "Noël", true},
        {"ca", "Çà et là", true},
        {"oe", "Øerstad", true},
        {"", "n'importe quoi", true},
        {"thé", "Thermos", true},  // the accent is ignored on both sides
        {"espresso", "Café espresso 25 cl", true},
        {"espressos", "Café espresso", false},
        {"à", "", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.texte) + " dans " + c.libelle);
        EXPECT_EQ(TRecherche(QString::fromUtf8(c.texte)).trouveDans(QString::fromUtf8(c.libelle)), c.trouve);
    }
}
