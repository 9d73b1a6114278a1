/*
 * Reads which configurations hold one item, and writes changes to that set. Reading joins three
 * results in memory: the item's label, the lowest detail key per configuration, then the stations,
 * each matched to its key by PDAC_ID. Writing turns the changes into a list of statements handed
 * to m_pda, and uses the position of a failing one to find its configuration.
 */
#include "db/Utilisations.h"

#include "db/NomsSql.h"

#include <QHash>

TUtilisations::TUtilisations(TConfigurationPda& pda)
    : m_pda(pda), m_lecture(pda.dbZelvor, fb::Transaction::Mode::Lecture)
{
}

fb::Sql TUtilisations::instructionElement(TCategorie categorie, qint64 cle)
{
    const TNomsSql& n = NomsSql[std::size_t(categorie)];
    return fb::Sql("SELECT ") << n.libelle << " FROM " << n.table << " WHERE " << n.cle << " = " << cle;
}

// Driven by the configurations, each looking its rows up by the detail index:
// grouped by PCDE_IDPDAC alone, the server walked every detail row in that order.
fb::Sql TUtilisations::instructionDetails(TCategorie categorie, qint64 cle)
{
    // The type and item conditions stand in the ON clause: in a WHERE they would drop the
    // configurations without a matching row, which here come back with a NULL minimum.
    return fb::Sql("SELECT PDAC_ID, MIN(PCDE_ID) FROM PDA_CONFIGURATION LEFT JOIN PDA_CONFIGURATION_DETAIL "
                   "ON PCDE_IDPDAC = PDAC_ID AND PCDE_TYPE = ")
           << Categories[std::size_t(categorie)].code << " AND PCDE_IDDATA = " << cle << " GROUP BY PDAC_ID";
}

void TUtilisations::lire(TUtilisationsElement& element)
{
    // Emptied before anything can throw, so that a missing item does not leave the configurations
    // of an earlier reading.
    element.configurations.clear();
    fb::lire(m_lecture, m_requete, [&] {
        m_requete.definirSql(instructionElement(element.categorie, element.cle));
        m_requete.ouvrir();
        if (m_requete.finDeDonnees())
            throw fb::Erreur(QStringLiteral("%1 %2 n'existe pas.")
                                 .arg(QString::fromUtf8(Categories[std::size_t(element.categorie)].legende))
                                 .arg(element.cle));
        element.libelle = m_requete.texte(0);

        // The lowest key tells whether a row no write deletes holds it.
        QHash<qint64, qint64> details;
        // The same m_requete runs the three statements in turn, so the label is taken out before
        // this one replaces the first.
        m_requete.definirSql(instructionDetails(element.categorie, element.cle));
        // A NULL minimum gets no entry, so presence in the table is enough to say that the
        // configuration holds the item.
        for (m_requete.ouvrir(); !m_requete.finDeDonnees(); m_requete.suivant())
            if (!m_requete.estNul(1))
                details.insert(m_requete.entier(0), m_requete.entier(1));

        m_requete.definirSql(TConfigurationPda::instructionStations());
        m_requete.ouvrir();
        const int id = m_requete.indice("STA_ID");
        const int pdac = m_requete.indice("PDAC_ID");
        const int nom = m_requete.indice("STA_NOM");
        for (; !m_requete.finDeDonnees(); m_requete.suivant()) {
            TEnr_Data c;
            c.IDData = m_requete.entier(id);
            c.IDPDAC = m_requete.entier(pdac);
            c.Libelle = m_requete.texte(nom);
            // Without an entry, idPCDE keeps the default of TEnr_Data; the station is listed all
            // the same.
            const auto detail = details.constFind(c.IDPDAC);
            if (detail != details.cend())
                c.idPCDE = detailLu(*detail);
            element.configurations.append(std::move(c));
        }
    });
}

// One statement per configuration, removals first: ecrire() relies on this order and count to
// trace a failure, so a change here must be matched there.
QList<fb::Sql> TUtilisations::instructions(TCategorie categorie, qint64 cle, const TChangements& changements)
{
    const TDefinitionCategorie& def = Categories[std::size_t(categorie)];
    QList<fb::Sql> liste;
    liste.reserve(changements.retraits.size() + changements.ajouts.size());
    for (qint64 idPDAC : changements.retraits)
        liste << TConfigurationPda::instructionRetrait(idPDAC, def, cle);
    for (qint64 idPDAC : changements.ajouts)
        liste << TConfigurationPda::instructionAjout(idPDAC, def, cle);
    return liste;
}

void TUtilisations::ecrire(TCategorie categorie, qint64 cle, const TChangements& changements,
                           const TConfigurationPda::Progression& progression)
{
    try {
        m_pda.ecrire(instructions(categorie, cle, changements), progression);
    } catch (const fb::Erreur& e) {
        // The position runs over removals then additions: with 2 removals and 3 additions,
        // statement 1 is the second removal and statement 3 is ajouts.at(1). A negative position,
        // or one of 5 or more, belongs to no single configuration and leaves idPDAC empty.
        const qsizetype i = e.instruction();
        const qsizetype retraits = changements.retraits.size();
        std::optional<qint64> idPDAC;
        if (i >= 0 && i < retraits)
            idPDAC = changements.retraits.at(i);
        else if (i >= retraits && i < retraits + changements.ajouts.size())
            idPDAC = changements.ajouts.at(i - retraits);
        // Replaces the caught error by one that copies it and adds the configuration, so callers
        // catching fb::Erreur still receive it.
        throw ErreurConfiguration(e, idPDAC);
    }
}
