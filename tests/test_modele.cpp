#include "model/Affectation.h"
#include "model/Recherche.h"
#include "soutien/Soutien.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <iostream>
#include <limits>
#include <ostream>

// Failures show texts as texts.
void PrintTo(const QString& texte, std::ostream* sortie);
void PrintTo(const QString& texte, std::ostream* sortie)
{
    *sortie << '"' << texte.toStdString() << '"';
}

namespace {

using soutien::montrees;
using soutien::elements;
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
        EXPECT_EQ(cible.entree(2).element, c.selection);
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
    EXPECT_EQ(dispo.entree(2).element, 0);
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
        {"ŒUF", "oeuf", true},  // a ligature is its two letters
        {"oeuf", "Œufs frais", true},
        {"euf", "Œufs frais", true},  // from its second letter
        {"coeur", "Cœur de bœuf", true},
        {"boeuf", "bœuf", true},  // longer than the label, once folded
        {"boeufs", "bœuf", false},
        {"pain d'epice", "Pain d’épice", true},  // the typographic apostrophe is the keyboard's
        {"\"bio\"", "Œuf “bio”", true},
        {"skoda", "ŠKODA", true},
        {"o e", "Œ", false},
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

namespace {

QString selectionnee(const TListe& liste)
{
    const int ligne = liste.selectionnee();
    return ligne < 0 ? QString() : liste.entree(ligne).texte;
}

// Model changes a list announces, as "reset", "-first,last" and "+first,last".
struct Changements {
    QStringList vus;
    explicit Changements(TListe& liste)
    {
        QObject::connect(&liste, &QAbstractItemModel::modelReset, [this] { vus << "reset"; });
        QObject::connect(&liste, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int a, int b) {
            vus << QStringLiteral("-%1,%2").arg(a).arg(b);
        });
        QObject::connect(&liste, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int a, int b) {
            vus << QStringLiteral("+%1,%2").arg(a).arg(b);
        });
    }
};

const QStringList produits = {"Café", "Crème", "thé vert", "CAFE noir", "Chocolat", "café crème", "Eau"};

}  // namespace

TEST(Recherche, LaListeMontreCeQuiContientLeTexte)
{
    TListe liste;
    remplir(liste, produits);
    liste.selectionner(4);  // Chocolat
    const struct {
        const char* texte;
        QStringList montrees;
        const char* selection;  // kept while shown, else the first shown
    } etapes[] = {
        {"caf", {"Café", "CAFE noir", "café crème"}, "Café"},
        {"cafe c", {"café crème"}, "café crème"},
        {"cafe", {"Café", "CAFE noir", "café crème"}, "café crème"},
        {"creme", {"Crème", "café crème"}, "café crème"},
        {"zz", {}, ""},
        {"", produits, "Café"},
        {"E", {"Café", "Crème", "thé vert", "CAFE noir", "café crème", "Eau"}, "Café"},
    };
    for (const auto& e : etapes) {
        SCOPED_TRACE(e.texte);
        liste.rechercher(QString::fromUtf8(e.texte));
        EXPECT_EQ(montrees(liste), e.montrees);
        EXPECT_EQ(selectionnee(liste), QString::fromUtf8(e.selection));
        // The list itself keeps every entry, in its order.
        EXPECT_EQ(textes(liste), produits);
        for (int i = 0; i < liste.rowCount(); ++i)
            EXPECT_EQ(liste.ligneAffichee(liste.ligneStockee(i)), i);
    }
}

