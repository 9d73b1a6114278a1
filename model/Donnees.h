#pragma once

#include <QString>
#include <QtGlobal>

// One station row (a PDA configuration of a station) or one category item.
struct TEnr_Data {
    qint64 IDData = 0;  // STA_ID, or the item's key
    qint64 IDPDAC = 0;  // PDAC_ID of a station row; 0 for items
    qint64 idPCDE = 0;  // detail row of the item in the loaded configuration; 0 when none
    QString Libelle;
};
