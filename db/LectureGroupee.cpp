#include "db/LectureGroupee.h"

#include "db/NomsSql.h"

#include <optional>

namespace {

// The rows of a category gather in Q, which goes to P by lots; a full P goes
// to A, and the statement returns A and P once both are full: a row of the
// statement then holds about 64,000 characters, near the most a row may, and
// the server sends ten such rows per fetch. Each concatenation copies the text
// it adds to: Q stays short, P grows by lots (one text growing row by row
// cost the server about 0.4 s more for the large catalogue).
constexpr qint64 capacite = 32000;  // characters of A and of P
constexpr qint64 lot = 2000;        // characters of Q that go to P at once
// A row whose label is longer is written piece by piece; the others in one
// concatenation, which R must hold with the key, detail and length.
constexpr qint64 libelleCourt = 30000;

// A full P goes to A, and both are returned once A is full too.
constexpr fb::TexteFixe pPlein = " IF (CHAR_LENGTH(A) = 0) THEN A = P; ELSE BEGIN SUSPEND; A = ''; END P = '';";

// P gains Q, after P is returned when both do not fit.
void versP(fb::Sql& sql)
{
    sql << " IF (CHAR_LENGTH(P) + CHAR_LENGTH(Q) > " << capacite << ") THEN BEGIN" << pPlein
        << " END P = P || Q; Q = '';";
}

// P gains R, after P is returned when both do not fit.
void ajouterAP(fb::Sql& sql)
{
    sql << " IF (CHAR_LENGTH(P) + CHAR_LENGTH(R) > " << capacite << ") THEN BEGIN" << pPlein << " END P = P || R;";
}

void categorie(fb::Sql& sql, std::size_t rang, qint64 idPDAC)
{
    const TNomsSql& n = NomsSql[rang];
    const qint64 l = qint64(rang);  // the category's label is in variable L<rang>
    // The lowest detail key, sorted rather than found by walking the primary
    // key's index in order, which the optimizer picks for ORDER BY PCDE_ID.
    sql << " RANG = " << l << "; A = ''; P = ''; Q = ''; FOR SELECT " << n.cle << ", " << n.libelle
        << ", (SELECT FIRST 1 PCDE_ID FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDDATA = " << n.cle
        << " AND PCDE_IDPDAC = " << idPDAC << " AND PCDE_TYPE = " << qint64(Categories[rang].code)
        << " ORDER BY PCDE_ID + 0) FROM " << n.table << " ORDER BY " << n.libelle << " INTO K, L" << l << ", D DO";
    sql << " BEGIN IF (L" << l << " IS NULL OR CHAR_LENGTH(L" << l << ") <= " << libelleCourt << ") THEN BEGIN";
    sql << " R = K || ',' || COALESCE(D, '') || ',' || COALESCE(CHAR_LENGTH(L" << l << ") || ':' || L" << l
        << ", '-'); IF (CHAR_LENGTH(Q) + CHAR_LENGTH(R) > " << lot << ") THEN BEGIN";
    versP(sql);
    sql << " END Q = Q || R; END ELSE BEGIN";
    versP(sql);
    sql << " R = K || ',' || COALESCE(D, '') || ',' || CHAR_LENGTH(L" << l << ") || ':';";
    ajouterAP(sql);
    sql << " I = 1; WHILE (I <= CHAR_LENGTH(L" << l << ")) DO BEGIN N = MINVALUE(" << capacite
        << " - CHAR_LENGTH(P), CHAR_LENGTH(L" << l << ") - I + 1); P = P || SUBSTRING(L" << l
        << " FROM I FOR N); I = I + N; IF (CHAR_LENGTH(P) = " << capacite << ") THEN BEGIN" << pPlein
        << " END END END END";
    versP(sql);
    sql << " IF (CHAR_LENGTH(A) + CHAR_LENGTH(P) > 0) THEN SUSPEND;";
}

fb::Erreur illisible()
{
    return fb::Erreur(QStringLiteral("Réponse illisible du serveur pour la lecture groupée d'une configuration"));
}

// Reads the rows of one category from the text rows of the statement, in
// order; a row may go on over the next text row.
class Decodeur {
public:
    explicit Decodeur(QList<TEnr_Data>& lignes) : m_lignes(lignes) {}