// Typing a text letter by letter narrows what was shown; erasing one scans
// again: both show what the text typed at once shows.
TEST(Recherche, FrappeEtEffacementCommeLeTexteEntier)
{
    QStringList libelles;
    for (int i = 0; i < 500; ++i)
        libelles << QStringLiteral("Article %1 %2").arg(i * 7919 % 997).arg(i % 3 ? "crème" : "Thé");
    TListe pasAPas, entier;
    remplir(pasAPas, libelles);
    remplir(entier, libelles);
    QString tape;
    for (const char* lettre : {"1", "2", " ", "c", "r", "è"}) {
        tape += QString::fromUtf8(lettre);
        pasAPas.rechercher(tape);
        entier.rechercher({});
        entier.rechercher(tape);
        ASSERT_EQ(montrees(pasAPas), montrees(entier)) << tape.toStdString();
    }
    EXPECT_FALSE(montrees(pasAPas).isEmpty());
    while (!tape.isEmpty()) {
        tape.chop(1);
        pasAPas.rechercher(tape);
        entier.rechercher({});
        entier.rechercher(tape);
        ASSERT_EQ(montrees(pasAPas), montrees(entier)) << tape.toStdString();
    }
    EXPECT_EQ(montrees(pasAPas), libelles);
}

TEST(Recherche, UnRechargementFermeLaRecherche)
{
    TListe liste;
    remplir(liste, produits);
    liste.rechercher(QStringLiteral("caf"));
    int fermetures = 0;
    QObject::connect(&liste, &TListe::rechercheFermee, [&] { ++fermetures; });
    {
        TListe::Remplissage remplissage(liste);
        remplissage.ajouter({"Café au lait", 0});
        remplissage.ajouter({"Lait", 1});
    }
    EXPECT_EQ(fermetures, 1);
    EXPECT_TRUE(liste.recherche().estVide());
    EXPECT_EQ(montrees(liste), (QStringList{"Café au lait", "Lait"}));
    liste.rechercher(QStringLiteral("lait"));
    liste.vider();
    EXPECT_EQ(fermetures, 2);
    EXPECT_EQ(liste.rowCount(), 0);
    // The same text again changes nothing: no reset, selection kept.
    remplir(liste, produits);
    liste.rechercher(QStringLiteral("cafe"));
    liste.selectionnerAffichee(2);
    Changements changements(liste);
    liste.rechercher(QStringLiteral("CAFÉ"));
    EXPECT_TRUE(changements.vus.isEmpty());
    EXPECT_EQ(selectionnee(liste), QStringLiteral("café crème"));
    liste.rechercher({});
    changements.vus.clear();
    liste.rechercher({});
    EXPECT_TRUE(changements.vus.isEmpty());
}

// Entries added and removed while a find is open: the shown rows follow and
// the model announces only the changes to what is shown.
TEST(Recherche, AjoutsEtRetraitsPendantUneRecherche)
{
    TListe liste;
    remplir(liste, produits);
    liste.rechercher(QStringLiteral("caf"));
    Changements changements(liste);

    liste.retirer(1);                   // Crème, not shown
    liste.retirer(2);                   // CAFE noir, shown at row 1
    liste.ajouter({"Eau gazeuse", 7});  // not shown
    liste.ajouter({"Décaféiné", 8});    // shown at the end
    EXPECT_EQ(changements.vus, (QStringList{"-1,1", "+2,2"}));
    EXPECT_EQ(textes(liste), (QStringList{"Café", "thé vert", "Chocolat", "café crème", "Eau", "Eau gazeuse", "Décaféiné"}));
    EXPECT_EQ(montrees(liste), (QStringList{"Café", "café crème", "Décaféiné"}));
    EXPECT_EQ(liste.ligneStockee(1), 3);
    EXPECT_EQ(liste.ligneAffichee(2), -1);
    liste.rechercher({});
    EXPECT_EQ(montrees(liste), textes(liste));
}

