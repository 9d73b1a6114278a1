#include "Outils.h"

#include "demarrage/Traductions.h"
#include "soutien/SoutienFenetre.h"

#include "ui/Controles.h"
#include "ui/DialogueCopie.h"
#include "ui/DialogueConfigurationsElement.h"
#include "ui/ListeVue.h"
#include "ui/Progression.h"
#include "ui/ufrmPrincipale.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace {

// An answer to a question: true for "&Oui", false for "&Non", or TReponse::Annuler.
struct Reponse {
    Reponse(bool oui) : reponse(oui ? TReponse::Oui : TReponse::Non) {}
    Reponse(TReponse r) : reponse(r) {}
    TReponse reponse;
};

// Answers the window's questions in order and records what it shows.
struct Script {
    QList<Reponse> reponses;
    QStringList questions;
    QStringList details;  // what each question shows below it
    QList<TReponse> parDefaut;  // the button Return would press
    QStringList erreurs;
    QStringList informations;
    QList<Qt::CursorShape> curseursPendantDialogue;
    int fins = 0;

    static Qt::CursorShape curseur()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::BitmapCursor;
    }

    TInteractions interactions()
    {
        return {
            [this](QWidget*, const QString& question, const QString& detail, TReponse defaut) {
                questions << question;
                details << detail;
                parDefaut << defaut;
                curseursPendantDialogue << curseur();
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
};

const QString questionStation = QStringLiteral("La configuration a été modifiée, voulez-vous l'enregistrer ?");
const QString questionValider = QStringLiteral("Etes-vous sûr(e) de vouloir valider cette configuration ?");
const QString questionQuitter = QStringLiteral("Voulez-vous enregistrer la configuration de la station ?");

qint64 attachementsDesAutres()
{
    return serveur::entiers("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                            "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
        .value(0);
}

using soutien::modele;
using soutien::montrees;

QPoint centreLigne(TListeVue* vue, int ligne) { return vue->visualRect(vue->model()->index(ligne, 0)).center(); }

QPoint zoneVide(TListeVue* vue) { return {vue->viewport()->width() / 2, vue->viewport()->height() - 4}; }

// A list of n entries "Article 000000", "Article 000001"...
void remplirArticles(TListe& liste, int n)
{
    TListe::Remplissage remplissage(liste);
    for (int i = 0; i < n; ++i)
        remplissage.ajouter({QStringLiteral("Article %1").arg(i, 6, 10, QLatin1Char('0')), i});
}

class Fenetre : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO STATION VALUES (2, 'Sud')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
            "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'S1')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'S2')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (3, 'S3')",
            "INSERT INTO ARTICLE_GROUPE VALUES (1, 'G1')",
            "INSERT INTO ARTICLE VALUES (1, 'A1')",
            "INSERT INTO ARTICLE VALUES (2, 'A2')",
            "INSERT INTO FILTRE VALUES (1, 'F1')",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000001, 10, 0, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000002, 20, 0, 2)",
        });
        qputenv("PROGRAMDATA", serveur::ecrireConfiguration(programData.path(), serveur::adresse(),
                                                            serveur::motDePasse())
                                   .toUtf8());
    }

    void ouvrir()
    {
        fenetre = std::make_unique<TfrmPrincipale>(script.interactions());
        fenetre->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));
    }

    template <class T = QWidget>
    T* controle(const char* nom)
    {
        return soutien::controle<T>(*fenetre, nom);
    }
    TListeVue* vue(const char* nom) { return controle<TListeVue>(nom); }

    void cliquer(const char* nom) { QTest::mouseClick(controle(nom), Qt::LeftButton); }
    void page(int indice)
    {
        QTabBar* onglets = controle<QTabWidget>("pc001")->tabBar();
        QTest::mouseClick(onglets, Qt::LeftButton, {}, onglets->tabRect(indice).center());
    }
    void cliquerStation(qint64 idPDAC)
    {
        TListeVue* tv = vue("tvStation");
        const int ligne = soutien::ligneDeConfiguration(fenetre->poste().donnees, idPDAC);
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, centreLigne(tv, ligne));
    }
    // Double-click on the entry with this text, as the operator moves an item.
    void doubleCliquer(const char* liste, const QString& texte)
    {
        TListeVue* v = vue(liste);
        const int ligne = textes(modele(v)).indexOf(texte);
        ASSERT_GE(ligne, 0) << texte.toStdString();
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, centreLigne(v, ligne));
    }
    // The window active, as the operator's: keys go to the focused control.
    void activer()
    {
        QApplication::setActiveWindow(fenetre.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre.get()));
    }
    // More sectors, for the finds: config 10 then has seven available.
    void ajouterSecteurs()
    {
        serveur::executer({
            "INSERT INTO ARTICLE_SECTEUR VALUES (4, 'Café')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (5, 'Crème')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (6, 'Crèmerie')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (7, 'CAFE NOIR')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (8, 'Thé')",
        });
    }
    QString selection(const char* liste)
    {
        const TListe& l = modele(vue(liste));
        return l.selectionnee() < 0 ? QString() : l.entree(l.selectionnee()).texte;
    }
    bool modifiee() const { return fenetre->poste().donnees.bStationModifiee; }
    std::optional<qint64> affichee() const { return fenetre->poste().configurationAffichee(); }

    QTemporaryDir programData;
    Script script;
    std::unique_ptr<TfrmPrincipale> fenetre;
};

}  // namespace

TEST_F(Fenetre, DispositionEtReglages)
{
    ouvrir();
    // "*" only while moves are pending.
    EXPECT_EQ(fenetre->windowHandle()->title(), QStringLiteral("Configuration"));
    EXPECT_EQ(fenetre->size(), QSize(950, 604));
    EXPECT_EQ(fenetre->font().family(), QStringLiteral("Calibri"));
    EXPECT_EQ(fenetre->font().pixelSize(), 12);
    EXPECT_EQ(QFontInfo(fenetre->font()).family(), QStringLiteral("Carlito"));  // Calibri's metric twin
    EXPECT_LE((fenetre->geometry().center() - fenetre->screen()->geometry().center()).manhattanLength(), 2);

    // The window's docking for three sizes; the controls inside keep their places.
    for (const QSize taille : {QSize(950, 604), QSize(1200, 800), QSize(800, 500)}) {
        fenetre->resize(taille);
        QTest::qWait(0);
        const int w = taille.width(), h = taille.height();
        const struct {
            const char* nom;
            QRect place;
        } places[] = {
            {"Panel1", {0, h - 41, w, 41}},       {"btnValider", {536, 8, 75, 25}},
            {"btnQuitter", {864, 8, 75, 25}},     {"Panel2", {0, 0, 225, h - 41}},
            {"tvStation", {1, 1, 223, h - 43}},   {"Panel3", {225, 0, w - 225, h - 41}},
            {"pc001", {0, 0, w - 225, h - 41}},
        };
        for (const auto& p : places)
            EXPECT_EQ(controle(p.nom)->geometry(), p.place) << p.nom << " à " << w << "x" << h;
    }

    auto* pc001 = controle<QTabWidget>("pc001");
    ASSERT_EQ(pc001->count(), 4);
    EXPECT_EQ(pc001->currentIndex(), 0);
    for (int i = 0; i < 4; ++i) {
        const TDefinitionCategorie& def = Categories[i];
        SCOPED_TRACE(def.legende);
        EXPECT_EQ(pc001->tabText(i), QString::fromUtf8(def.legende));
        EXPECT_EQ(pc001->tabBar()->tabRect(i).size(), QSize(120, 32));
        QWidget* page = pc001->widget(i);
        EXPECT_EQ(page->objectName(), QLatin1String(def.page));

        QStringList etiquettes;
        for (QLabel* l : page->findChildren<QLabel*>())
            etiquettes << QStringLiteral("%1@%2,%3").arg(l->text()).arg(l->x()).arg(l->y());
        etiquettes.sort();
        EXPECT_EQ(etiquettes, (QStringList{"Disponible@16,8", "Utilisé@392,8"}));

        const struct {
            const char* nom;
            QRect place;
        } places[] = {
            {def.listeDispo, {16, 24, 305, 489}},
            {def.listeUtil, {392, 24, 305, 489}},
            {def.boutonAjouter, {344, 32, 24, 24}},
            {def.boutonSupprimer, {344, 64, 24, 24}},
        };
        for (const auto& p : places) {
            QWidget* c = page->findChild<QWidget*>(QLatin1String(p.nom));
            ASSERT_NE(c, nullptr) << p.nom;
            EXPECT_EQ(c->geometry(), p.place) << p.nom;
        }
        for (const char* nom : {def.boutonAjouter, def.boutonSupprimer}) {
            auto* image = page->findChild<TImageBouton*>(QLatin1String(nom));
            EXPECT_EQ(image->focusPolicy(), Qt::NoFocus);
            EXPECT_EQ(image->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_EQ(image->icon().availableSizes(), (QList<QSize>{{24, 24}, {48, 48}})) << nom;
        }
        EXPECT_EQ(page->findChild<QWidget*>(QLatin1String(def.boutonAjouter))->accessibleName(),
                  QStringLiteral("Ajouter (%1)").arg(QString::fromUtf8(def.legende)));
    }

    // The nine lists: settings, and the model's own storage and selection.
    const QList<TListeVue*> listes = fenetre->findChildren<TListeVue*>();
    ASSERT_EQ(listes.size(), 9);
    for (TListeVue* v : listes) {
        SCOPED_TRACE(v->objectName().toStdString());
        EXPECT_EQ(v->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(v->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(v->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(v->selectionModel(), modele(v).selection());
        // Selection stays visible when the list does not have the focus.
        EXPECT_NE(v->palette().color(QPalette::Inactive, QPalette::Highlight),
                  v->palette().color(QPalette::Inactive, QPalette::Base));
    }
    EXPECT_EQ(&modele(vue("tvStation")), &fenetre->poste().donnees.tvStation);
    EXPECT_EQ(&modele(vue("tvArticleUtil")),
              &const_cast<TPoste&>(fenetre->poste()).donnees.categorie(TCategorie::Article).util);
}

TEST_F(Fenetre, OrdreDuClavier)
{
    ouvrir();
    QApplication::setActiveWindow(fenetre.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre.get()));
    controle("btnQuitter")->setFocus();
    QStringList ordre;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        ordre << (qobject_cast<QTabBar*>(f) ? f->parentWidget()->objectName() : f->objectName());
    }
    EXPECT_EQ(ordre, (QStringList{"btnValider", "tvStation", "pc001", "tvSecteurDispo", "tvSecteurUtil", "btnQuitter"}));

    // Arrow keys and Space move the selection and nothing else: no load, no
    // move; Return is a click on the selected entry.
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    ASSERT_EQ(affichee(), 10);
    QTest::keyClick(tv, Qt::Key_Down);
    EXPECT_EQ(modele(tv).selectionnee(), 1);
    QTest::keyClick(tv, Qt::Key_Space);
    EXPECT_EQ(affichee(), 10);
    QTest::keyClick(tv, Qt::Key_Return);
    EXPECT_EQ(affichee(), 20);
    EXPECT_FALSE(modifiee());

    // Return presses the focused button.
    cliquer("btnSecteur_Ajouter_Un");
    script.reponses = {false};
    controle("btnValider")->setFocus();
    QTest::keyClick(controle("btnValider"), Qt::Key_Return);
    EXPECT_EQ(script.questions, QStringList{questionValider});
}

TEST_F(Fenetre, ClicsEtDoubleClicsDeplacent)
{
    ouvrir();
    ASSERT_EQ(affichee(), 10);
    TListe& dispo = modele(vue("tvSecteurDispo"));
    TListe& util = modele(vue("tvSecteurUtil"));
    ASSERT_EQ(textes(dispo), (QStringList{"S2", "S3"}));
    ASSERT_EQ(textes(util), (QStringList{"S1"}));

    // The add picture moves the selected entry (the first after a load).
    cliquer("btnSecteur_Ajouter_Un");
    EXPECT_EQ(textes(dispo), (QStringList{"S3"}));
    EXPECT_EQ(textes(util), (QStringList{"S1", "S2"}));
    EXPECT_TRUE(modifiee());

    // A double-click on an entry moves that entry; on the empty area, the selected one.
    doubleCliquer("tvSecteurUtil", "S2");
    EXPECT_EQ(textes(dispo), (QStringList{"S3", "S2"}));
    EXPECT_EQ(textes(util), (QStringList{"S1"}));
    TListeVue* tvUtil = vue("tvSecteurUtil");
    QTest::mouseDClick(tvUtil->viewport(), Qt::LeftButton, {}, zoneVide(tvUtil));
    EXPECT_TRUE(textes(util).isEmpty());
    EXPECT_EQ(textes(dispo), (QStringList{"S3", "S2", "S1"}));

    // Nothing selected: neither the picture nor a double-click does anything.
    cliquer("btnSecteur_Supprimer_Un");
    QTest::mouseDClick(tvUtil->viewport(), Qt::LeftButton, {}, zoneVide(tvUtil));
    EXPECT_EQ(textes(dispo), (QStringList{"S3", "S2", "S1"}));

    // Only a primary-button press on an entry selects it; nothing clears the selection.
    TListeVue* tvDispo = vue("tvSecteurDispo");
    QWidget* zone = tvDispo->viewport();
    QTest::mouseClick(zone, Qt::LeftButton, {}, centreLigne(tvDispo, 1));
    EXPECT_EQ(dispo.selectionnee(), 1);
    QTest::mouseClick(zone, Qt::LeftButton, {}, zoneVide(tvDispo));
    EXPECT_EQ(dispo.selectionnee(), 1);
    QTest::mouseClick(zone, Qt::RightButton, {}, centreLigne(tvDispo, 2));
    EXPECT_EQ(dispo.selectionnee(), 1);
    QTest::mouseClick(zone, Qt::LeftButton, Qt::ControlModifier, centreLigne(tvDispo, 1));
    EXPECT_EQ(dispo.selectionnee(), 1);
    QTest::mousePress(zone, Qt::LeftButton, {}, centreLigne(tvDispo, 0));
    QTest::mouseMove(zone, centreLigne(tvDispo, 2));
    QTest::mouseRelease(zone, Qt::LeftButton, {}, centreLigne(tvDispo, 2));
    EXPECT_EQ(dispo.selectionnee(), 0);

    // Each page's controls act on their own category.
    page(3);
    cliquer("btnFiltre_Ajouter_Un");
    page(2);
    doubleCliquer("tvArticleDispo", "A2");
    EXPECT_EQ(textes(modele(vue("tvFiltreUtil"))), (QStringList{"F1"}));
    EXPECT_EQ(textes(modele(vue("tvArticleUtil"))), (QStringList{"A2"}));
    EXPECT_EQ(textes(modele(vue("tvArticleDispo"))), (QStringList{"A1"}));
    EXPECT_TRUE(script.questions.isEmpty());
}

// Each key on an item list runs the handler of that list's double-click, or nothing.
TEST_F(Fenetre, ClavierDansLesListes)
{
    const QStringList dispo0{"S2", "S3"}, util0{"S1"};
    const struct {
        const char* nom;
        const char* liste;
        Qt::Key touche;
        Qt::KeyboardModifiers modificateurs;
        QStringList dispo, util;
    } cas[] = {
        {"Entrée dans Disponible", "tvSecteurDispo", Qt::Key_Return, {}, {"S3"}, {"S1", "S2"}},
        {"Entrée du pavé dans Utilisé", "tvSecteurUtil", Qt::Key_Enter, Qt::KeypadModifier, {"S2", "S3", "S1"}, {}},
        {"Ctrl+Droite dans Disponible", "tvSecteurDispo", Qt::Key_Right, Qt::ControlModifier, {"S3"}, {"S1", "S2"}},
        {"Ctrl+Gauche dans Utilisé", "tvSecteurUtil", Qt::Key_Left, Qt::ControlModifier, {"S2", "S3", "S1"}, {}},
        {"Ctrl+Gauche dans Disponible", "tvSecteurDispo", Qt::Key_Left, Qt::ControlModifier, dispo0, util0},
        {"Ctrl+Droite dans Utilisé", "tvSecteurUtil", Qt::Key_Right, Qt::ControlModifier, dispo0, util0},
        {"Droite seule", "tvSecteurDispo", Qt::Key_Right, {}, dispo0, util0},
        {"Entrée avec Maj", "tvSecteurDispo", Qt::Key_Return, Qt::ShiftModifier, dispo0, util0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        activer();
        TListeVue* v = vue(c.liste);
        v->setFocus();
        QTest::keyClick(v, c.touche, c.modificateurs);
        EXPECT_EQ(textes(modele(vue("tvSecteurDispo"))), c.dispo);
        EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), c.util);
        const bool deplace = c.dispo != dispo0;
        EXPECT_EQ(modifiee(), deplace);
        // The source reselects as after a double-click; the focus stays.
        if (deplace && v->objectName() == QLatin1String("tvSecteurDispo")) {
            EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("S3"));
        }
        EXPECT_EQ(QApplication::focusWidget(), v);
        EXPECT_TRUE(script.questions.isEmpty());
        fenetre.reset();
    }
}

