/*
 * Drives the main window with synthetic events and records how it responds. SetUp() fills the
 * database and points PROGRAMDATA at a configuration file, so it must run before ouvrir() builds
 * the window. The window reaches the user only through the callbacks of Script, which answer at
 * once instead of opening a dialog. The free functions compute click positions and send the
 * context menu events.
 */
#include "Fenetre.h"

#include "ui/Progression.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTabWidget>

Qt::CursorShape Script::curseur()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    // BitmapCursor stands for "no override cursor", so a recorded list can tell a dialog shown
    // under a wait cursor from one shown without.
    return c ? c->shape() : Qt::BitmapCursor;
}

TInteractions Script::interactions()
{
    // The callbacks hold a pointer to this Script, which must outlive the window: Fenetre declares
    // script before fenetre, so the window is destroyed first.
    return {
        [this](QWidget*, const QString& question, const QString& detail, TReponse defaut) {
            questions << question;
            details << detail;
            parDefaut << defaut;
            curseursPendantDialogue << curseur();
            // An unplanned question fails the test but still gets an answer, so the window's code
            // can go on.
            if (reponses.isEmpty()) {
                ADD_FAILURE() << "question inattendue : " << question.toStdString();
                return TReponse::Annuler;
            }
            return reponses.takeFirst().reponse;
        },
        [this](QWidget*, const QString& texte) {
            erreurs << texte;
            curseursPendantDialogue << curseur();
        },
        [this](QWidget*, const QString& texte) { informations << texte; },
        [this] { ++fins; },
    };
}

QPoint centreLigne(TListeVue* vue, int ligne) { return vue->visualRect(vue->model()->index(ligne, 0)).center(); }

// Four pixels above the bottom edge, which is empty only while the rows do not reach that far.
QPoint zoneVide(TListeVue* vue) { return {vue->viewport()->width() / 2, vue->viewport()->height() - 4}; }

QAction* actionDuMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu->actions().isEmpty()) {
        ADD_FAILURE() << "pas de menu contextuel";
        return nullptr;
    }
    return menu->actions().first();
}

void clicDroit(TListeVue* vue, QPoint place)
{
    QTest::mousePress(vue->viewport(), Qt::RightButton, {}, place);
    QContextMenuEvent evenement(QContextMenuEvent::Mouse, place, vue->viewport()->mapToGlobal(place));
    QApplication::sendEvent(vue->viewport(), &evenement);
    QTest::mouseRelease(vue->viewport(), Qt::RightButton, {}, place);
}

void toucheMenu()
{
    QWidget* f = QApplication::focusWidget();
    // A control must have the focus before this call, since its cursor rectangle gives the place.
    const QPoint place = f->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent evenement(QContextMenuEvent::Keyboard, place, f->mapToGlobal(place));
    QApplication::sendEvent(f, &evenement);
}

void Fenetre::SetUp()
{
    serveur::nordEtSud({
        "INSERT INTO ARTICLE_GROUPE VALUES (1, 'G1')",
        "INSERT INTO ARTICLE VALUES (1, 'A1')",
        "INSERT INTO ARTICLE VALUES (2, 'A2')",
        "INSERT INTO FILTRE VALUES (1, 'F1')",
        "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000002, 20, 0, 2)",
    });
    qputenv("PROGRAMDATA",
            serveur::ecrireConfiguration(programData.path(), serveur::adresse(), serveur::motDePasse()).toUtf8());
}

void Fenetre::ouvrir()
{
    fenetre = std::make_unique<TfrmPrincipale>(script.interactions());
    fenetre->show();
    // ASSERT leaves only this function: the calling test goes on unless it checks for a fatal
    // failure.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));
}

void Fenetre::page(int indice)
{
    QTabBar* onglets = controle<QTabWidget>("pc001")->tabBar();
    QTest::mouseClick(onglets, Qt::LeftButton, {}, onglets->tabRect(indice).center());
}

void Fenetre::cliquerStation(qint64 idPDAC)
{
    TListeVue* tv = vue("tvStation");
    const int ligne = soutien::ligneDeConfiguration(fenetre->poste().donnees, idPDAC);
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, centreLigne(tv, ligne));
}

void Fenetre::doubleCliquer(const char* liste, const QString& texte)
{
    TListeVue* v = vue(liste);
    const int ligne = textes(modele(v)).indexOf(texte);
    // indexOf() gives -1 for an absent text, and the test fails here before any click is sent.
    ASSERT_GE(ligne, 0) << texte.toStdString();
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, centreLigne(v, ligne));
}

void Fenetre::activer()
{
    QApplication::setActiveWindow(fenetre.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre.get()));
}

void Fenetre::ajouterSecteurs()
{
    // The names overlap on purpose of comparison: "Crème" begins "Crèmerie", and "Café" differs
    // from the start of "CAFE NOIR" in case and accent.
    serveur::executer({
        "INSERT INTO ARTICLE_SECTEUR VALUES (4, 'Café')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (5, 'Crème')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (6, 'Crèmerie')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (7, 'CAFE NOIR')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (8, 'Thé')",
    });
}

QString Fenetre::selection(const char* liste)
{
    const TListe& l = modele(vue(liste));
    return l.selectionnee() < 0 ? QString() : l.entree(l.selectionnee()).texte;
}

bool Progressions::eventFilter(QObject* objet, QEvent* event)
{
    // Installed on the application, the filter sees the events of all its objects, hence the cast.
    // Each Show counts, so a dialog shown twice adds 2.
    if (event->type() == QEvent::Show && qobject_cast<TProgression*>(objet))
        ++vues;
    // Returning false lets the event go on to its target.
    return false;
}
