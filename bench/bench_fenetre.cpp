// Times the window on the large catalogue: a click in the station list until
// the lists are drawn, the first opening on a fresh connection, moves through
// the add picture, saves of 100,000 changes; measures the peak memory of the
// real program and how soon Orca speaks its article list; then does the same
// with ten times the articles. Each next to what the layers below take in the
// same run.
//
//   bench_fenetre DOSSIER PORT DOSSIER2 PORT2 [ESSAIS]   (password in FB_MOTDEPASSE)
//
// DOSSIER and PORT: a server started by scripts/fbserveur.sh, filled like
// bench_pda's. DOSSIER2 and PORT2: a second one on an empty database, which the
// program's empty run uses before it is filled with the million articles.
// Runs offscreen (QT_QPA_PLATFORM=offscreen); scripts/bench.sh does all of it.
// With BENCH_FENETRE_ENREGISTREMENT_SEUL=1 only the saves are measured.

#include "Commun.h"
#include "Listes.h"

#include "demarrage/Demarrage.h"
#include "soutien/Bureau.h"
#include "soutien/Orca.h"
#include "soutien/SessionX.h"
#include "soutien/SoutienFenetre.h"
#include "ui/ListeAccessible.h"
#include "ui/ufrmPrincipale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int articlesDixFois = 1000000;
constexpr int essaisDixFois = 3;
constexpr int deplacementsParPosition = 1000;

// Answers that never wait for anyone: "Oui" to moving the entries shown, and
// to Valider's question while a measure waits for it (oui, called first);
// "Non" to any other question; errors kept for the checks.
struct Reponses {
    int questions = 0;
    QStringList erreurs;
    std::function<void()> oui;

    TInteractions interactions()
    {
        return {[this](QWidget*, const QString& question, const QString&, TReponse) {
                    ++questions;
                    if (oui && question == QStringLiteral("Etes-vous sûr(e) de vouloir valider cette configuration ?")) {
                        oui();
                        return TReponse::Oui;
                    }
                    return question.contains(QStringLiteral("entrées affichées")) ? TReponse::Oui : TReponse::Non;
                },
                [this](QWidget*, const QString& texte) { erreurs << texte; }, [](QWidget*, const QString&) {}, [] {}};
    }
    void verifier() const
    {
        if (!erreurs.isEmpty())
            throw std::runtime_error("la fenêtre a signalé : " + erreurs.first().toStdString());
    }
};

using soutien::controle;
using soutien::ligneDeConfiguration;
using soutien::modele;

// Shows the "Article" page: its 100,000-entry lists are the ones drawn.
void pageArticle(TfrmPrincipale& f)
{
    controle<QTabWidget>(f, "pc001")->setCurrentIndex(int(TCategorie::Article));
    QCoreApplication::processEvents();
}

// Brings the entry of the configuration into view; returns where to click it.
QPoint placeStation(TfrmPrincipale& f, qint64 idPDAC)
{
    auto* tv = controle<TListeVue>(f, "tvStation");
    const QModelIndex index = tv->model()->index(ligneDeConfiguration(f.poste().donnees, idPDAC), 0);
    tv->scrollTo(index);
    QCoreApplication::processEvents();
    return tv->visualRect(index).center();
}

void verifierAffichee(const TfrmPrincipale& f, const Reponses& r, qint64 idPDAC)
{
    r.verifier();
    if (f.poste().configurationAffichee() != idPDAC)
        throw std::runtime_error("le clic n'a pas chargé la configuration voulue");
}

// A click on the configuration in the station list until the window is drawn
// again: the load, the pending events, then a repaint of the whole window.
Action clicStation(TfrmPrincipale& f, Reponses& r, qint64 idPDAC, Mesures& m)
{
    auto* tv = controle<TListeVue>(f, "tvStation");
    const QPoint point = placeStation(f, idPDAC);
    auto dispo = std::make_shared<Peintures>(controle<TListeVue>(f, "tvArticleDispo")->viewport());
    auto util = std::make_shared<Peintures>(controle<TListeVue>(f, "tvArticleUtil")->viewport());
    return {&m,
            [&f, tv, point] {
                QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, point);
                QCoreApplication::processEvents();
                f.repaint();
            },
            [&f, &r, idPDAC, dispo, util] {
                verifierAffichee(f, r, idPDAC);
                if (dispo->nombre == 0 || util->nombre == 0)
                    throw std::runtime_error("les listes d'articles n'ont pas été repeintes");
                dispo->nombre = util->nombre = 0;
            }};
}

qint64 elementsDeLaBase(fb::Connexion& c)
{
    return entiers(c, QStringLiteral("SELECT (SELECT COUNT(*) FROM ARTICLE_SECTEUR) + (SELECT COUNT(*) FROM "
                                     "ARTICLE_GROUPE) + (SELECT COUNT(*) FROM ARTICLE) + (SELECT COUNT(*) FROM FILTRE) "
                                     "FROM RDB$DATABASE"))
        .value(0);
}

long statutKo(const QString& pid, const char* champ)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(champ))
            return l.mid(qstrlen(champ)).trimmed().split(' ').first().toLong();
    return -1;
}

// Rows read so far by the attachment of that process, -1 while it has none or
// one of its statements runs.
qint64 lignesLuesAuRepos(fb::Connexion& surveillance, const QString& pid)
{
    return entiers(surveillance,
                   QStringLiteral("SELECT r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS a "
                                  "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID "
                                  "WHERE a.MON$REMOTE_PID = %1 AND NOT EXISTS (SELECT 1 FROM MON$STATEMENTS s "
                                  "WHERE s.MON$ATTACHMENT_ID = a.MON$ATTACHMENT_ID AND s.MON$STATE = 1)")
                       .arg(pid))
        .value(0, -1);
}

struct Empreinte {
    double picMio = 0;
    double secondes = 0;  // start until idle
};

// The real program as a child, against a server, ended with the benchmark.
class Programme {
public:
    // Offscreen, or on the X server of DISPLAY in a desktop with its
    // accessibility bridge on, as a screen reader has it.
    Programme(const Banc& serveur, const soutien::Bureau* bureau) : m_donnees(serveur)
    {
        QProcessEnvironment env = bureau ? bureau->environnement() : QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PROGRAMDATA"), m_donnees.chemin());
        if (bureau)
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        else
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_programme.setProcessEnvironment(env);
        m_programme.setProcessChannelMode(QProcess::MergedChannels);
        m_chrono.start();
        m_programme.start(QStringLiteral(PROGRAMME), {});
        if (!m_programme.waitForStarted())
            throw std::runtime_error("configuration-pda ne démarre pas");
        m_pid = QString::number(m_programme.processId());
        m_suivi = std::make_unique<SuiviEnfant>(m_programme.processId());
    }
    ~Programme()
    {
        if (m_programme.state() != QProcess::NotRunning) {
            m_programme.kill();
            m_programme.waitForFinished();
        }
    }
    Programme(const Programme&) = delete;
    Programme& operator=(const Programme&) = delete;

