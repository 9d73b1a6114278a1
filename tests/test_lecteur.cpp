// The real program read from the accessibility bus as a screen reader reads
// it (soutien/lecteur.py), in a desktop of the test's own (soutien/Bureau.h),
// driven by mouse and keyboard from outside (xdotool).

#include "Lecteur.h"
#include "Outils.h"
#include "ProgrammeReel.h"

#include "soutien/SessionX.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using soutien::xdotool;

// A click (or two) in the middle of an entry, where the reader says it is on the screen.
void cliquer(const EntreeLue& entree, int fois = 1)
{
    const QPoint centre = entree.place.center();
    xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "--repeat",
             QString::number(fois), "--delay", "80", "1"});
}

QString focusSur(const QString& entree)
{
    return QStringLiteral("object:state-changed:focused\t1\tlist item\t") + entree;
}

class Lecteur : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::nordEtSud();
        reel.demarrer();
    }

    ProgrammeReel reel;
};

}  // namespace

TEST_F(Lecteur, LesListesEtLeursEntrees)
{
    const Lecture stations = lire(QStringLiteral("Stations"));
    EXPECT_EQ(stations.role, QStringLiteral("table"));
    EXPECT_EQ(stations.nombre, 2);
    ASSERT_EQ(stations.noms(), (QStringList{"Nord", "Sud"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(stations.entrees[i].index, i);
        EXPECT_EQ(stations.entrees[i].role, QStringLiteral("list item"));
        EXPECT_TRUE(stations.entrees[i].etats.contains(QStringLiteral("selectable")));
        EXPECT_TRUE(stations.entrees[i].etats.contains(QStringLiteral("showing")));
    }
    EXPECT_EQ(stations.avec(QStringLiteral("selected")), QStringList{"Nord"});

    // The first configuration is shown: its sectors, on the page shown.
    const Lecture dispo = lire(QStringLiteral("Disponible (Secteur)"));
    EXPECT_EQ(dispo.role, QStringLiteral("table"));
    EXPECT_EQ(dispo.noms(), (QStringList{"S2", "S3"}));
    EXPECT_EQ(dispo.avec(QStringLiteral("selected")), QStringList{"S2"});
    const Lecture util = lire(QStringLiteral("Utilisé (Secteur)"));
    EXPECT_EQ(util.noms(), QStringList{"S1"});
    EXPECT_EQ(util.avec(QStringLiteral("selected")), QStringList{"S1"});
}

// A click, a key and a move: each time the reader hears the entry now
// current, and reads it as the one selected.
TEST_F(Lecteur, LeLecteurSuitLaSelection)
{
    const Lecture stations = lire(QStringLiteral("Stations"));
    ASSERT_EQ(stations.noms(), (QStringList{"Nord", "Sud"}));
    Ecoute ecoute(QStringLiteral("Stations"));

    cliquer(stations.entrees[1]);
    EXPECT_TRUE(ecoute.attendre(focusSur(QStringLiteral("Sud")))) << ecoute.lignes().join('\n').toStdString();
    EXPECT_EQ(lire(QStringLiteral("Stations")).avec(QStringLiteral("selected")), QStringList{"Sud"});
    EXPECT_EQ(lire(QStringLiteral("Stations")).avec(QStringLiteral("focused")), QStringList{"Sud"});
    // The click showed Sud's configuration, which uses no sector.
    const Lecture dispo = lire(QStringLiteral("Disponible (Secteur)"));
    ASSERT_EQ(dispo.noms(), (QStringList{"S1", "S2", "S3"}));

    xdotool({"key", "Up"});
    EXPECT_TRUE(ecoute.attendre(focusSur(QStringLiteral("Nord")))) << ecoute.lignes().join('\n').toStdString();
    EXPECT_EQ(lire(QStringLiteral("Stations")).avec(QStringLiteral("selected")), QStringList{"Nord"});

    // Tab past the page control into "Disponible": the list, then where the reader stands in it.
    xdotool({"key", "Tab", "Tab"});
    EXPECT_TRUE(ecoute.attendre(QStringLiteral("object:state-changed:focused\t1\ttable\tDisponible (Secteur)")))
        << ecoute.lignes().join('\n').toStdString();
    EXPECT_TRUE(ecoute.attendre(focusSur(QStringLiteral("S1")))) << ecoute.lignes().join('\n').toStdString();

    // A double-click moves S2 to "Utilisé": the reader hears S3, which took its place.
    const qsizetype avantDeplacement = ecoute.lignes().size();
    cliquer(dispo.entrees[1], 2);
    EXPECT_TRUE(ecoute.attendre(focusSur(QStringLiteral("S3")))) << ecoute.lignes().join('\n').toStdString();
    const Lecture apres = lire(QStringLiteral("Disponible (Secteur)"));
    EXPECT_EQ(apres.noms(), (QStringList{"S1", "S3"}));
    EXPECT_EQ(apres.avec(QStringLiteral("selected")), QStringList{"S3"});
    EXPECT_EQ(apres.avec(QStringLiteral("focused")), QStringList{"S3"});
    EXPECT_EQ(lire(QStringLiteral("Utilisé (Secteur)")).noms(), QStringList{"S2"});
    // Never S1, which the selection passed through on its way.
    const QStringList pendant = ecoute.lignes().mid(avantDeplacement);
    EXPECT_FALSE(pendant.contains(focusSur(QStringLiteral("S1")))) << pendant.join('\n').toStdString();
}

// The configurations of an item, from its list by Ctrl+U: the dialog's lists
// read as the window's do, and the reader follows the focus into them.
TEST_F(Lecteur, LeDialogueDesConfigurations)
{
    const Lecture util = lire(QStringLiteral("Utilisé (Secteur)"));
    ASSERT_EQ(util.noms(), QStringList{"S1"});
    cliquer(util.entrees[0]);
    xdotool({"key", "ctrl+u"});

    const Lecture non = lire(QStringLiteral("N'utilisent pas (S1)"));
    EXPECT_EQ(non.role, QStringLiteral("table"));
    EXPECT_EQ(non.noms(), QStringList{"Sud"});
    EXPECT_EQ(non.avec(QStringLiteral("selected")), QStringList{"Sud"});
    Ecoute ecoute(QStringLiteral("Utilisent (S1)"));
    xdotool({"key", "Tab"});
    EXPECT_TRUE(ecoute.attendre(QStringLiteral("object:state-changed:focused\t1\ttable\tUtilisent (S1)")))
        << ecoute.lignes().join('\n').toStdString();
    EXPECT_TRUE(ecoute.attendre(focusSur(QStringLiteral("Nord")))) << ecoute.lignes().join('\n').toStdString();
    const Lecture oui = lire(QStringLiteral("Utilisent (S1)"));
    EXPECT_EQ(oui.noms(), QStringList{"Nord"});
    EXPECT_EQ(oui.avec(QStringLiteral("focused")), QStringList{"Nord"});
}
