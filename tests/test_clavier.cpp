// The real program on a real X server with a window manager, driven by the
// keyboard alone (xdotool), as an operator without a mouse works: moves, a
// find, the context menu, the questions, a station switch and the saves; and
// the first key after a click. Runs in a desktop of its own
// (tests/dans_un_bureau.cpp).

#include "ProgrammeReel.h"
#include "ServeurPrive.h"

#include "soutien/SessionX.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

using soutien::xdotool;

class Clavier : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "à lancer sous xvfb-run";
        serveur::nordEtSud({
            "INSERT INTO ARTICLE_SECTEUR VALUES (4, 'Café')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (5, 'Crème')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (6, 'Crèmerie')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (7, 'CAFE NOIR')",
        });
    }

    void demarrer()
    {
        principale = reel.demarrer();
        xdotool({"windowactivate", "--sync", principale});
    }
    // Keys in turn, to the window that has the keyboard.
    void touches(const QStringList& suite) { xdotool(QStringList{"key", "--delay", "60"} + suite); }
    void taper(const QString& texte) { xdotool({"type", "--delay", "60", texte}); }
    // "Oui" to the question the last key asked, with its mnemonic; then the
    // keys go to the window again, once the question is gone.
    void repondreOui(bool fin = false)
    {
        const QString question = soutien::fenetreX(QStringLiteral("Confirmer"));
        xdotool({"windowactivate", "--sync", question, "key", "o"});
        if (fin)
            return;
        for (int i = 0; i < 400 && soutien::fenetresX(programme.processId()) > 1; ++i)
            QThread::msleep(50);
        xdotool({"windowactivate", "--sync", principale});
    }

    ProgrammeReel reel;
    QProcess& programme = reel.processus;
    QString principale;
};

}  // namespace

TEST_F(Clavier, ToutAuClavier)
{
    demarrer();
    // The focus starts on Quitter: Valider, the stations, the tabs, "Disponible".
    touches({"Tab", "Tab", "Tab", "Tab"});

    // Find "creme", the second match, Return: Crèmerie is used.
    touches({"ctrl+f"});
    taper(QStringLiteral("creme"));
    touches({"Down", "Return", "Escape"});
    // In "Utilisé", S1 (selected since the load) goes back.
    touches({"Tab", "ctrl+Left"});
    // Back in "Disponible": find the two cafés, back from the field to the
    // list, and move them through the menu key, after the question.
    touches({"shift+Tab", "ctrl+f"});
    taper(QStringLiteral("caf"));
    touches({"shift+Tab", "Menu"});
    soutien::attendreFenetresX(programme.processId(), 2);
    touches({"Return"});
    repondreOui();
    // Valider: past "Utilisé" and Quitter; "Oui" saves configuration 10.
    touches({"Escape", "Tab", "Tab", "Tab", "Return"});
    repondreOui();

    // Valider keeps the focus; Tab to the stations, Down to "Sud", Return shows it.
    // Its seven sectors are available: all of them move, after the question.
    touches({"Tab", "Down", "Return", "Tab", "Tab", "ctrl+shift+Right"});
    repondreOui();
    // Quitter asks before leaving; "Oui" saves configuration 20.
    touches({"Tab", "Tab", "Return"});
    repondreOui(true);
    ASSERT_TRUE(programme.waitForFinished(10000));
    EXPECT_EQ(programme.exitCode(), 0);

    EXPECT_EQ(serveur::details(10), (QList<qint64>{4, 6, 7}));
    EXPECT_EQ(serveur::details(20), (QList<qint64>{1, 2, 3, 4, 5, 6, 7}));
}

// Moves taken back and done again by their keys and by the menu key; the
// save writes only what stands.
TEST_F(Clavier, AnnulerEtRetablir)
{
    demarrer();
    touches({"Tab", "Tab", "Tab", "Tab"});
    // "CAFE NOIR", then "Café", the first two entries of "Disponible", are used;
    // Ctrl+Z gives "Café" back.
    touches({"ctrl+Right", "ctrl+Right", "ctrl+z"});
    // The menu's last entry does it again, Ctrl+Z takes it back, Ctrl+Shift+Z
    // does it again, Ctrl+Z takes it back and Ctrl+Y does it again: a key that
    // missed would leave "Café", or "CAFE NOIR", unused.
    touches({"Menu"});
    soutien::attendreFenetresX(programme.processId(), 2);
    touches({"Down", "Down", "Return", "ctrl+z", "ctrl+shift+z", "ctrl+z", "ctrl+y"});
    // Valider: past "Utilisé" and Quitter; "Oui" saves.
    touches({"Tab", "Tab", "Tab", "Return"});
    repondreOui();
    // Quitter, before Valider: nothing is pending, it asks nothing.
    touches({"shift+Tab", "Return"});
    ASSERT_TRUE(programme.waitForFinished(10000));

    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 4, 7}));
}

// The first key after a click in a long list: in "Disponible" of the filters
// (401 entries), a click on an entry, with or without a find open, then
// Ctrl+Shift+Right at once asks its question, every time.
TEST_F(Clavier, UneToucheApresUnClicDansUneLongueListe)
{
    serveur::executer({
        "EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= 401) DO BEGIN "
        "INSERT INTO FILTRE VALUES (:i, 'Filtre ' || LPAD(:i, 3, '0')); i = i + 1; END END",
    });
    demarrer();
    // The tabs, then the Filtre page.
    touches({"Tab", "Tab", "Tab", "Right", "Right", "Right"});
    const auto question = [&] {
        for (int i = 0; i < 60; ++i) {
            if (soutien::fenetresX(programme.processId()) > 1)
                return true;
            QThread::msleep(50);
        }
        return false;
    };
    const struct {
        int ligne;  // of the list on screen
        bool recherche;
    } cas[] = {{0, false}, {3, false}, {20, false}, {1, true}, {5, true}, {9, false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ligne);
        SCOPED_TRACE(c.recherche ? "recherche ouverte" : "sans recherche");
        if (c.recherche)
            touches({"ctrl+f", "1"});
        // The first row of "Disponible" at 66, rows of 16 pixels or more.
        xdotool({"mousemove", "--window", principale, "340", QString::number(66 + 16 * c.ligne), "click", "1", "key",
                 "ctrl+shift+Right"});
        ASSERT_TRUE(question());
        // "Non": nothing moves.
        xdotool({"windowactivate", "--sync", soutien::fenetreX(QStringLiteral("Confirmer")), "key", "n"});
        for (int i = 0; i < 400 && soutien::fenetresX(programme.processId()) > 1; ++i)
            QThread::msleep(50);
        xdotool({"windowactivate", "--sync", principale});
        if (c.recherche)
            touches({"ctrl+f", "Escape"});
    }
    touches({"alt+F4"});
    ASSERT_TRUE(programme.waitForFinished(10000));
    EXPECT_EQ(serveur::details(10), QList<qint64>{1});
}