// Return in the station list asks and loads as a click on the selected entry does.
TEST_F(Fenetre, EntreeDansLaListeDesStations)
{
    ouvrir();
    activer();
    cliquer("btnSecteur_Ajouter_Un");
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_Down);
    EXPECT_TRUE(script.questions.isEmpty());
    script.reponses = {true};
    QTest::keyClick(tv, Qt::Key_Return);
    EXPECT_EQ(script.questions, QStringList{questionStation});
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2}));
    EXPECT_EQ(affichee(), 20);
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(QApplication::focusWidget(), tv);
    // The first entry as well.
    QTest::keyClick(tv, Qt::Key_Home);
    QTest::keyClick(tv, Qt::Key_Return);
    EXPECT_EQ(affichee(), 10);

    // A find that shows no station leaves nothing selected: Return does nothing.
    cliquer("btnSecteur_Ajouter_Un");
    QTest::keyClick(tv, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(tv->champRecherche(), QStringLiteral("zz"));
    QTest::keyClick(tv->champRecherche(), Qt::Key_Return);
    EXPECT_EQ(script.questions.size(), 1);
    EXPECT_EQ(affichee(), 10);
    EXPECT_TRUE(modifiee());
}

// The configuration the pages show, and Valider writes to, is named next to
// the tabs whatever the station list shows: another selection, or a find
// that hides its entry.
TEST_F(Fenetre, LaConfigurationAfficheeEstNommee)
{
    serveur::executer({"INSERT INTO PDA_CONFIGURATION VALUES (11, 1)"});
    ouvrir();
    activer();
    auto* nom = controle<QLabel>("lblConfigurationAffichee");
    const auto lu = [&] { return std::pair(nom->text(), nom->accessibleName()); };
    EXPECT_EQ(lu(), std::pair(QStringLiteral("Nord (configuration 10)"),
                              QStringLiteral("Configuration affichée : Nord (configuration 10)")));
    cliquerStation(20);
    EXPECT_EQ(lu(), std::pair(QStringLiteral("Sud"), QStringLiteral("Configuration affichée : Sud")));

    cliquer("btnSecteur_Ajouter_Un");
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_Home);
    QTest::keyClick(tv, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(tv->champRecherche(), QStringLiteral("nord"));
    ASSERT_EQ(modele(tv).affichees(), 2);
    EXPECT_EQ(lu().first, QStringLiteral("Sud"));
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(serveur::details(20), (QList<qint64>{1, 2}));
    EXPECT_EQ(serveur::details(10), QList<qint64>{1});
    // Reloaded from the entry selected, as a save does.
    EXPECT_EQ(lu().first, QStringLiteral("Nord (configuration 10)"));

    // A long name is cut to its place, right of the tabs, and read in full.
    const QString longNom = QStringLiteral("Station de la Porte de Versailles, quai numéro 12, côté bus");
    serveur::executer({QStringLiteral("INSERT INTO STATION VALUES (3, '%1')").arg(longNom),
                       "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)"});
    fenetre.reset();
    ouvrir();
    nom = controle<QLabel>("lblConfigurationAffichee");
    cliquerStation(30);
    EXPECT_TRUE(nom->text().endsWith(QChar(0x2026))) << nom->text().toStdString();
    EXPECT_EQ(nom->accessibleName(), QStringLiteral("Configuration affichée : ") + longNom);
    QTabBar* onglets = controle<QTabWidget>("pc001")->tabBar();
    EXPECT_GE(nom->geometry().left(), onglets->geometry().right());
    EXPECT_LE(nom->geometry().right(), controle<QTabWidget>("pc001")->width());
}

// In a list with entries but none selected, the first key selects where the
// cursor enters: the first entry, the last for End.
TEST_F(Fenetre, SansSelectionLaPremiereToucheEntreEnTete)
{
    const struct {
        Qt::FocusReason raison;
        Qt::Key touche;
        const char* attendue;
    } cas[] = {
        {Qt::TabFocusReason, Qt::Key_Down, "S2"},   {Qt::MouseFocusReason, Qt::Key_Down, "S2"},
        {Qt::TabFocusReason, Qt::Key_Up, "S2"},     {Qt::TabFocusReason, Qt::Key_PageDown, "S2"},
        {Qt::TabFocusReason, Qt::Key_End, "S3"},    {Qt::OtherFocusReason, Qt::Key_Home, "S2"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << "raison " << c.raison << ", touche " << std::hex << c.touche);
        SetUp();
        script = {};
        ouvrir();
        activer();
        // "Utilisé" emptied, then given S2 and S3, which arrive unselected.
        cliquer("btnSecteur_Supprimer_Un");
        cliquer("btnSecteur_Ajouter_Un");
        cliquer("btnSecteur_Ajouter_Un");
        TListeVue* util = vue("tvSecteurUtil");
        ASSERT_EQ(textes(modele(util)), (QStringList{"S2", "S3"}));
        ASSERT_EQ(modele(util).selectionnee(), -1);
        util->setFocus(c.raison);
        QTest::keyClick(util, c.touche);
        EXPECT_EQ(selection("tvSecteurUtil"), QString::fromUtf8(c.attendue));
        QTest::keyClick(util, Qt::Key_Down);
        EXPECT_EQ(selection("tvSecteurUtil"), QStringLiteral("S3"));
        fenetre.reset();
    }
}

TEST_F(Fenetre, RechercheDansUneListe)
{
    ajouterSecteurs();
    ouvrir();
    activer();
    TListeVue* dispo = vue("tvSecteurDispo");
    TListe& lDispo = modele(dispo);
    const QStringList tous = textes(lDispo);
    ASSERT_EQ(tous.size(), 7);
    QLineEdit* champ = dispo->champRecherche();
    EXPECT_FALSE(champ->isVisible());

    // Ctrl+F: the field over the list's bottom edge, inside it; no row under it.
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(champ->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), champ);
    EXPECT_EQ(champ->accessibleName(), QStringLiteral("Rechercher dans Disponible (Secteur)"));
    EXPECT_EQ(dispo->geometry(), QRect(16, 24, 305, 489));
    EXPECT_TRUE(dispo->rect().contains(champ->geometry()));
    EXPECT_GE(champ->geometry().bottom(), dispo->height() - 1 - dispo->frameWidth());
    EXPECT_LT(dispo->viewport()->geometry().bottom(), champ->geometry().top());
    // While open, it comes right after its list in the keyboard order.
    QTest::keyClick(champ, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), vue("tvSecteurUtil"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), champ);

    // Case and accents ignored; the first match selected; the keys act on the list.
    QTest::keyClicks(champ, QStringLiteral("creme"));
    EXPECT_EQ(montrees(lDispo), (QStringList{"Crème", "Crèmerie"}));
    EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("Crème"));
    QTest::keyClick(champ, Qt::Key_Down);
    EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("Crèmerie"));
    QTest::keyClick(champ, Qt::Key_Return);
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1", "Crèmerie"}));
    EXPECT_EQ(montrees(lDispo), QStringList{"Crème"});
    EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("Crème"));
    EXPECT_TRUE(modifiee());
    EXPECT_EQ(QApplication::focusWidget(), champ);

    // Escape: everything shown again, the selection kept, the focus back on the list.
    QTest::keyClick(champ, Qt::Key_Escape);
    EXPECT_FALSE(champ->isVisible());
    EXPECT_EQ(montrees(lDispo), textes(lDispo));
    EXPECT_EQ(selection("tvSecteurDispo"), QStringLiteral("Crème"));
    EXPECT_EQ(QApplication::focusWidget(), dispo);
    EXPECT_EQ(dispo->viewport()->geometry().bottom(), dispo->height() - 1 - dispo->frameWidth());

    // Each list keeps its own find.
    TListeVue* util = vue("tvSecteurUtil");
    util->setFocus();
    QTest::keyClick(util, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(util->champRecherche(), QStringLiteral("È"));
    EXPECT_EQ(montrees(modele(util)), QStringList{"Crèmerie"});
    // Escape in the list closes its find too.
    util->setFocus();
    QTest::keyClick(util, Qt::Key_Escape);
    EXPECT_FALSE(util->champRecherche()->isVisible());
    EXPECT_EQ(montrees(modele(util)).size(), 2);
    QTest::keyClick(util, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(util->champRecherche(), QStringLiteral("È"));
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(champ, QStringLiteral("CAF"));
    EXPECT_EQ(montrees(lDispo).size(), 2);
    EXPECT_EQ(montrees(modele(util)), QStringList{"Crèmerie"});
    // Ctrl+F in the list goes back to its field; emptying it shows everything.
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), champ);
    EXPECT_EQ(champ->text(), QStringLiteral("CAF"));
    QTest::keyClick(champ, Qt::Key_Backspace);  // the whole text is selected
    EXPECT_TRUE(champ->isVisible());
    EXPECT_EQ(montrees(lDispo), textes(lDispo));
    QTest::keyClicks(champ, QStringLiteral("zz"));
    EXPECT_TRUE(montrees(lDispo).isEmpty());
    QTest::keyClick(champ, Qt::Key_Return);
    EXPECT_EQ(textes(lDispo).size(), 6);

    // The station list: the find picks the station, Return loads it. The
    // load closes the finds of the lists it fills.
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(tv->champRecherche(), QStringLiteral("sud"));
    EXPECT_EQ(montrees(modele(tv)), QStringList{"Sud"});
    script.reponses = {false};
    QTest::keyClick(tv->champRecherche(), Qt::Key_Return);
    EXPECT_EQ(script.questions, QStringList{questionStation});
    EXPECT_EQ(affichee(), 20);
    EXPECT_FALSE(champ->isVisible());
    EXPECT_FALSE(util->champRecherche()->isVisible());
    EXPECT_EQ(montrees(lDispo), textes(lDispo));
    EXPECT_EQ(textes(lDispo).size(), 7);
    EXPECT_TRUE(tv->champRecherche()->isVisible());
}