    qint64 pid() const { return m_programme.processId(); }
    long picKo() const { return statutKo(m_pid, "VmHWM:"); }

    // Until its attachment has read at least lignesAttendues rows and runs
    // nothing, and neither its CPU time nor its peak moved for a second.
    // Returns the seconds since its start.
    double attendreRepos(fb::Connexion& surveillance, qint64 lignesAttendues)
    {
        double cpu = -1;
        long pic = -1;
        QElapsedTimer calme;
        for (;;) {
            if (m_programme.waitForFinished(100))
                throw echec(QStringLiteral("configuration-pda s'est arrêté (code %1)").arg(m_programme.exitCode()));
            m_sortie += m_programme.readAll();
            if (m_chrono.elapsed() > 600000)
                throw echec(QStringLiteral("configuration-pda pas au repos après 10 minutes"));
            const double c = cpuProcessus(m_pid);
            const long p = picKo();
            if (c != cpu || p != pic) {
                cpu = c;
                pic = p;
                calme.start();
                continue;
            }
            if (calme.elapsed() < 1000)
                continue;
            if (lignesLuesAuRepos(surveillance, m_pid) >= lignesAttendues)
                return (m_chrono.elapsed() - calme.elapsed()) / 1000.0;
            calme.start();
        }
    }

    // Once loaded, until its window is on the X server's screen and it is idle
    // again, having drawn it (the window manager may map it late).
    double attendreFenetreX(fb::Connexion& surveillance, qint64 lignesAttendues)
    {
        soutien::fenetreX(QStringLiteral("Configuration"));
        return attendreRepos(surveillance, lignesAttendues);
    }

    void terminerParSigterm()
    {
        ::kill(m_programme.processId(), SIGTERM);
        if (!m_programme.waitForFinished(20000))
            throw echec(QStringLiteral("configuration-pda ne s'arrête pas sur SIGTERM"));
        if (m_programme.exitStatus() != QProcess::NormalExit || m_programme.exitCode() != 128 + SIGTERM)
            throw echec(QStringLiteral("configuration-pda : fin inattendue sur SIGTERM (code %1)")
                            .arg(m_programme.exitCode()));
    }

    void attendreFin()
    {
        if (!m_programme.waitForFinished(60000) || m_programme.exitStatus() != QProcess::NormalExit ||
            m_programme.exitCode() != 0)
            throw echec(QStringLiteral("configuration-pda ne s'est pas terminé normalement"));
    }

    std::runtime_error echec(const QString& texte)
    {
        m_programme.kill();
        m_programme.waitForFinished();
        m_sortie += m_programme.readAll();
        return std::runtime_error(
            (texte + QStringLiteral(" ; sortie : ") + QString::fromLocal8Bit(m_sortie)).toStdString());
    }

private:
    ProgramData m_donnees;
    QProcess m_programme;
    QString m_pid;
    std::unique_ptr<SuiviEnfant> m_suivi;
    QElapsedTimer m_chrono;
    QByteArray m_sortie;
};

// The real program against this server, offscreen or on the X server, until it
// has loaded and gone idle; then its peak resident size, and SIGTERM.
Empreinte empreinteProgramme(const Banc& serveur, fb::Connexion& surveillance, qint64 lignesAttendues,
                             const soutien::Bureau* bureau = nullptr)
{
    Programme programme(serveur, bureau);
    double secondes = programme.attendreRepos(surveillance, lignesAttendues);
    if (bureau)
        secondes = programme.attendreFenetreX(surveillance, lignesAttendues);
    const long picKo = programme.picKo();
    programme.terminerParSigterm();
    return {picKo / 1024.0, secondes};
}

struct EmpreinteRecherche {
    Empreinte avant;  // loaded and idle
    double rechercheMio = 0;  // the same with the find typed
};

// An article of "Disponible" that a find for its whole label shows alone, and
// that is not the entry selected there: Return moves it only if the find is open.
struct ArticleCherche {
    qint64 id = 0;
    QString libelle;
};

ArticleCherche articleACherche(const TCategorieDonnees& articles)
{
    for (int ligne = 1; ligne < articles.dispo.taille(); ++ligne) {
        const TEnr_Data& e = articles.elements.at(articles.dispo.entree(ligne).element);
        bool ascii = true;
        for (QChar c : e.Libelle)
            ascii = ascii && c.unicode() < 128;
        if (!ascii)
            continue;
        const TRecherche recherche(e.Libelle);
        int trouves = 0;
        for (const TEnr_Data& autre : articles.elements)
            trouves += recherche.trouveDans(autre.Libelle);
        if (trouves == 1)
            return {e.IDData, e.Libelle};
    }
    throw std::runtime_error("aucun libellé d'article propre à un seul article");
}

// A list of the program read by the screen reader of the tests, in the desktop.
void lireAuLecteur(const soutien::Bureau& bureau, const QString& liste)
{
    QProcess lecteur;
    lecteur.setProcessEnvironment(bureau.environnement());
    soutien::lancerLecteur(lecteur, {liste});
    if (!lecteur.waitForFinished(60000) || lecteur.exitStatus() != QProcess::NormalExit || lecteur.exitCode() != 0)
        throw std::runtime_error("le lecteur d'écran ne lit pas « " + liste.toStdString() +
                                 " » : " + lecteur.readAllStandardError().toStdString());
}

// The real program on the X server, its accessibility bridge on and a screen
// reader reading it, driven by its keys as an operator would: loaded and idle,
// then a find typed in "Disponible" of the article page, until idle again.
// Return then moves what it shows, and Alt+F4 with "Oui" saves that: the
// detail row of that very article in the database shows the find was open.
// The row is deleted again.
EmpreinteRecherche empreinteAvecRecherche(const Banc& serveur, const soutien::Bureau& bureau,
                                          fb::Connexion& surveillance, qint64 lignesAttendues, qint64 configuration,
                                          const ArticleCherche& article)
{
    const auto lignesDeLArticle = [&] {
        return entiers(surveillance, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE "
                                                    "PCDE_IDPDAC = %1 AND PCDE_TYPE = 3 AND PCDE_IDDATA = %2")
                                         .arg(configuration)
                                         .arg(article.id))
            .value(0);
    };
    if (lignesDeLArticle() != 0)
        throw std::runtime_error("l'article cherché est déjà utilisé");
    EmpreinteRecherche e;
    Programme programme(serveur, &bureau);
    programme.attendreRepos(surveillance, lignesAttendues);
    programme.attendreFenetreX(surveillance, lignesAttendues);
    lireAuLecteur(bureau, QStringLiteral("Utilisé (Secteur)"));
    e.avant.secondes = programme.attendreRepos(surveillance, lignesAttendues);
    e.avant.picMio = programme.picKo() / 1024.0;
    soutien::xdotool({"windowactivate", "--sync", soutien::fenetreX(QStringLiteral("Configuration"))});
    // From Quitter: Valider, the stations, the tabs; two pages on; "Disponible".
    soutien::xdotool({"key", "--delay", "60", "Tab", "Tab", "Tab", "Right", "Right", "Tab", "ctrl+f"});
    soutien::xdotool({"type", "--delay", "60", article.libelle});
    programme.attendreRepos(surveillance, lignesAttendues);
    e.rechercheMio = programme.picKo() / 1024.0;
    soutien::xdotool({"key", "Return", "alt+F4"});
    const QString question = soutien::fenetreX(QStringLiteral("Confirmer"));
    soutien::xdotool({"windowactivate", "--sync", question, "key", "o"});
    programme.attendreFin();
    if (lignesDeLArticle() != 1)
        throw std::runtime_error("la recherche tapée au clavier n'a pas déplacé l'article cherché");
    executer(surveillance, {QStringLiteral("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 AND "
                                           "PCDE_TYPE = 3 AND PCDE_IDDATA = %2")
                                .arg(configuration)
                                .arg(article.id)});
    return e;
}

