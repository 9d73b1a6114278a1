// Times the window on the large catalogue: a click in the station list until
// the lists are drawn, the first opening on a fresh connection, moves through
// the add picture; measures the peak memory of the real program; then does the
// same with ten times the articles. Each next to what the layers below take in
// the same run.
//
//   bench_fenetre DOSSIER PORT DOSSIER2 PORT2 [ESSAIS]   (password in FB_MOTDEPASSE)
//
// DOSSIER and PORT: a server started by scripts/fbserveur.sh, filled like
// bench_pda's. DOSSIER2 and PORT2: a second one on an empty database, which the
// program's empty run uses before it is filled with the million articles.
// Runs offscreen (QT_QPA_PLATFORM=offscreen); scripts/bench.sh does all of it.

#include "Commun.h"

#include "demarrage/Demarrage.h"
#include "soutien/SoutienFenetre.h"
#include "ui/ufrmPrincipale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr int articlesDixFois = 1000000;
constexpr int essaisDixFois = 3;
constexpr int deplacementsParPosition = 1000;

// Answers that never wait for anyone: "Non" to each question, errors kept for the checks.
struct Reponses {
    int questions = 0;
    QStringList erreurs;

    TInteractions interactions()
    {
        return {[this](QWidget*, const QString&) {
                    ++questions;
                    return false;
                },
                [this](QWidget*, const QString& texte) { erreurs << texte; }, [] {}};
    }
    void verifier() const
    {
        if (!erreurs.isEmpty())
            throw std::runtime_error("la fenêtre a signalé : " + erreurs.first().toStdString());
    }
};

// Counts the paint events a widget receives.
class Peintures : public QObject {
public:
    explicit Peintures(QWidget* w) { w->installEventFilter(this); }
    int nombre = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++nombre;
        return false;
    }
};

// Errors of the layers below the window end the benchmark.
[[noreturn]] void refuser(const QString& texte, const fb::Erreur*) { throw std::runtime_error(texte.toStdString()); }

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
    const QModelIndex index = tv->model()->index(ligneDeConfiguration(f.configuration().donnees, idPDAC), 0);
    tv->scrollTo(index);
    QCoreApplication::processEvents();
    return tv->visualRect(index).center();
}

void verifierAffichee(const TfrmPrincipale& f, const Reponses& r, qint64 idPDAC)
{
    r.verifier();
    if (f.configuration().configurationAffichee() != idPDAC)
        throw std::runtime_error("le clic n'a pas chargé la configuration voulue");
}

// One timed action of a round, and what runs untimed after it (checks, clean-up).
struct Action {
    Mesures* mesures;
    std::function<void()> mesuree;
    std::function<void()> apres = {};
};