namespace {

// The context menu open now: its first action, the move of the entries shown, or a failure.
QAction* actionDuMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu->actions().isEmpty()) {
        ADD_FAILURE() << "pas de menu contextuel";
        return nullptr;
    }
    return menu->actions().first();
}

// A right-button click as the window gets it from the platform: the press and
// release, and the context menu event after the press (which QTest leaves out).
void clicDroit(TListeVue* vue, QPoint place)
{
    QTest::mousePress(vue->viewport(), Qt::RightButton, {}, place);
    QContextMenuEvent evenement(QContextMenuEvent::Mouse, place, vue->viewport()->mapToGlobal(place));
    QApplication::sendEvent(vue->viewport(), &evenement);
    QTest::mouseRelease(vue->viewport(), Qt::RightButton, {}, place);
}

// What the platform sends for the menu key: a keyboard context menu event to
// the focused control, at its text cursor.
void toucheMenu()
{
    QWidget* f = QApplication::focusWidget();
    const QPoint place = f->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent evenement(QContextMenuEvent::Keyboard, place, f->mapToGlobal(place));
    QApplication::sendEvent(f, &evenement);
}

}  // namespace

TEST_F(Fenetre, DeplacerLesEntreesAffichees)
{
    ajouterSecteurs();
    ouvrir();
    activer();
    TListeVue* dispo = vue("tvSecteurDispo");
    TListeVue* util = vue("tvSecteurUtil");
    TListe& lDispo = modele(dispo);
    TListe& lUtil = modele(util);

    // The right button opens the menu and selects nothing.
    QTest::mouseClick(dispo->viewport(), Qt::LeftButton, {}, centreLigne(dispo, 1));
    clicDroit(dispo, centreLigne(dispo, 3));
    EXPECT_EQ(lDispo.selectionnee(), 1);
    EXPECT_EQ(dispo->currentIndex().row(), 1);
    QAction* action = actionDuMenu();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Ajouter les 7 entrées affichées"));
    EXPECT_TRUE(action->isEnabled());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // With a find, only the entries shown; "Non" moves nothing, "Oui" moves them in order.
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(dispo->champRecherche(), QStringLiteral("cafe"));
    const QStringList cafes = montrees(lDispo);
    ASSERT_EQ(cafes.size(), 2);
    dispo->setFocus();
    for (const bool reponse : {false, true}) {
        script.reponses = {reponse};
        clicDroit(dispo, centreLigne(dispo, 0));
        action = actionDuMenu();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QStringLiteral("Ajouter les 2 entrées affichées"));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        EXPECT_EQ(script.questions.last(),
                  QStringLiteral("Voulez-vous ajouter les 2 entrées affichées à la liste « Utilisé » ?"));
        EXPECT_EQ(modifiee(), reponse);
    }
    EXPECT_EQ(textes(lUtil), QStringList{"S1"} + cafes);
    EXPECT_TRUE(montrees(lDispo).isEmpty());
    EXPECT_EQ(textes(lDispo).size(), 5);
    EXPECT_EQ(QApplication::focusWidget(), dispo);

    // The menu key on "Utilisé", then Ctrl+Shift+Left does the same.
    util->setFocus();
    toucheMenu();
    action = actionDuMenu();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Retirer les 3 entrées affichées"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    script.reponses = {true};
    QTest::keyClick(util, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(script.questions.last(),
              QStringLiteral("Voulez-vous retirer les 3 entrées affichées de la liste « Utilisé » ?"));
    EXPECT_TRUE(textes(lUtil).isEmpty());
    EXPECT_EQ(textes(lDispo).mid(5), QStringList{"S1"} + cafes);
    EXPECT_EQ(montrees(lDispo), cafes);  // the find is still open there
    EXPECT_EQ(QApplication::focusWidget(), util);

    // One entry shown: the singular, no question. None: the action is there, disabled.
    const qsizetype questions = script.questions.size();
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(dispo->champRecherche(), QStringLiteral("the"));
    dispo->setFocus();
    QTest::keyClick(dispo, Qt::Key_F10, Qt::ShiftModifier);
    action = actionDuMenu();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Ajouter l'entrée affichée"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    EXPECT_EQ(textes(lUtil), QStringList{"Thé"});
    EXPECT_EQ(script.questions.size(), questions);
    toucheMenu();
    action = actionDuMenu();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Ajouter les 0 entrées affichées"));
    EXPECT_FALSE(action->isEnabled());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);

    // The save writes what those moves mean: S1's row goes, Thé gains one.
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(serveur::details(10), QList<qint64>{8});
}

// Ctrl+Z takes the last move back, Ctrl+Y and Ctrl+Shift+Z do it again, from
// the lists or their menus; a find field keeps those keys for its text. The
// entry comes back at its place, selected, and the page of the move is shown.
TEST_F(Fenetre, AnnulerEtRetablir)
{
    ajouterSecteurs();
    serveur::executer({"EXECUTE BLOCK AS DECLARE i INTEGER = 3; BEGIN WHILE (i <= 200) DO BEGIN "
                       "INSERT INTO ARTICLE VALUES (:i, 'A' || LPAD(:i, 3, '0')); i = i + 1; END END"});
    ouvrir();
    activer();
    TListeVue* dispo = vue("tvSecteurDispo");
    TListeVue* util = vue("tvSecteurUtil");
    TListe& lDispo = modele(dispo);
    TListe& lUtil = modele(util);
    const QStringList dispoCharge = textes(lDispo), utilCharge = textes(lUtil);

    // After the move of the entries shown, the two entries with their keys,
    // disabled while there is nothing to take back or do again.
    clicDroit(util, centreLigne(util, 0));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 6);  // then the item's configurations
    EXPECT_TRUE(actions[1]->isSeparator());
    QAction* annuler = actions[2];
    QAction* retablir = actions[3];
    EXPECT_EQ(annuler->text(), QStringLiteral("Annuler le déplacement"));
    EXPECT_EQ(annuler->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(retablir->text(), QStringLiteral("Rétablir le déplacement"));
    EXPECT_EQ(retablir->shortcuts(),
              (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}));
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_FALSE(retablir->isEnabled());
    QTest::keyClick(menu, Qt::Key_Escape);

    dispo->setFocus();
    lDispo.selectionnerAffichee(3);
    const QString deplacee = selection("tvSecteurDispo");
    QTest::keyClick(dispo, Qt::Key_Right, Qt::ControlModifier);
    const QStringList dispoApres = textes(lDispo);
    ASSERT_EQ(textes(lUtil), utilCharge + QStringList{deplacee});

    // Per step: the list with the focus, the keys, and whether the move stands after them.
    const struct {
        TListeVue* focus;
        Qt::KeyboardModifiers modificateurs;
        Qt::Key touche;
        bool deplacee;
    } etapes[] = {
        {dispo, Qt::ControlModifier, Qt::Key_Z, false},
        {dispo, Qt::ControlModifier, Qt::Key_Y, true},
        {util, Qt::ControlModifier, Qt::Key_Z, false},
        {util, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, true},
        {dispo, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, true},  // nothing left to do again
        {util, Qt::ControlModifier, Qt::Key_Z, false},
    };
    for (const auto& e : etapes) {
        SCOPED_TRACE(QKeySequence(e.modificateurs | e.touche).toString().toStdString());
        e.focus->setFocus();
        QTest::keyClick(e.focus, e.touche, e.modificateurs);
        EXPECT_EQ(textes(lDispo), e.deplacee ? dispoApres : dispoCharge);
        EXPECT_EQ(textes(lUtil), e.deplacee ? utilCharge + QStringList{deplacee} : utilCharge);
        // Back at its place, selected; or, moved again, the entry now in its place.
        EXPECT_EQ(selection("tvSecteurDispo"), e.deplacee ? dispoApres.at(3) : deplacee);
        EXPECT_EQ(QApplication::focusWidget(), e.focus);
        EXPECT_EQ(annuler->isEnabled(), e.deplacee);
        EXPECT_EQ(retablir->isEnabled(), !e.deplacee);
        // Back where it was loaded, the lists still count as changed.
        EXPECT_TRUE(modifiee());
    }

    // In a find field Ctrl+Z takes the typing back, not the move.
    QTest::keyClick(dispo, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(dispo, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(dispo->champRecherche(), QStringLiteral("s"));
    QTest::keyClick(dispo->champRecherche(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dispo->champRecherche()->text(), QString());
    EXPECT_EQ(textes(lDispo), dispoApres);
    QTest::keyClick(dispo->champRecherche(), Qt::Key_Escape);

    // From the menu of the other page: the page of the move comes up, its list
    // takes the focus and shows the entry, selected at its place.
    page(2);
    TListeVue* articles = vue("tvArticleDispo");
    TListe& lArticles = modele(articles);
    articles->setFocus();
    lArticles.selectionner(150);
    const QString article = selection("tvArticleDispo");
    QTest::keyClick(articles, Qt::Key_Right, Qt::ControlModifier);
    articles->scrollToTop();
    page(0);
    util->setFocus();
    toucheMenu();
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    menu->setActiveAction(annuler);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(controle<QTabWidget>("pc001")->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), articles);
    EXPECT_EQ(lArticles.entree(150).texte, article);
    EXPECT_EQ(selection("tvArticleDispo"), article);
    EXPECT_TRUE(articles->viewport()->rect().contains(articles->visualRect(articles->currentIndex())));

    // The question tells what a "Oui" writes; the save clears what could be taken back.
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(script.details, QStringList{QStringLiteral("Secteur : 1 ajout")});
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_FALSE(retablir->isEnabled());
    page(0);
    util->setFocus();
    const QStringList utilEnregistre = textes(lUtil);
    QTest::keyClick(util, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(textes(lUtil), utilEnregistre);

    // So does a load: an undo back where it was loaded still asks, and says nothing is written.
    QTest::keyClick(util, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(util, Qt::Key_Z, Qt::ControlModifier);
    script.reponses = {false};
    cliquerStation(20);
    EXPECT_EQ(script.details.last(), QStringLiteral("Aucun changement à enregistrer."));
    EXPECT_FALSE(annuler->isEnabled());
    EXPECT_FALSE(retablir->isEnabled());
}

TEST_F(Fenetre, ClicDansLaListeDesStations)
{
    // Per case: where the click lands, the answer, and what must be written and shown.
    const struct Cas {
        const char* nom;
        qint64 cible;  // configuration clicked; 0 for the empty area
        bool enAttente;
        bool reponse;
        QList<qint64> details10;
        qint64 affichee;
    } cas[] = {
        {"autre station, oui", 20, true, true, {1, 1001}, 20},
        {"autre station, non", 20, true, false, {1}, 20},
        {"même station, oui", 10, true, true, {1, 1001}, 10},
        {"zone vide, non", 0, true, false, {1}, 10},
        {"rien en attente", 20, false, false, {1}, 20},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        page(1);
        if (c.enAttente)
            cliquer("btnGroupe_Ajouter_un");
        script.reponses = {c.reponse};
        if (c.cible)
            cliquerStation(c.cible);
        else
            QTest::mouseClick(vue("tvStation")->viewport(), Qt::LeftButton, {}, zoneVide(vue("tvStation")));

        EXPECT_EQ(script.questions, c.enAttente ? QStringList{questionStation} : QStringList{});
        EXPECT_EQ(script.details, c.enAttente ? QStringList{"Groupe : 1 ajout"} : QStringList{});
        EXPECT_EQ(serveur::details(10), c.details10);
        EXPECT_EQ(serveur::details(20), (QList<qint64>{2}));
        EXPECT_EQ(affichee(), c.affichee);
        EXPECT_FALSE(modifiee());
        // The lists are those of the configuration shown, freshly loaded.
        const QStringList groupe = textes(modele(vue("tvGroupeUtil")));
        EXPECT_EQ(groupe, c.affichee == 10 && c.reponse && c.enAttente ? QStringList{"G1"} : QStringList{});
        EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))),
                  c.affichee == 10 ? QStringList{"S1"} : QStringList{"S2"});
        EXPECT_TRUE(script.erreurs.isEmpty());
        fenetre.reset();
    }
}

