/*
 * Times the on-screen lists by sending them clicks and keys through Qt and letting the event loop
 * empty before the clock stops. For keystrokes and moves of all entries, a table of actions bound
 * to their own series goes to alterner, which runs one of each per round so that operations and
 * floors meet the same conditions; deplacerParClics times its clicks in a loop of its own. The
 * order of the actions matters, since each key or move starts from the text or the side the one
 * before it left. Untimed checks after each action throw when a list does not hold what it should,
 * and paint counters on the viewports tell whether a repaint followed.
 */
#include "Listes.h"

#include "model/Liste.h"
#include "soutien/SoutienFenetre.h"
#include "ui/ListeVue.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <memory>

using soutien::modele;

namespace {

// The handler that was replaced, to which filtrerMessages passes on all it keeps. Null until
// qInstallMessageHandler has returned, hence the test before the call.
QtMessageHandler gestionnaireQt = nullptr;

void filtrerMessages(QtMsgType type, const QMessageLogContext& contexte, const QString& message)
{
    // The whole text must match: a message that differs by one character still goes through.
    if (message != QLatin1String("This plugin does not support propagateSizeHints()") && gestionnaireQt)
        gestionnaireQt(type, contexte, message);
}

// The number of entries a find for this text must show, worked out from the labels with the
// matcher itself, so that it can be compared with what the list displays.
int trouves(const TListe& liste, const QString& texte)
{
    const TRecherche recherche(texte);
    int n = 0;
    for (int ligne = 0; ligne < liste.taille(); ++ligne)
        n += recherche.trouveDans(liste.entree(ligne).texte);
    return n;
}

}  // namespace

// To be called once: the value returned is the handler being replaced, so a second call would make
// filtrerMessages forward to itself.
void taireAvertissementsHorsEcran() { gestionnaireQt = qInstallMessageHandler(filtrerMessages); }

// A scroll area paints its content in its viewport, so callers pass the viewport and not the list.
// Qt drops the filter by itself when this object is destroyed.
Peintures::Peintures(QWidget* w) { w->installEventFilter(this); }

bool Peintures::eventFilter(QObject*, QEvent* e)
{
    if (e->type() == QEvent::Paint)
        ++nombre;
    // False lets the event go on to the widget; true would swallow it and nothing would be
    // painted.
    return false;
}

void alterner(const Banc& banc, int essais, const std::vector<Action>& actions)
{
    // Round 0 is the warm-up, so essais = 5 runs each action 6 times and keeps 5 values.
    for (int i = 0; i <= essais; ++i)
        for (const Action& a : actions) {
            banc.mesurer(*a.mesures, i == 0, a.mesuree);
            // Runs in the warm-up round too: the next action relies on the state it checks and
            // restores.
            if (a.apres)
                a.apres();
        }
}

double rapportApparie(const Mesures& a, const Mesures& b)
{
    // Runs are paired by index, so b needs at least as many as a; two actions of the same alterner
    // call have equal counts. With a = 10, 40, 12 and b = 5, 20, 10 the ratios are 2, 2 and 1.2
    // and the result is 2, where the ratio of the medians would be 12 / 10 = 1.2.
    Serie rapports;
    for (size_t i = 0; i < a.temps.valeurs.size(); ++i)
        rapports.ajouter(a.temps.valeurs[i] / b.temps.valeurs[i]);
    return rapports.mediane();
}

void rechercher(TListeVue* vue, const QString& texte)
{
    vue->ouvrirRecherche();
    vue->champRecherche()->setText(texte);
    // Empties the event queue here, so that the repaint due to the new text is not charged to the
    // next timed action.
    QCoreApplication::processEvents();
}

