/*
 * Serves a flat list of entries to Qt views, optionally narrowed by a search. m_entrees holds the
 * stored entries; while a search is on, m_affichees holds the stored places of those shown,
 * ascending. "Ligne" is a stored place and "affichee" a row of the view, and ligneStockee and
 * ligneAffichee convert between them. Methods that add or remove entries first work out which
 * shown rows are touched, then change both lists between the matching begin and end calls, so that
 * views and the selection stay in step. deplacer joins retirer and ajouter to move entries between
 * lists.
 */
#include "model/Liste.h"

#include <algorithm>

TListe::TListe(QObject* parent) : QAbstractListModel(parent), m_selection(this) {}

// Items have no children, so a valid parent has no rows.
int TListe::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : affichees();
}

QVariant TListe::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= affichees())
        return {};
    const TEntree& entree = m_entrees.at(ligneStockee(index.row()));
    if (role == Qt::DisplayRole)
        return entree.texte;
    if (role == Qt::ToolTipRole && m_note) {
        const QString note = m_note(entree);
        return note.isEmpty() ? QVariant() : note;
    }
    return {};
}

// The entries stay the same and only their tooltips change, so the signal names that role alone.
// With no row shown there is no index to signal.
void TListe::noter(Note note)
{
    m_note = std::move(note);
    if (affichees() > 0)
        emit dataChanged(index(0), index(affichees() - 1), {Qt::ToolTipRole});
}

QModelIndexList TListe::match(const QModelIndex& debut, int role, const QVariant& valeur, int nombre,
                              Qt::MatchFlags options) const
{
    // Only a case-insensitive "starts with" on the shown text is handled here, with the same
    // TRecherche type as the filter; other requests keep Qt's own behaviour.
    if (role != Qt::DisplayRole || (options & Qt::MatchTypeMask) != Qt::MatchStartsWith ||
        options.testFlag(Qt::MatchCaseSensitive) || !debut.isValid())
        return QAbstractListModel::match(debut, role, valeur, nombre, options);
    const TRecherche debutLibelle(valeur.toString());
    const int n = affichees();
    const int premiere = debut.row();
    // With wrapping, every row is visited once from the start row on: with 5 rows from row 3, the
    // order is 3, 4, 0, 1, 2. Without it, only 3 and 4. A negative nombre sets no limit.
    const int vues = options.testFlag(Qt::MatchWrap) ? n : n - premiere;
    QModelIndexList trouvees;
    for (int i = 0; i < vues && (nombre < 0 || trouvees.size() < nombre); ++i) {
        const int affichee = (premiere + i) % n;
        if (debutLibelle.trouveAuDebutDe(m_entrees.at(ligneStockee(affichee)).texte))
            trouvees.append(index(affichee));
    }
    return trouvees;
}

int TListe::ligneAffichee(int ligne) const
{
    if (ligne < 0 || ligne >= taille())
        return -1;
    if (!filtree())
        return ligne;
    // Relies on m_affichees being ascending. With {2, 5, 9} shown, place 5 gives row 1 and place
    // 6, hidden by the search, gives -1.
    const auto p = std::lower_bound(m_affichees.cbegin(), m_affichees.cend(), ligne);
    return p != m_affichees.cend() && *p == ligne ? int(p - m_affichees.cbegin()) : -1;
}

int TListe::afficheeSelectionnee() const
{
    const QModelIndexList lignes = m_selection.selectedIndexes();
    return lignes.isEmpty() ? -1 : lignes.first().row();
}

// Gives a stored place, which stays valid when the search changes, unlike the row shown.
int TListe::selectionnee() const
{
    const int affichee = afficheeSelectionnee();
    return affichee < 0 ? -1 : ligneStockee(affichee);
}

void TListe::selectionner(int ligne)
{
    selectionnerAffichee(ligneAffichee(ligne));
}

// A row out of range, -1 included, clears the selection; callers pass on a failed lookup without
// testing it.
void TListe::selectionnerAffichee(int affichee)
{
    if (affichee < 0 || affichee >= affichees()) {
        m_selection.clear();
        return;
    }
    m_selection.setCurrentIndex(index(affichee), QItemSelectionModel::ClearAndSelect);
}

void TListe::rechercher(const QString& texte)
{
    TRecherche nouvelle(texte);
    // Each search contains the other, so they find the same entries: the text is replaced without
    // a reset, which would disturb the views and the selection for nothing.
    if (nouvelle.contient(m_recherche) && m_recherche.contient(nouvelle)) {
        m_recherche = std::move(nouvelle);
        return;
    }
    // A longer text only narrows what the shorter one showed.
    const bool affiner = filtree() && nouvelle.contient(m_recherche);
    // Must be read before the reset, which clears the selection model, and while m_affichees still
    // belongs to the old search.
    const int selection = selectionnee();
    beginResetModel();
    m_recherche = std::move(nouvelle);
    const auto trouvee = [this](int ligne) { return m_recherche.trouveDans(m_entrees.at(ligne).texte); };
    if (!filtree()) {
        m_affichees = {};
    } else if (affiner) {
        // Only the rows already shown are tested again, and removing some keeps the others
        // ascending.
        m_affichees.removeIf([&](int ligne) { return !trouvee(ligne); });
    } else {
        m_affichees.clear();
        m_affichees.reserve(taille());
        for (int ligne = 0; ligne < taille(); ++ligne)
            if (trouvee(ligne))
                m_affichees.append(ligne);
    }
    endResetModel();
    // Falls back to the first row when the selected entry is now hidden or nothing was selected.
    // If no row is shown, the selection is cleared.
    const int gardee = ligneAffichee(selection);
    selectionnerAffichee(gardee >= 0 ? gardee : 0);
}