// A double-click in the station list is one click: one question, one load.
TEST_F(Fenetre, DoubleClicSurUneStation)
{
    ouvrir();
    int remises = 0;
    QObject::connect(&modele(vue("tvSecteurDispo")), &QAbstractItemModel::modelReset, [&] { ++remises; });
    TListeVue* tv = vue("tvStation");
    const auto doubleClic = [&](qint64 idPDAC) {
        const int ligne = soutien::ligneDeConfiguration(fenetre->poste().donnees, idPDAC);
        // Through the window, as the platform delivers it: press, release, double-click, release.
        QTest::mouseDClick(fenetre->windowHandle(), Qt::LeftButton, {},
                           tv->viewport()->mapTo(fenetre.get(), centreLigne(tv, ligne)));
    };
    cliquerStation(20);
    const int remisesParChargement = remises;
    ASSERT_GT(remisesParChargement, 0);

    remises = 0;
    cliquer("btnSecteur_Ajouter_Un");
    script.reponses = {false};
    doubleClic(10);
    EXPECT_EQ(script.questions, QStringList{questionStation});
    EXPECT_EQ(remises, remisesParChargement);
    EXPECT_EQ(affichee(), 10);
    EXPECT_FALSE(modifiee());
}

TEST_F(Fenetre, Valider)
{
    ouvrir();
    // Nothing pending: no question and no database work (a row added meanwhile stays unseen).
    serveur::executer({"INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000003, 10, 0, 3)"});
    cliquer("btnValider");
    EXPECT_TRUE(script.questions.isEmpty());
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1"}));

    // "Non": the moves stay pending, nothing is written.
    cliquer("btnSecteur_Ajouter_Un");
    script.reponses = {false};
    cliquer("btnValider");
    EXPECT_EQ(script.questions, QStringList{questionValider});
    EXPECT_TRUE(modifiee());
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 3}));
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1", "S2"}));

    // "Oui": written to the configuration shown, then reloaded in label order.
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(script.questions.size(), 2);
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(script.curseursPendantDialogue, (QList<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Quitter and the window's close: "&Oui" saves then ends; "&Non" ends without
// writing; Escape keeps Quitter's window with its moves and, on a close that
// cannot be turned down, saves. After a failed save one more question: ending
// loses the moves, "&Non" (its default) keeps them.
TEST_F(Fenetre, QuitterEtFermer)
{
    enum Sortie { Quitter, Fermer };
    const QString echec =
        QStringLiteral("L'enregistrement a échoué. Quitter quand même ? Les déplacements non enregistrés seront perdus.");
    const struct Cas {
        const char* nom;
        Sortie sortie;
        bool enAttente;
        QList<Reponse> reponses;
        bool echec;
        bool finie;  // the program ends, or the window closes
        QList<qint64> details10;
    } cas[] = {
        {"Quitter, oui", Quitter, true, {true}, false, true, {1, 1001}},
        {"Quitter, non", Quitter, true, {false}, false, true, {1}},
        {"Quitter sans changement", Quitter, false, {}, false, true, {1}},
        {"Quitter, Échap", Quitter, true, {TReponse::Annuler}, false, false, {1}},
        {"Quitter après un échec, oui", Quitter, true, {true, true}, true, true, {1}},
        {"Quitter après un échec, non", Quitter, true, {true, false}, true, false, {1}},
        {"fermer, oui", Fermer, true, {true}, false, true, {1, 1001}},
        {"fermer, non", Fermer, true, {false}, false, true, {1}},
        {"fermer, Échap", Fermer, true, {TReponse::Annuler}, false, true, {1, 1001}},
        {"fermer après un échec, oui", Fermer, true, {true, true}, true, true, {1}},
        {"fermer après un échec, Échap", Fermer, true, {true, TReponse::Annuler}, true, false, {1}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        if (c.echec)
            serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_TYPE <> 1)"});
        ouvrir();
        page(1);
        if (c.enAttente)
            cliquer("btnGroupe_Ajouter_un");
        script.reponses = c.reponses;
        const qint64 attachements = attachementsDesAutres();

        if (c.sortie == Quitter) {
            cliquer("btnQuitter");
            EXPECT_EQ(script.fins, c.finie ? 1 : 0);
            // The close handler does not run: the connection stays until the program ends.
            EXPECT_EQ(attachementsDesAutres(), attachements);
            if (c.finie)
                fenetre.reset();
        } else {
            EXPECT_EQ(fenetre->close(), c.finie);
            EXPECT_EQ(script.fins, 0);
            EXPECT_EQ(fenetre->isVisible(), !c.finie);
            EXPECT_EQ(fenetre->poste().base.dbZelvor.estOuverte(), !c.finie);
            EXPECT_EQ(fenetre->poste().donnees.lstStation.isEmpty(), c.finie);
        }
        QStringList questions;
        QList<TReponse> parDefaut;
        if (c.enAttente) {
            questions << questionQuitter;
            parDefaut << TReponse::Oui;
        }
        if (c.echec) {
            questions << echec;
            parDefaut << TReponse::Non;
        }
        EXPECT_EQ(script.questions, questions);
        EXPECT_EQ(script.parDefaut, parDefaut);
        EXPECT_EQ(serveur::details(10), c.details10);
        EXPECT_EQ(script.erreurs.size(), c.echec ? 1 : 0);
        if (c.echec) {
            EXPECT_TRUE(script.erreurs.value(0).startsWith(QStringLiteral("Erreur lors de l'enregistrement. (")));
        }
        if (c.finie) {
            EXPECT_EQ(attachementsDesAutres(), attachements - 1);
        } else {
            // Still there with its move, which a Valider writes once the cause is gone.
            EXPECT_TRUE(modifiee());
            EXPECT_EQ(textes(modele(vue("tvGroupeUtil"))), QStringList{"G1"});
            if (c.echec)
                serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});
            script.reponses = {true};
            cliquer("btnValider");
            EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 1001}));
            EXPECT_FALSE(modifiee());
        }
        fenetre.reset();
        if (c.echec && c.finie)
            serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});
    }
}

TEST_F(Fenetre, AttenteSurLesChargements)
{
    ouvrir();
    QList<Qt::CursorShape> pendantChargement;
    QObject::connect(&modele(vue("tvArticleDispo")), &QAbstractItemModel::modelAboutToBeReset,
                     [&] { pendantChargement << Script::curseur(); });
    cliquerStation(20);
    cliquer("btnSecteur_Ajouter_Un");
    script.reponses = {true};
    cliquer("btnValider");
    // The click's load and the one after the save.
    EXPECT_GE(pendantChargement.size(), 2);
    EXPECT_EQ(pendantChargement.count(Qt::WaitCursor), pendantChargement.size());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Fenetre, ServeurAbsentAuDemarrage)
{
    serveur::arreter();
    ouvrir();
    serveur::redemarrer();

    // One message, an empty window, and every control still answers.
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(QStringLiteral("Erreur lors de la connexion: "))) << script.erreurs[0].toStdString();
    EXPECT_TRUE(textes(modele(vue("tvStation"))).isEmpty());
    QTest::mouseClick(vue("tvStation")->viewport(), Qt::LeftButton, {}, zoneVide(vue("tvStation")));
    cliquer("btnSecteur_Ajouter_Un");
    cliquer("btnValider");
    cliquer("btnQuitter");
    EXPECT_EQ(script.fins, 1);
    EXPECT_TRUE(fenetre->close());
    EXPECT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.questions.isEmpty());
}

// A server that stops under an open window: each action reports its error,
// with the normal pointer, and the window goes on with the operator's move;
// once the server is back, the next action attaches again and Valider writes.
TEST_F(Fenetre, ServeurPerduPendantLaSession)
{
    ouvrir();
    cliquer("btnSecteur_Ajouter_Un");
    serveur::arreter();

    script.reponses = {true};
    cliquer("btnValider");
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(
        QStringLiteral("Erreur lors de l'enregistrement. (Le serveur ne peut pas être joint : ")))
        << script.erreurs[0].toStdString();
    EXPECT_TRUE(modifiee());
    // Escape on a station switch's question keeps the configuration and its move.
    script.reponses = {TReponse::Annuler};
    cliquerStation(20);
    EXPECT_EQ(affichee(), 10);
    EXPECT_TRUE(modifiee());
    EXPECT_EQ(script.curseursPendantDialogue.count(Qt::ArrowCursor), script.curseursPendantDialogue.size());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(fenetre->isVisible());

    serveur::redemarrer();
    script.reponses = {true};
    cliquer("btnValider");
    EXPECT_EQ(script.erreurs.size(), 1) << script.erreurs.join('\n').toStdString();
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2}));
    EXPECT_FALSE(modifiee());
    cliquerStation(20);
    EXPECT_EQ(affichee(), 20);
    EXPECT_EQ(script.erreurs.size(), 1);
}

// Every printable ISO8859_1 character reaches the screen as it is stored, in a
// font that has a glyph for it.
TEST_F(Fenetre, LibellesLatin1AffichesTelsQuels)
{
    QString tous;
    for (int code = 0x20; code <= 0xFF; ++code)
        if (code < 0x7F || code >= 0xA0)
            tous += QChar(char16_t(code));
    // Labels of at most 60 characters, written as bytes so that nothing is converted on the way in.
    QStringList libelles, sql;
    for (int debut = 0; debut < tous.size(); debut += 60) {
        libelles << tous.mid(debut, 60);
        QString octets;
        for (QChar c : libelles.last())
            octets += QStringLiteral("%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        sql << QStringLiteral("INSERT INTO ARTICLE_SECTEUR VALUES (%1, _ISO8859_1 x'%2')").arg(10 + debut).arg(octets);
    }
    serveur::executer(sql);
    ouvrir();

    TListeVue* v = vue("tvSecteurDispo");
    for (const QString& libelle : libelles)
        EXPECT_TRUE(textes(modele(v)).contains(libelle)) << libelle.toStdString();
    const QFontMetrics metriques(v->font());
    for (QChar c : tous)
        EXPECT_TRUE(metriques.inFont(c)) << "U+" << std::hex << int(c.unicode());
}

// Answers the real message boxes from the keyboard, as an operator would,
// and records what each one showed.
class Repondeur {
public:
    struct Vu {
        QString titre, texte, informatif;
        QStringList boutons;
    };

    explicit Repondeur(QList<int> touches) : m_touches(std::move(touches))
    {
        QObject::connect(&m_minuterie, &QTimer::timeout, [this] { regarder(); });
        m_minuterie.start(20);
    }
    QList<Vu> vus;

private:
    void regarder()
    {
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!boite || !boite->isVisible() || boite->property("vu").toBool())
            return;
        boite->setProperty("vu", true);
        Vu vu{boite->windowTitle(), boite->text(), boite->informativeText(), {}};
        EXPECT_EQ(boite->textFormat(), Qt::PlainText) << vu.texte.toStdString();
        for (QAbstractButton* b : boite->buttons())
            if (b->isVisible())
                vu.boutons << b->text();
        vu.boutons.sort();
        vus << vu;
        if (m_touches.isEmpty()) {
            ADD_FAILURE() << "boîte inattendue : " << vu.texte.toStdString();
            QTest::keyClick(boite, Qt::Key_Escape);
            return;
        }
        QTest::keyClick(boite, Qt::Key(m_touches.takeFirst()));
    }

    QList<int> m_touches;
    QTimer m_minuterie;
};

