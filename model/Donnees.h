#pragma once

#include <QString>
#include <QtGlobal>

#include <limits>

// An item with no detail row in the configuration. The lowest key stands for
// it, so that a key takes 8 bytes in arrays of 100,000 items; a row stored
// with that very key reads as the next one up (detailLu), which holds the
// item for good all the same.
inline constexpr qint64 aucunDetail = std::numeric_limits<qint64>::min();
inline qint64 detailLu(qint64 cle) { return cle == aucunDetail ? aucunDetail + 1 : cle; }

// One station row (a PDA configuration of a station) or one category item.
struct TEnr_Data {
    qint64 IDData = 0;  // STA_ID, or the item's key
    qint64 IDPDAC = 0;  // PDAC_ID of a station row; 0 for items
    // The key of the item's detail row in the loaded configuration,
    // aucunDetail when it had none: a key of 0 is a row like any other.
    qint64 idPCDE = aucunDetail;
    QString Libelle;
};

// A configuration uses an item when it has a detail row for it. A row whose
// key is not positive holds the item for good: no write deletes it (the
// statements that delete take only "PCDE_ID > 0").
inline bool estUtilise(qint64 idPCDE) { return idPCDE != aucunDetail; }
inline bool estSupprimable(qint64 idPCDE) { return idPCDE > 0; }
