#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// One station row (a PDA configuration of a station) or one category item.
struct TEnr_Data {
    qint64 IDData = 0;  // STA_ID, or the item's key
    qint64 IDPDAC = 0;  // PDAC_ID of a station row; 0 for items
    // The key of the item's detail row in the loaded configuration, none when
    // it had none: a key of 0 is a row like any other.
    std::optional<qint64> idPCDE;
    QString Libelle;
};

// A configuration uses an item when it has a detail row for it. A row whose
// key is not positive holds the item for good: no write deletes it (the
// statements that delete take only "PCDE_ID > 0").
inline bool estUtilise(const std::optional<qint64>& idPCDE) { return idPCDE.has_value(); }
inline bool estSupprimable(const std::optional<qint64>& idPCDE) { return idPCDE && *idPCDE > 0; }