// The bouton given must move the selected entry from source to cible. Nothing is moved back: with
// parPosition = 100 the three positions take 300 entries out of source, which must hold that many.
std::vector<Deplacements> deplacerParClics(TListeVue* source, TListeVue* cible, QAbstractButton* bouton,
                                           const QString& nom, int parPosition)
{
    TListe& depart = modele(source);
    TListe& arrivee = modele(cible);
    Peintures peintures(source->viewport());
    std::vector<Deplacements> resultats;
    for (const Position& p : positions) {
        Deplacements d{QStringLiteral("%1, ligne %2").arg(nom, p.nom), {}, {}, 0};
        for (int i = 0; i < parPosition; ++i) {
            // Worked out again before each click, because the list has one entry fewer after each.
            const int k = p.ligne(depart.affichees());
            depart.selectionnerAffichee(k);
            source->scrollTo(depart.index(k));
            // The selection and the scrolling are painted now, before the counter and the clocks
            // are read.
            QCoreApplication::processEvents();
            const int avantDepart = depart.taille();
            const int avantArrivee = arrivee.taille();
            const int peintes = peintures.nombre;
            const double cpu = cpuFil();
            // chronometrer returns milliseconds and the series is in µs: 0.25 ms is stored as 250.
            d.mur.ajouter(1000 * chronometrer([&] {
                QTest::mouseClick(bouton, Qt::LeftButton);
                QCoreApplication::processEvents();
            }));
            d.cpu.ajouter(cpuFil() - cpu);
            // Compares whole sizes, not the entries shown, so exactly one entry must have changed
            // sides.
            if (depart.taille() != avantDepart - 1 || arrivee.taille() != avantArrivee + 1)
                throw std::runtime_error("le clic n'a pas déplacé l'entrée");
            // Adds 1 at most per click, even when several paint events came. Only the source's
            // viewport is watched.
            d.repeints += peintures.nombre > peintes;
        }
        resultats.push_back(d);
    }
    return resultats;
}

void ecrireDeplacements(const std::vector<Deplacements>& deplacements)
{
    ecrire(QStringLiteral("%1%2%3%4%5%6%7  unité")
               .arg(QString(largeurNom, ' '), QStringLiteral("médiane").rightJustified(10),
                    QStringLiteral("99e cent.").rightJustified(10), QStringLiteral("max").rightJustified(10),
                    QStringLiteral("CPU méd.").rightJustified(10), QStringLiteral("CPU max").rightJustified(10),
                    QStringLiteral("repeints").rightJustified(10)));
    // Each value lines up under a title of width 10. leftJustified does not cut, so a name longer
    // than largeurNom shifts its row to the right.
    for (const Deplacements& d : deplacements)
        ecrire((QStringLiteral("  ") + d.nom).leftJustified(largeurNom) + nombre(d.mur.mediane()) +
               nombre(d.mur.quantile(0.99)) + nombre(d.mur.max()) + nombre(d.cpu.mediane()) + nombre(d.cpu.max()) +
               QString::number(d.repeints).rightJustified(10) + QStringLiteral("  µs"));
}

// The slowest keystroke by its median; the three floors are not part of it. Gives 0 when there are
// no keystrokes.
double Frappes::pire() const
{
    double p = 0;
    for (const Frappe& f : frappes)
        p = std::max(p, f.mesures.temps.mediane());
    return p;
}