// The first letters typed in a view (Qt's keyboard search asks the model's
// match) find a label whatever its case and accents, from the row given, on
// the rows shown, round to the top.
TEST(Recherche, PremieresLettresSansCasseNiAccents)
{
    TListe liste;
    remplir(liste, {"Café", "Éclair au café", "eau", "ECLAIR", "Thé", "crème"});
    const struct {
        const char* texte;
        int depuis;
        const char* recherche;  // the find open meanwhile
        QStringList trouvees;
        int nombre = 1;
        Qt::MatchFlags options = Qt::MatchStartsWith | Qt::MatchWrap;
    } cas[] = {
        {"ec", 0, "", {"Éclair au café"}},
        {"ec", 2, "", {"ECLAIR"}},
        {"ec", 4, "", {"Éclair au café"}},
        {"ÉC", 0, "", {"Éclair au café"}},
        {"cafe", 1, "", {"Café"}},
        {"CREME", 0, "", {"crème"}},
        {"au", 0, "", {}},  // in a label, not at its start
        {"e", 2, "", {"eau", "ECLAIR", "Éclair au café"}, -1},
        {"ec", 4, "", {}, 1, Qt::MatchStartsWith},  // without going round
        {"e", 0, "caf", {"Éclair au café"}},      // the rows shown: Café, Éclair au café
        {"t", 0, "caf", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.texte) + " depuis " + std::to_string(c.depuis) + " ; " + c.recherche);
        liste.rechercher(QString::fromUtf8(c.recherche));
        QStringList trouvees;
        for (const QModelIndex& i :
             liste.match(liste.index(c.depuis), Qt::DisplayRole, QString::fromUtf8(c.texte), c.nombre, c.options))
            trouvees << i.data().toString();
        EXPECT_EQ(trouvees, c.trouvees);
    }
    // Anything else is Qt's.
    liste.rechercher({});
    EXPECT_TRUE(liste.match(liste.index(0), Qt::DisplayRole, QStringLiteral("ec"), 1,
                            Qt::MatchStartsWith | Qt::MatchCaseSensitive).isEmpty());
    EXPECT_EQ(liste.match(liste.index(0), Qt::DisplayRole, QStringLiteral("Thé"), 1, Qt::MatchExactly).value(0).row(), 4);
}

// A letter that no label starts with, in 100,000 entries: every label is read
// once, without a copy, faster than Qt's own match reads them.
TEST(Recherche, PremieresLettresDansCentMilleEntrees)
{
    TListe liste;
    {
        TListe::Remplissage remplissage(liste);
        for (int i = 0; i < 100000; ++i)
            remplissage.ajouter({QStringLiteral("Article %1").arg(i), i});
    }
    const auto duree = [&](const auto& chercher) {
        qint64 meilleure = std::numeric_limits<qint64>::max();
        for (int essai = 0; essai < 5; ++essai) {
            QElapsedTimer chrono;
            chrono.start();
            EXPECT_TRUE(chercher().isEmpty());
            meilleure = std::min(meilleure, chrono.nsecsElapsed());
        }
        return meilleure;
    };
    const QModelIndex debut = liste.index(50000);
    const qint64 pliee = duree([&] { return liste.match(debut, Qt::DisplayRole, QStringLiteral("é")); });
    const qint64 qt = duree([&] { return liste.QAbstractListModel::match(debut, Qt::DisplayRole, QStringLiteral("é")); });
    std::cout << "[ mesure  ] premières lettres sans correspondance, 100 000 entrées : " << pliee / 1000
              << " µs ; match de Qt, sans les accents : " << qt / 1000 << " µs\n";
    EXPECT_LT(pliee, qt);
}

// A note on some entries: their tooltip, none for the others, whatever the
// find shows; setting it tells the views.
TEST(Liste, UneNoteParEntree)
{
    TListe liste;
    remplir(liste, produits);
    EXPECT_FALSE(liste.data(liste.index(0), Qt::ToolTipRole).isValid());
    QList<int> roles;
    QObject::connect(&liste, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b, const QList<int>& r) {
                         EXPECT_EQ(a.row(), 0);
                         EXPECT_EQ(b.row(), liste.rowCount() - 1);
                         roles = r;
                     });
    liste.noter([](const TEntree& e) { return e.element % 2 ? QStringLiteral("Tenu par le système central") : QString(); });
    EXPECT_EQ(roles, QList<int>{Qt::ToolTipRole});
    liste.rechercher(QStringLiteral("caf"));  // Café (0), CAFE noir (3), café crème (5)
    const QStringList notes = {"", "Tenu par le système central", "Tenu par le système central"};
    for (int i = 0; i < liste.rowCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(liste.data(liste.index(i), Qt::ToolTipRole).toString(), notes[i]);
        EXPECT_EQ(liste.data(liste.index(i), Qt::ToolTipRole).isValid(), !notes[i].isEmpty());
        EXPECT_EQ(liste.data(liste.index(i), Qt::DisplayRole).toString(), montrees(liste)[i]);
    }
}

