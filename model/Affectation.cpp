/*
 * Turns the user's moves between lists into undoable commands, and those moves into write
 * intentions or a record that can be replayed. Every move here ends in deplacer, which pushes one
 * TDeplacement; QUndoStack runs its redo at once, and that is what changes the lists. mouvements
 * must run before a reload replaces the elements, since commands hold element indexes; rejouer
 * then finds the items again by key.
 */
#include "model/Affectation.h"

#include "model/Deplacement.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QString nom(const TEnr_Data& station, bool plusieurs)
{
    return plusieurs ? QStringLiteral("%1 (configuration %2)").arg(station.Libelle, QString::number(station.IDPDAC))
                     : station.Libelle;
}

}  // namespace

TAffectation::TAffectation()
    : m_categories{{TCategorieDonnees(Categories[0]), TCategorieDonnees(Categories[1]),
                    TCategorieDonnees(Categories[2]), TCategorieDonnees(Categories[3])}}
{
}

QStringList nomsConfigurations(const QList<TEnr_Data>& stations)
{
    // Stations 5, 5 and 8 give a number to the first two names only.
    QHash<qint64, int> parStation;
    for (const TEnr_Data& s : stations)
        ++parStation[s.IDData];
    QStringList noms;
    noms.reserve(stations.size());
    for (const TEnr_Data& s : stations)
        noms << nom(s, parStation.value(s.IDData) > 1);
    return noms;
}

QString nomConfiguration(const QList<TEnr_Data>& stations, int ligne)
{
    if (ligne < 0 || ligne >= stations.size())
        return {};
    const TEnr_Data& station = stations.at(ligne);
    const auto memeStation = [&](const TEnr_Data& s) { return s.IDData == station.IDData; };
    return nom(station, std::count_if(stations.cbegin(), stations.cend(), memeStation) > 1);
}

void TAffectation::deplacer(TListe& source, TListe& cible, QList<int> lignes)
{
    // TDeplacement takes the first row, so an empty list must not reach it. Rows must be ascending
    // for its binary search.
    if (!lignes.isEmpty())
        annulations.push(new TDeplacement(source, cible, std::move(lignes), bStationModifiee));
}

void TAffectation::DeplacerElement(TListe& source, TListe& cible)
{
    const int ligne = source.selectionnee();
    if (ligne >= 0)
        deplacer(source, cible, {ligne});
}

void TAffectation::DeplacerAffichees(TListe& source, TListe& cible)
{
    deplacer(source, cible, source.lignesAffichees());
}

QString TAffectation::libelle(TCategorie c, qint64 cle) const
{
    for (const TEnr_Data& e : categorie(c).elements)
        if (e.IDData == cle)
            return e.Libelle;
    return QString::number(cle);
}

TIntentions TAffectation::intentions(qint64 idPDAC) const
{
    TIntentions intentions;
    for (const TCategorieDonnees& cat : m_categories) {
        // The local variable hides the method: this calls the TIntentions object, and the
        // reference writes into the result.
        TVoulu& voulu = intentions(idPDAC, cat.def.categorie);
        for (int element : cat.aAjouter())
            voulu.utilises << cat.elements.at(element).IDData;
        for (int element : cat.aRetirer())
            voulu.nonUtilises << cat.elements.at(element).IDData;
    }
    return intentions;
}

QList<TAffectation::TMouvement> TAffectation::mouvements() const
{
    QList<TMouvement> liste;
    // index() counts the commands in effect: after three moves and one undo it is 2, so the undone
    // move is left out.
    for (int i = 0; i < annulations.index(); ++i) {
        // Unchecked cast: only TDeplacement may be pushed on this stack.
        const auto* d = static_cast<const TDeplacement*>(annulations.command(i));
        for (const TCategorieDonnees& cat : m_categories) {
            // The target list's address gives both the category and the direction.
            if (&d->cible() != &cat.util && &d->cible() != &cat.dispo)
                continue;
            TMouvement m{cat.def.categorie, &d->cible() == &cat.util, {}};
            for (int element : d->elements())
                m.cles << cat.elements.at(element).IDData;
            liste << m;
        }
    }
    return liste;
}

void TAffectation::rejouer(const QList<TMouvement>& mouvements)
{
    for (const TMouvement& m : mouvements) {
        TCategorieDonnees& cat = categorie(m.categorie);
        TListe& source = m.versUtil ? cat.dispo : cat.util;
        const QSet<qint64> cles(m.cles.cbegin(), m.cles.cend());
        QList<int> lignes;
        // Scanning the source gives ascending rows, whatever the order of the recorded keys. Each
        // move is applied before the next is looked up, so an item moved twice is found where the
        // first move put it.
        for (int i = 0; i < source.taille(); ++i)
            if (cles.contains(cat.elements.at(source.entree(i).element).IDData))
                lignes << i;
        deplacer(source, m.versUtil ? cat.util : cat.dispo, std::move(lignes));
    }
}
