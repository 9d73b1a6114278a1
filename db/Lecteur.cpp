/*
 * Builds the SELECT statements for stations, category items and detail rows, runs them on the
 * base's one read query and turns the rows into lists and hashes. The instruction...() functions
 * assemble text without touching the database; the reads run that text from a lambda given to
 * m_base.lire() or lireUneFois(). lireStations() and verifierExistence() start no transaction
 * themselves, so they belong inside such a lambda. Since qryLecture is shared, setting a new
 * statement drops the previous one, and two cursors cannot be open on it together.
 */
#include "db/Lecteur.h"

#include "db/LectureGroupee.h"
#include "db/NomsSql.h"

#include <QHash>

#include <algorithm>

namespace {

// Shared by every statement that reads a configuration's row, so that they all read it alike.
constexpr fb::TexteFixe selectStations =
    "SELECT DISTINCT STA_ID, PDAC_ID, STA_NOM FROM STATION INNER JOIN PDA_CONFIGURATION ON PDAC_IDSTA = STA_ID";

}  // namespace

// Without a WHERE clause, a station comes out once per configuration it has; the inner join drops
// a station that has none.
fb::Sql TLecteur::instructionStations() { return fb::Sql(selectStations); }

// The subquery takes the lowest key; "+ 0" keeps the server from walking the
// whole primary key in its order to find it.
fb::Sql TLecteur::instructionChargement(const TDefinitionCategorie& def, qint64 idPDAC)
{
    // NomsSql and Categories are both indexed by the category's value, so their entries must stay
    // in the same order.
    const TNomsSql& n = NomsSql[std::size_t(def.categorie)];
    // The key lookup is a scalar subquery, not a join: an item without a detail row still comes
    // out, with PCDE_ID NULL, and an item with several rows comes out once.
    return fb::Sql("SELECT ") << n.cle << ", " << n.libelle
                              << ", (SELECT FIRST 1 PCDE_ID FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDDATA = "
                              << n.cle << " AND PCDE_IDPDAC = " << idPDAC << " AND PCDE_TYPE = " << def.code
                              << " ORDER BY PCDE_ID + 0) AS PCDE_ID FROM " << n.table << " ORDER BY " << n.libelle;
}

// Driven by the configurations, each looking its rows up by the detail index:
// grouped by PCDE_IDPDAC alone, the server walked every detail row in that order.
fb::Sql TLecteur::instructionDetailsElement(TCategorie categorie, qint64 cle)
{
    // Type and item are tested in the ON clause: in a WHERE they would remove the configurations
    // that lack the item. If configuration 1 holds it under keys 40 and 57 and configuration 2
    // does not, the rows are (1, 40) and (2, NULL).
    return fb::Sql("SELECT PDAC_ID, MIN(PCDE_ID) FROM PDA_CONFIGURATION LEFT JOIN PDA_CONFIGURATION_DETAIL "
                   "ON PCDE_IDPDAC = PDAC_ID AND PCDE_TYPE = ")
           << Categories[std::size_t(categorie)].code << " AND PCDE_IDDATA = " << cle << " GROUP BY PDAC_ID";
}

// The lowest detail key of each item tells whether a row no write deletes holds it.
fb::Sql TLecteur::instructionUtilises(qint64 idPDAC)
{
    fb::Sql sql("SELECT PCDE_TYPE, PCDE_IDDATA, MIN(PCDE_ID) FROM PDA_CONFIGURATION_DETAIL D WHERE PCDE_IDPDAC = ");
    // The parenthesis opened here must enclose the whole OR list: AND binds tighter, so without it
    // the configuration filter would apply to the first category alone.
    sql << idPDAC << " AND (";
    for (std::size_t c = 0; c < Categories.size(); ++c) {
        if (c > 0)
            sql << " OR ";
        // The alias D ties the inner lookup to the detail row being tested.
        sql << "(PCDE_TYPE = " << Categories[c].code << " AND EXISTS (SELECT 1 FROM " << NomsSql[c].table << " WHERE "
            << NomsSql[c].cle << " = D.PCDE_IDDATA))";
    }
    return sql << ") GROUP BY PCDE_TYPE, PCDE_IDDATA ORDER BY PCDE_TYPE, PCDE_IDDATA";
}