Frappes mesurerFrappes(const Banc& banc, TListeVue* vue, int essais)
{
    TListe& liste = modele(vue);
    QLineEdit* champ = vue->champRecherche();
    // Shared with the check lambdas, which copy the pointer: the counter lives as long as any of
    // them.
    auto peintures = std::make_shared<Peintures>(vue->viewport());
    // Each key acts on the text the previous one left, so the entries cannot be reordered.
    // Frappes::relecture takes index 5, which must remain the Backspace.
    const struct {
        const char* nom;
        std::function<void()> frapper;
        const char* texte;  // in the field afterwards
    } touches[] = {
        {"« c » (tous les libellés lus)", [=] { QTest::keyClicks(champ, QStringLiteral("c")); }, "c"},
        {"« r »", [=] { QTest::keyClicks(champ, QStringLiteral("r")); }, "cr"},
        {"« è »", [=] { QTest::sendKeyEvent(QTest::Click, champ, Qt::Key_Egrave, QStringLiteral("è"), {}); }, "crè"},
        {"« m »", [=] { QTest::keyClicks(champ, QStringLiteral("m")); }, "crèm"},
        {"« e »", [=] { QTest::keyClicks(champ, QStringLiteral("e")); }, "crème"},
        {"retour arrière (tous relus)", [=] { QTest::keyClick(champ, Qt::Key_Backspace); }, "crèm"},
        {"Échap (tout affiché)", [=] { QTest::keyClick(champ, Qt::Key_Escape); }, ""},
    };
    Frappes r;
    r.entrees = liste.taille();
    // Sized before the loop takes addresses of its elements: growing the vector later would move
    // them and leave the actions with dangling pointers.
    r.frappes.resize(std::size(touches));
    std::vector<Action> actions;
    for (size_t i = 0; i < std::size(touches); ++i) {
        const QString texte = QString::fromUtf8(touches[i].texte);
        Frappe* frappe = &r.frappes[i];
        frappe->nom = QString::fromUtf8(touches[i].nom);
        frappe->affichees = texte.isEmpty() ? liste.taille() : trouves(liste, texte);
        actions.push_back({&frappe->mesures,
                           [&, i] {
                               touches[i].frapper();
                               QCoreApplication::processEvents();
                           },
                           [&, frappe, vue, champ, peintures, texte] {
                               // The text shows that the key reached the field, the count that the
                               // list filtered on it.
                               if (champ->text() != texte || liste.affichees() != frappe->affichees)
                                   throw std::runtime_error("la frappe n'a pas montré ce que montre la recherche");
                               if (peintures->nombre == 0)
                                   throw std::runtime_error("la liste n'a pas été repeinte après la frappe");
                               peintures->nombre = 0;
                               // Only Escape leaves an empty text. The find is opened again here,
                               // untimed, for the first letter of the next round.
                               if (texte.isEmpty())
                                   vue->ouvrirRecherche();
                           }});
    }
    int compte = 0;
    // The text Backspace leaves, so that both scans do the same search as the keystroke that reads
    // every label again.
    const QString texte = QStringLiteral("crèm");
    actions.push_back({&r.balayage, [&] {
                           const TRecherche recherche(texte);
                           compte = 0;
                           for (int ligne = 0; ligne < liste.taille(); ++ligne)
                               compte += recherche.trouveDans(liste.entree(ligne).texte);
                       }});
    actions.push_back({&r.qtSansCasse, [&] {
                           compte = 0;
                           for (int ligne = 0; ligne < liste.taille(); ++ligne)
                               compte += liste.entree(ligne).texte.contains(texte, Qt::CaseInsensitive);
                       }});
    // repaint() paints before it returns, so no event needs processing.
    actions.push_back({&r.repeint, [vue] { vue->viewport()->repaint(); }});
    vue->ouvrirRecherche();
    alterner(banc, essais, actions);
    vue->fermerRecherche();
    if (compte < 0)
        throw std::runtime_error("balayage impossible");
    return r;
}

void EnBlocs::ecrireNonRepeints() const
{
    ecrire(QStringLiteral("  déplacements après lesquels une liste n'a pas été repeinte : %1 sur %2")
               .arg(nonRepeints.size())
               .arg(deplacementsFaits));
    // Shows the first four at most; the line above gives the full number.
    for (const QString& d : nonRepeints.mid(0, 4))
        ecrire(QStringLiteral("    ") + d);
}

double EnBlocs::pire() const
{
    double p = 0;
    for (const EnBloc& d : deplacements)
        p = std::max(p, d.mesures.temps.mediane());
    return p;
}