TEST(DeplacerElement, ParmiLesEntreesAffichees)
{
    // The entry at each shown position moves; the reselection counts shown
    // entries only; the entry appears in the other list when it matches its find.
    const struct {
        int selection;  // shown row
        QStringList sourceMontree;
        const char* selectionApres;
        QStringList cibleMontree;
    } cas[] = {
        {0, {"CAFE noir", "café crème"}, "CAFE noir", {"Crème"}},
        {1, {"Café", "café crème"}, "café crème", {"Crème"}},
        {2, {"Café", "CAFE noir"}, "CAFE noir", {"Crème", "café crème"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.selection);
        TAffectation a;
        TListe source, cible;
        remplir(source, produits);
        remplir(cible, {"Crème"});
        source.rechercher(QStringLiteral("caf"));
        cible.rechercher(QStringLiteral("crème"));
        source.selectionnerAffichee(c.selection);
        const QString deplace = montrees(source).at(c.selection);

        a.DeplacerElement(source, cible);

        EXPECT_EQ(montrees(source), c.sourceMontree);
        EXPECT_EQ(selectionnee(source), QString::fromUtf8(c.selectionApres));
        EXPECT_EQ(textes(cible), (QStringList{"Crème", deplace}));
        EXPECT_EQ(montrees(cible), c.cibleMontree);
        EXPECT_EQ(textes(source).size(), produits.size() - 1);
        EXPECT_TRUE(a.bStationModifiee);
    }
}

// Moving every shown entry at once is N single moves of the first shown entry,
// whatever the finds on either side; each list announces one change.
TEST(DeplacerAffichees, CommeNDeplacementsUnParUn)
{
    QStringList dispo, util;
    for (int i = 0; i < 40; ++i)
        (i % 3 ? dispo : util) << QStringLiteral("%1 %2").arg(i % 4 ? "Café" : "Thé").arg(i);
    const struct {
        const char* nom;
        const char* rechercheSource;
        const char* rechercheCible;
        int selection;
    } cas[] = {
        {"sans recherche", "", "", 3},
        {"recherche dans la source", "café", "", 0},
        {"recherche des deux côtés", "1", "thé", 5},
        {"recherche dans la cible", "", "3", -1},
        {"rien d'affiché", "zz", "", -1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::array<TAffectation, 2> a;
        for (TAffectation& x : a) {
            TCategorieDonnees& cat = x.categorie(TCategorie::Article);
            for (int i = 0; i < 40; ++i)
                cat.elements << TEnr_Data{100 + i, 0, i % 5 ? 0 : 500 + i, {}};
            for (const QString& t : dispo)
                cat.dispo.ajouter({t, int(t.section(' ', 1).toInt())});
            for (const QString& t : util)
                cat.util.ajouter({t, int(t.section(' ', 1).toInt())});
            cat.dispo.rechercher(QString::fromUtf8(c.rechercheSource));
            cat.util.rechercher(QString::fromUtf8(c.rechercheCible));
            cat.dispo.selectionnerAffichee(c.selection);
            cat.util.selectionnerAffichee(1);
        }
        TCategorieDonnees& unParUn = a[0].categorie(TCategorie::Article);
        const int n = unParUn.dispo.affichees();
        for (int i = 0; i < n; ++i) {
            unParUn.dispo.selectionnerAffichee(0);
            a[0].DeplacerElement(unParUn.dispo, unParUn.util);
        }
        TCategorieDonnees& enBloc = a[1].categorie(TCategorie::Article);
        Changements source(enBloc.dispo), cible(enBloc.util);
        a[1].DeplacerAffichees(enBloc.dispo, enBloc.util);

        for (const auto& [x, y] : {std::pair{&unParUn.dispo, &enBloc.dispo}, std::pair{&unParUn.util, &enBloc.util}}) {
            EXPECT_EQ(textes(*y), textes(*x));
            EXPECT_EQ(elements(*y), elements(*x));
            EXPECT_EQ(montrees(*y), montrees(*x));
            EXPECT_EQ(selectionnee(*y), selectionnee(*x));
        }
        EXPECT_EQ(a[1].bStationModifiee, n > 0);
        EXPECT_EQ(a[0].bStationModifiee, n > 0);
        const TVoulu v0 = a[0].intentions(1)(1, TCategorie::Article), v1 = a[1].intentions(1)(1, TCategorie::Article);
        EXPECT_EQ(v1.nonUtilises, v0.nonUtilises);
        EXPECT_EQ(v1.utilises, v0.utilises);
        EXPECT_LE(source.vus.size(), 1);
        EXPECT_LE(cible.vus.size(), 1);
        if (n > 0) {
            EXPECT_EQ(source.vus, QStringList{QStringLiteral("-0,%1").arg(n - 1)});
            EXPECT_TRUE(enBloc.dispo.selectionnee() < 0);
        }
    }
}

namespace {

// A list as the operator sees it and as a save reads it: every entry with its
// tag, the rows shown and the selected entry.
QString photo(const TListe& liste)
{
    QStringList entrees;
    for (int i = 0; i < liste.taille(); ++i)
        entrees << QStringLiteral("%1#%2").arg(liste.entree(i).texte).arg(liste.entree(i).element);
    return entrees.join(',') + " | " + montrees(liste).join(',') + " | " + selectionnee(liste);
}

}  // namespace

// An undo puts the entries back at their places in their list, with the
// selection they had, in one change of each list; a redo is the move again.
TEST(Annulation, RemetChaqueEntreeASaPlace)
{
    const struct {
        const char* nom;
        bool depuisUtil;
        const char* rechercheSource;
        const char* rechercheCible;
        int selection;  // shown row of the source
        bool toutes;    // every entry shown, at once
        QStringList annonces;  // by the source then the target, at the undo
    } cas[] = {
        {"du milieu", false, "", "", 3, false, {"+3,3", "-2,2"}},
        {"du bout d'une liste filtrée", false, "caf", "", 2, false, {"+2,2", "-2,2"}},
        {"le dernier d'Utilisé", true, "", "", 1, false, {"+1,1", "-7,7"}},
        {"toutes, sans recherche", false, "", "", 4, true, {"+0,6", "-2,8"}},
        {"toutes, recherches des deux côtés", false, "caf", "e", 1, true, {"+0,2", "-2,4"}},
        // Entries the target's find hides leave it unannounced.
        {"toutes d'Utilisé, recherche", true, "e", "c", 0, true, {"+0,1"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TAffectation a;
        TCategorieDonnees& cat = a.categorie(TCategorie::Article);
        remplir(cat.dispo, produits);
        for (const char* t : {"Thé noir", "Eau plate"})
            cat.util.ajouter({QString::fromUtf8(t), int(produits.size() + cat.util.taille())});
        TListe& source = c.depuisUtil ? cat.util : cat.dispo;
        TListe& cible = c.depuisUtil ? cat.dispo : cat.util;
        source.rechercher(QString::fromUtf8(c.rechercheSource));
        cible.rechercher(QString::fromUtf8(c.rechercheCible));
        source.selectionnerAffichee(c.selection);
        cible.selectionnerAffichee(0);
        const QString sourceAvant = photo(source), cibleAvant = photo(cible);

        c.toutes ? a.DeplacerAffichees(source, cible) : a.DeplacerElement(source, cible);
        const QString sourceApres = photo(source), cibleApres = photo(cible);
        ASSERT_NE(sourceApres, sourceAvant);

        // Only a load clears the flag; an undo is a move like any other.
        a.bStationModifiee = false;
        Changements annoncesSource(source), annoncesCible(cible);
        a.annulations.undo();
        EXPECT_EQ(photo(source), sourceAvant);
        EXPECT_EQ(photo(cible), cibleAvant);
        EXPECT_EQ(annoncesSource.vus + annoncesCible.vus, c.annonces);
        EXPECT_TRUE(a.bStationModifiee);

        a.bStationModifiee = false;
        a.annulations.redo();
        EXPECT_EQ(photo(source), sourceApres);
        EXPECT_EQ(photo(cible), cibleApres);
        EXPECT_TRUE(a.bStationModifiee);
        a.annulations.undo();
        EXPECT_EQ(photo(source), sourceAvant);
    }
}

// Moves both ways, single and in bulk, under finds: undone one by one back to
// the start, each undo gives the lists as they were before its move, with its
// entry selected in its source; redone, each as they were after it.
// The entry a move took, selected since in its new list, goes back: that list
// selects its new last entry, as when entries leave a list's end, and the
// source selects the entry again; with another entry selected there, that one
// stays selected.
TEST(Annulation, LaSelectionDansLaListeDArrivee)
{
    for (const bool deplaceeChoisie : {true, false}) {
        SCOPED_TRACE(deplaceeChoisie ? "l'entrée déplacée choisie" : "une autre choisie");
        TAffectation a;
        TCategorieDonnees& cat = a.categorie(TCategorie::Secteur);
        remplir(cat.dispo, {"A", "B", "C"});
        remplir(cat.util, {"U", "V"});
        cat.dispo.selectionner(1);
        a.DeplacerElement(cat.dispo, cat.util);  // B to the end of "Utilisé"
        ASSERT_EQ(textes(cat.util), (QStringList{"U", "V", "B"}));
        cat.util.selectionner(deplaceeChoisie ? 2 : 0);
        cat.dispo.selectionner(0);
        a.annulations.undo();
        EXPECT_EQ(textes(cat.dispo), (QStringList{"A", "B", "C"}));
        EXPECT_EQ(selectionnee(cat.dispo), QStringLiteral("B"));
        EXPECT_EQ(selectionnee(cat.util), deplaceeChoisie ? QStringLiteral("V") : QStringLiteral("U"));
    }
}

TEST(Annulation, PlusieursNiveaux)
{
    TAffectation a;
    TCategorieDonnees& cat = a.categorie(TCategorie::Filtre);
    QStringList libelles;
    for (int i = 0; i < 30; ++i)
        libelles << QStringLiteral("%1 %2").arg(i % 3 ? "Café" : "Thé").arg(i);
    remplir(cat.dispo, libelles);
    cat.dispo.rechercher(QStringLiteral("1"));
    cat.util.rechercher(QStringLiteral("café"));
    TListe* const d = &cat.dispo;
    TListe* const u = &cat.util;
    const struct {
        TListe* source;
        TListe* cible;
        int selection;  // shown row; -1 for every entry shown
    } deplacements[] = {
        {d, u, 2}, {d, u, 0}, {u, d, 1}, {d, u, -1}, {u, d, 2}, {u, d, -1}, {d, u, 4},
    };
    // The entries and the rows shown; each undo checks its own selection.
    const auto etat = [&] {
        return textes(cat.dispo).join(',') + " | " + montrees(cat.dispo).join(',') + " || " +
               textes(cat.util).join(',') + " | " + montrees(cat.util).join(',');
    };
    QStringList avant, apres, selections;
    for (const auto& m : deplacements) {
        m.source->selectionnerAffichee(m.selection < 0 ? 0 : m.selection);
        avant << etat();
        selections << selectionnee(*m.source);
        m.selection < 0 ? a.DeplacerAffichees(*m.source, *m.cible) : a.DeplacerElement(*m.source, *m.cible);
        apres << etat();
        ASSERT_NE(apres.last(), avant.last());
    }
    for (qsizetype i = std::size(deplacements) - 1; i >= 0; --i) {
        a.annulations.undo();
        ASSERT_EQ(etat(), avant.at(i)) << "annulation " << i;
        EXPECT_EQ(selectionnee(*deplacements[i].source), selections.at(i)) << "annulation " << i;
    }
    EXPECT_FALSE(a.annulations.canUndo());
    for (qsizetype i = 0; i < qsizetype(std::size(deplacements)); ++i) {
        a.annulations.redo();
        ASSERT_EQ(etat(), apres.at(i)) << "rétablissement " << i;
    }
    EXPECT_FALSE(a.annulations.canRedo());
}

TEST(Intentions, DetailParPage)
{
    const auto voulu = [](int ajouts, int retraits) {
        return TVoulu{QList<qint64>(ajouts, 2), QList<qint64>(retraits, 1), TEtendue::Nommes};
    };
    const struct {
        TVoulu secteur, groupe, article, filtre;
        const char* detail;
    } cas[] = {
        {voulu(2, 1), {}, {}, {}, "Secteur : 2 ajouts, 1 retrait"},
        {{}, {}, voulu(0, 3), voulu(1, 0), "Article : 3 retraits\nFiltre : 1 ajout"},
        {voulu(1, 1), voulu(100000, 2), {}, {}, "Secteur : 1 ajout, 1 retrait\nGroupe : 100000 ajouts, 2 retraits"},
        {{}, {}, {}, {}, "Aucun changement à enregistrer."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.detail);
        TIntentions intentions;
        intentions(10, TCategorie::Secteur) = c.secteur;
        intentions(10, TCategorie::Groupe) = c.groupe;
        intentions(10, TCategorie::Article) = c.article;
        intentions(10, TCategorie::Filtre) = c.filtre;
        EXPECT_EQ(detailChangements(intentions), QString::fromUtf8(c.detail));
    }
}

// What the database had already made of the moves announced: each item to
// add that the write did not add, each item to take away that it did not take
// away, and among those the ones still held for good.
TEST(Intentions, DejaFaits)
{
    TIntentions annonce;
    annonce(10, TCategorie::Article) = {{1, 2, 3}, {4, 5, 6}, TEtendue::Nommes};
    annonce(20, TCategorie::Secteur) = {{7}, {}, TEtendue::Nommes};
    annonce(30, TCategorie::Filtre) = {{8}, {}, TEtendue::Nommes};
    TBilan bilan;
    bilan(10, TCategorie::Article) = {{1, 3, 9}, {4}, {6}};
    bilan(20, TCategorie::Secteur) = {{7}, {}, {}};
    bilan.disparues << 30;

    const QList<TDejaFait> faits = dejaFaits(annonce, bilan);
    ASSERT_EQ(faits.size(), 1);
    EXPECT_EQ(faits[0].idPDAC, 10);
    EXPECT_EQ(faits[0].categorie, TCategorie::Article);
    EXPECT_EQ(faits[0].presents, QList<qint64>{2});
    EXPECT_EQ(faits[0].absents, QList<qint64>{5});
    EXPECT_EQ(faits[0].gardes, QList<qint64>{6});
    EXPECT_EQ(nombreDejaFaits(faits), 3);
    EXPECT_EQ(compteDejaFaits(faits), QStringLiteral("1 déjà présent, 1 déjà retiré, 1 gardé"));
    EXPECT_EQ(lignesDejaFaits(faits, [](const TDejaFait&, qint64 cle) { return QString::number(cle); }),
              (QStringList{"2 : déjà utilisé.", "5 : déjà plus utilisé.",
                           "6 : reste utilisé, fixé pour cette configuration par le système central."}));
}

// One wording for every count: singular and plural, zero counts left out.
TEST(Intentions, UneSeuleVoix)
{
    const struct {
        qsizetype ajouts, retraits;
        const char* texte;
    } cas[] = {
        {1, 0, "1 ajout"}, {0, 1, "1 retrait"}, {2, 3, "2 ajouts, 3 retraits"}, {0, 0, "aucun changement"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(compteChangements(c.ajouts, c.retraits), QString::fromUtf8(c.texte));
    EXPECT_EQ(nombreConfigurations(1), QStringLiteral("1 configuration"));
    EXPECT_EQ(nombreConfigurations(6), QStringLiteral("6 configurations"));
}
