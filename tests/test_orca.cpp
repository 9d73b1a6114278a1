// Orca, the screen reader of Debian's desktops, reads the real program: what
// it speaks is what a blind operator hears. Orca starts first, in the test's
// own desktop (tests/dans_un_bureau.cpp), and the program is not told to
// expose itself: Qt's bridge starts because a reader runs. The program is
// driven by keys from outside (xdotool), as an operator drives it.

#include "ProgrammeReel.h"
#include "ServeurPrive.h"

#include "soutien/Orca.h"
#include "soutien/SessionX.h"

#include <gtest/gtest.h>

namespace {

using soutien::xdotool;

// The real program, started once Orca runs, as operators start it.
void demarrerSousOrca(ProgrammeReel& reel)
{
    QProcessEnvironment env = reel.processus.processEnvironment();
    env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    reel.processus.setProcessEnvironment(env);
    reel.demarrer();
}

struct Pas {
    const char* touche;  // xdotool's name; none for what the opening speaks
    QStringList paroles;
};

void parcourir(soutien::Orca& orca, const QList<Pas>& chemin)
{
    for (const Pas& pas : chemin) {
        SCOPED_TRACE(pas.touche ? pas.touche : "ouverture");
        if (pas.touche)
            xdotool({"key", pas.touche});
        ASSERT_TRUE(orca.attendre(pas.paroles)) << orca.paroles();
    }
}

}  // namespace

// The station list, an item list with a move and a find, then a question:
// each control the keys reach, and each entry, is spoken.
TEST(Orca, ParleDeCeQueLeClavierAtteint)
{
    serveur::vider();
    serveur::executer({
        "INSERT INTO STATION VALUES (1, 'Caisse Nord')",
        "INSERT INTO STATION VALUES (2, 'Accueil')",
        "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
        "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
        "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Crèmerie')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'Épicerie')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (3, 'Boulangerie')",
    });
    soutien::Orca orca(QProcessEnvironment::systemEnvironment());
    ProgrammeReel reel;
    demarrerSousOrca(reel);
    const QList<Pas> chemin{
        {nullptr, {"Configuration.", "Quitter push button."}},
        {"Tab", {"Valider push button."}},
        {"Tab", {"Stations.", "table with 2 rows 1 column", "Caisse Nord."}},
        {"Down", {"Accueil."}},
        {"Tab", {"Secteur page tab list."}},
        {"Tab", {"Disponible (Secteur)", "table with 3 rows 1 column", "Boulangerie."}},
        {"End", {"Épicerie."}},
        {"Return", {"Crèmerie."}},
        // The find, with the count of what it shows.
        {"ctrl+f", {"Rechercher dans Disponible (Secteur) text.", "2 sur 2."}},
        {"b", {"Boulangerie."}},
        {"Escape", {"Boulangerie."}},
        {"shift+Tab", {"Secteur page tab list."}},
        {"shift+Tab", {"Stations.", "table with 2 rows 1 column", "Accueil."}},
        {"shift+Tab", {"Valider push button."}},
        // What a "Oui" writes, spoken with the question.
        {"Return",
         {"alert Confirmer.",
          "Etes-vous sûr(e) de vouloir valider cette configuration ? Secteur : 1 ajout.",
          "Oui push button."}},
        // The move is still to save: the title says so.
        {"n", {"Configuration*", "Valider push button."}},
    };
    ASSERT_NO_FATAL_FAILURE(parcourir(orca, chemin));
    // "Non": nothing was written.
    EXPECT_TRUE(serveur::details(10).isEmpty());
}