    void ajouter(const QString& morceau)
    {
        m_flux = m_flux.isEmpty() ? morceau : m_flux + morceau;
        qsizetype debut = 0;
        while (debut < m_flux.size()) {
            const qsizetype fin = ligne(debut);
            if (fin < 0)
                break;
            debut = fin;
        }
        m_flux.remove(0, debut);
    }
    // Throws when the category's last row was cut short.
    void terminer() const
    {
        if (!m_flux.isEmpty())
            throw illisible();
    }

private:
    // The digits up to the separator at or after debut: the integer, or none
    // for no digits. Sets debut past the separator; -1 when the text ends first.
    std::optional<qint64> entier(qsizetype& debut, QChar separateur) const
    {
        const qsizetype fin = m_flux.indexOf(separateur, debut);
        if (fin < 0) {
            debut = -1;
            return std::nullopt;
        }
        const QStringView chiffres = QStringView(m_flux).sliced(debut, fin - debut);
        debut = fin + 1;
        if (chiffres.isEmpty())
            return std::nullopt;
        for (qsizetype i = 0; i < chiffres.size(); ++i)
            if (!(chiffres[i].isDigit() || (i == 0 && chiffres[i] == QLatin1Char('-'))))
                throw illisible();
        bool ok = false;
        const qint64 valeur = chiffres.toLongLong(&ok);
        if (!ok)
            throw illisible();
        return valeur;
    }

    // Reads the row at debut; returns where the next one starts, -1 when the text ends first.
    qsizetype ligne(qsizetype debut)
    {
        qsizetype p = debut;
        const std::optional<qint64> cle = entier(p, QLatin1Char(','));
        if (p < 0)
            return -1;
        if (!cle)
            throw illisible();
        const std::optional<qint64> detail = entier(p, QLatin1Char(','));
        if (p < 0 || p >= m_flux.size())
            return -1;
        TEnr_Data item;
        item.IDData = *cle;
        if (detail)
            item.idPCDE = detailLu(*detail);
        if (m_flux[p] == QLatin1Char('-')) {
            ++p;
        } else {
            const std::optional<qint64> longueur = entier(p, QLatin1Char(':'));
            if (p < 0)
                return -1;
            if (!longueur || *longueur < 0)
                throw illisible();
            if (*longueur > m_flux.size() - p)
                return -1;
            item.Libelle = m_flux.sliced(p, *longueur);  // empty, not null, for ''
            p += *longueur;
        }
        m_lignes.append(std::move(item));
        return p;
    }

    QList<TEnr_Data>& m_lignes;
    QString m_flux;
};

// An EXECUTE BLOCK returning (RANG, A, P): RANG the category's place in
// Categories, A then P up to 32,000 characters each of its rows in order, each
// as "key,detail,length:label" (detail empty for none; "-" instead of the
// length and label for a NULL label). A label too long to share a text with
// others goes on over the next ones.
fb::Sql instructionGroupee(qint64 idPDAC)
{
    fb::Sql sql("EXECUTE BLOCK RETURNS (RANG SMALLINT, A VARCHAR(");
    sql << capacite << ") CHARACTER SET ISO8859_1, P VARCHAR(" << capacite << ") CHARACTER SET ISO8859_1) AS DECLARE K BIGINT; DECLARE D BIGINT; DECLARE I INTEGER; "
                       "DECLARE N INTEGER; DECLARE Q VARCHAR("
        << capacite << ") CHARACTER SET ISO8859_1; DECLARE R VARCHAR(" << libelleCourt + 100
        << ") CHARACTER SET ISO8859_1;";
    for (std::size_t rang = 0; rang < Categories.size(); ++rang)
        sql << " DECLARE L" << qint64(rang) << " TYPE OF COLUMN " << NomsSql[rang].table << "."
            << NomsSql[rang].libelle << ";";
    sql << " BEGIN";
    for (std::size_t rang = 0; rang < Categories.size(); ++rang)
        categorie(sql, rang, idPDAC);
    return sql << " END";
}

}  // namespace

LignesChargement lireGroupe(fb::Connexion& connexion, qint64 idPDAC)
{
    LignesChargement lignes;
    fb::Transaction transaction(connexion, fb::Transaction::Mode::Instantane);
    fb::Requete requete(transaction);
    fb::lire(transaction, requete, [&] {
        requete.definirSql(instructionGroupee(idPDAC));
        requete.ouvrir();
        std::optional<Decodeur> decodeur;
        qint64 rang = -1;
        for (; !requete.finDeDonnees(); requete.suivant()) {
            const qint64 r = requete.entier(0);
            if (r < rang || r >= qint64(Categories.size()) || requete.estNul(1) || requete.estNul(2))
                throw illisible();
            if (r != rang) {
                if (decodeur)
                    decodeur->terminer();
                rang = r;
                decodeur.emplace(lignes[std::size_t(rang)]);
            }
            decodeur->ajouter(requete.texte(1));
            decodeur->ajouter(requete.texte(2));
        }
        if (decodeur)
            decodeur->terminer();
    });
    return lignes;
}