// The actions in turn, essais rounds after a warm-up one, so that each sees the same machine.
void alterner(const Banc& banc, int essais, const std::vector<Action>& actions)
{
    for (int i = 0; i <= essais; ++i)
        for (const Action& a : actions) {
            banc.mesurer(*a.mesures, i == 0, a.mesuree);
            if (a.apres)
                a.apres();
        }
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

// The real program against this server, offscreen, until it has loaded (its
// attachment read at least lignesAttendues rows and runs nothing) and gone
// idle (neither its CPU time nor its peak moved for a second); then its peak
// resident size, and SIGTERM.
Empreinte empreinteProgramme(const Banc& serveur, fb::Connexion& surveillance, qint64 lignesAttendues)
{
    const ProgramData donnees(serveur);
    QProcess programme;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PROGRAMDATA"), donnees.chemin());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    programme.setProcessEnvironment(env);
    programme.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer chrono;
    chrono.start();
    programme.start(QStringLiteral(PROGRAMME), {});
    if (!programme.waitForStarted())
        throw std::runtime_error("configuration-pda ne démarre pas");
    const QString pid = QString::number(programme.processId());
    const SuiviEnfant suivi(programme.processId());
    QByteArray sortie;
    const auto echec = [&](const QString& texte) {
        programme.kill();
        programme.waitForFinished();
        sortie += programme.readAll();
        return std::runtime_error((texte + QStringLiteral(" ; sortie : ") + QString::fromLocal8Bit(sortie)).toStdString());
    };
    double cpu = -1;
    long pic = -1;
    QElapsedTimer calme;
    qint64 repos = -1;
    for (;;) {
        if (programme.waitForFinished(100))
            throw echec(QStringLiteral("configuration-pda s'est arrêté (code %1)").arg(programme.exitCode()));
        sortie += programme.readAll();
        if (chrono.elapsed() > 600000)
            throw echec(QStringLiteral("configuration-pda pas au repos après 10 minutes"));
        const double c = cpuProcessus(pid);
        const long p = statutKo(pid, "VmHWM:");
        if (c != cpu || p != pic) {
            cpu = c;
            pic = p;
            calme.start();
            continue;
        }
        if (calme.elapsed() < 1000)
            continue;
        const qint64 lues = lignesLuesAuRepos(surveillance, pid);
        if (lues >= lignesAttendues) {
            repos = chrono.elapsed() - calme.elapsed();
            break;
        }
        calme.start();
    }
    const long picKo = statutKo(pid, "VmHWM:");
    ::kill(programme.processId(), SIGTERM);
    if (!programme.waitForFinished(20000))
        throw echec(QStringLiteral("configuration-pda ne s'arrête pas sur SIGTERM"));
    if (programme.exitStatus() != QProcess::NormalExit || programme.exitCode() != 128 + SIGTERM)
        throw echec(QStringLiteral("configuration-pda : fin inattendue sur SIGTERM (code %1)").arg(programme.exitCode()));
    return {picKo / 1024.0, repos / 1000.0};
}

struct Deplacements {
    QString nom;
    Serie mur, cpu;  // µs
    int repeints = 0;
};

// Clicks on the add picture of the article page with the selection at each
// position of "Disponible", the entry brought into view first; each click is
// timed with the events it leaves, which repaint the views.
std::vector<Deplacements> deplacerParLaFenetre(TfrmPrincipale& f, const QString& configuration)
{
    auto* vueDispo = controle<TListeVue>(f, "tvArticleDispo");
    TListe& dispo = modele(vueDispo);
    TListe& util = modele(controle<TListeVue>(f, "tvArticleUtil"));
    auto* ajouter = controle<QAbstractButton>(f, "btnArticle_Ajouter_Un");
    Peintures peintures(vueDispo->viewport());
    std::vector<Deplacements> resultats;
    for (const Position& p : positions) {
        Deplacements d{QStringLiteral("%1, ligne %2").arg(configuration, p.nom), {}, {}, 0};
        for (int i = 0; i < deplacementsParPosition; ++i) {
            const int k = p.ligne(dispo.taille());
            dispo.selectionner(k);
            vueDispo->scrollTo(dispo.index(k));
            QCoreApplication::processEvents();
            const int avantDispo = dispo.taille();
            const int avantUtil = util.taille();
            const int peintes = peintures.nombre;
            const double cpu = cpuFil();
            d.mur.ajouter(1000 * chronometrer([&] {
                QTest::mouseClick(ajouter, Qt::LeftButton);
                QCoreApplication::processEvents();
            }));
            d.cpu.ajouter(cpuFil() - cpu);
            if (dispo.taille() != avantDispo - 1 || util.taille() != avantUtil + 1)
                throw std::runtime_error("le clic n'a pas déplacé l'entrée");
            d.repeints += peintures.nombre > peintes;
        }
        resultats.push_back(d);
    }
    return resultats;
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
Chargements mesurerChargements(const Banc& banc, TfrmPrincipale& f, Reponses& r, TConfigurationPda& pda, bool isql)
{
    Chargements c;
    const QStringList chargement = instructionsChargement(grandeConfiguration);
    const Script trivial({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    const Script lecture(QStringList{QStringLiteral("SET HEADING OFF")} + chargement);
    std::vector<Action> actions{clicStation(f, r, grandeConfiguration, c.clic),
                                {&c.seule, [&] { afficher(pda, grandeConfiguration); }},
                                {&c.lecture, [&] { c.lignes = lireChargement(pda.dbZelvor, chargement); }}};
    if (isql) {
        actions.push_back({&c.isqlDemarrage, [&] { banc.isql(trivial.chemin()); }});
        actions.push_back({&c.isqlLecture, [&] { banc.isql(lecture.chemin()); }});
    }
    alterner(banc, banc.essais, actions);
    if (isql)
        c.isqlNette = moins(c.isqlLecture.temps, c.isqlDemarrage.temps.mediane());
    c.tailles = tailles(f);
    c.pagesCache = entiers(pda.dbZelvor, QStringLiteral("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE")).value(0);
    const qint64 avant = pagesLues(pda.dbZelvor);
    lireChargement(pda.dbZelvor, chargement);
    c.pagesLues = pagesLues(pda.dbZelvor) - avant;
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
    const Script lecture(QStringList{QStringLiteral("SET HEADING OFF"), TConfigurationPda::instructionStations().texte()} + chargement);
    std::unique_ptr<TfrmPrincipale> fenetre;
    std::unique_ptr<TConfigurationPda> pda;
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
                   pda = std::make_unique<TConfigurationPda>(refuser);
                   TEnr_Config config;
                   ConnecterBase(*pda, config, QCoreApplication::applicationDirPath());
               },
               [&] {
                   if (pda->configurationAffichee() != premiere)
                       throw std::runtime_error("ConnecterBase n'a pas chargé la première configuration");
                   pda.reset();
               }},
              {&o.brute,
               [&] {
                   brute = std::make_unique<fb::Connexion>();
                   brute->ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
                   o.lignes = lireSansGarder(*brute, TConfigurationPda::instructionStations().texte(), {"STA_ID", "PDAC_ID"}, {"STA_NOM"});
                   o.lignes += lireChargement(*brute, chargement);
               },
               [&] { brute.reset(); }},
              {&o.isql, [&] { banc.isql(lecture.chemin()); }}});
    return o;
}