TEST_F(Fenetre, BoitesDeDialogue)
{
    auto interactions = interactionsStandard();
    interactions.terminer = [] {};
    fenetre = std::make_unique<TfrmPrincipale>(interactions);
    fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));

    // "N" on the question of the context menu; "N", Escape, then "O" on
    // Valider's; then "O" on Quitter's, Return on the error of the save that
    // fails on the way out, and Return on the question that follows, whose
    // default keeps the moves.
    Repondeur repondeur(
        {Qt::Key_N, Qt::Key_N, Qt::Key_Escape, Qt::Key_O, Qt::Key_O, Qt::Key_Return, Qt::Key_Return});
    // The box opens while the menu is still closing.
    TListeVue* dispo = vue("tvSecteurDispo");
    clicDroit(dispo, centreLigne(dispo, 0));
    ASSERT_NE(actionDuMenu(), nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    EXPECT_EQ(textes(modele(dispo)), (QStringList{"S2", "S3"}));
    EXPECT_FALSE(modifiee());
    cliquer("btnSecteur_Ajouter_Un");
    for (int i = 0; i < 2; ++i) {
        cliquer("btnValider");
        EXPECT_TRUE(modifiee());
    }
    cliquer("btnValider");
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2}));

    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_TYPE <> 0)"});
    cliquer("btnSecteur_Ajouter_Un");
    cliquer("btnQuitter");
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});
    EXPECT_TRUE(modifiee());

    const QList<Repondeur::Vu>& vus = repondeur.vus;
    ASSERT_EQ(vus.size(), 7);
    const QString questionMenu = QStringLiteral("Voulez-vous ajouter les 2 entrées affichées à la liste « Utilisé » ?");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(vus[i].titre, QStringLiteral("Confirmer"));
        EXPECT_EQ(vus[i].texte, i == 0 ? questionMenu : i < 4 ? questionValider : questionQuitter);
        // What a "Oui" writes, below the questions that save.
        EXPECT_EQ(vus[i].informatif, i == 0 ? QString() : QStringLiteral("Secteur : 1 ajout"));
        EXPECT_EQ(vus[i].boutons, (QStringList{"&Non", "&Oui"}));
    }
    EXPECT_EQ(vus[5].titre, QStringLiteral("Erreur"));
    EXPECT_TRUE(vus[5].texte.startsWith(QStringLiteral("Erreur lors de l'enregistrement. ("))) << vus[5].texte.toStdString();
    EXPECT_EQ(vus[5].boutons, QStringList{"OK"});
    EXPECT_EQ(vus[6].texte, QStringLiteral("L'enregistrement a échoué. Quitter quand même ? Les déplacements non "
                                           "enregistrés seront perdus."));
    EXPECT_EQ(vus[6].boutons, (QStringList{"&Non", "&Oui"}));
}

// The list view on its own, over 100,000 entries: rows are found, shown and
// reached by keyboard and mouse without laying out the whole list.
TEST(ListeVue, GrandeListe)
{
    TListe liste;
    remplirArticles(liste, 100000);
    QWidget fenetre;
    TListeVue vue(liste, &fenetre);
    vue.setGeometry(16, 24, 305, 489);
    auto* autre = new QPushButton(QStringLiteral("autre"), &fenetre);
    autre->move(400, 24);
    fenetre.resize(500, 540);
    fenetre.show();
    QApplication::setActiveWindow(&fenetre);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    const auto index = [&](int ligne) { return liste.index(ligne); };
    const auto visible = [&](int ligne) { return vue.viewport()->rect().contains(vue.visualRect(index(ligne))); };

    const int h = vue.visualRect(index(0)).height();
    ASSERT_GT(h, 0);
    EXPECT_EQ(vue.verticalScrollBar()->maximum(), 100000 * h - vue.viewport()->height());

    liste.selectionner(0);
    vue.setFocus();
    QTest::keyClick(&vue, Qt::Key_End);
    EXPECT_EQ(liste.selectionnee(), 99999);
    EXPECT_TRUE(visible(99999));
    EXPECT_EQ(vue.indexAt(vue.visualRect(index(99999)).center()).row(), 99999);
    QTest::keyClick(&vue, Qt::Key_PageUp);
    EXPECT_LT(liste.selectionnee(), 99999 - 10);
    EXPECT_TRUE(visible(liste.selectionnee()));
    QTest::keyClick(&vue, Qt::Key_Home);
    EXPECT_EQ(liste.selectionnee(), 0);
    EXPECT_EQ(vue.verticalScrollBar()->value(), 0);

    // Typing the first letters selects the next matching entry.
    QTest::keyClicks(&vue, QStringLiteral("Article 05"));
    EXPECT_EQ(liste.selectionnee(), 50000);
    EXPECT_TRUE(visible(50000));
    QTest::mouseClick(vue.viewport(), Qt::LeftButton, {}, vue.visualRect(index(49998)).center());
    EXPECT_EQ(liste.selectionnee(), 49998);

    // The selected row is drawn highlighted, also once the list has lost the focus.
    autre->setFocus();
    const QImage image = vue.viewport()->grab().toImage();
    const QRect rangee = vue.visualRect(index(49998));
    EXPECT_EQ(image.pixelColor(QPoint(rangee.right() - 3, rangee.center().y()) * image.devicePixelRatio()),
              vue.palette().color(QPalette::Active, QPalette::Highlight));

    // A find narrows to the last ten; closing it keeps the selected entry in view.
    vue.ouvrirRecherche();
    QTest::keyClicks(vue.champRecherche(), QStringLiteral("Article 09999"));
    EXPECT_EQ(liste.rowCount(), 10);
    EXPECT_EQ(liste.selectionnee(), 99990);
    QTest::keyClick(vue.champRecherche(), Qt::Key_Escape);
    EXPECT_EQ(liste.rowCount(), 100000);
    EXPECT_EQ(liste.selectionnee(), 99990);
    EXPECT_TRUE(visible(99990));

    // The keys go from the selected entry, also when something else made it
    // so without moving the cursor.
    autre->setFocus();
    liste.selection()->clearCurrentIndex();
    liste.selection()->select(index(10), QItemSelectionModel::ClearAndSelect);
    vue.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&vue, Qt::Key_Down);
    EXPECT_EQ(liste.selectionnee(), 11);

    // Rows removed and added: the scroll range follows.
    liste.retirer(0);
    liste.retirer(0);
    EXPECT_EQ(vue.verticalScrollBar()->maximum(), 99998 * h - vue.viewport()->height());
    liste.ajouter({QStringLiteral("Zèbre"), 0});
    EXPECT_EQ(vue.verticalScrollBar()->maximum(), 99999 * h - vue.viewport()->height());
}

// The list that has the keyboard shows it on its frame; the others do not.
TEST(ListeVue, LeFocusSeVoitSurLeCadre)
{
    TListe liste, autreListe;
    remplirArticles(liste, 10);
    remplirArticles(autreListe, 10);
    QWidget fenetre;
    TListeVue vue(liste, &fenetre);
    TListeVue autre(autreListe, &fenetre);
    vue.setGeometry(16, 24, 305, 489);
    autre.setGeometry(392, 24, 305, 489);
    fenetre.resize(720, 540);
    fenetre.show();
    QApplication::setActiveWindow(&fenetre);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
    ASSERT_GT(vue.frameWidth(), 0);
    const auto cadre = [](TListeVue& v) {
        const QImage image = v.grab().toImage();
        return image.pixelColor(QPoint(v.width() / 2, 0) * image.devicePixelRatio());
    };
    const QColor surbrillance = vue.palette().color(QPalette::Highlight);
    for (TListeVue* focus : {&vue, &autre}) {
        focus->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_EQ(cadre(vue) == surbrillance, focus == &vue);
        EXPECT_EQ(cadre(autre) == surbrillance, focus == &autre);
    }
}

TEST(Traductions, TextesDeQtEnFrancais)
{
    installerTraductionsQt(*QCoreApplication::instance());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
}