fb::Sql TLecteur::instructionClesDetail(qint64 idPDAC, TCategorie categorie)
{
    return fb::Sql("SELECT PCDE_IDDATA, MIN(PCDE_ID) FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = ")
           << idPDAC << " AND PCDE_TYPE = " << Categories[std::size_t(categorie)].code << " GROUP BY PCDE_IDDATA";
}

// Runs in the transaction its caller started, and expects a statement that returns STA_ID, PDAC_ID
// and STA_NOM, since indice() throws on a missing column. It leaves idPCDE unset; element() fills
// it in afterwards.
QList<TEnr_Data> TLecteur::lireStations(const fb::Sql& sql)
{
    fb::Requete& q = m_base.qryLecture;
    q.definirSql(sql);
    q.preparer();
    q.ouvrir();
    const int id = q.indice("STA_ID");
    const int pdac = q.indice("PDAC_ID");
    const int nom = q.indice("STA_NOM");
    QList<TEnr_Data> stations;
    for (; !q.finDeDonnees(); q.suivant()) {
        TEnr_Data station;
        station.IDData = q.entier(id);
        station.IDPDAC = q.entier(pdac);
        station.Libelle = q.texte(nom);
        stations.append(std::move(station));
    }
    q.liberer();
    return stations;
}

QList<TEnr_Data> TLecteur::stations()
{
    QList<TEnr_Data> stations;
    // The list is assigned whole, so running the lambda again replaces the rows instead of adding
    // to them.
    m_base.lire([&] { stations = lireStations(instructionStations()); });
    return stations;
}

std::optional<TEnr_Data> TLecteur::configuration(qint64 idPDAC)
{
    QList<TEnr_Data> trouvees;
    m_base.lire([&] { trouvees = lireStations(fb::Sql(selectStations) << " WHERE PDAC_ID = " << idPDAC); });
    // No row is a normal answer here; configurationExistante() is the one that makes it an error.
    return trouvees.isEmpty() ? std::nullopt : std::optional(trouvees.front());
}

TEnr_Data TLecteur::configurationExistante(qint64 idPDAC)
{
    std::optional<TEnr_Data> c = configuration(idPDAC);
    if (!c)
        throw fb::Erreur(QStringLiteral("La configuration %1 n'existe pas.").arg(idPDAC));
    return *c;
}

// Takes over the shared read query, so call it before the caller sets its own statement there;
// details() and parcourirUtilises() both do it first.
void TLecteur::verifierExistence(qint64 idPDAC)
{
    if (lireStations(fb::Sql(selectStations) << " WHERE PDAC_ID = " << idPDAC).isEmpty())
        throw fb::Erreur(QStringLiteral("La configuration %1 n'existe pas.").arg(idPDAC));
}

QList<TEnr_Data> TLecteur::categorie(const TDefinitionCategorie& def, qint64 idPDAC)
{
    QList<TEnr_Data> items;
    m_base.lire([&] {
        // A second run after a lost link starts from an empty list; otherwise the rows read before
        // the cut would appear twice.
        items.clear();
        fb::Requete& q = m_base.qryLecture;
        q.definirSql(instructionChargement(def, idPDAC));
        q.preparer();
        q.ouvrir();
        // These names come from Categories, while the statement was written with those of NomsSql:
        // the two must agree or indice() throws.
        const int cle = q.indice(def.colonneCle);
        const int libelle = q.indice(def.colonneLibelle);
        const int detail = q.indice("PCDE_ID");
        for (; !q.finDeDonnees(); q.suivant()) {
            m_base.nouvelles();
            TEnr_Data item;
            item.IDData = q.entier(cle);
            item.Libelle = q.texte(libelle);
            // NULL has to be tested first, because entier() returns 0 for it and would pass it off
            // as a detail key of zero.
            if (!q.estNul(detail))
                item.idPCDE = detailLu(q.entier(detail));
            items.append(std::move(item));
        }
    });
    return items;
}

// With a quickest ping of 25 ms the grouped read is used, with 2 ms the separate ones. In the
// separate case a failure on the third category comes after lue has already received the first
// two.
void TLecteur::chargement(qint64 idPDAC, const std::function<void(TCategorie, QList<TEnr_Data>)>& lue)
{
    if (m_base.dbZelvor.liaisonLente()) {
        LignesChargement lignes;
        m_base.lire([&] { lignes = lireGroupe(m_base.dbZelvor, idPDAC); });
        for (const TDefinitionCategorie& def : Categories)
            lue(def.categorie, std::move(lignes[std::size_t(def.categorie)]));
        return;
    }
    for (const TDefinitionCategorie& def : Categories)
        lue(def.categorie, categorie(def, idPDAC));
}