EnBlocs mesurerEnBloc(const Banc& banc, TListeVue* gauche, TListeVue* droite, const QString& toutes, int essais)
{
    TListe& dispo = modele(gauche);
    TListe& util = modele(droite);
    auto peinturesDispo = std::make_shared<Peintures>(gauche->viewport());
    auto peinturesUtil = std::make_shared<Peintures>(droite->viewport());
    EnBlocs r;
    r.entrees = dispo.taille() + util.taille();
    // Shared because the checks capture by copy and must all add to one list.
    auto nonRepeints = std::make_shared<QStringList>();
    // Filled in full before the actions take pointers to its elements.
    r.deplacements = {{QStringLiteral("Ctrl+Maj+Droite, sans recherche"), {}},
                      {QStringLiteral("Ctrl+Maj+Gauche, sans recherche"), {}},
                      {QStringLiteral("Ctrl+Maj+Droite, recherche « %1 » (toutes affichées)").arg(toutes), {}},
                      {QStringLiteral("Ctrl+Maj+Gauche, recherche « %1 » (toutes affichées)").arg(toutes), {}}};
    // The sum of both sides, so the first move may start with entries already on the right: all
    // must end up there.
    const int total = r.entrees;
    // Where every entry must stand after each move, and the finds it leaves for the next.
    const auto verifier = [=](const QString& nom, TListe* pleine, TListe* vide, std::function<void()> ensuite) {
        return [=] {
            if (pleine->taille() != total || vide->taille() != 0)
                throw std::runtime_error("le déplacement en bloc n'a pas déplacé toutes les entrées");
            // Counted, not thrown: the times of the other moves still tell something.
            if (peinturesDispo->nombre == 0 || peinturesUtil->nombre == 0)
                *nonRepeints << QStringLiteral("%1 (peintures : gauche %2, droite %3)")
                                    .arg(nom)
                                    .arg(peinturesDispo->nombre)
                                    .arg(peinturesUtil->nombre);
            peinturesDispo->nombre = peinturesUtil->nombre = 0;
            ensuite();
        };
    };
    const auto touche = [](TListeVue* vue, Qt::Key cle) {
        return [=] {
            QTest::keyClick(vue, cle, Qt::ControlModifier | Qt::ShiftModifier);
            QCoreApplication::processEvents();
        };
    };
    const auto rechercheToutes = [=] {
        rechercher(gauche, toutes);
        rechercher(droite, toutes);
    };
    const auto sansRecherche = [=] {
        gauche->fermerRecherche();
        droite->fermerRecherche();
    };
    QStringList copie;
    // A cycle: right, left, then the same with finds open, so each round starts and ends with
    // every entry on the left. The second check opens the finds for the third and fourth moves,
    // and the fourth check closes them.
    alterner(banc, essais,
             {{&r.deplacements[0].mesures, touche(gauche, Qt::Key_Right), verifier(r.deplacements[0].nom, &util, &dispo, [] {})},
              {&r.deplacements[1].mesures, touche(droite, Qt::Key_Left), verifier(r.deplacements[1].nom, &dispo, &util, rechercheToutes)},
              {&r.deplacements[2].mesures, touche(gauche, Qt::Key_Right), verifier(r.deplacements[2].nom, &util, &dispo, [] {})},
              {&r.deplacements[3].mesures, touche(droite, Qt::Key_Left), verifier(r.deplacements[3].nom, &dispo, &util, sansRecherche)},
              {&r.repeint,
               [=] {
                   gauche->viewport()->repaint();
                   droite->viewport()->repaint();
               }},
              {&r.copie, [&] {
                   copie.clear();
                   copie.reserve(dispo.taille());
                   // The copy comes after the fourth move, when the left list holds every entry
                   // again.
                   for (int ligne = 0; ligne < dispo.taille(); ++ligne)
                       copie.append(dispo.entree(ligne).texte);
               }}});
    r.nonRepeints = *nonRepeints;
    // Four moves per round, warm-up included: 3 essais give 16.
    r.deplacementsFaits = 4 * (essais + 1);
    return r;
}
