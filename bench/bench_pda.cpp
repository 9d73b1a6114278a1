// Times the loads, moves and saves of a large configuration against a private
// server, next to what isql-fb and a bare fetch take for the same reads, and
// what the same changes take written set-based by isql-fb or the client
// library alone.
//
//   bench_pda DOSSIER PORT [ESSAIS]     (password in FB_MOTDEPASSE)
//
// DOSSIER and PORT are those of a server started by scripts/fbserveur.sh;
// scripts/bench.sh does all of it. With BENCH_ENREGISTREMENT_SEUL=1 only the
// saves of 100,000 changes are measured.

#include "Commun.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace {

constexpr int deplacementsParPosition = 1000;
constexpr int changementsParSens = 500;

// Moves the entries at these rows, highest first so that the others keep their place.
void deplacerLignes(TAffectation& d, TListe& source, TListe& cible, std::vector<int> lignes)
{
    std::sort(lignes.rbegin(), lignes.rend());
    for (int k : lignes) {
        source.selectionner(k);
        d.DeplacerElement(source, cible);
    }
}

std::vector<int> lignesDesCles(const TListe& liste, const QList<TEnr_Data>& elements, const std::set<qint64>& cles)
{
    std::vector<int> lignes;
    for (int i = 0; i < liste.taille(); ++i)
        if (cles.count(elements.at(liste.entree(i).element).IDData))
            lignes.push_back(i);
    return lignes;
}

// Articles moved by one change set: spread over both lists of the article page.
struct Changements {
    std::set<qint64> ajoutes;
    std::set<qint64> retires;
};

Changements changer(TPoste& poste)
{
    TCategorieDonnees& cat = poste.donnees.categorie(TCategorie::Article);
    Changements ch;
    std::vector<int> versUtil, versDispo;
    for (int i = 0; i < changementsParSens; ++i) {
        versUtil.push_back(i * (cat.dispo.taille() / changementsParSens));
        versDispo.push_back(i * (cat.util.taille() / changementsParSens));
        ch.ajoutes.insert(cat.elements.at(cat.dispo.entree(versUtil.back()).element).IDData);
        ch.retires.insert(cat.elements.at(cat.util.entree(versDispo.back()).element).IDData);
    }
    // Moves into util append after its original rows: versDispo stays valid.
    deplacerLignes(poste.donnees, cat.dispo, cat.util, versUtil);
    deplacerLignes(poste.donnees, cat.util, cat.dispo, versDispo);
    return ch;
}

QString liste(const std::set<qint64>& cles)
{
    QStringList textes;
    for (qint64 cle : cles)
        textes << QString::number(cle);
    return textes.join(QLatin1Char(','));
}

// The same change in two set-based statements. The rows to delete are found
// from the articles, by the whole key of the detail index: the same IN list
// on the detail table itself took 40 times as long (isql-fb, SET STATS).
QStringList ensembliste(const Changements& ch)
{
    return {QStringLiteral("MERGE INTO PDA_CONFIGURATION_DETAIL D USING (SELECT ART_ID FROM ARTICLE WHERE ART_ID "
                           "IN (%2)) A ON D.PCDE_IDPDAC = %1 AND D.PCDE_TYPE = 3 AND D.PCDE_IDDATA = A.ART_ID "
                           "WHEN MATCHED AND D.PCDE_ID > 0 THEN DELETE")
                .arg(grandeConfiguration)
                .arg(liste(ch.retires)),
            QStringLiteral("INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
                           "SELECT %1, 3, ART_ID FROM ARTICLE WHERE ART_ID IN (%2)")
                .arg(grandeConfiguration)
                .arg(liste(ch.ajoutes))};
}

// On the configuration reloaded after saving ch: moves everything back.
void annuler(TPoste& poste, const Changements& ch)
{
    TCategorieDonnees& cat = poste.donnees.categorie(TCategorie::Article);
    const std::vector<int> versDispo = lignesDesCles(cat.util, cat.elements, ch.ajoutes);
    const std::vector<int> versUtil = lignesDesCles(cat.dispo, cat.elements, ch.retires);
    if (versDispo.size() != ch.ajoutes.size() || versUtil.size() != ch.retires.size())
        throw std::runtime_error("l'enregistrement n'a pas donné l'état attendu");
    deplacerLignes(poste.donnees, cat.util, cat.dispo, versDispo);
    deplacerLignes(poste.donnees, cat.dispo, cat.util, versUtil);
}