TLecteur::TElementLu TLecteur::element(TCategorie categorie, qint64 cle)
{
    TElementLu lu;
    m_base.lire([&] {
        fb::Requete& q = m_base.qryLecture;
        q.definirSql(fb::Sql("SELECT ") << NomsSql[std::size_t(categorie)].libelle << " FROM "
                                        << NomsSql[std::size_t(categorie)].table << " WHERE "
                                        << NomsSql[std::size_t(categorie)].cle << " = " << cle);
        q.ouvrir();
        // An empty cursor means the item does not exist; the throw also prevents texte(0) from
        // being called without a row.
        if (q.finDeDonnees())
            throw fb::Erreur(QStringLiteral("%1 %2 n'existe pas.")
                                 .arg(QString::fromUtf8(Categories[std::size_t(categorie)].legende))
                                 .arg(cle));
        lu.libelle = q.texte(0);

        lu.clesDetail.clear();
        q.definirSql(instructionDetailsElement(categorie, cle));
        for (q.ouvrir(); !q.finDeDonnees(); q.suivant())
            if (!q.estNul(1))
                lu.clesDetail.insert(q.entier(0), q.entier(1));

        lu.configurations = lireStations(instructionStations());
        for (TEnr_Data& c : lu.configurations) {
            // Matches the two results in memory by PDAC_ID: with clesDetail holding 7 -> 40,
            // configuration 7 gets detailLu(40) and configuration 8, absent from it, gets
            // aucunDetail.
            const auto detail = lu.clesDetail.constFind(c.IDPDAC);
            c.idPCDE = detail == lu.clesDetail.cend() ? aucunDetail : detailLu(*detail);
        }
    });
    return lu;
}

std::array<QHash<qint64, qint64>, 4> TLecteur::details(qint64 idPDAC)
{
    std::array<QHash<qint64, qint64>, 4> details;
    m_base.lire([&] {
        details = {};
        verifierExistence(idPDAC);
        fb::Requete& q = m_base.qryLecture;
        q.definirSql(instructionUtilises(idPDAC));
        // The statement groups by code and item, so no insert overwrites another; a code that
        // matches no category is skipped.
        for (q.ouvrir(); !q.finDeDonnees(); q.suivant())
            if (const TDefinitionCategorie* def = categorieDuCode(q.entier(0)))
                details[std::size_t(def->categorie)].insert(q.entier(1), q.entier(2));
    });
    return details;
}

std::array<QHash<qint64, qint64>, 4> TLecteur::clesDetail(qint64 idPDAC, const QList<TCategorie>& categories)
{
    std::array<QHash<qint64, qint64>, 4> cles;
    m_base.lire([&] {
        // Categories that were not asked for keep an empty hash. An unknown configuration also
        // gives empty hashes, not an error, as its existence is not checked.
        cles = {};
        fb::Requete& q = m_base.qryLecture;
        for (TCategorie categorie : categories) {
            q.definirSql(instructionClesDetail(idPDAC, categorie));
            QHash<qint64, qint64>& lus = cles[std::size_t(categorie)];
            for (q.ouvrir(); !q.finDeDonnees(); q.suivant()) {
                m_base.nouvelles();
                lus.insert(q.entier(0), q.entier(1));
            }
            q.liberer();
        }
    });
    return cles;
}

TElementsUtilises TLecteur::utilises(qint64 idPDAC)
{
    TElementsUtilises u;
    const std::array<QHash<qint64, qint64>, 4> lus = details(idPDAC);
    for (std::size_t c = 0; c < lus.size(); ++c) {
        for (auto d = lus[c].cbegin(); d != lus[c].cend(); ++d) {
            // Testing the lowest key is enough: an item with detail keys 0 and 12 is judged on 0,
            // which no write deletes, and so goes into tenues as well as cles.
            u.cles[c] << d.key();
            if (!estSupprimable(d.value()))
                u.tenues[c].insert(d.key());
        }
        // QHash iterates in no defined order; sorting gives callers ascending keys.
        std::sort(u.cles[c].begin(), u.cles[c].end());
    }
    return u;
}

