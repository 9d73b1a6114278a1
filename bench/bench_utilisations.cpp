// Times one item across every configuration on the large catalogue, through
// the window offscreen: the dialog of an article opened from the menu of its
// list until shown and painted, next to the bare fetch of the rows it shows;
// that article added to every configuration and removed from all of them in
// the dialog (every entry shown moved, Valider, "Oui"), next to the same
// change made set-based through the client library alone; then the clicks, keystrokes and moves in bulk that
// bench_fenetre times in the window's lists, in the dialog's and, in the same
// run, in the window's "Article" lists.
//
//   bench_utilisations DOSSIER PORT [ESSAIS]   (password in FB_MOTDEPASSE)
//
// DOSSIER and PORT: a server started by scripts/fbserveur.sh, filled as
// bench_pda fills it. Runs offscreen (QT_QPA_PLATFORM=offscreen);
// scripts/bench.sh does all of it.

#include "Commun.h"
#include "Listes.h"

#include "soutien/SoutienFenetre.h"
#include "ui/DialogueConfigurationsElement.h"
#include "ui/ListeAccessible.h"
#include "ui/ufrmPrincipale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

using soutien::controle;
using soutien::modele;

// Clicks per position of the selection: the dialog's list holds one entry per
// configuration, and the three positions take them from the same list.
constexpr int clicsParPosition = 600;

// "Oui" to every question, errors kept for the checks.
struct Reponses {
    QStringList erreurs;

    TInteractions interactions()
    {
        return {[](QWidget*, const QString&, const QString&, TReponse) { return TReponse::Oui; },
                [this](QWidget*, const QString& texte) { erreurs << texte; }, [](QWidget*, const QString&) {}, [] {}};
    }
    void verifier() const
    {
        if (!erreurs.isEmpty())
            throw std::runtime_error("la fenêtre a signalé : " + erreurs.first().toStdString());
    }
};

// Runs action on the dialog of an item's configurations once it is shown,
// from the event loop of its exec(), after a repaint of the whole dialog.
class SurDialogue : public QObject {
public:
    explicit SurDialogue(std::function<void(TDialogueConfigurationsElement&)> action) : m_action(std::move(action))
    {
        qApp->installEventFilter(this);
    }
    ~SurDialogue() override { qApp->removeEventFilter(this); }
    SurDialogue(const SurDialogue&) = delete;
    SurDialogue& operator=(const SurDialogue&) = delete;

protected:
    bool eventFilter(QObject* objet, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* d = qobject_cast<TDialogueConfigurationsElement*>(objet))
                QTimer::singleShot(0, d, [this, d] {
                    d->repaint();
                    m_action(*d);
                });
        return false;
    }

private:
    std::function<void(TDialogueConfigurationsElement&)> m_action;
};

// Wall time and the CPU of each side, at one moment.
struct Instant {
    Horloge::time_point mur;
    double client, serveur;
};

Instant maintenant(const Banc& banc) { return {Horloge::now(), cpuClient(), cpuProcessus(banc.pidServeur)}; }

void ajouter(Mesures& m, const Instant& debut, const Instant& fin)
{
    m.temps.ajouter(std::chrono::duration<double, std::milli>(fin.mur - debut.mur).count());
    m.client.ajouter(fin.client - debut.client);
    m.serveur.ajouter(fin.serveur - debut.serveur);
}

// Clicks, keystrokes and moves in bulk in a pair of lists, as bench_fenetre times them.
struct Listes {
    std::vector<Deplacements> deplacements;
    Frappes frappes;
    EnBlocs enBloc;
};

// The left list's find, then its moves in bulk, then clicks on bouton moving
// its entries; toutes: a text every label holds.
Listes mesurerListes(const Banc& banc, TListeVue* gauche, TListeVue* droite, QAbstractButton* bouton,
                     const QString& nom, const QString& toutes)
{
    Listes l;
    l.frappes = mesurerFrappes(banc, gauche, banc.essais);
    l.enBloc = mesurerEnBloc(banc, gauche, droite, toutes, banc.essais);
    const QString lignes = QStringLiteral("%1 (%2)").arg(nom).arg(modele(gauche).taille());
    l.deplacements = deplacerParClics(gauche, droite, bouton, lignes, clicsParPosition);
    return l;
}

struct Resultats {
    qint64 configurations = 0;
    qint64 lignesLues = 0;
    Mesures ouverture, lecture, ajout, retrait, plancherAjout, plancherRetrait;
    // From the menu's action to the reload of the configuration on display.
    Mesures cheminAjout;
    Listes dialogue, fenetre;
};