// A list with a find open is heard with the count of what it shows, also
// when the find shows nothing. The copy dialog: Return in its find goes to
// the lines, each heard as a check box, checked or not, and Space is heard;
// Return then presses Copier.
TEST(Orca, LaRechercheEtLeDialogueDeCopie)
{
    serveur::vider();
    serveur::executer({
        "INSERT INTO STATION VALUES (1, 'Caisse Nord')",
        "INSERT INTO STATION VALUES (2, 'Accueil')",
        "INSERT INTO STATION VALUES (3, 'Gare')",
        "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
        "INSERT INTO PDA_CONFIGURATION VALUES (201, 2)",
        "INSERT INTO PDA_CONFIGURATION VALUES (202, 2)",
        "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)",
        "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Crèmerie')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'Épicerie')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (3, 'Boulangerie')",
        "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000001, 10, 0, 1)",
    });
    soutien::Orca orca(QProcessEnvironment::systemEnvironment());
    ProgrammeReel reel;
    demarrerSousOrca(reel);
    const auto ligne = [](int configuration, const char* etat) {
        return QStringLiteral("Accueil (configuration %1) check box %2.").arg(configuration).arg(QLatin1String(etat));
    };
    const QList<Pas> chemin{
        {nullptr, {"Configuration.", "Quitter push button."}},
        {"Tab", {"Valider push button."}},
        {"Tab", {"Stations.", "table with 4 rows 1 column", "Caisse Nord."}},
        {"Tab", {"Secteur page tab list."}},
        {"Tab", {"Disponible (Secteur)", "table with 2 rows 1 column", "Boulangerie."}},
        {"ctrl+f", {"Rechercher dans Disponible (Secteur) text.", "2 sur 2."}},
        {"b", {"Boulangerie."}},
        // Out of the list and back in, the find still open.
        {"shift+Tab", {}},
        {"shift+Tab", {"Secteur page tab list."}},
        {"Tab", {"Disponible (Secteur), 1 sur 2.", "table with 1 row 1 column", "Boulangerie."}},
        {"ctrl+f", {"Rechercher dans Disponible (Secteur) text.", "1 sur 2."}},
        {"z", {"Disponible (Secteur), 0 sur 2."}},
        {"Escape", {}},
        {"shift+Tab", {"Secteur page tab list."}},
        {"shift+Tab", {"Stations.", "table with 4 rows 1 column", "Caisse Nord."}},
        {"Menu", {"Copier cette configuration vers…"}},
        {"Return",
         {"Copier la configuration dialog Copier la configuration 10 de la station « Caisse Nord » vers : "
          "Configurations cochées : 0.",
          "Rechercher : text."}},
        {"a", {}},
        {"Return", {"Configurations cibles.", "table with 3 rows 1 column", ligne(201, "not checked")}},
        {"Down", {ligne(202, "not checked")}},
        {"space", {"checked"}},
        {"Up", {ligne(201, "not checked")}},
        {"Down", {ligne(202, "checked")}},
        {"Return", {"alert Confirmer.", "Oui push button."}},
        {"o", {"Configuration."}},
    };
    ASSERT_NO_FATAL_FAILURE(parcourir(orca, chemin));
    EXPECT_EQ(serveur::details(202), QList<qint64>{1});
    EXPECT_TRUE(serveur::details(201).isEmpty());
}

