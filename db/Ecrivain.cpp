#include "db/Ecrivain.h"

#include "db/Lecteur.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

// What a block reports, one row for each item (or configuration) that is not
// as the write expected; the others were written.
enum Etat : qint64 {
    ConfigurationAbsente = 0,  // the lock found no such configuration
    DejaUtilise = 1,           // an item to add already had a detail row
    Garde = 2,                 // an item to take away keeps a row of key zero or below
    DejaAbsent = 3,            // an item to take away had no row
};

enum class Action { Verrou, Retrait, Ajout };

// What a block's loop runs over: the configurations (the item fixed) or the
// items (the configuration fixed).
enum class Boucle { Configurations, Elements };

// A block reads its keys from one VARCHAR literal of at most 32,765 bytes.
constexpr qsizetype caracteresParBloc = 30000;
// Items per block: few at first, so that a long write tells its progress
// early, then twice as many each time, so that it takes few round trips. Over
// a slow link each block costs a few round trips, more than its progress is
// worth: the largest from the start.
constexpr qsizetype premierBloc = 250;
constexpr qsizetype plusGrandBloc = 16384;

// One token of a block's list: the key is the one before plus ecart (for the
// first token, 0 plus ecart), and with nombre > 1 the keys after it one by one.
struct Jeton {
    qint64 ecart;
    qint64 nombre;
};

qsizetype longueur(const Jeton& j)
{
    return QByteArray::number(j.ecart).size() + (j.nombre > 1 ? 1 + QByteArray::number(j.nombre).size() : 0) + 1;
}

// The keys from debut on (ascending and distinct), as one block's list of at
// most n of them, short enough for its literal: ten thousand neighbouring keys
// take a few characters. Returns how many it took.
qsizetype coder(const QList<qint64>& cles, qsizetype debut, qsizetype n, QList<Jeton>& liste)
{
    liste.clear();
    qsizetype caracteres = 0;
    qint64 precedente = 0;
    qsizetype i = debut;
    while (i < cles.size() && i - debut < n && caracteres < caracteresParBloc) {
        qsizetype j = i;
        while (j + 1 < cles.size() && j + 1 - debut < n && cles[j + 1] == cles[j] + 1)
            ++j;
        Jeton jeton{cles[i], j - i + 1};
        // Keys far apart would overflow the difference: the next block starts from 0.
        if (!liste.isEmpty() && __builtin_sub_overflow(cles[i], precedente, &jeton.ecart))
            break;
        liste << jeton;
        caracteres += longueur(jeton);
        precedente = cles[j];
        i = j + 1;
    }
    return i - debut;
}

// A selectable block whose loop puts each key of the list in turn in P (the
// configuration) or K (the item), the other one being fixe, and runs the
// action on them. It returns (P, K, ETAT) for what was not as expected. On a
// failure it leaves the configuration it was on in a context variable of the
// transaction.
fb::Sql bloc(Action action, int code, Boucle boucle, qint64 fixe, const QList<Jeton>& liste)
{
    fb::Sql sql("EXECUTE BLOCK RETURNS (P BIGINT, K BIGINT, ETAT INTEGER) AS DECLARE S VARCHAR(32000) = '");
    for (const Jeton& j : liste) {
        sql << j.ecart;
        if (j.nombre > 1)
            sql << "*" << j.nombre;
        sql << ",";
    }
    sql << "'; DECLARE I INTEGER = 1; DECLARE J INTEGER; DECLARE E INTEGER; DECLARE N INTEGER; DECLARE R INTEGER; "
           "DECLARE T VARCHAR(42); DECLARE V BIGINT = 0; DECLARE Q BIGINT; DECLARE D BIGINT; DECLARE H INTEGER; BEGIN ";
    if (boucle == Boucle::Configurations)
        sql << "K = " << fixe;
    else
        sql << "P = " << fixe;
    sql << "; J = POSITION(',', S, I); WHILE (J > 0) DO BEGIN T = SUBSTRING(S FROM I FOR J - I); "
           "E = POSITION('*', T); IF (E = 0) THEN BEGIN V = V + CAST(T AS BIGINT); N = 1; END "
           "ELSE BEGIN V = V + CAST(LEFT(T, E - 1) AS BIGINT); N = CAST(SUBSTRING(T FROM E + 1) AS INTEGER); END "
           "WHILE (N > 0) DO BEGIN ";
    if (boucle == Boucle::Configurations)
        sql << "P = V; ";
    else
        sql << "K = V; ";
    switch (action) {
    case Action::Verrou:
        sql << "Q = NULL; SELECT PDAC_ID FROM PDA_CONFIGURATION WHERE PDAC_ID = :P WITH LOCK INTO :Q; "
               "IF (Q IS NULL) THEN BEGIN ETAT = "
            << qint64(ConfigurationAbsente) << "; SUSPEND; END ";
        break;
    case Action::Retrait:
        // The item's rows walked once by its index, the positive ones deleted
        // where the cursor stands: no condition on the key, whose own index
        // the optimizer would otherwise walk from 0 to its end for every item.
        sql << "R = 0; H = 0; FOR SELECT PCDE_ID FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = :P AND PCDE_TYPE = "
            << qint64(code)
            << " AND PCDE_IDDATA = :K INTO :D AS CURSOR C DO IF (D > 0) THEN BEGIN "
               "DELETE FROM PDA_CONFIGURATION_DETAIL WHERE CURRENT OF C; R = R + 1; END ELSE H = 1; "
               "IF (H = 1) THEN BEGIN ETAT = "
            << qint64(Garde) << "; SUSPEND; END ELSE IF (R = 0) THEN BEGIN ETAT = " << qint64(DejaAbsent)
            << "; SUSPEND; END ";
        break;
    case Action::Ajout:
        sql << "IF (EXISTS (SELECT 1 FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = :P AND PCDE_TYPE = "
            << qint64(code) << " AND PCDE_IDDATA = :K)) THEN BEGIN ETAT = " << qint64(DejaUtilise)
            << "; SUSPEND; END ELSE INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) "
               "VALUES (:P, "
            << qint64(code) << ", :K); ";
        break;
    }
    return sql << "N = N - 1; IF (N > 0) THEN V = V + 1; END I = J + 1; J = POSITION(',', S, I); END "
                  "WHEN ANY DO BEGIN R = RDB$SET_CONTEXT('USER_TRANSACTION', 'PDA_CONFIGURATION', P); "
                  "EXCEPTION; END END";
}