// An article no configuration uses.
qint64 articleLibre(fb::Connexion& c)
{
    const qint64 id = entiers(c, QStringLiteral("SELECT FIRST 1 ART_ID FROM ARTICLE a WHERE NOT EXISTS (SELECT 1 "
                                                "FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_TYPE = 3 AND PCDE_IDDATA = "
                                                "a.ART_ID) ORDER BY ART_ID"))
                          .value(0);
    if (id == 0)
        throw std::runtime_error("aucun article libre");
    return id;
}

Resultats mesurer(const Banc& banc, TfrmPrincipale& f, Reponses& reponses, fb::Connexion& surveillance,
                  qint64 article)
{
    Resultats r;
    const TAffectation& donnees = f.poste().donnees;
    r.configurations = donnees.lstStation.size();

    // The article selected in the list of the configuration on display that
    // holds it, then the action of that list's menu, as a click on it.
    // Selecting is untimed, and so is what the dialog does after its action
    // (the reload of the configuration on display after a write included).
    controle<QTabWidget>(f, "pc001")->setCurrentIndex(int(TCategorie::Article));
    const TCategorieDonnees& articles = donnees.categorie(TCategorie::Article);
    Instant debutOuverture;
    const auto ouvrir = [&](std::function<void(TDialogueConfigurationsElement&)> action) {
        QAction* configurations = nullptr;
        for (const char* nom : {"tvArticleDispo", "tvArticleUtil"}) {
            auto* vue = controle<TListeVue>(f, nom);
            TListe& liste = modele(vue);
            for (int ligne = 0; ligne < liste.taille() && !configurations; ++ligne)
                if (articles.elements.at(liste.entree(ligne).element).IDData == article) {
                    liste.selectionner(ligne);
                    configurations = vue->findChild<QMenu*>()->actions().last();
                }
        }
        if (!configurations)
            throw std::runtime_error("l'article n'est pas dans les listes de la configuration affichée");
        QCoreApplication::processEvents();
        bool ouvert = false;
        std::exception_ptr echec;  // thrown from the dialog's event loop, rethrown once it is over
        SurDialogue sur([&](TDialogueConfigurationsElement& d) {
            ouvert = true;
            try {
                action(d);
            } catch (...) {
                echec = std::current_exception();
                d.done(QDialog::Rejected);
            }
        });
        debutOuverture = maintenant(banc);
        configurations->trigger();
        if (echec)
            std::rethrow_exception(echec);
        reponses.verifier();
        if (!ouvert)
            throw std::runtime_error("le dialogue ne s'est pas ouvert");
    };
    const auto lignesDeLArticle = [&] {
        return entiers(surveillance, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_TYPE = 3 "
                                                    "AND PCDE_IDDATA = %1")
                                         .arg(article))
            .value(0);
    };
    const auto verifier = [&](qint64 attendues) {
        if (lignesDeLArticle() != attendues)
            throw std::runtime_error("l'écriture n'a pas laissé les lignes attendues");
    };
    const auto listes = [](TDialogueConfigurationsElement& d) {
        return std::pair{controle<TListeVue>(d, "tvNUtilisentPas"), controle<TListeVue>(d, "tvUtilisent")};
    };

    ClientBrut brut(banc);
    const TDefinitionCategorie& def = Categories[std::size_t(TCategorie::Article)];
    const QStringList lecture{QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                  .arg(QLatin1String(def.colonneLibelle), QLatin1String(def.table),
                                       QLatin1String(def.colonneCle))
                                  .arg(article),
                              TLecteur::instructionDetailsElement(TCategorie::Article, article).texte(),
                              TLecteur::instructionStations().texte()};
    // The same change set-based.
    const QStringList ajouts{ajoutATouteConfiguration(article)};
    const QStringList retraits{retraitDeTouteConfiguration(article)};

    // Every entry of one list to the other, "Oui"; then Valider, "Oui", timed
    // until written and the dialog closed.
    const auto ecrireTout = [&](Mesures& m, bool chauffe, bool ajout) {
        return [&, ajout, chauffe](TDialogueConfigurationsElement& d) {
            const auto [non, oui] = listes(d);
            TListeVue* source = ajout ? non : oui;
            if (modele(source).taille() != r.configurations)
                throw std::runtime_error("le dialogue ne montre pas toutes les configurations du côté attendu");
            QTest::keyClick(source, ajout ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
            QCoreApplication::processEvents();  // the lists repainted, as before the operator's next key
            auto* valider = controle<QAbstractButton>(d, "btnValider");
            banc.mesurer(m, chauffe, [&] { QTest::mouseClick(valider, Qt::LeftButton); });
        };
    };

    verifier(0);
    for (int i = 0; i <= banc.essais; ++i) {
        const bool chauffe = i == 0;
        // From "none uses it": the dialog opened and closed untouched, and the bare fetch.
        ouvrir([&](TDialogueConfigurationsElement& d) {
            const Instant fin = maintenant(banc);
            if (!chauffe)
                ajouter(r.ouverture, debutOuverture, fin);
            if (modele(listes(d).first).taille() != r.configurations)
                throw std::runtime_error("le dialogue ne montre pas toutes les configurations");
            d.reject();
        });
        banc.mesurer(r.lecture, chauffe, [&] { r.lignesLues = brut.lire(lecture); });
        // Added to all through the dialog, removed by the floor, added by the
        // floor, removed from all through the dialog.
        banc.mesurer(r.cheminAjout, chauffe, [&] { ouvrir(ecrireTout(r.ajout, chauffe, true)); });
        verifier(r.configurations);
        banc.mesurer(r.plancherRetrait, chauffe, [&] { brut.ecrire(retraits); });
        verifier(0);
        banc.mesurer(r.plancherAjout, chauffe, [&] { brut.ecrire(ajouts); });
        verifier(r.configurations);
        ouvrir(ecrireTout(r.retrait, chauffe, false));
        verifier(0);
    }
    // The dialog's lists, then the window's, the same way; nothing is written
    // (the window's moves stay pending).
    ouvrir([&](TDialogueConfigurationsElement& d) {
        const auto [non, oui] = listes(d);
        // Every configuration's name holds "configuration": each station has two.
        r.dialogue = mesurerListes(banc, non, oui, controle<QAbstractButton>(d, "btnAjouter"),
                                   QStringLiteral("N'utilisent pas"), QStringLiteral("configuration"));
        d.reject();
    });
    verifier(0);
    r.fenetre = mesurerListes(banc, controle<TListeVue>(f, "tvArticleDispo"), controle<TListeVue>(f, "tvArticleUtil"),
                              controle<QAbstractButton>(f, "btnArticle_Ajouter_Un"), QStringLiteral("Disponible"),
                              QStringLiteral("e"));
    return r;
}