void TListe::vider()
{
    // The constructor empties the list and the destructor, run at the closing brace, ends the
    // reset.
    Remplissage vide(*this);
}

void TListe::ajouter(TEntree entree)
{
    ajouter(QList<TEntree>{std::move(entree)});
}

void TListe::ajouter(QList<TEntree> entrees)
{
    if (entrees.isEmpty())
        return;
    // Places are worked out before the append, while taille() is still the old size. With 10
    // entries stored and three added, of which the first and third match, montrees is {10, 12}.
    // These lie past every old place, so the order holds.
    QList<int> montrees;
    if (filtree()) {
        for (int i = 0; i < entrees.size(); ++i)
            if (m_recherche.trouveDans(entrees.at(i).texte))
                montrees.append(taille() + i);
    }
    const int nombre = filtree() ? int(montrees.size()) : int(entrees.size());
    const int rang = affichees();
    // Entries the search hides are stored without a signal, as no shown row changes.
    if (nombre > 0)
        beginInsertRows({}, rang, rang + nombre - 1);
    m_entrees.append(std::move(entrees));
    m_affichees.append(std::move(montrees));
    if (nombre > 0)
        endInsertRows();
}

// lignes gives the places the entries have once all are in, ascending, one for each entry.
// Inserting X and Y at {1, 3} into A, B, C gives A, X, B, Y, C. This undoes a retirer called with
// the same places.
void TListe::inserer(const QList<int>& lignes, QList<TEntree> entrees)
{
    const qsizetype n = entrees.size();
    if (n == 0)
        return;
    // The rows the new entries take among those shown, and whether they stand together.
    int premiere = int(lignes.first()), derniere = int(lignes.last());
    bool ensemble = derniere - premiere + 1 == n;
    QList<int> montrees;
    if (filtree()) {
        premiere = derniere = -1;
        ensemble = true;
        montrees.reserve(m_affichees.size() + n);
        // An old entry at place a, with i new ones before it, ends at a + i.
        qsizetype i = 0;
        // Takes the next new entry in turn. It has to look at the texts now, before entrees is
        // moved from below.
        const auto nouvelle = [&] {
            if (m_recherche.trouveDans(entrees.at(i).texte)) {
                const int rang = int(montrees.size());
                ensemble = ensemble && (premiere < 0 || rang == derniere + 1);
                premiere = premiere < 0 ? rang : premiere;
                derniere = rang;
                montrees.append(lignes.at(i));
            }
            ++i;
        };
        for (const int a : std::as_const(m_affichees)) {
            // With entries 0 and 2 shown and new ones at {1, 3}: 0 stays at 0; for 2, both new
            // places come first (1 <= 2, then 3 <= 3), so it ends at 4.
            while (i < n && lignes.at(i) <= a + i)
                nouvelle();
            montrees.append(a + int(i));
        }
        while (i < n)
            nouvelle();
    }

    const bool montree = premiere >= 0;
    // beginInsertRows can announce only one unbroken run of rows. Scattered rows take a single
    // reset instead, and hidden ones no signal.
    if (montree && ensemble)
        beginInsertRows({}, premiere, derniere);
    else if (montree)
        beginResetModel();
    if (m_entrees.isEmpty()) {
        m_entrees = std::move(entrees);
    } else if (n == 1) {
        m_entrees.insert(lignes.first(), std::move(entrees.first()));  // the entries after it move as memory
    } else {
        QList<TEntree> toutes;
        toutes.reserve(m_entrees.size() + n);
        qsizetype i = 0, a = 0;
        // ligne runs over the final places, taking the next new entry where one belongs and the
        // next old one elsewhere. Both sources are read in order, so each entry is moved once.
        for (qsizetype ligne = 0; ligne < m_entrees.size() + n; ++ligne)
            toutes.append(i < n && lignes.at(i) == ligne ? std::move(entrees[i++]) : std::move(m_entrees[a++]));
        m_entrees = std::move(toutes);
    }
    if (filtree())
        m_affichees = std::move(montrees);
    if (montree && ensemble)
        endInsertRows();
    else if (montree)
        endResetModel();
}

TEntree TListe::retirer(int ligne)
{
    return retirer(QList<int>{ligne}).takeFirst();
}