// One configuration and one item of a category.
struct Paire {
    qint64 idPDAC;
    qint64 cle;
};

// The pairs, grouped by configuration or by item, whichever makes fewer
// groups: a save has one configuration and many items, a change of one item
// many configurations and one item. Keys ascending and distinct.
struct Groupe {
    Boucle boucle;
    qint64 fixe;
    QList<qint64> cles;
};
QList<Groupe> grouper(const QList<Paire>& paires)
{
    QMap<qint64, QList<qint64>> parConfiguration, parElement;
    for (const Paire& p : paires) {
        parConfiguration[p.idPDAC] << p.cle;
        parElement[p.cle] << p.idPDAC;
    }
    const bool parElements = parElement.size() < parConfiguration.size();
    const QMap<qint64, QList<qint64>>& groupes = parElements ? parElement : parConfiguration;
    QList<Groupe> liste;
    for (auto g = groupes.cbegin(); g != groupes.cend(); ++g) {
        QList<qint64> cles = *g;
        std::sort(cles.begin(), cles.end());
        cles.erase(std::unique(cles.begin(), cles.end()), cles.end());
        liste << Groupe{parElements ? Boucle::Configurations : Boucle::Elements, g.key(), std::move(cles)};
    }
    return liste;
}

class Ecriture {
public:
    Ecriture(TBase& base, const TEcrivain::Progression& progression) : m_base(base), m_progression(progression) {}

    TBilan executer(const TIntentions& intentions)
    {
        const QList<qint64> configurations = intentions.configurations().keys();
        QList<Jeton> liste;
        for (qsizetype i = 0; i < configurations.size();) {
            i += coder(configurations, i, configurations.size(), liste);
            lancer(bloc(Action::Verrou, 0, Boucle::Configurations, 0, liste), std::nullopt,
                   [&](qint64 idPDAC, qint64, qint64) { m_bilan.disparues << idPDAC; });
        }

        std::array<QList<Paire>, 4> retraits, ajouts;
        for (auto c = intentions.configurations().cbegin(); c != intentions.configurations().cend(); ++c) {
            if (m_bilan.disparues.contains(c.key()))
                continue;
            const std::array<TVoulu, 4> voulus = completer(c.key(), *c);
            for (const TDefinitionCategorie& def : Categories) {
                const std::size_t i = std::size_t(def.categorie);
                TFait& fait = m_bilan(c.key(), def.categorie);
                for (qint64 cle : voulus[i].nonUtilises) {
                    retraits[i] << Paire{c.key(), cle};
                    fait.retires << cle;
                }
                for (qint64 cle : voulus[i].utilises) {
                    ajouts[i] << Paire{c.key(), cle};
                    fait.ajoutes << cle;
                }
                m_total += voulus[i].nonUtilises.size() + voulus[i].utilises.size();
            }
        }

        avancer(0);
        for (TCategorie c : OrdreEnregistrement) {
            ecrire(Action::Retrait, Categories[std::size_t(c)], retraits[std::size_t(c)]);
            ecrire(Action::Ajout, Categories[std::size_t(c)], ajouts[std::size_t(c)]);
        }
        appliquerEcarts();
        return m_bilan;
    }

private:
    // A whole set of items (a copy, an import) is set against what the
    // configuration uses now, under its lock: only the difference is written.
    std::array<TVoulu, 4> completer(qint64 idPDAC, const std::array<TVoulu, 4>& voulus)
    {
        std::array<TVoulu, 4> complets = voulus;
        const bool entiers = std::any_of(voulus.cbegin(), voulus.cend(),
                                         [](const TVoulu& v) { return v.etendue != TEtendue::Nommes; });
        if (!entiers)
            return complets;
        std::array<QHash<qint64, qint64>, 4> utilises;  // key -> lowest detail key
        fb::Requete& q = m_base.qryEcriture;
        q.definirSql(TLecteur::instructionUtilises(idPDAC));
        for (q.ouvrir(); !q.finDeDonnees(); q.suivant())
            if (const TDefinitionCategorie* def = categorieDuCode(q.entier(0)))
                utilises[std::size_t(def->categorie)].insert(q.entier(1), q.entier(2));
        q.liberer();
        for (std::size_t i = 0; i < complets.size(); ++i) {
            TVoulu& v = complets[i];
            if (v.etendue == TEtendue::Nommes)
                continue;
            const QSet<qint64> voulues(v.utilises.cbegin(), v.utilises.cend());
            v.utilises.removeIf([&](qint64 cle) { return utilises[i].contains(cle); });
            if (v.etendue == TEtendue::Exactement)
                for (auto u = utilises[i].cbegin(); u != utilises[i].cend(); ++u)
                    if (!voulues.contains(u.key()) && estSupprimable(u.value()))
                        v.nonUtilises << u.key();
        }
        return complets;
    }