void rapport(const Banc& banc, const Resultats& r, qint64 article)
{
    const QString fois = QStringLiteral("×");
    const QString ms = QStringLiteral("ms");
    const auto rapportMedianes = [](const Mesures& a, const Mesures& b) {
        return a.temps.mediane() / b.temps.mediane();
    };
    ecrire(QStringLiteral("\nUn article dans les %1 configurations (article %2), fenêtre hors écran (%3)")
               .arg(r.configurations)
               .arg(article)
               .arg(QGuiApplication::platformName()));
    entete(banc.essais);
    ligne(QStringLiteral("Menu « Configurations de … » → dialogue montré et peint"), r.ouverture);
    ligne(QStringLiteral("  plancher : lecture nue, client brut (%1 lignes)").arg(r.lignesLues), r.lecture);
    ligne(QStringLiteral("Ajout à toutes : Valider, « Oui » → écrit, dialogue fermé"), r.ajout);
    ligne(QStringLiteral("  plancher : même changement ensembliste, client brut"), r.plancherAjout);
    ligne(QStringLiteral("Retrait de toutes : Valider, « Oui » → écrit, dialogue fermé"), r.retrait);
    ligne(QStringLiteral("  plancher : même changement ensembliste, client brut"), r.plancherRetrait);
    ligne(QStringLiteral("Chemin entier d'un ajout, du menu au rechargement de la configuration affichée"),
          r.cheminAjout);

    const auto ecrireListes = [&](const QString& titre, const Listes& l) {
        ecrire(QStringLiteral("\n%1 : clics sur le chevron d'ajout, %2 par ligne :").arg(titre).arg(clicsParPosition));
        ecrireDeplacements(l.deplacements);
        ecrire(QStringLiteral("Frappes dans la recherche de la liste de gauche (%1 entrées), jusqu'au repeint :")
                   .arg(l.frappes.entrees));
        entete(banc.essais);
        for (const Frappe& f : l.frappes.frappes)
            ligne(QStringLiteral("  %1 → %2 affichées").arg(f.nom).arg(f.affichees), f.mesures);
        ligne(QStringLiteral("  plancher : balayage nu des libellés, même recherche (« crèm »)"), l.frappes.balayage);
        ligne(QStringLiteral("  plancher : repeint de la liste sans changement"), l.frappes.repeint);
        ecrire(QStringLiteral("Déplacements en bloc de toutes les entrées affichées (%1), « Oui », jusqu'au repeint :")
                   .arg(l.enBloc.entrees));
        entete(banc.essais);
        for (const EnBloc& d : l.enBloc.deplacements)
            ligne(QStringLiteral("  ") + d.nom, d.mesures);
        ligne(QStringLiteral("  plancher : repeint des deux listes sans changement"), l.enBloc.repeint);
        l.enBloc.ecrireNonRepeints();
    };
    ecrireListes(QStringLiteral("Listes du dialogue"), r.dialogue);
    ecrireListes(QStringLiteral("Listes « Article » de la fenêtre, même essai"), r.fenetre);

    separateur();
    ecrire(QStringLiteral("Objectifs (médianes ; mesure / limite) :"));
    const QString apparie = QStringLiteral("  même rapport, apparié (médiane des rapports par essai)");
    objectif(QStringLiteral("Ouverture du dialogue ≤ 1,2 × la lecture nue"), rapportMedianes(r.ouverture, r.lecture),
             1.2, fois);
    objectif(apparie, rapportApparie(r.ouverture, r.lecture), 1.2, fois);
    objectif(QStringLiteral("Ajout à toutes ≤ 1,5 × le plancher ensembliste"),
             rapportMedianes(r.ajout, r.plancherAjout), 1.5, fois);
    objectif(apparie, rapportApparie(r.ajout, r.plancherAjout), 1.5, fois);
    objectif(QStringLiteral("Retrait de toutes ≤ 1,5 × le plancher ensembliste"),
             rapportMedianes(r.retrait, r.plancherRetrait), 1.5, fois);
    objectif(apparie, rapportApparie(r.retrait, r.plancherRetrait), 1.5, fois);
    // The window's own targets for its lists (bench_fenetre), and the dialog's
    // figures next to those of the window's lists in the same run.
    const auto pireClic = [](const Listes& l, double (*mesure)(const Deplacements&)) {
        double pire = 0;
        for (const Deplacements& d : l.deplacements)
            pire = std::max(pire, mesure(d));
        return pire;
    };
    const auto centile99 = [](const Deplacements& d) { return d.mur.quantile(0.99); };
    const auto mediane = [](const Deplacements& d) { return d.mur.mediane(); };
    const auto cpuMediane = [](const Deplacements& d) { return d.cpu.mediane(); };
    const auto cpuMax = [](const Deplacements& d) { return d.cpu.max(); };
    objectif(QStringLiteral("Clic du chevron + repeint < 2 ms, 99e centile de la pire ligne"),
             pireClic(r.dialogue, centile99) / 1000, 2, ms);
    objectif(QStringLiteral("  (temps CPU du fil, maximum : hors préemption)"), pireClic(r.dialogue, cpuMax) / 1000, 2,
             ms);
    objectif(QStringLiteral("Frappe dans une recherche < 30 ms, pire médiane"), r.dialogue.frappes.pire(), 30, ms);
    objectif(QStringLiteral("Déplacement en bloc + repeint < 100 ms, pire médiane"), r.dialogue.enBloc.pire(), 100,
             ms);
    ecrire(QStringLiteral("Dialogue / fenêtre, même essai, pires médianes : clic %1 × (CPU du fil %2 ×), frappe %3 ×, "
                          "en bloc %4 ×")
               .arg(pireClic(r.dialogue, mediane) / pireClic(r.fenetre, mediane), 0, 'f', 2)
               .arg(pireClic(r.dialogue, cpuMediane) / pireClic(r.fenetre, cpuMediane), 0, 'f', 2)
               .arg(r.dialogue.frappes.pire() / r.fenetre.frappes.pire(), 0, 'f', 2)
               .arg(r.dialogue.enBloc.pire() / r.fenetre.enBloc.pire(), 0, 'f', 2));
}

int executerBanc(const Banc& banc)
{
    fb::Connexion surveillance;
    surveillance.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
    remplir(surveillance, nombreArticles);
    const qint64 article = articleLibre(surveillance);
    const ProgramData donnees(banc);
    qputenv("PROGRAMDATA", donnees.chemin().toUtf8());
    Reponses reponses;
    TfrmPrincipale fenetre(reponses.interactions());
    fenetre.show();
    QCoreApplication::processEvents();
    reponses.verifier();
    const Resultats r = mesurer(banc, fenetre, reponses, surveillance, article);
    rapport(banc, r, article);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    accessibilite::installer();
    taireAvertissementsHorsEcran();
    return lancerBanc("bench_utilisations", executerBanc);
}
