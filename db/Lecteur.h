#pragma once

#include "db/Base.h"
#include "model/Categories.h"
#include "model/Donnees.h"
#include "model/ElementsUtilises.h"

#include <functional>
#include <optional>

// Every read of the program, each in a read-only transaction of its own on
// the base's read query. A read only reads: it gives its rows out once it has
// them all, so that a lost link can be attached again and the read run again.
//
// The detail row that tells whether a configuration uses an item is its
// lowest key, everywhere: a row of key zero or below, which no write deletes,
// then holds the item for good.
class TLecteur {
public:
    explicit TLecteur(TBase& base) : m_base(base) {}

    // Every PDA configuration of every station (STA_ID, PDAC_ID, STA_NOM), in
    // the server's order.
    QList<TEnr_Data> stations();
    // The station row of one configuration; none when it does not exist.
    std::optional<TEnr_Data> configuration(qint64 idPDAC);
    // The configuration itself; throws when it does not exist.
    TEnr_Data configurationExistante(qint64 idPDAC);

    // Every item of a category in label order, with the configuration's
    // lowest detail key for it (aucunDetail when it has none).
    QList<TEnr_Data> categorie(const TDefinitionCategorie& def, qint64 idPDAC);
    // The four categories as categorie() gives them, in the tabs' order, each
    // handed to lue once read. On a slow link they come in one statement and a
    // few round trips (lireGroupe), in one snapshot, and are handed out once
    // all are read; otherwise each is read in a transaction of its own.
    void chargement(qint64 idPDAC, const std::function<void(TCategorie, QList<TEnr_Data>)>& lue);

    // An item's label, and every configuration as stations() gives them, each
    // with its lowest detail key for the item (aucunDetail when it has none).
    // Throws when the category has no such item.
    struct TElementLu {
        QString libelle;
        QList<TEnr_Data> configurations;
        QHash<qint64, qint64> clesDetail;  // by PDAC_ID, the lowest key as stored, for messages
    };
    TElementLu element(TCategorie categorie, qint64 cle);

    // The items a configuration uses; throws when it does not exist.
    TElementsUtilises utilises(qint64 idPDAC);
    // The same with each item's lowest detail key, per category.
    std::array<QHash<qint64, qint64>, 4> details(qint64 idPDAC);
    // The lowest detail key of every item a configuration has rows for, in
    // the categories asked, rows that name no item included: a plain walk of
    // the configuration's rows, for a save that reads back what it wrote.
    std::array<QHash<qint64, qint64>, 4> clesDetail(qint64 idPDAC, const QList<TCategorie>& categories);
    // The key and label of every item, per category.
    TLibelles libelles();

    // The used items of a configuration, categories in the tabs' order, each
    // in the load's label order, handed out as they are read (an export; on
    // a slow link, once chargement() has them): throws when the configuration
    // does not exist.
    void parcourirUtilises(qint64 idPDAC,
                           const std::function<void(const TDefinitionCategorie&, qint64 cle, const QString&)>& ligne);
    // The same for every configuration that uses items, by PDAC_ID.
    void parcourirTousUtilises(
        const std::function<void(qint64 idPDAC, const TDefinitionCategorie&, qint64 cle, const QString&)>& ligne);

    static fb::Sql instructionStations();
    static fb::Sql instructionChargement(const TDefinitionCategorie& def, qint64 idPDAC);
    // The items a configuration uses: category code, key, lowest detail key;
    // detail rows that name no item of their category are left out.
    static fb::Sql instructionUtilises(qint64 idPDAC);
    // The lowest detail key of each configuration for one item, NULL when it has none.
    static fb::Sql instructionDetailsElement(TCategorie categorie, qint64 cle);
    // Each item of a category the configuration has rows for, with its lowest key.
    static fb::Sql instructionClesDetail(qint64 idPDAC, TCategorie categorie);

private:
    // The rows of the station statement, or of one configuration's.
    QList<TEnr_Data> lireStations(const fb::Sql& sql);
    void verifierExistence(qint64 idPDAC);

    TBase& m_base;
};