    void ecrire(Action action, const TDefinitionCategorie& def, const QList<Paire>& paires)
    {
        for (const Groupe& g : grouper(paires)) {
            const std::optional<qint64> idPDAC =
                g.boucle == Boucle::Elements ? std::optional(g.fixe) : std::nullopt;
            QList<Jeton> liste;
            for (qsizetype i = 0; i < g.cles.size();) {
                const qsizetype n = coder(g.cles, i, m_tailleBloc, liste);
                lancer(bloc(action, def.code, g.boucle, g.fixe, liste), idPDAC, [&](qint64 p, qint64 k, qint64 etat) {
                    m_ecarts[{p, int(def.categorie)}] << Ecart{k, Etat(etat)};
                });
                i += n;
                m_faits += n;
                m_tailleBloc = std::min(2 * m_tailleBloc, plusGrandBloc);
                avancer(m_faits);
            }
        }
    }

    // Runs one block and hands out each row it returns. A failure names its
    // configuration: the block's own when its loop runs over items, else the
    // one it left in the transaction's context.
    template <class Ligne>
    void lancer(const fb::Sql& sql, std::optional<qint64> idPDAC, Ligne&& ligne)
    {
        fb::Requete& q = m_base.qryEcriture;
        try {
            q.definirSql(sql);
            for (q.ouvrir(); !q.finDeDonnees(); q.suivant())
                ligne(q.entier(0), q.entier(1), q.entier(2));
            q.liberer();
        } catch (const fb::Erreur& e) {
            q.abandonner();
            throw ErreurEcriture(e, idPDAC ? idPDAC : configurationEnCours());
        }
    }

    std::optional<qint64> configurationEnCours()
    {
        fb::Requete& q = m_base.qryEcriture;
        try {
            q.definirSql(fb::Sql("SELECT CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'PDA_CONFIGURATION') AS BIGINT) "
                                 "FROM RDB$DATABASE"));
            q.ouvrir();
            const std::optional<qint64> id = q.estNul(0) ? std::nullopt : std::optional(q.entier(0));
            q.liberer();
            return id;
        } catch (const fb::Erreur&) {
            q.abandonner();  // the link that failed the block may be gone
            return std::nullopt;
        }
    }

    void avancer(qsizetype faits)
    {
        m_base.nouvelles();
        if (m_progression)
            m_progression(faits, m_total);
    }

    // What the blocks found otherwise than expected, taken out of what the
    // bilan says was written.
    void appliquerEcarts()
    {
        for (auto e = m_ecarts.cbegin(); e != m_ecarts.cend(); ++e) {
            TFait& fait = m_bilan(e.key().first, TCategorie(e.key().second));
            QSet<qint64> pasAjoutees, pasRetirees;
            for (const Ecart& ecart : *e) {
                (ecart.etat == DejaUtilise ? pasAjoutees : pasRetirees).insert(ecart.cle);
                if (ecart.etat == Garde)
                    fait.gardes << ecart.cle;
            }
            fait.ajoutes.removeIf([&](qint64 cle) { return pasAjoutees.contains(cle); });
            fait.retires.removeIf([&](qint64 cle) { return pasRetirees.contains(cle); });
        }
    }

    struct Ecart {
        qint64 cle;
        Etat etat;
    };

    TBase& m_base;
    const TEcrivain::Progression& m_progression;
    TBilan m_bilan;
    QHash<QPair<qint64, int>, QList<Ecart>> m_ecarts;  // by configuration and category
    qsizetype m_total = 0;
    qsizetype m_faits = 0;
    qsizetype m_tailleBloc = m_base.dbZelvor.liaisonLente() ? plusGrandBloc : premierBloc;
};

}  // namespace

TBilan TEcrivain::ecrire(const TIntentions& intentions, const Progression& progression)
{
    TBilan bilan;
    try {
        m_base.ecrire([&] { bilan = Ecriture(m_base, progression).executer(intentions); });
    } catch (const ErreurEcriture&) {
        throw;
    } catch (const fb::Erreur& e) {
        throw ErreurEcriture(e, std::nullopt);  // the commit, or the link
    }
    return bilan;
}