// What Orca, the operators' screen reader, says of the article list
// "Disponible" of the first configuration, and how long after the key: Tab
// into the list (its name, its size, its entry), then Home, Down, End and Up
// in it (the entry reached). The floor: Shift+Tab from the list to the tabs, a
// control of Qt's own, in the same runs. Then the program's peak.
struct ParolesOrca {
    int entrees = 0;
    Serie liste, deplacements, plancher;  // ms
    double picMio = 0;
};

ParolesOrca mesurerOrca(const Banc& serveur, const soutien::Bureau& bureau, fb::Connexion& surveillance,
                        qint64 lignesAttendues, const TCategorieDonnees& articles)
{
    ParolesOrca p;
    p.entrees = articles.dispo.taille();
    const auto entree = [&](int ligne) {
        return articles.elements.at(articles.dispo.entree(ligne).element).Libelle + QLatin1Char('.');
    };
    soutien::Orca orca(bureau.environnement());
    Programme programme(serveur, &bureau);
    programme.attendreRepos(surveillance, lignesAttendues);
    programme.attendreFenetreX(surveillance, lignesAttendues);
    const auto entendre = [&](const QStringList& paroles) {
        if (!orca.attendre(paroles))
            throw programme.echec(QStringLiteral("Orca n'a pas dit « %1 » ; il a dit : %2")
                                      .arg(paroles.join(QStringLiteral(" ; ")), QString::fromStdString(orca.paroles())));
    };
    // The first round warms up: its times are dropped.
    bool chauffe = true;
    const auto mesurer = [&](Serie& s, const char* touche, const QStringList& paroles) {
        const double ms = chronometrer([&] {
            soutien::xdotool({"key", touche});
            entendre(paroles);
        });
        if (!chauffe)
            s.ajouter(ms);
    };
    entendre({QStringLiteral("Quitter push button.")});
    // From Quitter: Valider, the stations, the tabs; two pages on.
    soutien::xdotool({"key", "--delay", "60", "Tab", "Tab", "Tab", "Right", "Right"});
    entendre({QStringLiteral("Article page tab.")});
    const QString taille = QStringLiteral("table with %1 rows 1 column").arg(p.entrees);
    for (int essai = 0; essai <= serveur.essais; ++essai, chauffe = false) {
        mesurer(p.liste, "Tab", {QStringLiteral("Disponible (Article)"), taille, entree(0)});
        mesurer(p.deplacements, "End", {entree(p.entrees - 1)});
        mesurer(p.deplacements, "Home", {entree(0)});
        mesurer(p.deplacements, "Down", {entree(1)});
        mesurer(p.deplacements, "Up", {entree(0)});
        mesurer(p.plancher, "shift+Tab", {QStringLiteral("Article page tab list.")});
    }
    p.picMio = programme.picKo() / 1024.0;
    programme.terminerParSigterm();
    return p;
}

// Clicks on the add picture of the article page.
std::vector<Deplacements> deplacerParLaFenetre(TfrmPrincipale& f, const QString& configuration)
{
    return deplacerParClics(controle<TListeVue>(f, "tvArticleDispo"), controle<TListeVue>(f, "tvArticleUtil"),
                            controle<QAbstractButton>(f, "btnArticle_Ajouter_Un"), configuration,
                            deplacementsParPosition);
}

// Ctrl+Z on "Utilisé" taking back a move of every entry shown (Ctrl+Shift+Right
// on "Disponible", "Oui" to the question), each until both lists are
// repainted, without and then with finds that show them all ("e"): each round
// times the move then its undo, the same way, so each undo is set next to its own move.
struct Annulations {
    int entrees = 0;
    Mesures deplacement, annulation, deplacementRecherche, annulationRecherche;
};

