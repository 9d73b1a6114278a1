// Times the loads, moves and saves of a large configuration against a private
// server, next to what isql-fb, a bare fetch and the client library alone take
// for the same statements.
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
// Rounds of the saves of 100,000 changes, each one forth and back.
constexpr int essaisGrandsEnregistrements = 3;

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
        if (cles.count(elements.at(liste.entree(i).tag).IDData))
            lignes.push_back(i);
    return lignes;
}

// Articles moved by one change set: spread over both lists of the article page.
struct Changements {
    std::set<qint64> ajoutes;
    std::set<qint64> retires;
};

Changements changer(TConfigurationPda& pda)
{
    TCategorieDonnees& cat = pda.donnees.categorie(TCategorie::Article);
    Changements ch;
    std::vector<int> versUtil, versDispo;
    for (int i = 0; i < changementsParSens; ++i) {
        versUtil.push_back(i * (cat.dispo.taille() / changementsParSens));
        versDispo.push_back(i * (cat.util.taille() / changementsParSens));
        ch.ajoutes.insert(cat.elements.at(cat.dispo.entree(versUtil.back()).tag).IDData);
        ch.retires.insert(cat.elements.at(cat.util.entree(versDispo.back()).tag).IDData);
    }
    // Moves into util append after its original rows: versDispo stays valid.
    deplacerLignes(pda.donnees, cat.dispo, cat.util, versUtil);
    deplacerLignes(pda.donnees, cat.util, cat.dispo, versDispo);
    return ch;
}

// On the configuration reloaded after saving ch: moves everything back.
void annuler(TConfigurationPda& pda, const Changements& ch)
{
    TCategorieDonnees& cat = pda.donnees.categorie(TCategorie::Article);
    const std::vector<int> versDispo = lignesDesCles(cat.util, cat.elements, ch.ajoutes);
    const std::vector<int> versUtil = lignesDesCles(cat.dispo, cat.elements, ch.retires);
    if (versDispo.size() != ch.ajoutes.size() || versUtil.size() != ch.retires.size())
        throw std::runtime_error("l'enregistrement n'a pas donné l'état attendu");
    deplacerLignes(pda.donnees, cat.util, cat.dispo, versDispo);
    deplacerLignes(pda.donnees, cat.dispo, cat.util, versUtil);
}

// The texts of the statements a save would issue now.
QStringList instructionsEnregistrement(const TConfigurationPda& pda)
{
    QStringList textes;
    for (const fb::Sql& instruction : pda.instructionsEnregistrement())
        textes << instruction.texte();
    return textes;
}

// After a save of ch without reload: reloads, moves back and saves again.
void restaurer(TConfigurationPda& pda, const Changements& ch)
{
    pda.ChargerConfiguration();
    annuler(pda, ch);
    pda.EnregistrerConfiguration(true);
    pda.ChargerConfiguration();
}

// Every article used becomes available and every other one used: on the
// large configuration, a save of 50,000 deletions and 50,000 insertions.
void echangerArticles(TAffectation& d)
{
    TCategorieDonnees& a = d.categorie(TCategorie::Article);
    QList<TEntree> dispo, util;
    for (int i = 0; i < a.dispo.taille(); ++i)
        dispo << a.dispo.entree(i);
    for (int i = 0; i < a.util.taille(); ++i)
        util << a.util.entree(i);
    a.dispo.vider();
    a.util.vider();
    {
        TListe::Remplissage vue(a.dispo);
        for (const TEntree& e : util)
            vue.ajouter(e);
    }
    {
        TListe::Remplissage vue(a.util);
        for (const TEntree& e : dispo)
            vue.ajouter(e);
    }
    d.bStationModifiee = true;
}

struct GrandEnregistrement {
    double programme;  // median, ms
    double plancher;   // the best floor's median, ms
    QString nomPlancher;
};