// After entries come and go, what is on screen is what a full repaint draws:
// the rows moved as pixels and the ones painted again agree.
TEST(ListeVue, LEcranSuitLesDeplacements)
{
    TListe liste;
    remplirArticles(liste, 2000);
    QWidget fenetre;
    TListeVue vue(liste, &fenetre);
    vue.setGeometry(16, 24, 305, 489);
    fenetre.resize(340, 540);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    const int h = vue.visualRect(liste.index(0)).height();

    const auto aLEcran = [&] {
        QCoreApplication::processEvents();
        const QRect zone(vue.viewport()->mapTo(&fenetre, QPoint(0, 0)), vue.viewport()->size());
        return fenetre.screen()->grabWindow(fenetre.winId(), zone.x(), zone.y(), zone.width(), zone.height()).toImage();
    };
    const auto entree = [](int i) { return TEntree{QStringLiteral("Nouvelle %1").arg(i), i}; };
    const struct {
        const char* nom;
        int defilement;  // first row shown, -1 for the end
        std::function<void()> action;
    } cas[] = {
        {"retrait en tête", 0, [&] { liste.retirer(0); }},
        {"retrait au milieu de l'écran", 0, [&] { liste.retirer(10); }},
        {"retrait de la ligne sélectionnée", 0, [&] { liste.selectionner(5); liste.retirer(5); liste.selectionner(5); }},
        {"ajout à la fin, hors de l'écran", 0, [&] { liste.ajouter(entree(1)); }},
        {"retrait au-dessus de l'écran", 500, [&] { liste.retirer(100); }},
        {"retrait d'une ligne coupée en haut", 500, [&] { liste.retirer(vue.indexAt(QPoint(5, 1)).row()); }},
        {"retrait en bas, liste au bout", -1, [&] { liste.retirer(liste.taille() - 1); }},
        {"ajout à la fin, liste au bout", -1, [&] { liste.ajouter(entree(2)); }},
        {"défilement", 300, [&] { vue.verticalScrollBar()->setValue(vue.verticalScrollBar()->value() + 3 * h + 5); }},
        // The same while a find shows some entries only.
        {"recherche ouverte", 0, [&] { vue.ouvrirRecherche(); QTest::keyClicks(vue.champRecherche(), QStringLiteral("1")); }},
        {"recherche affinée, au milieu", 200, [&] { QTest::keyClicks(vue.champRecherche(), QStringLiteral("2")); }},
        {"retrait d'une entrée affichée", 0, [&] { liste.retirer(liste.ligneStockee(4)); }},
        {"retrait d'une entrée cachée", 0, [&] { liste.retirer(liste.ligneStockee(4) - 1); }},
        {"ajout affiché, liste au bout", -1, [&] { liste.ajouter({QStringLiteral("Nouvelle 12"), 0}); }},
        {"ajout caché, liste au bout", -1, [&] { liste.ajouter({QStringLiteral("Nouvelle 3"), 0}); }},
        {"tout retirer", 10, [&] { liste.retirer(liste.lignesAffichees()); }},
        {"fin de la recherche", 500, [&] { vue.fermerRecherche(); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        vue.verticalScrollBar()->setValue(c.defilement < 0 ? vue.verticalScrollBar()->maximum() : c.defilement * h + h / 2);
        aLEcran();
        c.action();
        const QImage ecran = aLEcran();
        const QImage attendu = vue.viewport()->grab().toImage().convertToFormat(ecran.format());
        EXPECT_EQ(ecran, attendu);
    }
}

// Long saves and their progress dialog.

namespace {

// Looks at the window from the event loop that the progress dialog turns
// while a save writes: what the dialog shows and how the window behaves.
class Sonde : public QObject {
public:
    explicit Sonde(TfrmPrincipale& fenetre) : m_fenetre(fenetre)
    {
        fenetre.installEventFilter(this);
        QObject::connect(&m_minuterie, &QTimer::timeout, [this] { regarder(); });
        m_minuterie.start(0);
        m_chrono.start();
    }

    static TProgression* dialogue(const TfrmPrincipale& fenetre)
    {
        auto* d = fenetre.findChild<TProgression*>();
        return d && d->isVisible() ? d : nullptr;
    }

    QList<int> valeurs;  // of the bar, each time a look found it changed
    QList<qint64> instants;  // of those looks, in ms
    int maximum = 0;
    QString texte, nomBarre, valeurAccessible;
    bool modal = false;
    bool boutons = true;
    QList<Qt::CursorShape> curseurs;
    int peintures = -1;  // of the window, after an update asked during the save
    bool resteAffiche = false;  // the dialog, after Escape
    bool ferme = false;  // after a close asked during the save
    QList<qsizetype> changementsAvantApres;  // pending, before and after clicks during the save

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (objet == &m_fenetre && evenement->type() == QEvent::Paint && peintures >= 0)
            ++peintures;
        return false;
    }

private:
    void regarder()
    {
        TProgression* d = dialogue(m_fenetre);
        if (!d)
            return;
        auto* barre = d->findChild<QProgressBar*>();
        if (valeurs.isEmpty() || valeurs.last() != barre->value()) {
            valeurs << barre->value();
            instants << m_chrono.elapsed();
        }
        curseurs << Script::curseur();
        if (m_vu)
            return;
        m_vu = true;

        maximum = barre->maximum();
        modal = d->isModal() && QApplication::activeModalWidget() == d;
        boutons = !d->findChildren<QAbstractButton*>().isEmpty();
        texte = QAccessible::queryAccessibleInterface(d->findChild<QLabel*>())->text(QAccessible::Name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(barre);
        nomBarre = accessible->text(QAccessible::Name);
        valeurAccessible = QStringLiteral("%1 / %2")
                               .arg(accessible->valueInterface()->currentValue().toInt())
                               .arg(accessible->valueInterface()->maximumValue().toInt());

        // Clicks and keys through the window system, as the operator's would come.
        const TPoste& poste = m_fenetre.poste();
        changementsAvantApres << poste.intentionsEnregistrement().nombre();
        QWindow* fenetre = m_fenetre.windowHandle();
        for (const char* nom : {"btnValider", "btnQuitter", "tvStation", "btnSecteur_Ajouter_Un"}) {
            QWidget* c = soutien::controle(m_fenetre, nom);
            QTest::mouseClick(fenetre, Qt::LeftButton, {}, c->mapTo(&m_fenetre, QPoint(5, 5)));
        }
        QTest::keyClick(fenetre, Qt::Key_Return);
        QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
        resteAffiche = d->isVisible();
        changementsAvantApres << poste.intentionsEnregistrement().nombre();
        m_fenetre.close();
        ferme = !m_fenetre.isVisible() || !m_fenetre.poste().base.dbZelvor.estOuverte();
        m_fenetre.update();
        peintures = 0;
    }

    TfrmPrincipale& m_fenetre;
    QTimer m_minuterie;
    QElapsedTimer m_chrono;
    bool m_vu = false;  // the first look, which tries the window, done
};

// Articles enough for saves of more than a thousand changes.
class Progression : public Fenetre {
protected:
    void SetUp() override
    {
        Fenetre::SetUp();
        ajouterAuCatalogue(100, 1200);
    }

    // Articles apres + 1 to apres + n, labelled in the order of their keys after "A2".
    static void ajouterAuCatalogue(int apres, int n)
    {
        serveur::executer({QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = %1; BEGIN WHILE (i <= %2) DO "
                                          "BEGIN INSERT INTO ARTICLE VALUES (:i, 'B' || LPAD(:i, 6, '0')); "
                                          "i = i + 1; END END")
                               .arg(apres + 1)
                               .arg(apres + n)});
    }

    // The first n articles of "Disponible" to "Utilisé": a save of n insertions.
    void ajouterArticles(int n)
    {
        TAffectation& d = const_cast<TPoste&>(fenetre->poste()).donnees;
        TCategorieDonnees& a = d.categorie(TCategorie::Article);
        if (n == a.dispo.taille()) {
            d.DeplacerAffichees(a.dispo, a.util);
            return;
        }
        for (int i = 0; i < n; ++i) {
            a.dispo.selectionner(0);
            d.DeplacerElement(a.dispo, a.util);
        }
    }
    qint64 articlesEnregistres()
    {
        return serveur::entiers("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = 10 AND PCDE_TYPE = 3")
            .value(0);
    }
};

}  // namespace

// Every path that saves shows the dialog beyond a thousand changes, and only
// then: modal, without a button, with its texts and counts readable by a
// screen reader; meanwhile the window repaints, ignores clicks, keys and a
// close, and keeps the busy pointer.
TEST_F(Progression, LesLongsEnregistrementsMontrentLeurAvancement)
{
    enum Chemin { Valider, Station, Quitter, Fermer };
    const struct Cas {
        const char* nom;
        Chemin chemin;
        int changements;
        QString question;
    } cas[] = {
        {"Valider", Valider, 1001, questionValider},
        {"clic sur une autre station", Station, 1001, questionStation},
        {"Quitter", Quitter, 1200, questionQuitter},
        {"fermeture", Fermer, 1001, questionQuitter},
        {"Valider, 1 000 changements", Valider, 1000, questionValider},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        ajouterArticles(c.changements);
        script.reponses = {true};
        std::optional<Sonde> sonde(std::in_place, *fenetre);
        switch (c.chemin) {
        case Valider: cliquer("btnValider"); break;
        case Station: cliquerStation(20); break;
        case Quitter: cliquer("btnQuitter"); break;
        case Fermer: EXPECT_TRUE(fenetre->close()); break;
        }

        EXPECT_EQ(articlesEnregistres(), c.changements);
        EXPECT_EQ(script.questions, QStringList{c.question});
        EXPECT_TRUE(script.erreurs.isEmpty()) << script.erreurs.join('\n').toStdString();
        EXPECT_EQ(script.fins, c.chemin == Quitter ? 1 : 0);
        EXPECT_EQ(Sonde::dialogue(*fenetre), nullptr);
        EXPECT_EQ(fenetre->findChild<TProgression*>(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (c.changements <= 1000) {
            EXPECT_TRUE(sonde->valeurs.isEmpty());
            continue;
        }
        ASSERT_FALSE(sonde->valeurs.isEmpty());
        EXPECT_EQ(sonde->valeurs.first(), 0);
        EXPECT_TRUE(std::is_sorted(sonde->valeurs.begin(), sonde->valeurs.end()));
        EXPECT_LT(sonde->valeurs.last(), c.changements);
        EXPECT_EQ(sonde->maximum, c.changements);
        EXPECT_TRUE(sonde->modal);
        EXPECT_FALSE(sonde->boutons);
        EXPECT_EQ(sonde->texte, QStringLiteral("Enregistrement de la configuration…"));
        EXPECT_EQ(sonde->nomBarre, QStringLiteral("Changements enregistrés"));
        EXPECT_EQ(sonde->valeurAccessible, QStringLiteral("0 / %1").arg(c.changements));
        EXPECT_EQ(sonde->curseurs.count(Qt::WaitCursor), sonde->curseurs.size());
        EXPECT_GT(sonde->peintures, 0);
        EXPECT_EQ(sonde->changementsAvantApres, QList<qsizetype>({c.changements, c.changements}));
        EXPECT_TRUE(sonde->resteAffiche);
        EXPECT_FALSE(sonde->ferme);
        // Closed only when the operator asked it, once the save was over.
        EXPECT_EQ(fenetre->isVisible(), c.chemin != Fermer);
        EXPECT_EQ(fenetre->poste().base.dbZelvor.estOuverte(), c.chemin != Fermer);
        sonde.reset();
        fenetre.reset();
    }
}

// A save that lasts many intervals: its counts come one an interval at most
// (less a margin for a busy machine; the first may be seen late, while the
// dialog opens), each more than the last.
TEST_F(Progression, LesComptesViennentAIntervalles)
{
    ajouterAuCatalogue(1300, 20000);
    ouvrir();
    const int tous = int(fenetre->poste().donnees.categorie(TCategorie::Article).dispo.taille());
    ajouterArticles(tous);
    script.reponses = {true};
    Sonde sonde(*fenetre);
    cliquer("btnValider");

    EXPECT_EQ(articlesEnregistres(), tous);
    EXPECT_TRUE(script.erreurs.isEmpty()) << script.erreurs.join('\n').toStdString();
    ASSERT_GE(sonde.valeurs.size(), 3) << testing::PrintToString(sonde.valeurs);
    EXPECT_TRUE(std::is_sorted(sonde.valeurs.begin(), sonde.valeurs.end()));
    EXPECT_LT(sonde.valeurs.last(), tous);
    qint64 ecart = TProgression::intervalle;
    for (qsizetype i = 2; i < sonde.instants.size(); ++i)
        ecart = std::min(ecart, sonde.instants[i] - sonde.instants[i - 1]);
    EXPECT_GE(ecart, TProgression::intervalle / 2) << testing::PrintToString(sonde.instants);
}

// A statement that fails in the middle of a long save: the dialog goes, then
// the error is shown; nothing is kept in the database, and the moves stay.
TEST_F(Progression, UnEchecFermeLeDialogueAvantLErreur)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDDATA <> 700)"});
    TInteractions interactions = script.interactions();
    bool dialogueSousLErreur = true;
    interactions.signalerErreur = [&, signaler = interactions.signalerErreur](QWidget* f, const QString& texte) {
        dialogueSousLErreur = Sonde::dialogue(*fenetre) != nullptr;
        signaler(f, texte);
    };
    fenetre = std::make_unique<TfrmPrincipale>(interactions);
    fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));
    ajouterArticles(1200);
    script.reponses = {true};
    Sonde sonde(*fenetre);
    cliquer("btnValider");
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});

    EXPECT_FALSE(sonde.valeurs.isEmpty());
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(QStringLiteral("Erreur lors de l'enregistrement. (")));
    EXPECT_FALSE(dialogueSousLErreur);
    EXPECT_EQ(articlesEnregistres(), 0);
    EXPECT_TRUE(modifiee());
    EXPECT_EQ(textes(modele(vue("tvArticleUtil"))).size(), 1200);
    EXPECT_EQ(fenetre->findChild<TProgression*>(), nullptr);
    EXPECT_EQ(script.curseursPendantDialogue, QList<Qt::CursorShape>({Qt::ArrowCursor, Qt::ArrowCursor}));
}

// ---------------------------------------------------------------------------
// Copying a configuration from the station list's menu.

namespace {

// Runs action once on a modal dialog of that class when it comes up, as an operator would act on it.
template <class Dialogue>
class SurDialogue {
public:
    explicit SurDialogue(std::function<void(Dialogue&)> action) : m_action(std::move(action))
    {
        QObject::connect(&m_minuterie, &QTimer::timeout, [this] {
            auto* dialogue = qobject_cast<Dialogue*>(QApplication::activeModalWidget());
            if (!dialogue || !dialogue->isVisible() || m_fait)
                return;
            m_fait = true;
            m_action(*dialogue);
        });
        m_minuterie.start(20);
    }
    bool fait() const { return m_fait; }

private:
    std::function<void(Dialogue&)> m_action;
    QTimer m_minuterie;
    bool m_fait = false;
};
using SurDialogueCopie = SurDialogue<TDialogueCopie>;

// Records the progress dialogs shown.
class Progressions : public QObject {
public:
    Progressions() { qApp->installEventFilter(this); }
    int vues = 0;

protected:
    bool eventFilter(QObject* objet, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TProgression*>(objet))
            ++vues;
        return false;
    }
};

QTreeWidget* cibles(TDialogueCopie& d) { return soutien::controle<QTreeWidget>(d, "lstCibles"); }

// "station configuration" of the entries the dialog shows, and of those checked.
QStringList montrees(TDialogueCopie& d, bool cocheesSeulement = false)
{
    QStringList resultat;
    QTreeWidget* liste = cibles(d);
    for (int i = 0; i < liste->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* e = liste->topLevelItem(i);
        if (!e->isHidden() && (!cocheesSeulement || e->checkState(0) == Qt::Checked))
            resultat << e->text(0) + QLatin1Char(' ') + e->text(1);
    }
    return resultat;
}

// Checks the entry of that configuration with the keyboard.
void cocherAuClavier(TDialogueCopie& d, qint64 idPDAC)
{
    QTreeWidget* liste = cibles(d);
    const QList<QTreeWidgetItem*> trouves = liste->findItems(QString::number(idPDAC), Qt::MatchExactly, 1);
    ASSERT_EQ(trouves.size(), 1);
    liste->setFocus();
    liste->setCurrentItem(trouves.front());
    QTest::keyClick(liste, Qt::Key_Space);
}

void cliquerDans(TDialogueCopie& d, const char* nom) { QTest::mouseClick(soutien::controle(d, nom), Qt::LeftButton); }

}  // namespace

class CopieFenetre : public Fenetre {
protected:
    void SetUp() override
    {
        Fenetre::SetUp();
        serveur::executer({"INSERT INTO STATION VALUES (3, 'Crèmerie Est')", "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)",
                           "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000003, 30, 1, 1)"});
    }

    int ligne(qint64 idPDAC) { return soutien::ligneDeConfiguration(fenetre->poste().donnees, idPDAC); }

    // The menu as the platform asks for it: a right-button click at a point of
    // the list, or the Menu key, which asks the list itself; or Shift+F10.
    QMenu* menuA(QPoint point)
    {
        TListeVue* tv = vue("tvStation");
        QContextMenuEvent menu(QContextMenuEvent::Mouse, point, tv->viewport()->mapToGlobal(point));
        QApplication::sendEvent(tv->viewport(), &menu);
        return controle<QMenu>("mnuStation");
    }
    QMenu* menuAuClavier(bool majF10)
    {
        TListeVue* tv = vue("tvStation");
        if (majF10) {
            QTest::keyClick(tv, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), tv->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(tv, &menu);
        }
        return controle<QMenu>("mnuStation");
    }
    void copierDepuis(QMenu* menu)
    {
        ASSERT_TRUE(menu->isVisible());
        QAction* copier = menu->findChild<QAction*>(QStringLiteral("mnuCopierVers"));
        ASSERT_NE(copier, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copier).center());
    }
};