// After a save of ch without reload: reloads, moves back and saves again.
void restaurer(TPoste& poste, const Changements& ch)
{
    poste.ChargerConfiguration();
    annuler(poste, ch);
    poste.EnregistrerConfiguration(true);
    poste.ChargerConfiguration();
}

// Saves of 100,000 changes, forth and back in each round, next to the same
// swap written set-based through the client library alone.
GrandEnregistrement enregistrementsDeCentMille(const Banc& banc, TPoste& poste)
{
    ClientBrut brut(banc);
    poste.ChargerStations();
    afficher(poste, grandeConfiguration);
    const std::array<QStringList, 2> sens = echangeEnsembliste();
    // A save without reload reads back the keys of what it wrote; the first
    // read after 50,000 deletions also clears their old versions (about 0.5 s
    // on this database), which the floor must then pay too.
    const QStringList relecture{TLecteur::instructionClesDetail(grandeConfiguration, TCategorie::Article).texte()};

    // The program's save and the floor after the same reload and swap, in an
    // order that turns round by round.
    Mesures programme, plancher;
    for (int i = 0; i <= essaisGrandsEnregistrements; ++i) {
        const bool chauffe = i == 0;
        for (int j = 0; j < 2; ++j) {
            const bool parLeProgramme = (i + j) % 2 == 0;
            for (int s = 0; s < 2; ++s) {
                poste.ChargerConfiguration();
                echangerArticles(poste.donnees);
                if (poste.intentionsEnregistrement().nombre() != nombreArticles)
                    throw std::runtime_error("l'enregistrement n'écrirait pas le nombre de changements attendu");
                if (parLeProgramme)
                    banc.mesurer(programme, chauffe, [&] { poste.EnregistrerConfiguration(true); });
                else
                    banc.mesurer(plancher, chauffe, [&] {
                        brut.ecrire(sens[s]);
                        brut.lire(relecture);
                    });
                verifierArticlesUtilises(poste.base.dbZelvor, s == 0);
            }
        }
    }

    ecrire(QStringLiteral("Enregistrements de %1 changements d'articles (%2 retraits, %2 ajouts), aller et retour, "
                          "%3 essais après un de chauffe")
               .arg(nombreArticles)
               .arg(nombreArticles / 2)
               .arg(essaisGrandsEnregistrements));
    return comparerAuPlancher(QStringLiteral("EnregistrerConfiguration(true)"), programme, plancher,
                              QStringLiteral("le même changement ensembliste, puis ses clés relues"));
}

const QString nomGrandEnregistrement = QStringLiteral("Enregistrement de %1 changements").arg(nombreArticles);