// lignes must be ascending, without duplicates and within the list: the searches and the in-place
// closing up below count on it. The entries come back in the same order.
QList<TEntree> TListe::retirer(const QList<int>& lignes)
{
    if (lignes.isEmpty())
        return {};
    // The rows shown that go, and whether they stand together.
    int premiere = int(lignes.first()), derniere = int(lignes.last()), nombre = int(lignes.size());
    if (filtree()) {
        premiere = derniere = -1;
        nombre = 0;
        // Both lists ascend, so one pass over them together finds the shown rows that go; places
        // hidden by the search are skipped.
        auto montree = std::lower_bound(m_affichees.cbegin(), m_affichees.cend(), lignes.first());
        for (const int ligne : lignes) {
            while (montree != m_affichees.cend() && *montree < ligne)
                ++montree;
            if (montree == m_affichees.cend() || *montree != ligne)
                continue;
            const int affichee = int(montree - m_affichees.cbegin());
            premiere = premiere < 0 ? affichee : premiere;
            derniere = affichee;
            ++nombre;
        }
    }
    const bool ensemble = derniere - premiere + 1 == nombre;
    if (nombre > 0 && ensemble)
        beginRemoveRows({}, premiere, derniere);
    else if (nombre > 0)
        beginResetModel();

    QList<TEntree> retirees;
    if (lignes.size() == m_entrees.size()) {
        retirees = std::exchange(m_entrees, {});
    } else if (lignes.size() == 1) {
        retirees.append(m_entrees.takeAt(lignes.first()));  // the entries after it move as memory
    } else {
        // The others close up in place, in their order.
        retirees.reserve(lignes.size());
        // Removing {1, 3} from A, B, C, D, E: writing starts at 1, C moves to 1 and E to 2, and
        // the list is cut to 3 entries.
        qsizetype gardees = lignes.first();
        qsizetype j = 0;
        for (qsizetype ligne = gardees; ligne < m_entrees.size(); ++ligne) {
            if (j < lignes.size() && lignes.at(j) == ligne) {
                retirees.append(std::move(m_entrees[ligne]));
                ++j;
            } else {
                m_entrees[gardees++] = std::move(m_entrees[ligne]);
            }
        }
        m_entrees.resize(gardees);
    }
    if (filtree()) {
        // Those shown after the first that goes move up one place for each one gone before them.
        auto ecrite = std::lower_bound(m_affichees.begin(), m_affichees.end(), lignes.first());
        qsizetype avant = 0;
        // With {0, 1, 4} shown and {1, 3} removed: 0 lies before the first that goes and is left
        // alone, 1 is dropped, and 4 has two gone before it and becomes 2.
        for (auto lue = ecrite; lue != m_affichees.end(); ++lue) {
            while (avant < lignes.size() && lignes.at(avant) < *lue)
                ++avant;
            if (avant < lignes.size() && lignes.at(avant) == *lue)
                continue;
            *ecrite++ = *lue - int(avant);
        }
        m_affichees.erase(ecrite, m_affichees.end());
    }

    if (nombre > 0 && ensemble)
        endRemoveRows();
    else if (nombre > 0)
        endResetModel();
    return retirees;
}

// An entry for which garder returns true is left out of the result; without a garder, every shown
// entry is in. The places come out ascending, as retirer and deplacer need them.
QList<int> TListe::lignesAffichees(const std::function<bool(const TEntree&)>& garder) const
{
    QList<int> lignes;
    lignes.reserve(affichees());
    for (int affichee = 0; affichee < affichees(); ++affichee) {
        const int ligne = ligneStockee(affichee);
        if (!garder || !garder(m_entrees.at(ligne)))
            lignes.append(ligne);
    }
    return lignes;
}

void deplacer(TListe& source, TListe& cible, const QList<int>& lignes)
{
    // Positions among the entries shown: the reselection is the operator's.
    const int k = source.afficheeSelectionnee();
    // Tested before the removal, while the places in lignes and the selected row still refer to
    // the same state.
    const bool partie = k >= 0 && std::binary_search(lignes.cbegin(), lignes.cend(), source.ligneStockee(k));
    cible.ajouter(source.retirer(lignes));
    const int n = source.affichees();
    // The entry that moved up into the freed row gets selected, or the last one if the row is
    // gone: with 5 shown and row 4 moved, 4 remain and row 3 is selected.
    if (partie && n > 0)
        source.selectionnerAffichee(std::min(k, n - 1));
}

// The reset stays open for the life of this object, so views see one change however many entries
// are filled in. The search is dropped too, so the list starts out unfiltered.
TListe::Remplissage::Remplissage(TListe& liste) : m_liste(liste)
{
    m_liste.beginResetModel();
    m_liste.m_entrees.clear();
    m_liste.m_recherche = TRecherche();
    m_liste.m_affichees = {};
}

// The signal comes after the reset ends, so that whoever receives it finds a model that can be
// read again.
TListe::Remplissage::~Remplissage()
{
    m_liste.endResetModel();
    emit m_liste.rechercheFermee();
}