TLibelles TLecteur::libelles()
{
    TLibelles libelles;
    m_base.lire([&] {
        // Starts again from empty hashes if the lambda is rerun.
        libelles = {};
        fb::Requete& q = m_base.qryLecture;
        for (std::size_t c = 0; c < Categories.size(); ++c) {
            q.definirSql(fb::Sql("SELECT ") << NomsSql[c].cle << ", " << NomsSql[c].libelle << " FROM "
                                            << NomsSql[c].table);
            for (q.ouvrir(); !q.finDeDonnees(); q.suivant())
                libelles[c].insert(q.entier(0), q.texte(1));
            q.liberer();
        }
    });
    return libelles;
}

void TLecteur::parcourirUtilises(
    qint64 idPDAC, const std::function<void(const TDefinitionCategorie&, qint64, const QString&)>& ligne)
{
    if (m_base.dbZelvor.liaisonLente()) {
        // The check is needed because the load lists items whatever the configuration: for a
        // missing one, none would be marked as used and the walk would end silently with nothing.
        m_base.lire([&] { verifierExistence(idPDAC); });
        chargement(idPDAC, [&](TCategorie categorie, const QList<TEnr_Data>& items) {
            for (const TEnr_Data& item : items)
                if (item.idPCDE != aucunDetail)
                    ligne(Categories[std::size_t(categorie)], item.IDData, item.Libelle);
        });
        return;
    }
    // Rows go out through ligne while the cursor is open, so a second run of this lambda would
    // deliver them twice. For the same reason ligne must not start another read on qryLecture.
    m_base.lireUneFois([&] {
        verifierExistence(idPDAC);
        // The load's own statements: the same items, in the same order.
        fb::Requete& q = m_base.qryLecture;
        for (const TDefinitionCategorie& def : Categories) {
            q.definirSql(instructionChargement(def, idPDAC));
            q.ouvrir();
            const int cle = q.indice(def.colonneCle);
            const int libelle = q.indice(def.colonneLibelle);
            const int detail = q.indice("PCDE_ID");
            for (; !q.finDeDonnees(); q.suivant()) {
                m_base.nouvelles();
                if (!q.estNul(detail))
                    ligne(def, q.entier(cle), q.texte(libelle));
            }
            q.liberer();
        }
    });
}

void TLecteur::parcourirTousUtilises(
    const std::function<void(qint64, const TDefinitionCategorie&, qint64, const QString&)>& ligne)
{
    m_base.lireUneFois([&] {
        // One statement: the configurations in order, each one's categories in the tabs' order.
        fb::Sql sql("");
        for (std::size_t c = 0; c < Categories.size(); ++c) {
            if (c > 0)
                sql << " UNION ALL ";
            // RANG carries the index into Categories, so the merged rows can be sorted in that
            // order and mapped back. DISTINCT makes an item with two detail rows in one
            // configuration come out once; UNION ALL would not remove the repeat.
            sql << "SELECT D.PCDE_IDPDAC AS PDAC_ID, " << qint64(c) << " AS RANG, " << NomsSql[c].cle << " AS CLE, "
                << NomsSql[c].libelle << " AS LIBELLE FROM " << NomsSql[c].table
                << " INNER JOIN (SELECT DISTINCT PCDE_IDPDAC, PCDE_IDDATA FROM PDA_CONFIGURATION_DETAIL "
                   "WHERE PCDE_TYPE = "
                << Categories[c].code << ") D ON D.PCDE_IDDATA = " << NomsSql[c].cle;
        }
        // The positions stand for configuration, RANG and label; the key, third, takes no part in
        // the order.
        sql << " ORDER BY 1, 2, 4";
        fb::Requete& q = m_base.qryLecture;
        q.definirSql(sql);
        for (q.ouvrir(); !q.finDeDonnees(); q.suivant()) {
            m_base.nouvelles();
            // A row (3, 1, 25, label) becomes ligne(3, Categories.at(1), 25, label). As in
            // parcourirUtilises(), the cursor is still open during the call.
            ligne(q.entier(0), Categories.at(std::size_t(q.entier(1))), q.entier(2), q.texte(3));
        }
    });
}