// The menu of an entry copies that entry's configuration, not the one on
// display; the displayed one, when it is a target, shows what was written.
TEST_F(CopieFenetre, CopieParLeMenu)
{
    ouvrir();
    ASSERT_EQ(affichee(), 10);
    TListeVue* tv = vue("tvStation");
    const int selection = modele(tv).selectionnee();

    // The right button selects nothing and loads nothing; on the empty area there is no menu.
    QTest::mouseClick(tv->viewport(), Qt::RightButton, {}, centreLigne(tv, ligne(20)));
    EXPECT_EQ(modele(tv).selectionnee(), selection);
    EXPECT_FALSE(menuA(zoneVide(tv))->isVisible());
    QMenu* menu = menuA(centreLigne(tv, ligne(20)));
    ASSERT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Copier cette configuration vers…"));
    EXPECT_EQ(modele(tv).selectionnee(), selection);
    EXPECT_EQ(affichee(), 10);

    QStringList listees;
    Progressions progressions;
    SurDialogueCopie pilote([&](TDialogueCopie& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Copier la configuration"));
        listees = montrees(d);
        EXPECT_FALSE(soutien::controle(d, "btnCopier")->isEnabled());
        cocherAuClavier(d, 10);
        cocherAuClavier(d, 30);
        EXPECT_EQ(soutien::controle<QLabel>(d, "lblCompte")->text(), QStringLiteral("Configurations cochées : 2"));
        cliquerDans(d, "rbAjouter");
        cliquerDans(d, "btnCopier");
    });
    script.reponses = {true};
    copierDepuis(menu);

    ASSERT_TRUE(pilote.fait());
    listees.sort();
    EXPECT_EQ(listees, (QStringList{"Crèmerie Est 30", "Nord 10"}));
    EXPECT_EQ(script.questions, QStringList{"Copier « Sud » (Ajouter) vers 2 configurations : 2 ajouts"});
    EXPECT_EQ(serveur::details(10), (QList<qint64>{1, 2}));
    EXPECT_EQ(serveur::details(20), QList<qint64>{2});
    EXPECT_EQ(serveur::details(30), (QList<qint64>{2, 1001}));
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (QStringList{"S1", "S2"}));
    EXPECT_EQ(affichee(), 10);
    EXPECT_FALSE(modifiee());
    EXPECT_EQ(progressions.vues, 0);
    EXPECT_TRUE(script.erreurs.isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Cancelled, or "Non" to the totals: nothing is written.
    for (const bool annuler : {true, false}) {
        SurDialogueCopie autre([&](TDialogueCopie& d) {
            cocherAuClavier(d, 30);
            cliquerDans(d, annuler ? "btnAnnuler" : "btnCopier");
        });
        script = {};
        script.reponses = {false};
        copierDepuis(menuA(centreLigne(tv, ligne(10))));
        EXPECT_TRUE(autre.fait());
        EXPECT_EQ(script.questions, annuler ? QStringList{} : QStringList{"Copier « Nord » (Remplacer) vers 1 configuration : 1 ajout, 1 retrait"});
        EXPECT_EQ(serveur::details(30), (QList<qint64>{2, 1001}));
    }
}

// With a find open in the station list, the menu copies the entry it was opened on.
TEST_F(CopieFenetre, MenuSurUneListeFiltree)
{
    ouvrir();
    TListeVue* tv = vue("tvStation");
    modele(tv).rechercher(QStringLiteral("est"));
    ASSERT_EQ(textes(modele(tv)).size(), 3);  // every entry is kept; one is shown
    ASSERT_EQ(modele(tv).affichees(), 1);
    for (const bool clavier : {false, true}) {
        SCOPED_TRACE(clavier ? "touche Menu" : "bouton droit");
        QString source;
        SurDialogueCopie pilote([&](TDialogueCopie& d) {
            source = soutien::controle<QLabel>(d, "lblSource")->text();
            cliquerDans(d, "btnAnnuler");
        });
        copierDepuis(clavier ? menuAuClavier(false) : menuA(centreLigne(tv, 0)));
        EXPECT_TRUE(pilote.fait());
        EXPECT_EQ(source, QStringLiteral("Copier la configuration 30 de la station « Crèmerie Est » vers :"));
    }
}

// The configuration on display, as a target, is shown again after the copy
// even when the station list's find hides its entry.
TEST_F(CopieFenetre, LaConfigurationAfficheeRechargeeSousUneRecherche)
{
    ouvrir();
    ASSERT_EQ(affichee(), 10);
    TListeVue* tv = vue("tvStation");
    modele(tv).rechercher(QStringLiteral("est"));
    ASSERT_EQ(modele(tv).affichees(), 1);
    SurDialogueCopie pilote([&](TDialogueCopie& d) {
        cocherAuClavier(d, 10);
        cliquerDans(d, "btnCopier");
    });
    script.reponses = {true};
    copierDepuis(menuAuClavier(false));
    ASSERT_TRUE(pilote.fait());
    EXPECT_EQ(serveur::details(10), QList<qint64>{1001});
    EXPECT_EQ(affichee(), 10);
    EXPECT_EQ(textes(modele(vue("tvGroupeUtil"))), QStringList{"G1"});
    EXPECT_EQ(textes(modele(vue("tvSecteurDispo"))), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(controle<QLabel>("lblConfigurationAffichee")->text(), QStringLiteral("Nord"));
    EXPECT_EQ(modele(tv).selectionnee(), ligne(30));
}

// Pending moves are asked about first, as for a station switch; a copy onto
// the configuration on display says that they will be lost, and Escape on the
// first question copies nothing.
TEST_F(CopieFenetre, ChangementsEnAttente)
{
    const QString perdus =
        QStringLiteral("\nLa configuration affichée sera rechargée : ses déplacements non enregistrés seront perdus.");
    const struct {
        const char* nom;
        Reponse reponse;
        qint64 cible;
        QStringList questions;
        QList<qint64> details10;
        bool enAttente;  // the move still pending afterwards
    } cas[] = {
        {"oui", true, 30,
         {questionStation, QStringLiteral("Copier « Sud » (Remplacer) vers 1 configuration : 1 ajout, 1 retrait")},
         {1, 2}, false},
        {"non", false, 30,
         {questionStation, QStringLiteral("Copier « Sud » (Remplacer) vers 1 configuration : 1 ajout, 1 retrait")},
         {1}, true},
        {"non, vers la configuration affichée", false, 10,
         {questionStation, QStringLiteral("Copier « Sud » (Remplacer) vers 1 configuration : 1 ajout, 1 retrait") +
                               perdus},
         {2}, false},
        {"Échap", TReponse::Annuler, 30, {questionStation}, {1}, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        cliquer("btnSecteur_Ajouter_Un");  // S2 into 10's "Utilisé"
        SurDialogueCopie pilote([&](TDialogueCopie& d) {
            cocherAuClavier(d, c.cible);
            cliquerDans(d, "btnCopier");
        });
        script.reponses = {c.reponse, true};
        copierDepuis(menuA(centreLigne(vue("tvStation"), ligne(20))));
        script.reponses.clear();

        EXPECT_EQ(script.questions, c.questions);
        const bool copiee = c.cible == 30 && c.reponse.reponse != TReponse::Annuler;
        EXPECT_EQ(serveur::details(30), (copiee ? QList<qint64>{2} : QList<qint64>{1001}));
        EXPECT_EQ(serveur::details(10), c.details10);
        EXPECT_EQ(modifiee(), c.enAttente);
        EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), (c.cible == 10 ? QStringList{"S2"} : QStringList{"S1", "S2"}));
        fenetre.reset();
    }
}

// A target that fails stays as it was; the others are written, and one box lists the failures.
TEST_F(CopieFenetre, UneCibleEnEchec)
{
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_ESSAI CHECK (PCDE_IDPDAC <> 30)"});
    ouvrir();
    SurDialogueCopie pilote([&](TDialogueCopie& d) {
        cliquerDans(d, "btnToutCocher");
        cliquerDans(d, "btnCopier");
    });
    script.reponses = {true};
    copierDepuis(menuA(centreLigne(vue("tvStation"), ligne(20))));
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_ESSAI"});

    EXPECT_EQ(serveur::details(10), QList<qint64>{2});
    EXPECT_EQ(serveur::details(30), QList<qint64>{1001});
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(QStringLiteral(
        "La copie a échoué pour 1 configuration sur 2 ; celles-ci n'ont pas été modifiées, les autres ont été "
        "écrites.\n\nCrèmerie Est (configuration 30) : ")))
        << script.erreurs[0].toStdString();
    EXPECT_TRUE(script.erreurs[0].contains(QStringLiteral("CK_ESSAI")));
    // The configuration on display was a target: it shows what is stored.
    EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), QStringList{"S2"});
    EXPECT_EQ(script.curseursPendantDialogue, (QList<Qt::CursorShape>{Qt::ArrowCursor, Qt::ArrowCursor}));
}