// The configurations of an item, from its list by Ctrl+U: the dialog, its
// lists and entries, a move, the refusal of a configuration held for good
// and Valider's question are spoken as the window's are.
TEST(Orca, LeDialogueDesConfigurations)
{
    serveur::vider();
    serveur::executer({
        "INSERT INTO STATION VALUES (1, 'Caisse Nord')",
        "INSERT INTO STATION VALUES (2, 'Accueil')",
        "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
        "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
        "INSERT INTO PDA_CONFIGURATION VALUES (21, 2)",
        "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Crèmerie')",
        "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (0, 21, 0, 1)",
    });
    soutien::Orca orca(QProcessEnvironment::systemEnvironment());
    ProgrammeReel reel;
    demarrerSousOrca(reel);

    // Each move in a dialog is heard with the dialog around it: the entry the
    // reader was on is gone, and Orca then speaks the context of a dialog from
    // its top, the count of those using the item included.
    const QString dialogue = QStringLiteral("Configurations de « Crèmerie » (Secteur) dialog Utilisé par %1 sur 3");
    const QString refus = QStringLiteral(
        "« Accueil (configuration 21) » reste dans « Utilisent » : « Crèmerie » y est fixé par le système central, le "
        "programme ne peut pas l'en retirer.");
    const QList<Pas> chemin{
        {nullptr, {"Configuration.", "Quitter push button."}},
        {"Tab", {"Valider push button."}},
        {"Tab", {"Stations.", "table with 3 rows 1 column", "Caisse Nord."}},
        {"Tab", {"Secteur page tab list."}},
        {"Tab", {"Disponible (Secteur)", "table with 1 row 1 column", "Crèmerie."}},
        {"ctrl+u", {dialogue.arg(QStringLiteral("1 configuration")) + '.', "N'utilisent pas (Crèmerie)", "table with 2 rows 1 column", "Caisse Nord."}},
        {"Return", {dialogue.arg(QStringLiteral("2 configurations")), "N'utilisent pas (Crèmerie)", "table with 1 row 1 column", "Accueil (configuration 20)"}},
        {"Tab", {"Utilisent (Crèmerie)", "table with 2 rows 1 column", "Accueil (configuration 21)"}},
        {"ctrl+Left", {"alert Erreur.", refus, "OK push button."}},
        {"Return", {dialogue.arg(QStringLiteral("2 configurations")) + '.', "Utilisent (Crèmerie)", "table with 2 rows 1 column", "Accueil (configuration 21)"}},
        {"Tab", {"Valider push button."}},
        {"Return",
         {"alert Confirmer.", "Configurations de « Crèmerie » (Secteur) : 1 ajout.",
          "Oui push button."}},
        // Written; Caisse Nord, on display, shown again: Crèmerie has left its "Disponible".
        {"o", {"Configuration.", "Disponible (Secteur)", "table with 0 rows 1 column."}},
    };
    ASSERT_NO_FATAL_FAILURE(parcourir(orca, chemin));
    EXPECT_EQ(serveur::details(10), QList<qint64>{1});
}

// A list of thousands of entries is spoken as a small one, from its first
// entry to its last and back into it: Orca reads its size and its current
// entry from the table, where it would walk a list's entries one by one.
// Then all of them move, and the save's progress dialog is spoken as it
// opens, though the save is over within a second.
TEST(Orca, UneGrandeListe)
{
    serveur::vider();
    serveur::executer({
        "INSERT INTO STATION VALUES (1, 'Caisse Nord')",
        "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
        "EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= 5000) DO BEGIN "
        "INSERT INTO ARTICLE_SECTEUR VALUES (:i, 'Secteur ' || LPAD(:i, 4, '0')); i = i + 1; END END",
    });
    soutien::Orca orca(QProcessEnvironment::systemEnvironment());
    ProgrammeReel reel;
    demarrerSousOrca(reel);
    const QList<Pas> chemin{
        {nullptr, {"Quitter push button."}},
        {"Tab", {"Valider push button."}},
        {"Tab", {"Caisse Nord."}},
        {"Tab", {"Secteur page tab list."}},
        {"Tab", {"Disponible (Secteur)", "table with 5000 rows 1 column", "Secteur 0001."}},
        {"End", {"Secteur 5000."}},
        {"Up", {"Secteur 4999."}},
        {"shift+Tab", {"Secteur page tab list."}},
        {"Tab", {"Disponible (Secteur)", "table with 5000 rows 1 column", "Secteur 4999."}},
        {"ctrl+shift+Right", {"alert Confirmer.", "Voulez-vous ajouter les 5000 entrées affichées à la liste « Utilisé » ?"}},
        {"o", {"Disponible (Secteur)", "table with 0 rows 1 column."}},
        {"shift+Tab", {"Secteur page tab list."}},
        {"shift+Tab", {"Caisse Nord."}},
        {"shift+Tab", {"Valider push button."}},
        {"Return", {"Oui push button."}},
        {"o", {"Enregistrement dialog Enregistrement de la configuration…", "Changements enregistrés 0 percent.",
               "Configuration.", "Valider push button."}},
    };
    ASSERT_NO_FATAL_FAILURE(parcourir(orca, chemin));
    EXPECT_EQ(serveur::details(10).size(), 5000);
}