// Saves of 100,000 changes, forth and back in each round, next to the same
// statements through the client library alone in every way tried.
GrandEnregistrement enregistrementsDeCentMille(const Banc& banc, TConfigurationPda& pda)
{
    ClientBrut brut(banc);
    pda.ChargerStations();
    afficher(pda, grandeConfiguration);
    echangerArticles(pda.donnees);
    const TDifference difference = pda.donnees.difference();
    TDifference inverse;
    inverse[TCategorie::Article] = {difference[TCategorie::Article].ajouts, difference[TCategorie::Article].retraits};
    const QStringList sens[2] = {instructionsEnregistrement(pda), [&] {
                                     QStringList textes;
                                     for (const fb::Sql& i : TConfigurationPda::instructions(grandeConfiguration, inverse))
                                         textes << i.texte();
                                     return textes;
                                 }()};
    if (sens[0].size() != nombreArticles || difference.nombre() != nombreArticles)
        throw std::runtime_error("nombre d'instructions inattendu");

    // Articles used by the large configuration: the even ones at first, the odd ones after a save forth.
    const auto verifier = [&](int impairs) {
        const QList<qint64> n = entiers(pda.dbZelvor, QStringLiteral("SELECT COUNT(*) FROM "
                                                                     "PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 "
                                                                     "AND PCDE_TYPE = 3")
                                                          .arg(grandeConfiguration));
        const QList<qint64> somme = entiers(pda.dbZelvor, QStringLiteral("SELECT SUM(MOD(PCDE_IDDATA, 2)) FROM "
                                                                         "PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 "
                                                                         "AND PCDE_TYPE = 3")
                                                              .arg(grandeConfiguration));
        if (n.value(0) != nombreArticles / 2 || somme.value(0) != impairs)
            throw std::runtime_error("la grande configuration n'est pas dans l'état attendu");
    };
    // The slow ways run in one round only: they are far from the best.
    const auto lente = [](const ClientBrut::Ecriture& e) { return e.mode != ClientBrut::Mode::Bloc; };

    // Each save, the program's or a floor's, after the same reload and swap,
    // in an order that turns round by round.
    Mesures programme;
    std::vector<Mesures> planchers(ecrituresBrutes.size());
    for (int i = 0; i <= essaisGrandsEnregistrements; ++i) {
        const bool chauffe = i == 0;
        const size_t n = ecrituresBrutes.size() + 1;
        for (size_t j = 0; j < n; ++j) {
            const size_t k = (j + size_t(i)) % n;  // n - 1: the program
            if (k < ecrituresBrutes.size() && lente(ecrituresBrutes[k]) && i != 1)
                continue;
            for (int s = 0; s < 2; ++s) {
                pda.ChargerConfiguration();
                echangerArticles(pda.donnees);
                if (instructionsEnregistrement(pda) != sens[s])
                    throw std::runtime_error("l'enregistrement n'écrirait pas les instructions attendues");
                if (k == n - 1)
                    banc.mesurer(programme, chauffe, [&] { pda.EnregistrerConfiguration(true); });
                else
                    banc.mesurer(planchers[k], chauffe, [&] { brut.ecrire(sens[s], ecrituresBrutes[k]); });
                verifier(s == 0 ? nombreArticles / 2 : 0);
            }
        }
    }

    ecrire(QStringLiteral("Enregistrements de %1 changements d'articles (%2 retraits, %2 ajouts), aller et retour, "
                          "%3 essais après un de chauffe")
               .arg(nombreArticles)
               .arg(nombreArticles / 2)
               .arg(essaisGrandsEnregistrements));
    ligne(QStringLiteral("  EnregistrerConfiguration(true)"), programme);
    size_t meilleur = 0;
    for (size_t k = 0; k < ecrituresBrutes.size(); ++k) {
        ligne(QStringLiteral("  brut : %1%2")
                  .arg(ecrituresBrutes[k].nom, lente(ecrituresBrutes[k]) ? QStringLiteral(" (1 essai)") : QString()),
              planchers[k]);
        if (planchers[k].temps.mediane() < planchers[meilleur].temps.mediane())
            meilleur = k;
    }
    ecrire(QStringLiteral("  rapports d'EnregistrerConfiguration(true) au brut, sur les médianes et sur les minima "
                          "(essais les moins dérangés) :"));
    for (size_t k = 0; k < ecrituresBrutes.size(); ++k)
        ecrire(QStringLiteral("    %1 %2 ×  %3 ×")
                   .arg(ecrituresBrutes[k].nom.leftJustified(largeurNom - 4),
                        QString::number(programme.temps.mediane() / planchers[k].temps.mediane(), 'f', 2),
                        QString::number(programme.temps.min() / planchers[k].temps.min(), 'f', 2)));
    ligneValeur(QStringLiteral("  EnregistrerConfiguration(true), par changement"),
                1000 * programme.temps.mediane() / nombreArticles, QStringLiteral("µs"));
    return {programme.temps.mediane(), planchers[meilleur].temps.mediane(), ecrituresBrutes[meilleur].nom};
}

void objectifGrandEnregistrement(const GrandEnregistrement& g)
{
    objectif(QStringLiteral("Enregistrement de %1 changements ≤ 1,2 × le meilleur brut").arg(nombreArticles),
             g.programme, 1.2 * g.plancher, QStringLiteral("ms"));
    objectif(QStringLiteral("  rapport au meilleur brut (%1)").arg(g.nomPlancher), g.programme / g.plancher, 1.2,
             QStringLiteral("×"));
}