// The Menu key opens the menu of the selected entry; the find and the check
// buttons act on the entries shown; many targets show a progress dialog.
TEST_F(CopieFenetre, ClavierRechercheEtProgression)
{
    QStringList sql;
    for (int i = 1; i <= 12; ++i)
        sql << QStringLiteral("INSERT INTO STATION VALUES (%1, 'Dépôt %1')").arg(100 + i)
            << QStringLiteral("INSERT INTO PDA_CONFIGURATION VALUES (%1, %1)").arg(100 + i);
    serveur::executer(sql);
    ouvrir();
    TListeVue* tv = vue("tvStation");
    tv->setFocus();
    modele(tv).selectionner(ligne(20));  // as the arrow keys do: nothing loads

    QString titre;
    QStringList trouvees, cochees;
    Progressions progressions;
    SurDialogueCopie pilote([&](TDialogueCopie& d) {
        titre = soutien::controle<QLabel>(d, "lblSource")->text();
        auto* recherche = soutien::controle<QLineEdit>(d, "edtRecherche");
        EXPECT_EQ(QApplication::focusWidget(), recherche);
        QTest::keyClicks(recherche, QStringLiteral("CREME"));
        trouvees = montrees(d);
        // Space checks a line the find shows, never a hidden one.
        QTest::keyClick(recherche, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(soutien::controle<QLabel>(d, "lblCompte")->text(), QStringLiteral("Configurations cochées : 1"));
        EXPECT_EQ(montrees(d, true), QStringList{"Crèmerie Est 30"});
        recherche->clear();
        QTest::keyClicks(recherche, QStringLiteral("depot 1"));
        cliquerDans(d, "btnToutCocher");
        QTest::keyClicks(recherche, QStringLiteral("11"));  // "Dépôt 111"
        cliquerDans(d, "btnToutDecocher");
        recherche->clear();
        cochees = montrees(d, true);
        cliquerDans(d, "btnToutCocher");
        cliquerDans(d, "btnCopier");
    });
    script.reponses = {true};
    QMenu* menu = menuAuClavier(false);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    copierDepuis(menuAuClavier(true));

    EXPECT_EQ(titre, QStringLiteral("Copier la configuration 20 de la station « Sud » vers :"));
    EXPECT_EQ(trouvees, QStringList{"Crèmerie Est 30"});
    cochees.sort();
    EXPECT_EQ(cochees, (QStringList{"Crèmerie Est 30", "Dépôt 101 101", "Dépôt 102 102", "Dépôt 103 103",
                                    "Dépôt 104 104", "Dépôt 105 105", "Dépôt 106 106", "Dépôt 107 107",
                                    "Dépôt 108 108", "Dépôt 109 109", "Dépôt 110 110", "Dépôt 112 112"}));
    EXPECT_EQ(script.questions, QStringList{"Copier « Sud » (Remplacer) vers 14 configurations : 14 ajouts, 2 retraits"});
    for (qint64 id : {10, 30, 101, 112})
        EXPECT_EQ(serveur::details(id), QList<qint64>{2}) << id;
    // Read, then written: one dialog each.
    EXPECT_EQ(progressions.vues, 2);
    // The configuration on display, a target, is shown again, selected.
    EXPECT_EQ(affichee(), 10);
    EXPECT_EQ(modele(tv).selectionnee(), ligne(10));
}

// ---------------------------------------------------------------------------
// The configurations of one item, from the context menu of an item list.

namespace {

TListeVue* vueDans(TDialogueConfigurationsElement& d, const char* nom) { return soutien::controle<TListeVue>(d, nom); }
QString compte(TDialogueConfigurationsElement& d) { return soutien::controle<QLabel>(d, "lblUtilisations")->text(); }

}  // namespace

class UtilisationsFenetre : public Fenetre {
protected:
    // S1 is used by Nord (10), and held for good by the second configuration
    // of Crèmerie Est (31, a detail key of 0) and by Ouest (40, a key of -1);
    // Sud (20) and the first of Crèmerie Est (30) do not use it.
    void SetUp() override
    {
        Fenetre::SetUp();
        serveur::executer({
            "INSERT INTO STATION VALUES (3, 'Crèmerie Est')",
            "INSERT INTO STATION VALUES (4, 'Ouest')",
            "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)",
            "INSERT INTO PDA_CONFIGURATION VALUES (31, 3)",
            "INSERT INTO PDA_CONFIGURATION VALUES (40, 4)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (0, 31, 0, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (-1, 40, 0, 1)",
        });
    }

    // Ctrl+U on that list opens the configurations of its selected item; action acts on them.
    void utilisations(const char* liste, std::function<void(TDialogueConfigurationsElement&)> action)
    {
        SurDialogue<TDialogueConfigurationsElement> pilote(std::move(action));
        activer();
        TListeVue* v = vue(liste);
        v->setFocus();
        QTest::keyClick(v, Qt::Key_U, Qt::ControlModifier);
        EXPECT_TRUE(pilote.fait());
    }
};

// A move each way, a configuration held for good that stays, and Valider:
// one question, one write, and the configuration on display shown again.
TEST_F(UtilisationsFenetre, DeplacerPuisValider)
{
    serveur::executer({"INSERT INTO ARTICLE_SECTEUR VALUES (9, 'Thé & café')"});
    ouvrir();
    activer();
    ASSERT_EQ(affichee(), 10);

    // The menu of an item list names its selected item; "&" is no mnemonic.
    TListeVue* dispo = vue("tvSecteurDispo");
    dispo->setFocus();
    modele(dispo).selectionner(textes(modele(dispo)).indexOf(QStringLiteral("Thé & café")));
    clicDroit(dispo, centreLigne(dispo, 0));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* action = menu->actions().last();
    EXPECT_TRUE(menu->actions().at(menu->actions().size() - 2)->isSeparator());
    EXPECT_EQ(action->text(), QStringLiteral("Configurations de « Thé && café »…"));
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
    QString titre;
    SurDialogue<TDialogueConfigurationsElement> parLeMenu([&](TDialogueConfigurationsElement& d) {
        titre = d.windowTitle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // nothing moved: no question
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    EXPECT_TRUE(parLeMenu.fait());
    EXPECT_EQ(titre, QStringLiteral("Configurations de « Thé & café » (Secteur)"));

    utilisations("tvSecteurUtil", [&](TDialogueConfigurationsElement& d) {
        TListeVue* non = vueDans(d, "tvNUtilisentPas");
        TListeVue* oui = vueDans(d, "tvUtilisent");
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configurations de « S1 » (Secteur)"));
        EXPECT_EQ(non->accessibleName(), QStringLiteral("N'utilisent pas (S1)"));
        EXPECT_EQ(oui->accessibleName(), QStringLiteral("Utilisent (S1)"));
        // Named and ordered as in the station list.
        EXPECT_EQ(textes(modele(non)), (QStringList{"Sud", "Crèmerie Est (configuration 30)"}));
        EXPECT_EQ(textes(modele(oui)), (QStringList{"Nord", "Crèmerie Est (configuration 31)", "Ouest"}));
        EXPECT_EQ(compte(d), QStringLiteral("Utilisé par 3 configurations sur 5"));
        EXPECT_EQ(QApplication::focusWidget(), non);
        QStringList ordre;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ordre << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(ordre, (QStringList{"tvUtilisent", "btnValider", "btnAnnuler", "tvNUtilisentPas"}));

        // Return moves Sud in; the chevron moves Nord out.
        QTest::keyClick(non, Qt::Key_Return);
        QTest::mouseClick(soutien::controle(d, "btnRetirer"), Qt::LeftButton);
        EXPECT_EQ(textes(modele(non)), (QStringList{"Crèmerie Est (configuration 30)", "Nord"}));
        EXPECT_EQ(textes(modele(oui)), (QStringList{"Crèmerie Est (configuration 31)", "Ouest", "Sud"}));
        EXPECT_EQ(compte(d), QStringLiteral("Utilisé par 3 configurations sur 5"));
        // Ouest stays, and one message says why.
        modele(oui).selectionner(1);
        QTest::keyClick(oui, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(textes(modele(oui)), (QStringList{"Crèmerie Est (configuration 31)", "Ouest", "Sud"}));
        EXPECT_EQ(script.erreurs,
                  QStringList{"« Ouest » reste dans « Utilisent » : « S1 » y est fixé par le système central, le "
                              "programme ne peut pas l'en retirer."});

        script.reponses = {true};
        QTest::mouseClick(soutien::controle(d, "btnValider"), Qt::LeftButton);
    });
    EXPECT_EQ(script.questions, QStringList{"Configurations de « S1 » (Secteur) : 1 ajout, 1 retrait"});
    EXPECT_EQ(serveur::details(10), QList<qint64>{});
    EXPECT_EQ(serveur::details(20), (QList<qint64>{1, 2}));
    EXPECT_EQ(serveur::details(31), QList<qint64>{1});
    EXPECT_EQ(serveur::details(40), QList<qint64>{1});
    // Nord was on display: it shows what is now stored.
    EXPECT_EQ(affichee(), 10);
    EXPECT_TRUE(textes(modele(vue("tvSecteurUtil"))).isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The find, every entry shown moved at once, those held that stay, and
// Escape and Annuler, which ask while moves are pending and write nothing.
TEST_F(UtilisationsFenetre, RechercheToutesLesAfficheesEtAnnuler)
{
    ouvrir();
    activer();
    utilisations("tvSecteurUtil", [&](TDialogueConfigurationsElement& d) {
        TListeVue* non = vueDans(d, "tvNUtilisentPas");
        TListeVue* oui = vueDans(d, "tvUtilisent");
        QTest::keyClick(non, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(non->champRecherche(), QStringLiteral("CREME"));
        EXPECT_EQ(montrees(modele(non)), QStringList{"Crèmerie Est (configuration 30)"});
        non->setFocus();
        toucheMenu();
        QAction* action = actionDuMenu();
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QStringLiteral("Ajouter l'entrée affichée"));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        EXPECT_TRUE(script.questions.isEmpty());

        script.reponses = {true};
        QTest::keyClick(oui, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(script.questions,
                  QStringList{"Voulez-vous retirer les 4 entrées affichées de la liste « Utilisent » ?"});
        EXPECT_EQ(textes(modele(oui)), (QStringList{"Crèmerie Est (configuration 31)", "Ouest"}));
        EXPECT_EQ(textes(modele(non)), (QStringList{"Sud", "Nord", "Crèmerie Est (configuration 30)"}));
        EXPECT_EQ(script.erreurs,
                  QStringList{"2 configurations restent dans « Utilisent » : « S1 » y est fixé par le système "
                              "central, le programme ne peut pas l'en retirer."});
        EXPECT_EQ(compte(d), QStringLiteral("Utilisé par 2 configurations sur 5"));

        const QString question = QStringLiteral("Voulez-vous fermer sans enregistrer les déplacements ?");
        script.questions.clear();
        script.reponses = {false};
        QTest::keyClick(oui, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        script.reponses = {true};
        QTest::mouseClick(soutien::controle(d, "btnAnnuler"), Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(script.questions, (QStringList{question, question}));
        // Its default button keeps the moves.
        EXPECT_EQ(script.parDefaut.mid(script.parDefaut.size() - 2), (QList<TReponse>{TReponse::Non, TReponse::Non}));
    });
    for (qint64 id : {10, 31, 40})
        EXPECT_EQ(serveur::details(id), QList<qint64>{1}) << id;
    EXPECT_EQ(serveur::details(30), QList<qint64>{});
}

// The window's pending moves on the configuration on display stay pending
// through the dialog's write, with their undo, whether or not it writes that
// configuration; nothing is asked before the dialog opens.
TEST_F(UtilisationsFenetre, ChangementsEnAttenteDansLaFenetre)
{
    const struct {
        const char* nom;
        bool nordSort;  // the dialog takes S1 away from Nord, the configuration on display
        QList<qint64> details10;
        QStringList utilises;
        const char* question;
    } cas[] = {
        {"une autre configuration", false, {1}, {"S1", "S2"}, "Configurations de « S1 » (Secteur) : 1 ajout"},
        {"la configuration affichée", true, {}, {"S2"}, "Configurations de « S1 » (Secteur) : 1 ajout, 1 retrait"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        SetUp();
        script = {};
        ouvrir();
        activer();
        cliquer("btnSecteur_Ajouter_Un");  // S2 into 10's "Utilisé"
        script.reponses = {true};
        utilisations("tvSecteurUtil", [&](TDialogueConfigurationsElement& d) {
            TListeVue* non = vueDans(d, "tvNUtilisentPas");
            EXPECT_EQ(selection("tvSecteurUtil"), QStringLiteral("S1"));
            QTest::keyClick(non, Qt::Key_Right, Qt::ControlModifier);  // Sud, selected first
            if (c.nordSort)
                QTest::mouseClick(soutien::controle(d, "btnRetirer"), Qt::LeftButton);  // Nord, selected first
            QTest::mouseClick(soutien::controle(d, "btnValider"), Qt::LeftButton);
        });
        EXPECT_EQ(script.questions, QStringList{QString::fromUtf8(c.question)});
        EXPECT_EQ(serveur::details(20), (QList<qint64>{1, 2}));
        EXPECT_EQ(serveur::details(10), c.details10);
        EXPECT_TRUE(modifiee());
        EXPECT_EQ(textes(modele(vue("tvSecteurUtil"))), c.utilises);
        // The move is still one step to take back.
        EXPECT_EQ(fenetre->poste().donnees.annulations.count(), 1);
        activer();
        TListeVue* util = vue("tvSecteurUtil");
        util->setFocus();
        QTest::keyClick(util, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_FALSE(textes(modele(util)).contains(QStringLiteral("S2")));
        fenetre.reset();
    }
}

// One transaction for every configuration: a lock another client commits
// while the write waits for it fails the whole write, round trips already
// sent included, and the error box names that configuration; the dialog stays
// with its moves, and Valider then writes them all. More than 1,000 changes
// show the save's progress.
TEST_F(UtilisationsFenetre, UneTransactionPourToutes)
{
    serveur::executer({"EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 1001) DO BEGIN "
                       "INSERT INTO STATION VALUES (100 + :i, 'Dépôt ' || LPAD(:i, 4, '0')); "
                       "INSERT INTO PDA_CONFIGURATION VALUES (1000 + :i, 100 + :i); "
                       "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (2000000 + :i, 1000 + :i, 0, 1); "
                       "i = i + 1; END END"});
    const auto utilisent = [] {
        return serveur::entiers("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_TYPE = 0 AND PCDE_IDDATA = 1")
            .value(0);
    };
    ASSERT_EQ(utilisent(), 1004);
    ouvrir();
    activer();

    // Another client changes the last one's row; it commits once the write waits for it.
    serveur::Verrou verrou(QStringLiteral("UPDATE PDA_CONFIGURATION_DETAIL SET PCDE_IDDATA = 1 WHERE PCDE_ID = 2001001"));
    // While the write waits, the rows its transaction has already deleted, as the server counts them.
    bool attendu = false;
    qint64 supprimeesAvantEchec = 0;
    std::thread liberation([&] {
        QElapsedTimer attente;
        attente.start();
        while (!attendu && attente.elapsed() < 20000) {
            const QList<qint64> supprimees = serveur::entiers(
                "SELECT r.MON$RECORD_DELETES FROM MON$STATEMENTS s "
                "JOIN MON$TRANSACTIONS t ON t.MON$TRANSACTION_ID = s.MON$TRANSACTION_ID "
                "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$STAT_ID "
                "WHERE s.MON$STATE = 1 AND s.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                "AND s.MON$SQL_TEXT CONTAINING 'DELETE FROM PDA_CONFIGURATION_DETAIL'");
            attendu = !supprimees.isEmpty();
            if (attendu)
                supprimeesAvantEchec = supprimees.first();
            std::this_thread::sleep_for(std::chrono::milliseconds(attendu ? 300 : 20));
        }
        verrou.valider();
    });

    Progressions progressions;
    qint64 apresEchec = -1;
    QStringList nonApresEchec;
    utilisations("tvSecteurUtil", [&](TDialogueConfigurationsElement& d) {
        TListeVue* non = vueDans(d, "tvNUtilisentPas");
        TListeVue* oui = vueDans(d, "tvUtilisent");
        QTest::keyClick(oui, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(oui->champRecherche(), QStringLiteral("depot"));
        script.reponses = {true, true};
        QTest::keyClick(oui, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::mouseClick(soutien::controle(d, "btnValider"), Qt::LeftButton);
        liberation.join();
        apresEchec = utilisent();
        nonApresEchec = textes(modele(non));
        EXPECT_TRUE(d.isVisible());
        script.reponses = {true};
        QTest::mouseClick(soutien::controle(d, "btnValider"), Qt::LeftButton);
    });
    EXPECT_TRUE(attendu) << "l'écriture n'a pas attendu la ligne";
    const QString totaux = QStringLiteral("Configurations de « S1 » (Secteur) : 1001 retraits");
    EXPECT_EQ(script.questions,
              (QStringList{"Voulez-vous retirer les 1001 entrées affichées de la liste « Utilisent » ?", totaux,
                           totaux}));
    ASSERT_EQ(script.erreurs.size(), 1);
    EXPECT_TRUE(script.erreurs[0].startsWith(QStringLiteral(
        "Erreur lors de l'enregistrement de « Dépôt 1001 » : aucune configuration n'a été modifiée. (")))
        << script.erreurs[0].toStdString();
    EXPECT_TRUE(script.erreurs[0].contains(QStringLiteral("concurrent"))) << script.erreurs[0].toStdString();
    // Rows went before the one that failed, and nothing of them stays. (The
    // server's counts lag behind the rows a running block has written.)
    EXPECT_GT(supprimeesAvantEchec, 0);
    EXPECT_EQ(apresEchec, 1004);
    EXPECT_EQ(nonApresEchec.size(), 1003);
    EXPECT_EQ(utilisent(), 3);
    EXPECT_EQ(progressions.vues, 2);
    EXPECT_EQ(fenetre->findChild<TProgression*>(), nullptr);
}