Annulations mesurerAnnulations(const Banc& banc, TfrmPrincipale& f, int essais)
{
    auto* vueDispo = controle<TListeVue>(f, "tvArticleDispo");
    auto* vueUtil = controle<TListeVue>(f, "tvArticleUtil");
    TListe* dispo = &modele(vueDispo);
    TListe* util = &modele(vueUtil);
    auto peinturesDispo = std::make_shared<Peintures>(vueDispo->viewport());
    auto peinturesUtil = std::make_shared<Peintures>(vueUtil->viewport());
    Annulations r;
    r.entrees = dispo->taille();
    const int total = dispo->taille() + util->taille();
    // The keys reach a list through the window's shortcuts only when it has the focus.
    QApplication::setActiveWindow(&f);
    vueUtil->setFocus();
    const auto touche = [](TListeVue* vue, Qt::Key cle, Qt::KeyboardModifiers modificateurs) {
        return [=] {
            QTest::keyClick(vue, cle, modificateurs);
            QCoreApplication::processEvents();
        };
    };
    const auto deplacer = touche(vueDispo, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    const auto annuler = touche(vueUtil, Qt::Key_Z, Qt::ControlModifier);
    const auto verifier = [=](int dansDispo, std::function<void()> ensuite) {
        return [=] {
            if (dispo->taille() != dansDispo || util->taille() != total - dansDispo)
                throw std::runtime_error("le déplacement en bloc ou son annulation n'a pas déplacé toutes les entrées");
            if (peinturesDispo->nombre == 0 || peinturesUtil->nombre == 0)
                throw std::runtime_error("les listes n'ont pas été repeintes après le déplacement ou son annulation");
            peinturesDispo->nombre = peinturesUtil->nombre = 0;
            ensuite();
        };
    };
    const auto rechercheE = [=] {
        rechercher(vueDispo, QStringLiteral("e"));
        rechercher(vueUtil, QStringLiteral("e"));
        vueUtil->setFocus();
    };
    const auto sansRecherche = [=] {
        vueDispo->fermerRecherche();
        vueUtil->fermerRecherche();
    };
    alterner(banc, essais,
             {{&r.deplacement, deplacer, verifier(0, [] {})},
              {&r.annulation, annuler, verifier(r.entrees, rechercheE)},
              {&r.deplacementRecherche, deplacer, verifier(0, [] {})},
              {&r.annulationRecherche, annuler, verifier(r.entrees, sansRecherche)}});
    return r;
}

void cliquerStation(TfrmPrincipale& f, Reponses& r, qint64 idPDAC)
{
    const QPoint point = placeStation(f, idPDAC);
    QTest::mouseClick(controle<TListeVue>(f, "tvStation")->viewport(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
    verifierAffichee(f, r, idPDAC);
}

QString tailles(TfrmPrincipale& f)
{
    return QStringLiteral("dispo %1, util %2")
        .arg(modele(controle<TListeVue>(f, "tvArticleDispo")).taille())
        .arg(modele(controle<TListeVue>(f, "tvArticleUtil")).taille());
}

// Shows of the progress dialog with the total it shows, and paints of its bar.
class SuiviProgression : public QObject {
public:
    SuiviProgression() { qApp->installEventFilter(this); }
    int vues = 0;
    int total = 0;
    int peintures = 0;

protected:
    bool eventFilter(QObject* objet, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<TProgression*>(objet)) {
            ++vues;
            total = objet->findChild<QProgressBar*>()->maximum();
        } else if (e->type() == QEvent::Paint && qobject_cast<TProgression*>(objet->parent())) {
            peintures += qobject_cast<QProgressBar*>(objet) != nullptr;
        }
        return false;
    }
};

struct EnregistrementsFenetre {
    Mesures fenetre, rechargement, plancher;
    Serie peintures;  // of the progress bar, in each save
};

// Saves of 100,000 changes from the window, next to the same swap written
// set-based through the client library alone, in the same rounds, each forth
// then back after the same reload (a click on the large configuration). The
// window's: every article swapped in its lists, a click on Valider, timed
// from "Oui" until the rows are committed, which is when the reload begins by
// emptying the first list; the reload, until the click's events are handled,
// apart.
EnregistrementsFenetre mesurerEnregistrements(const Banc& banc, TfrmPrincipale& f, Reponses& r,
                                              fb::Connexion& surveillance)
{
    EnregistrementsFenetre e;
    ClientBrut brut(banc);
    TAffectation& donnees = const_cast<TPoste&>(f.poste()).donnees;
    auto* valider = controle<QAbstractButton>(f, "btnValider");
    const std::array<QStringList, 2> sens = echangeEnsembliste();

    std::optional<Releve> oui, valide;
    r.oui = [&] { oui = banc.relever(); };
    QObject garde;
    QObject::connect(&donnees.categorie(Categories[0].categorie).dispo, &QAbstractItemModel::modelAboutToBeReset,
                     &garde, [&] {
                         if (oui && !valide)
                             valide = banc.relever();
                     });
    SuiviProgression progression;
    const auto enregistrer = [&](bool chauffe) {
        echangerArticles(donnees);
        if (f.poste().intentionsEnregistrement().nombre() != nombreArticles)
            throw std::runtime_error("l'enregistrement n'écrirait pas le nombre de changements attendu");
        oui.reset();
        valide.reset();
        progression.vues = progression.total = progression.peintures = 0;
        const int questions = r.questions;
        QTest::mouseClick(valider, Qt::LeftButton);
        QCoreApplication::processEvents();
        const Releve fin = banc.relever();
        r.verifier();
        if (r.questions != questions + 1 || !oui || !valide || f.poste().donnees.bStationModifiee)
            throw std::runtime_error("Valider n'a pas enregistré puis rechargé");
        if (progression.vues != 1 || progression.total != nombreArticles)
            throw std::runtime_error("le dialogue d'avancement n'a pas montré le total");
        if (chauffe)
            return;
        e.fenetre.ajouter(*oui, *valide);
        e.rechargement.ajouter(*valide, fin);
        e.peintures.ajouter(progression.peintures);
    };

    // In an order that turns round by round.
    for (int i = 0; i <= essaisGrandsEnregistrements; ++i) {
        const bool chauffe = i == 0;
        for (int j = 0; j < 2; ++j) {
            const bool parLaFenetre = (i + j) % 2 == 0;
            for (int s = 0; s < 2; ++s) {
                cliquerStation(f, r, grandeConfiguration);
                if (parLaFenetre)
                    enregistrer(chauffe);
                else
                    banc.mesurer(e.plancher, chauffe, [&] { brut.ecrire(sens[size_t(s)]); });
                verifierArticlesUtilises(surveillance, s == 0);
            }
        }
    }
    r.oui = nullptr;
    return e;
}

const QString nomEnregistrementFenetre = QStringLiteral("Valider, « Oui » → lignes validées");

// The saves from the window next to their floors; returns the medians against the best.
GrandEnregistrement ecrireEnregistrements(const EnregistrementsFenetre& e)
{
    ecrire(QStringLiteral("\nEnregistrements de %1 changements d'articles depuis la fenêtre (%2 retraits, %2 ajouts), "
                          "dialogue d'avancement montré, aller et retour, %3 essais après un de chauffe :")
               .arg(nombreArticles)
               .arg(nombreArticles / 2)
               .arg(essaisGrandsEnregistrements));
    const GrandEnregistrement g = comparerAuPlancher(nomEnregistrementFenetre, e.fenetre, e.plancher);
    ligne(QStringLiteral("  rechargement qui suit, à part"), e.rechargement);
    ligneValeur(QStringLiteral("  peintures de la barre d'avancement par enregistrement, médiane"),
                e.peintures.mediane(), QString());
    return g;
}

// The server the windows created from now on connect to.
void utiliser(const ProgramData& donnees) { qputenv("PROGRAMDATA", donnees.chemin().toUtf8()); }

// The window of the program on this server, on the article page.
std::unique_ptr<TfrmPrincipale> ouvrirFenetre(const ProgramData& donnees, Reponses& r)
{
    utiliser(donnees);
    auto f = std::make_unique<TfrmPrincipale>(r.interactions());
    f->show();
    QCoreApplication::processEvents();
    r.verifier();
    pageArticle(*f);
    return f;
}

struct Chargements {
    Mesures clic, seule, lecture, isqlDemarrage, isqlLecture;
    Serie isqlNette;
    qint64 lignes = 0;
    QString tailles;
    qint64 pagesCache = 0;
    qint64 pagesLues = 0;  // by one more bare fetch, outside the server's page cache

    double plancher() const
    {
        return isqlNette.valeurs.empty() ? lecture.temps.mediane()
                                         : std::min(lecture.temps.mediane(), isqlNette.mediane());
    }
};

// Pages the server has read for this connection from outside its page cache.
qint64 pagesLues(fb::Connexion& c)
{
    return entiers(c, QStringLiteral("SELECT i.MON$PAGE_READS FROM MON$ATTACHMENTS a JOIN MON$IO_STATS i "
                                     "ON i.MON$STAT_ID = a.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
        .value(0);
}

// The large configuration: a click in the window next to ChargerConfiguration
// alone and the bare fetch of its statements, and isql-fb running them if asked.
Chargements mesurerChargements(const Banc& banc, TfrmPrincipale& f, Reponses& r, TPoste& poste, bool isql)
{
    Chargements c;
    const QStringList chargement = instructionsChargement(grandeConfiguration);
    const Script trivial({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    const Script lecture(QStringList{QStringLiteral("SET HEADING OFF")} + chargement);
    std::vector<Action> actions{clicStation(f, r, grandeConfiguration, c.clic),
                                {&c.seule, [&] { afficher(poste, grandeConfiguration); }},
                                {&c.lecture, [&] { c.lignes = lireChargement(poste.base.dbZelvor, chargement); }}};
    if (isql) {
        actions.push_back({&c.isqlDemarrage, [&] { banc.isql(trivial.chemin()); }});
        actions.push_back({&c.isqlLecture, [&] { banc.isql(lecture.chemin()); }});
    }
    alterner(banc, banc.essais, actions);
    if (isql)
        c.isqlNette = moins(c.isqlLecture.temps, c.isqlDemarrage.temps.mediane());
    c.tailles = tailles(f);
    fb::Connexion& connexion = poste.base.dbZelvor;
    c.pagesCache = entiers(connexion, QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE")).value(0);
    const qint64 avant = pagesLues(connexion);
    lireChargement(connexion, chargement);
    c.pagesLues = pagesLues(connexion) - avant;
    return c;
}

struct Ouvertures {
    Mesures fenetre, connecterBase, brute, isql;
    qint64 lignes = 0;
};

// A first load on a fresh connection: the window created until shown and
// painted, ConnecterBase alone, and the same statements on a bare connection
// and through isql-fb. What each opened is closed untimed.
Ouvertures mesurerOuvertures(const Banc& banc, const ProgramData& donnees, qint64 premiere)
{
    utiliser(donnees);
    Ouvertures o;
    const QStringList chargement = instructionsChargement(premiere);
    const Script lecture(QStringList{QStringLiteral("SET HEADING OFF"), TLecteur::instructionStations().texte()} + chargement);
    std::unique_ptr<TfrmPrincipale> fenetre;
    std::unique_ptr<TPoste> poste;
    std::unique_ptr<fb::Connexion> brute;
    Reponses reponses;
    alterner(banc, banc.essais,
             {{&o.fenetre,
               [&] {
                   fenetre = std::make_unique<TfrmPrincipale>(reponses.interactions());
                   fenetre->show();
                   QCoreApplication::processEvents();
                   fenetre->repaint();
               },
               [&] {
                   verifierAffichee(*fenetre, reponses, premiere);
                   if (!fenetre->windowHandle()->isExposed())
                       throw std::runtime_error("la fenêtre n'est pas exposée après les événements");
                   fenetre.reset();
               }},
              {&o.connecterBase,
               [&] {
                   poste = std::make_unique<TPoste>();
                   TEnr_Config config;
                   ConnecterBase(*poste, config, QCoreApplication::applicationDirPath());
               },
               [&] {
                   if (poste->configurationAffichee() != premiere)
                       throw std::runtime_error("ConnecterBase n'a pas chargé la première configuration");
                   poste.reset();
               }},
              {&o.brute,
               [&] {
                   brute = std::make_unique<fb::Connexion>();
                   brute->ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
                   o.lignes = lireSansGarder(*brute, TLecteur::instructionStations().texte(), {"STA_ID", "PDAC_ID"}, {"STA_NOM"});
                   o.lignes += lireChargement(*brute, chargement);
               },
               [&] { brute.reset(); }},
              {&o.isql, [&] { banc.isql(lecture.chemin()); }}});
    return o;
}

int executerBanc(const Banc& banc, const Banc& banc2)
{
    auto poste = std::make_unique<TPoste>();
    poste->base.dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
    remplir(poste->base.dbZelvor, nombreArticles);
    const qint64 elements = elementsDeLaBase(poste->base.dbZelvor);
    poste->ChargerStations();
    const qint64 premiere = poste->donnees.lstStation.at(0).IDPDAC;
    if (premiere == grandeConfiguration)
        throw std::runtime_error("la grande configuration ne doit pas être la première de la liste");
    const ProgramData donnees(banc);

    Reponses reponses;
    auto fenetre = ouvrirFenetre(donnees, reponses);
    if (qEnvironmentVariableIntValue("BENCH_FENETRE_ENREGISTREMENT_SEUL")) {
        const GrandEnregistrement g = ecrireEnregistrements(mesurerEnregistrements(banc, *fenetre, reponses, poste->base.dbZelvor));
        separateur();
        objectifGrandEnregistrement(nomEnregistrementFenetre, g);
        return 0;
    }
    const Chargements chargements = mesurerChargements(banc, *fenetre, reponses, *poste, true);
    const Ouvertures ouvertures = mesurerOuvertures(banc, donnees, premiere);

    // Moves on the large configuration, then on the first, which uses almost nothing.
    cliquerStation(*fenetre, reponses, grandeConfiguration);
    std::vector<Deplacements> deplacements =
        deplacerParLaFenetre(*fenetre, QStringLiteral("grande (%1)").arg(tailles(*fenetre)));
    const int questions = reponses.questions;
    cliquerStation(*fenetre, reponses, premiere);
    if (reponses.questions != questions + 1)
        throw std::runtime_error("la fenêtre n'a pas demandé d'enregistrer les déplacements");
    for (Deplacements& d : deplacerParLaFenetre(*fenetre, QStringLiteral("1re (%1)").arg(tailles(*fenetre))))
        deplacements.push_back(d);

    // The first configuration loaded again: the same moves while finds are open
    // on both lists ("e" shows every entry), keystrokes in a find, moves in bulk.
    cliquerStation(*fenetre, reponses, premiere);
    rechercher(controle<TListeVue>(*fenetre, "tvArticleDispo"), QStringLiteral("e"));
    rechercher(controle<TListeVue>(*fenetre, "tvArticleUtil"), QStringLiteral("crème"));
    const std::vector<Deplacements> deplacementsRecherche = deplacerParLaFenetre(
        *fenetre, QStringLiteral("1re, recherches « e » et « crème » (%1)").arg(tailles(*fenetre)));
    cliquerStation(*fenetre, reponses, premiere);
    const Frappes frappes = mesurerFrappes(banc, controle<TListeVue>(*fenetre, "tvArticleDispo"), banc.essais);
    const EnBlocs enBloc = mesurerEnBloc(banc, controle<TListeVue>(*fenetre, "tvArticleDispo"),
                                         controle<TListeVue>(*fenetre, "tvArticleUtil"), QStringLiteral("e"),
                                         banc.essais);
    const Annulations annulations = mesurerAnnulations(banc, *fenetre, banc.essais);
    const EnregistrementsFenetre enregistrements = mesurerEnregistrements(banc, *fenetre, reponses, poste->base.dbZelvor);
    fenetre.reset();

    // The program's peak, loaded, and on the second server while it is empty.
    const Empreinte programme = empreinteProgramme(banc, poste->base.dbZelvor, elements);
    fb::Connexion surveillance2;
    surveillance2.ouvrir(QStringLiteral("libfbclient.so.2"), banc2.parametres());
    if (entiers(surveillance2, QStringLiteral("SELECT COUNT(*) FROM STATION")).value(0) != 0)
        throw std::runtime_error("la seconde base doit être vide au départ");
    const Empreinte vide = empreinteProgramme(banc2, surveillance2, 0);
    // The same on the X server, with a find typed in the article list.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        throw std::runtime_error("pas de serveur X (DISPLAY) : lancer par scripts/bench.sh");
    auto bureau = std::make_unique<soutien::Bureau>();
    const Empreinte videX = empreinteProgramme(banc2, surveillance2, 0, bureau.get());
    afficher(*poste, premiere);
    const EmpreinteRecherche rechercheX =
        empreinteAvecRecherche(banc, *bureau, poste->base.dbZelvor, elements, premiere,
                               articleACherche(poste->donnees.categorie(TCategorie::Article)));
    const ParolesOrca orca =
        mesurerOrca(banc, *bureau, poste->base.dbZelvor, elements, poste->donnees.categorie(TCategorie::Article));
    poste.reset();

    // Ten times the articles on the second server.
    remplir(surveillance2, articlesDixFois);
    const qint64 elements2 = elementsDeLaBase(surveillance2);
    auto poste2 = std::make_unique<TPoste>();
    poste2->base.dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), banc2.parametres());
    poste2->ChargerStations();
    const qint64 premiere2 = poste2->donnees.lstStation.at(0).IDPDAC;
    const EmpreinteRecherche rechercheX2 =
        empreinteAvecRecherche(banc2, *bureau, surveillance2, elements2, premiere2,
                               articleACherche(poste2->donnees.categorie(TCategorie::Article)));
    bureau.reset();
    const Empreinte programme2 = empreinteProgramme(banc2, surveillance2, elements2);
    const ProgramData donnees2(banc2);
    Reponses reponses2;
    auto fenetre2 = ouvrirFenetre(donnees2, reponses2);
    const Chargements chargements2 = mesurerChargements(banc2, *fenetre2, reponses2, *poste2, false);
    poste2.reset();
    cliquerStation(*fenetre2, reponses2, premiere2);
    const Frappes frappes2 = mesurerFrappes(banc2, controle<TListeVue>(*fenetre2, "tvArticleDispo"), banc2.essais);
    fenetre2.reset();

    // Report.
    ecrire(QStringLiteral("\nFenêtre hors écran (QT_QPA_PLATFORM=%1), %2 articles, %3 éléments")
               .arg(QGuiApplication::platformName())
               .arg(nombreArticles)
               .arg(elements));
    // The lines both catalogues report; the floors of isql-fb only for the first.
    const auto ecrireChargements = [](const Banc& b, const Chargements& c, const auto& isql) {
        entete(b.essais);
        ligne(QStringLiteral("Clic sur la grande configuration → listes remplies, repeint"), c.clic);
        ligne(QStringLiteral("ChargerConfiguration seule, sans fenêtre"), c.seule);
        ligne(QStringLiteral("  plancher fb::Requete : lecture + colonnes (%1 lignes)").arg(c.lignes), c.lecture);
        isql();
        ecrire(QStringLiteral("  (grande configuration : %1 ; pages lues hors du cache du serveur de %2 pages : %3)")
                   .arg(c.tailles)
                   .arg(c.pagesCache)
                   .arg(c.pagesLues));
    };
    ecrireChargements(banc, chargements, [&] {
        ligne(QStringLiteral("  isql-fb : démarrage + connexion (SELECT trivial)"), chargements.isqlDemarrage);
        ligne(QStringLiteral("  isql-fb : 4 requêtes, moins démarrage"), chargements.isqlNette, QStringLiteral("ms"));
    });
    ecrire(QStringLiteral("Première ouverture, connexion neuve (stations et 1re configuration, %1 lignes) :")
               .arg(ouvertures.lignes));
    ligne(QStringLiteral("  fenêtre créée → montrée et peinte"), ouvertures.fenetre);
    ligne(QStringLiteral("  ConnecterBase : connexion + ChargerStations, sans fenêtre"), ouvertures.connecterBase);
    ligne(QStringLiteral("  plancher fb::Connexion neuve + 5 requêtes, lecture + colonnes"), ouvertures.brute);
    ligne(QStringLiteral("  plancher isql-fb, brut (démarrage, connexion, 5 requêtes)"), ouvertures.isql);

    ecrire(QStringLiteral("\nClics sur btnArticle_Ajouter_Un, événements traités ensuite, %1 par ligne "
                          "(repeints : clics après lesquels la liste Disponible a été repeinte) :")
               .arg(deplacementsParPosition));
    ecrireDeplacements(deplacements);
    ecrire(QStringLiteral("Les mêmes, recherches ouvertes dans les deux listes :"));
    ecrireDeplacements(deplacementsRecherche);

    const auto ecrireFrappes = [](const Banc& b, const Frappes& fr) {
        ecrire(QStringLiteral("\nFrappes dans la recherche de « Disponible » (%1 articles), jusqu'au repeint :")
                   .arg(fr.entrees));
        entete(b.essais);
        for (const Frappe& f : fr.frappes)
            ligne(QStringLiteral("  %1 → %2 affichées").arg(f.nom).arg(f.affichees), f.mesures);
        ligne(QStringLiteral("  plancher : balayage nu des libellés, même recherche (« crèm »)"), fr.balayage);
        ligne(QStringLiteral("  plancher : QString::contains sans casse, même texte"), fr.qtSansCasse);
        ligne(QStringLiteral("  plancher : repeint de la liste sans changement"), fr.repeint);
    };
    ecrireFrappes(banc, frappes);
    ecrire(QStringLiteral("\nDéplacements en bloc de toutes les entrées affichées (%1 articles), « Oui », "
                          "jusqu'au repeint des deux listes :")
               .arg(enBloc.entrees));
    entete(banc.essais);
    for (const EnBloc& d : enBloc.deplacements)
        ligne(QStringLiteral("  ") + d.nom, d.mesures);
    ligne(QStringLiteral("  plancher : repeint des deux listes sans changement"), enBloc.repeint);
    ligne(QStringLiteral("  plancher : copie nue des libellés dans une QStringList"), enBloc.copie);
    enBloc.ecrireNonRepeints();
    ecrire(QStringLiteral("\nCtrl+Z d'un déplacement en bloc (%1 articles), chaque essai après son déplacement, "
                          "jusqu'au repeint des deux listes :")
               .arg(annulations.entrees));
    entete(banc.essais);
    ligne(QStringLiteral("  Ctrl+Maj+Droite, sans recherche"), annulations.deplacement);
    ligne(QStringLiteral("  Ctrl+Z de ce déplacement"), annulations.annulation);
    ligne(QStringLiteral("  Ctrl+Maj+Droite, recherches « e » (toutes affichées)"), annulations.deplacementRecherche);
    ligne(QStringLiteral("  Ctrl+Z de ce déplacement"), annulations.annulationRecherche);
    const GrandEnregistrement enregistrement = ecrireEnregistrements(enregistrements);

    const auto parElement = [&](const Empreinte& e, qint64 n) { return (e.picMio - vide.picMio) * 1024 * 1024 / n; };
    ecrire(QStringLiteral("\nMémoire max. (VmHWM) de build/configuration-pda, hors écran, chargé puis au repos :"));
    ligneValeur(QStringLiteral("  %1 éléments (prêt en %2 s)").arg(elements).arg(programme.secondes, 0, 'f', 1),
                programme.picMio, QStringLiteral("Mio"));
    ligneValeur(QStringLiteral("  base sans station (prêt en %1 s)").arg(vide.secondes, 0, 'f', 1), vide.picMio,
                QStringLiteral("Mio"));
    ligneValeur(QStringLiteral("  (pic − pic à vide) par élément"), parElement(programme, elements),
                QStringLiteral("octets"));
    const auto parElementX = [&](double picMio, qint64 n) { return (picMio - videX.picMio) * 1024 * 1024 / n; };
    const auto ecrireRecherche = [&](const EmpreinteRecherche& e, qint64 n) {
        ligneValeur(QStringLiteral("  %1 éléments (prêt en %2 s)").arg(n).arg(e.avant.secondes, 0, 'f', 1),
                    e.avant.picMio, QStringLiteral("Mio"));
        ligneValeur(QStringLiteral("  puis recherche tapée dans les articles « Disponible »"), e.rechercheMio,
                    QStringLiteral("Mio"));
        ligneValeur(QStringLiteral("  (pic − pic à vide) par élément, sans recherche"), parElementX(e.avant.picMio, n),
                    QStringLiteral("octets"));
        ligneValeur(QStringLiteral("  (pic − pic à vide) par élément, recherche ouverte"), parElementX(e.rechercheMio, n),
                    QStringLiteral("octets"));
    };
    ecrire(QStringLiteral("Le même sur le serveur X (DISPLAY=%1), pont d'accessibilité actif et lu par un lecteur d'écran, conduit au clavier :")
               .arg(qEnvironmentVariable("DISPLAY")));
    ligneValeur(QStringLiteral("  base sans station (prêt en %1 s)").arg(videX.secondes, 0, 'f', 1), videX.picMio,
                QStringLiteral("Mio"));
    ecrireRecherche(rechercheX, elements);
    ligneValeur(QStringLiteral("  puis Orca lisant les articles « Disponible », ci-dessous"), orca.picMio,
                QStringLiteral("Mio"));
    ligneValeur(QStringLiteral("  (pic − pic à vide) par élément, sous Orca"), parElementX(orca.picMio, elements),
                QStringLiteral("octets"));
    ecrire(QStringLiteral("\nOrca, « Disponible (Article) » de la 1re configuration (%1 entrées), de la touche à la "
                          "parole :")
               .arg(orca.entrees));
    entete(banc.essais);
    ligne(QStringLiteral("  Tab dans la liste → son nom, sa taille, son entrée"), orca.liste, QStringLiteral("ms"));
    ligne(QStringLiteral("  Début, Bas, Fin, Haut → l'entrée atteinte"), orca.deplacements, QStringLiteral("ms"));
    ligne(QStringLiteral("  plancher : Maj+Tab de la liste aux onglets (Qt)"), orca.plancher, QStringLiteral("ms"));

    ecrire(QStringLiteral("\nDix fois les articles : %1 articles, %2 éléments (seconde base)")
               .arg(articlesDixFois)
               .arg(elements2));
    ecrireChargements(banc2, chargements2, [] {});
    ligneValeur(QStringLiteral("Mémoire max. du programme, %1 éléments (prêt en %2 s)")
                    .arg(elements2)
                    .arg(programme2.secondes, 0, 'f', 1),
                programme2.picMio, QStringLiteral("Mio"));
    ligneValeur(QStringLiteral("  (pic − pic à vide) par élément"), parElement(programme2, elements2),
                QStringLiteral("octets"));
    ecrire(QStringLiteral("Sur le serveur X, conduit au clavier :"));
    ecrireRecherche(rechercheX2, elements2);
    ecrireFrappes(banc2, frappes2);

    separateur();
    ecrire(QStringLiteral("Objectifs (médianes ; mesure / limite) :"));
    const auto rapport = [](const Mesures& a, double b) { return a.temps.mediane() / b; };
    const QString fois = QStringLiteral("×");
    const QString apparie = QStringLiteral("  même rapport, apparié (médiane des rapports par essai)");
    const QString minima = QStringLiteral("  même rapport, sur les minima (essais les moins dérangés)");
    const auto rapportMinima = [](const Mesures& a, const Mesures& b) { return a.temps.min() / b.temps.min(); };
    objectif(QStringLiteral("Clic → repeint ≤ 1,10 × ChargerConfiguration seule"),
             rapport(chargements.clic, chargements.seule.temps.mediane()), 1.10, fois);
    objectif(apparie, rapportApparie(chargements.clic, chargements.seule), 1.10, fois);
    objectif(minima, rapportMinima(chargements.clic, chargements.seule), 1.10, fois);
    objectif(QStringLiteral("  ChargerConfiguration seule ≤ 1,2 × le plus bas des planchers"),
             rapport(chargements.seule, chargements.plancher()), 1.2, fois);
    objectif(QStringLiteral("  clic → repeint ≤ 1,32 × plancher fb::Requete"),
             rapport(chargements.clic, chargements.lecture.temps.mediane()), 1.32, fois);
    objectif(QStringLiteral("  clic → repeint ≤ 1,32 × plancher isql-fb net"),
             rapport(chargements.clic, chargements.isqlNette.mediane()), 1.32, fois);
    objectif(QStringLiteral("Ouverture de la fenêtre ≤ 1,10 × ConnecterBase seule"),
             rapport(ouvertures.fenetre, ouvertures.connecterBase.temps.mediane()), 1.10, fois);
    objectif(apparie, rapportApparie(ouvertures.fenetre, ouvertures.connecterBase), 1.10, fois);
    objectif(minima, rapportMinima(ouvertures.fenetre, ouvertures.connecterBase), 1.10, fois);
    objectif(QStringLiteral("  ConnecterBase ≤ 1,2 × plancher connexion neuve fb::Requete"),
             rapport(ouvertures.connecterBase, ouvertures.brute.temps.mediane()), 1.2, fois);
    objectif(QStringLiteral("  ouverture ≤ 1,32 × plancher connexion neuve fb::Requete"),
             rapport(ouvertures.fenetre, ouvertures.brute.temps.mediane()), 1.32, fois);
    objectif(QStringLiteral("  ouverture ≤ 1,32 × plancher isql-fb brut"),
             rapport(ouvertures.fenetre, ouvertures.isql.temps.mediane()), 1.32, fois);
    double pire99 = 0, pireMax = 0, pireCpu = 0;
    for (const Deplacements& d : deplacements) {
        pire99 = std::max(pire99, d.mur.quantile(0.99));
        pireMax = std::max(pireMax, d.mur.max());
        pireCpu = std::max(pireCpu, d.cpu.max());
    }
    const QString ms = QStringLiteral("ms");
    objectif(QStringLiteral("Clic d'ajout + repeint < 2 ms, 99e centile de la pire ligne"), pire99 / 1000, 2, ms);
    objectif(QStringLiteral("Clic d'ajout + repeint < 2 ms, maximum des %1").arg(6 * deplacementsParPosition),
             pireMax / 1000, 2, ms);
    objectif(QStringLiteral("  (temps CPU du fil, maximum : hors préemption)"), pireCpu / 1000, 2, ms);
    double pire99Recherche = 0, pireCpuRecherche = 0;
    Serie medianesSans, medianesAvec;
    for (const Deplacements& d : deplacementsRecherche) {
        pire99Recherche = std::max(pire99Recherche, d.mur.quantile(0.99));
        pireCpuRecherche = std::max(pireCpuRecherche, d.cpu.max());
        medianesAvec.ajouter(d.mur.mediane());
    }
    for (size_t i = deplacements.size() - deplacementsRecherche.size(); i < deplacements.size(); ++i)
        medianesSans.ajouter(deplacements[i].mur.mediane());
    objectif(QStringLiteral("Recherches ouvertes : clic d'ajout + repeint < 2 ms, 99e centile de la pire ligne"),
             pire99Recherche / 1000, 2, ms);
    objectif(QStringLiteral("  (temps CPU du fil, maximum : hors préemption)"), pireCpuRecherche / 1000, 2, ms);
    ecrire(QStringLiteral("  pire médiane avec recherches / sans, mêmes lignes de la 1re : %1 / %2 µs")
               .arg(medianesAvec.max(), 0, 'f', 1)
               .arg(medianesSans.max(), 0, 'f', 1));
    const auto ecrireObjectifsFrappes = [&](const Frappes& fr, double limite) {
        objectif(QStringLiteral("Frappe dans une recherche sur %1 entrées < %2 ms, pire médiane")
                     .arg(fr.entrees)
                     .arg(limite),
                 fr.pire(), limite, ms);
        objectif(QStringLiteral("  retour arrière (tous relus) / (balayage nu + repeint)"),
                 rapport(fr.relecture().mesures, fr.balayage.temps.mediane() + fr.repeint.temps.mediane()), 1.5,
                 fois);
    };
    ecrireObjectifsFrappes(frappes, 30);
    objectif(QStringLiteral("Déplacement en bloc de %1 entrées + repeint < 100 ms, pire médiane").arg(enBloc.entrees),
             enBloc.pire(), 100, ms);
    ecrire(QStringLiteral("  pire médiane / (copie nue + repeint des deux listes) : %1 ×")
               .arg(enBloc.pire() / (enBloc.copie.temps.mediane() + enBloc.repeint.temps.mediane()), 0, 'f', 2));
    objectif(QStringLiteral("Ctrl+Z d'un déplacement en bloc ≤ 1 × le déplacement, sans recherche"),
             rapport(annulations.annulation, annulations.deplacement.temps.mediane()), 1, fois);
    objectif(apparie, rapportApparie(annulations.annulation, annulations.deplacement), 1, fois);
    objectif(QStringLiteral("  le même, recherches ouvertes"),
             rapport(annulations.annulationRecherche, annulations.deplacementRecherche.temps.mediane()), 1, fois);
    objectif(apparie, rapportApparie(annulations.annulationRecherche, annulations.deplacementRecherche), 1, fois);
    objectifGrandEnregistrement(nomEnregistrementFenetre, enregistrement);
    const QString octets = QStringLiteral("octets");
    objectif(QStringLiteral("Mémoire du programme ≤ 300 octets par élément"), parElement(programme, elements), 300,
             octets);
    objectif(QStringLiteral("Mémoire, X, accessibilité active, recherche ouverte ≤ 160 octets par élément"),
             parElementX(rechercheX.rechercheMio, elements), 160, octets);
    objectif(QStringLiteral("  la même, sous Orca ≤ 160 octets par élément"), parElementX(orca.picMio, elements), 160,
             octets);
    objectif(QStringLiteral("Orca : Tab dans la liste → parole ≤ 3 × plancher"),
             orca.liste.mediane() / orca.plancher.mediane(), 3, fois);
    objectif(QStringLiteral("Orca : déplacement dans la liste → parole ≤ 3 × plancher"),
             orca.deplacements.mediane() / orca.plancher.mediane(), 3, fois);
    objectif(QStringLiteral("Dix fois les articles : ChargerConfiguration seule ≤ 11 ×"),
             rapport(chargements2.seule, chargements.seule.temps.mediane()), 11, fois);
    objectif(QStringLiteral("  clic → repeint ≤ 11 ×"), rapport(chargements2.clic, chargements.clic.temps.mediane()),
             11, fois);
    objectif(QStringLiteral("  plancher fb::Requete ≤ 11 ×"),
             rapport(chargements2.lecture, chargements.lecture.temps.mediane()), 11, fois);
    objectif(QStringLiteral("  mémoire du programme (pic − pic à vide) ≤ 11 ×"),
             (programme2.picMio - vide.picMio) / (programme.picMio - vide.picMio), 11, fois);
    objectif(QStringLiteral("  clic → repeint ≤ 1,10 × ChargerConfiguration seule"),
             rapport(chargements2.clic, chargements2.seule.temps.mediane()), 1.10, fois);
    objectif(apparie, rapportApparie(chargements2.clic, chargements2.seule), 1.10, fois);
    objectif(minima, rapportMinima(chargements2.clic, chargements2.seule), 1.10, fois);
    objectif(QStringLiteral("  mémoire du programme ≤ 300 octets par élément"), parElement(programme2, elements2), 300,
             octets);
    objectif(QStringLiteral("  mémoire, serveur X, recherche ouverte ≤ 160 octets par élément"),
             parElementX(rechercheX2.rechercheMio, elements2), 160, octets);
    ecrireObjectifsFrappes(frappes2, 300);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    arreterSurSignal();
    QApplication application(argc, argv);
    accessibilite::installer();
    taireAvertissementsHorsEcran();
    const QStringList arguments = application.arguments();
    if (arguments.size() < 5 || arguments.size() > 6) {
        std::fprintf(stderr, "usage : bench_fenetre DOSSIER PORT DOSSIER2 PORT2 [ESSAIS]   (mot de passe dans "
                             "FB_MOTDEPASSE)\n");
        return 2;
    }
    try {
        Banc banc(arguments[1], arguments[2]);
        Banc banc2(arguments[3], arguments[4]);
        if (arguments.size() == 6)
            banc.essais = std::max(1, arguments[5].toInt());
        banc2.essais = std::min(banc.essais, essaisDixFois);
        return executerBanc(banc, banc2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_fenetre : %s\n", e.what());
        return 1;
    }
}
