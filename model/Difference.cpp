/*
 * Words a TDifference for the operator: one line per category that has changes, taken in the order
 * of Categories, or a fixed sentence when no category has any.
 */
#include "model/Difference.h"

#include <QStringList>

namespace {

// "0 ajout", "1 ajout", "2 ajouts".
QString nombre(qsizetype n, const QString& mot)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(mot, n > 1 ? QStringLiteral("s") : QString());
}

}  // namespace

QString detailChangements(const TDifference& difference)
{
    QStringList lignes;
    for (const TDefinitionCategorie& def : Categories) {
        const TChangements& ch = difference[def.categorie];
        if (ch.ajouts.isEmpty() && ch.retraits.isEmpty())
            continue;
        // Both counts appear even when one is zero: two additions alone read "2 ajouts, 0
        // retrait".
        lignes << QStringLiteral("%1 : %2, %3")
                      .arg(QString::fromUtf8(def.legende), nombre(ch.ajouts.size(), QStringLiteral("ajout")),
                           nombre(ch.retraits.size(), QStringLiteral("retrait")));
    }
    return lignes.isEmpty() ? QStringLiteral("Aucun changement à enregistrer.") : lignes.join(QLatin1Char('\n'));
}
