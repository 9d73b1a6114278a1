/*
 * Counts and words what a write is asked to do and what it did. TIntentions holds the request and
 * TBilan the outcome, both by configuration and then category; dejaFaits subtracts the second from
 * the first to find the moves that turned out to be needless or impossible. The functions after it
 * turn that list into a number, one line per item or a short summary. The remaining functions word
 * counts of changes, and all of these counts go through one helper for the plural.
 */
#include "model/Intentions.h"

#include <QSet>
#include <QStringList>

namespace {

// French keeps the singular for 0 and 1. The s goes at the very end, so mot must be a phrase whose
// last word alone takes the plural, such as "déjà retiré".
QString nombre(qsizetype n, const char* mot)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(QString::fromUtf8(mot), n > 1 ? QStringLiteral("s") : QString());
}

// The keys of liste that autres holds (dedans) or does not hold, in liste's order.
QList<qint64> filtrer(const QList<qint64>& liste, const QList<qint64>& autres, bool dedans)
{
    // Hashing autres once keeps the cost proportional to the two lengths added, not multiplied.
    const QSet<qint64> ensemble(autres.cbegin(), autres.cend());
    QList<qint64> reste;
    for (qint64 cle : liste)
        if (ensemble.contains(cle) == dedans)
            reste << cle;
    return reste;
}

}  // namespace

// An item named for three configurations counts three times.
qsizetype TIntentions::nombre() const
{
    qsizetype n = 0;
    for (const auto& categories : m_configurations)
        for (const TVoulu& v : categories)
            n += v.utilises.size() + v.nonUtilises.size();
    return n;
}

// Not the same as nombre() == 0: a category with no item named but the extent Exactement counts
// zero and is still a request, to use nothing.
bool TIntentions::estVide() const
{
    for (const auto& categories : m_configurations)
        for (const TVoulu& v : categories)
            if (!v.estVide())
                return false;
    return true;
}

// Returns a reference, so the empty answer has to be static to outlive the call. Unlike
// operator(), this adds no entry for a configuration that is missing.
const TFait& TBilan::fait(qint64 idPDAC, TCategorie c) const
{
    static const TFait rien;
    const auto configuration = configurations.constFind(idPDAC);
    return configuration == configurations.cend() ? rien : (*configuration)[std::size_t(c)];
}

qsizetype TBilan::ajoutes() const
{
    qsizetype n = 0;
    for (const auto& categories : configurations)
        for (const TFait& f : categories)
            n += f.ajoutes.size();
    return n;
}

qsizetype TBilan::retires() const
{
    qsizetype n = 0;
    for (const auto& categories : configurations)
        for (const TFait& f : categories)
            n += f.retires.size();
    return n;
}

QList<TDejaFait> dejaFaits(const TIntentions& annonce, const TBilan& bilan)
{
    QList<TDejaFait> faits;
    for (auto c = annonce.configurations().cbegin(); c != annonce.configurations().cend(); ++c) {
        // For a configuration that no longer exists, an item absent from the outcome doesn't mean
        // that the move had been made already.
        if (bilan.disparues.contains(c.key()))
            continue;
        for (const TDefinitionCategorie& def : Categories) {
            const TVoulu& voulu = (*c)[std::size_t(def.categorie)];
            const TFait& fait = bilan.fait(c.key(), def.categorie);
            // Example: to add 4 and 7, to take away 1, 2 and 3; the write added 7, took away 1 and
            // kept 3. Then presents is {4}, absents is {2} and gardes is {3}. Items kept must be
            // filtered out of absents, or 3 would be reported as both unused and still held.
            TDejaFait d{c.key(), def.categorie, filtrer(voulu.utilises, fait.ajoutes, false),
                        filtrer(filtrer(voulu.nonUtilises, fait.retires, false), fait.gardes, false),
                        filtrer(voulu.nonUtilises, fait.gardes, true)};
            if (!d.presents.isEmpty() || !d.absents.isEmpty() || !d.gardes.isEmpty())
                faits << d;
        }
    }
    return faits;
}

qsizetype nombreDejaFaits(const QList<TDejaFait>& faits)
{
    qsizetype n = 0;
    for (const TDejaFait& f : faits)
        n += f.presents.size() + f.absents.size() + f.gardes.size();
    return n;
}

QStringList lignesDejaFaits(const QList<TDejaFait>& faits,
                            const std::function<QString(const TDejaFait& fait, qint64 cle)>& nom)
{
    QStringList lignes;
    for (const TDejaFait& f : faits) {
        for (qint64 cle : f.presents)
            lignes << QStringLiteral("%1 : déjà utilisé.").arg(nom(f, cle));
        for (qint64 cle : f.absents)
            lignes << QStringLiteral("%1 : déjà plus utilisé.").arg(nom(f, cle));
        for (qint64 cle : f.gardes)
            lignes << QStringLiteral("%1 : reste utilisé, fixé pour cette configuration par le système central.")
                          .arg(nom(f, cle));
    }
    return lignes;
}

// Zero counts are left out, so an empty list gives an empty string.
QString compteDejaFaits(const QList<TDejaFait>& faits)
{
    qsizetype presents = 0, absents = 0, gardes = 0;
    for (const TDejaFait& f : faits) {
        presents += f.presents.size();
        absents += f.absents.size();
        gardes += f.gardes.size();
    }
    QStringList parties;
    if (presents > 0)
        parties << nombre(presents, "déjà présent");
    if (absents > 0)
        parties << nombre(absents, "déjà retiré");
    if (gardes > 0)
        parties << nombre(gardes, "gardé");
    return parties.join(QStringLiteral(", "));
}

QString nombreAjouts(qsizetype n) { return nombre(n, "ajout"); }

QString nombreRetraits(qsizetype n) { return nombre(n, "retrait"); }

QString nombreConfigurations(qsizetype n) { return nombre(n, "configuration"); }

QString compteChangements(qsizetype ajouts, qsizetype retraits)
{
    QStringList parties;
    if (ajouts > 0)
        parties << nombreAjouts(ajouts);
    if (retraits > 0)
        parties << nombreRetraits(retraits);
    return parties.isEmpty() ? QStringLiteral("aucun changement") : parties.join(QStringLiteral(", "));
}

// Adds up over the configurations: two additions in each of three configurations read "6 ajouts".
// Only named items count; an extent of Exactement with no item named shows as no change.
QString detailChangements(const TIntentions& intentions)
{
    QStringList lignes;
    for (const TDefinitionCategorie& def : Categories) {
        qsizetype ajouts = 0, retraits = 0;
        for (const auto& categories : intentions.configurations()) {
            ajouts += categories[std::size_t(def.categorie)].utilises.size();
            retraits += categories[std::size_t(def.categorie)].nonUtilises.size();
        }
        if (ajouts > 0 || retraits > 0)
            lignes << QStringLiteral("%1 : %2").arg(QString::fromUtf8(def.legende), compteChangements(ajouts, retraits));
    }
    return lignes.isEmpty() ? QStringLiteral("Aucun changement à enregistrer.") : lignes.join(QLatin1Char('\n'));
}
