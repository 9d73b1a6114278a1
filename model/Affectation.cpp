#include "model/Affectation.h"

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

QStringList TAffectation::nomsConfigurations() const
{
    QHash<qint64, int> parStation;
    for (const TEnr_Data& s : lstStation)
        ++parStation[s.IDData];
    QStringList noms;
    noms.reserve(lstStation.size());
    for (const TEnr_Data& s : lstStation)
        noms << nom(s, parStation.value(s.IDData) > 1);
    return noms;
}

QString TAffectation::nomConfiguration(int ligne) const
{
    if (ligne < 0 || ligne >= lstStation.size())
        return {};
    const TEnr_Data& station = lstStation.at(ligne);
    const auto memeStation = [&](const TEnr_Data& s) { return s.IDData == station.IDData; };
    return nom(station, std::count_if(lstStation.cbegin(), lstStation.cend(), memeStation) > 1);
}

void TAffectation::DeplacerElement(TListe& source, TListe& cible)
{
    // Positions among the entries shown: the reselection is the operator's.
    const int k = source.afficheeSelectionnee();
    if (k < 0)
        return;
    const int ligne = source.ligneStockee(k);
    cible.ajouter(source.entree(ligne));
    source.retirer(ligne);
    const int n = source.affichees();
    if (n > 0)
        source.selectionnerAffichee(k <= n - 1 ? k : k - 1);
    bStationModifiee = true;
}

void TAffectation::DeplacerAffichees(TListe& source, TListe& cible)
{
    QList<TEntree> entrees = source.retirerAffichees();
    if (entrees.isEmpty())
        return;
    cible.ajouter(std::move(entrees));
    bStationModifiee = true;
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