int executerBanc(const Banc& banc)
{
    TConfigurationPda pda([&](const QString& texte, const fb::Erreur*) { throw std::runtime_error(texte.toStdString()); });
    pda.dbZelvor.ouvrir(QStringLiteral("libfbclient.so.2"), banc.parametres());
    remplir(pda.dbZelvor, nombreArticles);
    if (qEnvironmentVariableIntValue("BENCH_ENREGISTREMENT_SEUL")) {
        const GrandEnregistrement g = enregistrementsDeCentMille(banc, pda);
        separateur();
        objectifGrandEnregistrement(g);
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
        banc.mesurer(stations, chauffe, [&] { pda.ChargerStations(); });
        banc.mesurer(requeteStations, chauffe,
                     [&] { lireSansGarder(pda.dbZelvor, TConfigurationPda::instructionStations().texte(), {"STA_ID", "PDAC_ID"}, {"STA_NOM"}); });
        banc.mesurer(configuration, chauffe, [&] { afficher(pda, grandeConfiguration); });
        banc.mesurer(lectureSeule, chauffe, [&] {
            for (const QString& sql : chargement)
                lireSansGarder(pda.dbZelvor, sql);
        });
        banc.mesurer(lectureColonnes, chauffe, [&] { lignesPlancher = lireChargement(pda.dbZelvor, chargement); });
        banc.mesurer(isqlDemarrage, chauffe, [&] { banc.isql(trivial.chemin()); });
        banc.mesurer(isqlLecture, chauffe, [&] { banc.isql(lecture.chemin()); });
    }
    if (pda.donnees.lstStation.value(0).IDPDAC == grandeConfiguration)
        throw std::runtime_error("la grande configuration ne doit pas être la première de la liste");
    qint64 lignesChargees = 0, lignesUtilisees = 0;
    for (TCategorieDonnees& cat : pda.donnees.categories()) {
        lignesChargees += cat.elements.size();
        lignesUtilisees += cat.util.taille();
    }
    const long memoireApresKo = memoireMaxKo();
    const Serie isqlLectureNette = moins(isqlLecture.temps, isqlDemarrage.temps.mediane());

    entete(banc.essais);
    ligne(QStringLiteral("ChargerStations (avec chargement de la 1re configuration)"), stations);
    ligne(QStringLiteral("  requête des stations seule, fb::Requete (%1 lignes)").arg(pda.donnees.lstStation.size()),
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

    // Moves, in the article list of a configuration that uses almost none.
    afficher(pda, pda.donnees.lstStation.at(0).IDPDAC);
    TCategorieDonnees& articles = pda.donnees.categorie(TCategorie::Article);
    const int tailleInitiale = articles.dispo.taille();
    struct Deplacements {
        QString nom;
        Serie mur, cpu;  // µs
    };
    std::vector<Deplacements> deplacements;
    const auto deplacer = [&](Deplacements& d, TListe& source, TListe& cible) {
        const double cpu = cpuFil();
        d.mur.ajouter(1000 * chronometrer([&] { pda.donnees.DeplacerElement(source, cible); }));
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
    afficher(pda, grandeConfiguration);
    Changements ch;
    const auto changerTout = [&] {
        ch = changer(pda);
        if (instructionsEnregistrement(pda).size() != 2 * changementsParSens)
            throw std::runtime_error("nombre d'instructions inattendu");
    };
    const auto sauver = [&] { pda.EnregistrerConfiguration(true); };
    Mesures enregistrement, restauration, isqlEcriture;
    for (int i = 0; i <= banc.essais; ++i) {
        const bool chauffe = i == 0;
        changerTout();
        banc.mesurer(enregistrement, chauffe, sauver);
        pda.ChargerConfiguration();
        annuler(pda, ch);
        banc.mesurer(restauration, chauffe, sauver);
        pda.ChargerConfiguration();

        changerTout();
        const Script ecriture(instructionsEnregistrement(pda) << QStringLiteral("COMMIT"));
        banc.mesurer(isqlEcriture, chauffe, [&] { banc.isql(ecriture.chemin()); });
        restaurer(pda, ch);
    }
    const Serie isqlEcritureNette = moins(isqlEcriture.temps, isqlDemarrage.temps.mediane());
    changerTout();
    const double avecRechargement = chronometrer([&] { pda.EnregistrerConfiguration(false); });
    annuler(pda, ch);
    pda.EnregistrerConfiguration(false);
    const qint64 attendu = 3 * nombreParCategorie / 2 + nombreArticles / 2;
    if (entiers(pda.dbZelvor, QStringLiteral("SELECT COUNT(*) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1")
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
    ligne(QStringLiteral("  isql-fb : mêmes instructions, 1 transaction, brut"), isqlEcriture);
    ligne(QStringLiteral("  isql-fb : mêmes instructions, moins démarrage"), isqlEcritureNette, QStringLiteral("ms"));

    const GrandEnregistrement grand = enregistrementsDeCentMille(banc, pda);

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
    objectif(QStringLiteral("EnregistrerConfiguration(true) ≤ 1,3 × isql-fb net"), enregistrement.temps.mediane(),
             1.3 * isqlEcritureNette.mediane(), QStringLiteral("ms"));
    objectifGrandEnregistrement(grand);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return lancerBanc(argc, argv, "bench_pda", executerBanc); }
