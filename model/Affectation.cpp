#include "model/Affectation.h"

#include "model/Deplacement.h"

#include <QHash>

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

void TAffectation::DeplacerElement(TListe& source, TListe& cible)
{
    const int ligne = source.selectionnee();
    if (ligne >= 0)
        annulations.push(new TDeplacement(*this, source, cible, {ligne}));
}

void TAffectation::DeplacerAffichees(TListe& source, TListe& cible)
{
    QList<int> lignes = source.lignesAffichees();
    if (!lignes.isEmpty())
        annulations.push(new TDeplacement(*this, source, cible, std::move(lignes)));
}

TDifference TAffectation::difference() const
{
    TDifference d;
    for (const TCategorieDonnees& cat : m_categories) {
        TChangements& ch = d[cat.def.categorie];
        for (int i = 0; i < cat.dispo.taille(); ++i) {
            const TEnr_Data& e = cat.elements.at(cat.dispo.entree(i).tag);
            if (estSupprimable(e.idPCDE))
                ch.retraits << e.IDData;
        }
        for (int i = 0; i < cat.util.taille(); ++i) {
            const TEnr_Data& e = cat.elements.at(cat.util.entree(i).tag);
            if (!estUtilise(e.idPCDE))
                ch.ajouts << e.IDData;
        }
    }
    return d;
}