int executerBanc(const Banc& banc)
{
    TPoste poste;
    fb::Connexion& connexion = poste.base.dbZelvor;
    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
    remplir(connexion, nombreArticles);
    if (qEnvironmentVariableIntValue("BENCH_ENREGISTREMENT_SEUL")) {
        const GrandEnregistrement g = enregistrementsDeCentMille(banc, poste);
        separateur();
        objectifGrandEnregistrement(nomGrandEnregistrement, g);
        return 0;
    }
    const long memoireInitialeKo = memoireMaxKo();

    // Loads and their floors, interleaved so that each sees the same machine.
    const QStringList chargement = instructionsChargement(grandeConfiguration);
    const Script trivial({QStringLiteral("SELECT 1 FROM RDB$DATABASE")});
    const Script lecture(QStringList{QStringLiteral("SET HEADING OFF")} + chargement);
    Mesures stations, requeteStations, configuration, lectureSeule, lectureColonnes, isqlDemarrage, isqlLecture;
    qint64 lignesPlancher = 0;
    for (int i = 0; i <= banc.essais; ++i) {
        const bool chauffe = i == 0;
        banc.mesurer(stations, chauffe, [&] { poste.ChargerStations(); });
        banc.mesurer(requeteStations, chauffe,
                     [&] { lireSansGarder(connexion, TLecteur::instructionStations().texte(), {"STA_ID", "PDAC_ID"}, {"STA_NOM"}); });
        banc.mesurer(configuration, chauffe, [&] { afficher(poste, grandeConfiguration); });
        banc.mesurer(lectureSeule, chauffe, [&] {
            for (const QString& sql : chargement)
                lireSansGarder(connexion, sql);
        });
        banc.mesurer(lectureColonnes, chauffe, [&] { lignesPlancher = lireChargement(connexion, chargement); });
        banc.mesurer(isqlDemarrage, chauffe, [&] { banc.isql(trivial.chemin()); });
        banc.mesurer(isqlLecture, chauffe, [&] { banc.isql(lecture.chemin()); });
    }
    if (poste.donnees.lstStation.value(0).IDPDAC == grandeConfiguration)
        throw std::runtime_error("la grande configuration ne doit pas être la première de la liste");
    qint64 lignesChargees = 0, lignesUtilisees = 0;
    for (TCategorieDonnees& cat : poste.donnees.categories()) {
        lignesChargees += cat.elements.size();
        lignesUtilisees += cat.util.taille();
    }
    const long memoireApresKo = memoireMaxKo();
    const Serie isqlLectureNette = moins(isqlLecture.temps, isqlDemarrage.temps.mediane());

    entete(banc.essais);
    ligne(QStringLiteral("ChargerStations (avec chargement de la 1re configuration)"), stations);
    ligne(QStringLiteral("  requête des stations seule, fb::Requete (%1 lignes)").arg(poste.donnees.lstStation.size()),
          requeteStations);
    ligne(QStringLiteral("ChargerConfiguration, grande (%1 lignes, %2 utilisées)").arg(lignesChargees).arg(lignesUtilisees),
          configuration);
    ligne(QStringLiteral("  plancher fb::Requete : lecture seule"), lectureSeule);
    ligne(QStringLiteral("  plancher fb::Requete : lecture + colonnes (%1 lignes)").arg(lignesPlancher), lectureColonnes);
    ligne(QStringLiteral("  isql-fb : démarrage + connexion (SELECT trivial)"), isqlDemarrage);
    ligne(QStringLiteral("  isql-fb : 4 requêtes, brut"), isqlLecture);
    ligne(QStringLiteral("  isql-fb : 4 requêtes, moins démarrage"), isqlLectureNette, QStringLiteral("ms"));
    ligneValeur(QStringLiteral("Mémoire max. du processus, avant chargements"), memoireInitialeKo / 1024.0,
                QStringLiteral("Mio"));
    ligneValeur(QStringLiteral("Mémoire max. du processus, après chargements"), memoireApresKo / 1024.0,
                QStringLiteral("Mio"));

    // Moves, in the article list of a configuration that uses few.
    afficher(poste, poste.donnees.lstStation.at(0).IDPDAC);
    TCategorieDonnees& articles = poste.donnees.categorie(TCategorie::Article);
    const int tailleInitiale = articles.dispo.taille();
    struct Deplacements {
        QString nom;
        Serie mur, cpu;  // µs
    };
    std::vector<Deplacements> deplacements;
    const auto deplacer = [&](Deplacements& d, TListe& source, TListe& cible) {
        const double cpu = cpuFil();
        d.mur.ajouter(1000 * chronometrer([&] { poste.donnees.DeplacerElement(source, cible); }));
        d.cpu.ajouter(cpuFil() - cpu);
    };
    for (const Position& p : positions) {
        Deplacements d{QStringLiteral("dispo → util, ligne %1").arg(p.nom), {}, {}};
        for (int i = 0; i < deplacementsParPosition; ++i) {
            articles.dispo.selectionner(p.ligne(articles.dispo.taille()));
            deplacer(d, articles.dispo, articles.util);
        }
        deplacements.push_back(d);
    }
    Deplacements retour{QStringLiteral("util → dispo (ajout en fin de dispo)"), {}, {}};
    for (int i = 0; i < deplacementsParPosition; ++i) {
        articles.util.selectionner(0);
        deplacer(retour, articles.util, articles.dispo);
    }
    deplacements.push_back(retour);
    ecrire(QStringLiteral("DeplacerElement, dispo de %1 articles au départ, %2 fois par ligne :")
               .arg(tailleInitiale)
               .arg(deplacementsParPosition));
    ecrire(QStringLiteral("%1%2%3%4%5  unité")
               .arg(QString(largeurNom, ' '), QStringLiteral("médiane").rightJustified(10),
                    QStringLiteral("99e cent.").rightJustified(10), QStringLiteral("max").rightJustified(10),
                    QStringLiteral("CPU max").rightJustified(10)));
    double pire99 = 0, pireMax = 0, pireCpu = 0;
    for (const Deplacements& d : deplacements) {
        ecrire((QStringLiteral("  ") + d.nom).leftJustified(largeurNom) + nombre(d.mur.mediane()) +
               nombre(d.mur.quantile(0.99)) + nombre(d.mur.max()) + nombre(d.cpu.max()) + QString(10, ' ') +
               QStringLiteral("  µs"));
        pire99 = std::max(pire99, d.mur.quantile(0.99));
        pireMax = std::max(pireMax, d.mur.max());
        pireCpu = std::max(pireCpu, d.cpu.max());
    }

    // Saves of 1,000 article changes on the large configuration; each run is
    // undone by the opposite save so that all runs start from the same state.
    afficher(poste, grandeConfiguration);
    Changements ch;
    const auto changerTout = [&] {
        ch = changer(poste);
        if (poste.intentionsEnregistrement().nombre() != 2 * changementsParSens)
            throw std::runtime_error("nombre de changements inattendu");
    };
    const auto sauver = [&] { poste.EnregistrerConfiguration(true); };
    Mesures enregistrement, restauration, isqlEcriture;
    for (int i = 0; i <= banc.essais; ++i) {
        const bool chauffe = i == 0;
        changerTout();
        banc.mesurer(enregistrement, chauffe, sauver);
        poste.ChargerConfiguration();
        annuler(poste, ch);
        banc.mesurer(restauration, chauffe, sauver);
        poste.ChargerConfiguration();

        changerTout();
        const Script ecriture(ensembliste(ch) << QStringLiteral("COMMIT"));
        banc.mesurer(isqlEcriture, chauffe, [&] { banc.isql(ecriture.chemin()); });
        restaurer(poste, ch);
    }
    const Serie isqlEcritureNette = moins(isqlEcriture.temps, isqlDemarrage.temps.mediane());
    changerTout();
    const double avecRechargement = chronometrer([&] { poste.EnregistrerConfiguration(false); });
    annuler(poste, ch);
    poste.EnregistrerConfiguration(false);
    const qint64 attendu = 3 * nombreParCategorie / 2 + nombreArticles / 2;
    if (entiers(connexion, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1")
                                  .arg(grandeConfiguration))
            .value(0) != attendu)
        throw std::runtime_error("la grande configuration n'a pas été restaurée");

    ecrire(QStringLiteral("Enregistrements de %1 changements d'articles (%2 ajouts, %2 retraits)")
               .arg(2 * changementsParSens)
               .arg(changementsParSens));
    ligne(QStringLiteral("  EnregistrerConfiguration(true)"), enregistrement);
    ligne(QStringLiteral("  EnregistrerConfiguration(true), changements inverses"), restauration);
    ligneValeur(QStringLiteral("  EnregistrerConfiguration(false), rechargement compris (1 fois)"), avecRechargement,
                QStringLiteral("ms"));
    ligne(QStringLiteral("  isql-fb : même changement, 2 instructions ensemblistes, brut"), isqlEcriture);
    ligne(QStringLiteral("  isql-fb : même changement, moins démarrage"), isqlEcritureNette, QStringLiteral("ms"));

    const GrandEnregistrement grand = enregistrementsDeCentMille(banc, poste);

    separateur();
    ecrire(QStringLiteral("Objectifs (médiane mesurée / limite) :"));
    const double plancher = std::min(lectureColonnes.temps.mediane(), isqlLectureNette.mediane());
    objectif(QStringLiteral("ChargerConfiguration ≤ 1,2 × le plus bas des planchers"), configuration.temps.mediane(),
             1.2 * plancher, QStringLiteral("ms"));
    objectif(QStringLiteral("  rapport au plancher fb::Requete lecture + colonnes"),
             configuration.temps.mediane() / lectureColonnes.temps.mediane(), 1.2, QStringLiteral("×"));
    objectif(QStringLiteral("  rapport au plancher isql-fb moins démarrage"),
             configuration.temps.mediane() / isqlLectureNette.mediane(), 1.2, QStringLiteral("×"));
    objectif(QStringLiteral("DeplacerElement < 1 ms, 99e centile de la pire ligne"), pire99 / 1000, 1,
             QStringLiteral("ms"));
    objectif(QStringLiteral("DeplacerElement < 1 ms, maximum des %1").arg(4 * deplacementsParPosition), pireMax / 1000,
             1, QStringLiteral("ms"));
    objectif(QStringLiteral("  (temps CPU du fil, maximum : hors préemption)"), pireCpu / 1000, 1, QStringLiteral("ms"));
    objectif(QStringLiteral("EnregistrerConfiguration(true) ≤ 1,5 × isql-fb net, ensembliste"), enregistrement.temps.mediane(),
             1.5 * isqlEcritureNette.mediane(), QStringLiteral("ms"));
    objectifGrandEnregistrement(nomGrandEnregistrement, grand);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return lancerBanc("bench_pda", executerBanc);
}