void ecrireDeplacements(const std::vector<Deplacements>& deplacements)
{
    ecrire(QStringLiteral("%1%2%3%4%5%6%7  unité")
               .arg(QString(largeurNom, ' '), QStringLiteral("médiane").rightJustified(10),
                    QStringLiteral("99e cent.").rightJustified(10), QStringLiteral("max").rightJustified(10),
                    QStringLiteral("CPU méd.").rightJustified(10), QStringLiteral("CPU max").rightJustified(10),
                    QStringLiteral("repeints").rightJustified(10)));
    for (const Deplacements& d : deplacements)
        ecrire((QStringLiteral("  ") + d.nom).leftJustified(largeurNom) + nombre(d.mur.mediane()) +
               nombre(d.mur.quantile(0.99)) + nombre(d.mur.max()) + nombre(d.cpu.mediane()) + nombre(d.cpu.max()) +
               QString::number(d.repeints).rightJustified(10) + QStringLiteral("  µs"));
}

// Median of the ratios of the runs of a round: the actions of a round run one
// after the other, so each ratio sees one state of a busy machine.
double rapportApparie(const Mesures& a, const Mesures& b)
{
    Serie rapports;
    for (size_t i = 0; i < a.temps.valeurs.size(); ++i)
        rapports.ajouter(a.temps.valeurs[i] / b.temps.valeurs[i]);
    return rapports.mediane();
}

// The offscreen platform warns at each window shown that it passes no size hints on: noise here.
QtMessageHandler gestionnaireQt = nullptr;
void filtrerMessages(QtMsgType type, const QMessageLogContext& contexte, const QString& message)
{
    if (message != QLatin1String("This plugin does not support propagateSizeHints()") && gestionnaireQt)
        gestionnaireQt(type, contexte, message);
}

int executerBanc(const Banc& banc, const Banc& banc2)
{
    auto pda = std::make_unique<TConfigurationPda>(refuser);
    pda->dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
    remplir(pda->dbZelvor, nombreArticles);
    const qint64 elements = elementsDeLaBase(pda->dbZelvor);
    pda->ChargerStations();
    const qint64 premiere = pda->donnees.lstStation.at(0).IDPDAC;
    if (premiere == grandeConfiguration)
        throw std::runtime_error("la grande configuration ne doit pas être la première de la liste");
    const ProgramData donnees(banc);

    Reponses reponses;
    auto fenetre = ouvrirFenetre(donnees, reponses);
    const Chargements chargements = mesurerChargements(banc, *fenetre, reponses, *pda, true);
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
    fenetre.reset();

    // The program's peak, loaded, and on the second server while it is empty.
    const Empreinte programme = empreinteProgramme(banc, pda->dbZelvor, elements);
    pda.reset();
    fb::Connexion surveillance2;
    surveillance2.ouvrir(QStringLiteral("libfbclient.so.2"), banc2.parametres());
    if (entiers(surveillance2, QStringLiteral("SELECT COUNT(*) FROM STATION")).value(0) != 0)
        throw std::runtime_error("la seconde base doit être vide au départ");
    const Empreinte vide = empreinteProgramme(banc2, surveillance2, 0);

    // Ten times the articles on the second server.
    remplir(surveillance2, articlesDixFois);
    const qint64 elements2 = elementsDeLaBase(surveillance2);
    const Empreinte programme2 = empreinteProgramme(banc2, surveillance2, elements2);
    auto pda2 = std::make_unique<TConfigurationPda>(refuser);
    pda2->dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), banc2.parametres());
    pda2->ChargerStations();
    const ProgramData donnees2(banc2);
    Reponses reponses2;
    auto fenetre2 = ouvrirFenetre(donnees2, reponses2);
    const Chargements chargements2 = mesurerChargements(banc2, *fenetre2, reponses2, *pda2, false);
    fenetre2.reset();
    pda2.reset();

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

    const auto parElement = [&](const Empreinte& e, qint64 n) { return (e.picMio - vide.picMio) * 1024 * 1024 / n; };
    ecrire(QStringLiteral("\nMémoire max. (VmHWM) de build/configuration-pda, hors écran, chargé puis au repos :"));
    ligneValeur(QStringLiteral("  %1 éléments (prêt en %2 s)").arg(elements).arg(programme.secondes, 0, 'f', 1),
                programme.picMio, QStringLiteral("Mio"));
    ligneValeur(QStringLiteral("  base sans station (prêt en %1 s)").arg(vide.secondes, 0, 'f', 1), vide.picMio,
                QStringLiteral("Mio"));
    ligneValeur(QStringLiteral("  (pic − pic à vide) par élément"), parElement(programme, elements),
                QStringLiteral("octets"));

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
    const QString octets = QStringLiteral("octets");
    objectif(QStringLiteral("Mémoire du programme ≤ 300 octets par élément"), parElement(programme, elements), 300,
             octets);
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
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    arreterSurSignal();
    QApplication application(argc, argv);
    gestionnaireQt = qInstallMessageHandler(filtrerMessages);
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
