#include "model/Liste.h"

#include <algorithm>

TListe::TListe(QObject* parent) : QAbstractListModel(parent), m_selection(this) {}

int TListe::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : affichees();
}

QVariant TListe::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= affichees())
        return {};
    if (role == Qt::DisplayRole)
        return m_entrees.at(ligneStockee(index.row())).texte;
    return {};
}

int TListe::ligneAffichee(int ligne) const
{
    if (ligne < 0 || ligne >= taille())
        return -1;
    if (!filtree())
        return ligne;
    const auto p = std::lower_bound(m_affichees.cbegin(), m_affichees.cend(), ligne);
    return p != m_affichees.cend() && *p == ligne ? int(p - m_affichees.cbegin()) : -1;
}

int TListe::afficheeSelectionnee() const
{
    const QModelIndexList lignes = m_selection.selectedIndexes();
    return lignes.isEmpty() ? -1 : lignes.first().row();
}

int TListe::selectionnee() const
{
    const int affichee = afficheeSelectionnee();
    return affichee < 0 ? -1 : ligneStockee(affichee);
}

void TListe::selectionner(int ligne)
{
    selectionnerAffichee(ligneAffichee(ligne));
}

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
    if (nouvelle.contient(m_recherche) && m_recherche.contient(nouvelle)) {
        m_recherche = std::move(nouvelle);
        return;
    }
    // A longer text only narrows what the shorter one showed.
    const bool affiner = filtree() && nouvelle.contient(m_recherche);
    const int selection = selectionnee();
    beginResetModel();
    m_recherche = std::move(nouvelle);
    const auto trouvee = [this](int ligne) { return m_recherche.trouveDans(m_entrees.at(ligne).texte); };
    if (!filtree()) {
        m_affichees = {};
    } else if (affiner) {
        m_affichees.removeIf([&](int ligne) { return !trouvee(ligne); });
    } else {
        m_affichees.clear();
        m_affichees.reserve(taille());
        for (int ligne = 0; ligne < taille(); ++ligne)
            if (trouvee(ligne))
                m_affichees.append(ligne);
    }
    endResetModel();
    const int gardee = ligneAffichee(selection);
    selectionnerAffichee(gardee >= 0 ? gardee : 0);
}

void TListe::vider()
{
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
    QList<int> montrees;
    if (filtree()) {
        for (int i = 0; i < entrees.size(); ++i)
            if (m_recherche.trouveDans(entrees.at(i).texte))
                montrees.append(taille() + i);
    }
    const int nombre = filtree() ? int(montrees.size()) : int(entrees.size());
    const int rang = affichees();
    if (nombre > 0)
        beginInsertRows({}, rang, rang + nombre - 1);
    m_entrees.append(std::move(entrees));
    m_affichees.append(std::move(montrees));
    if (nombre > 0)
        endInsertRows();
}

TEntree TListe::retirer(int ligne)
{
    const int affichee = ligneAffichee(ligne);
    if (affichee >= 0)
        beginRemoveRows({}, affichee, affichee);
    TEntree entree = m_entrees.takeAt(ligne);
    if (filtree()) {
        // The entries after it move up one place.
        const auto suivantes = std::upper_bound(m_affichees.begin(), m_affichees.end(), ligne);
        std::for_each(suivantes, m_affichees.end(), [](int& l) { --l; });
        if (affichee >= 0)
            m_affichees.removeAt(affichee);
    }
    if (affichee >= 0)
        endRemoveRows();
    return entree;
}

QList<TEntree> TListe::retirerAffichees(const std::function<bool(const TEntree&)>& garder)
{
    const int nombre = affichees();
    if (nombre == 0)
        return {};
    QList<TEntree> retirees;
    if (!filtree() && !garder) {
        beginRemoveRows({}, 0, nombre - 1);
        retirees = std::exchange(m_entrees, {});
        endRemoveRows();
        return retirees;
    }
    // The others close up in place, in their order. When every entry shown
    // goes, the view is told of one removal; when some stay, their rows
    // are no longer together: it starts afresh.
    const bool toutes = !garder;
    if (toutes)
        beginRemoveRows({}, 0, nombre - 1);
    else
        beginResetModel();
    retirees.reserve(nombre);
    QList<int> restees;
    qsizetype gardees = 0;
    qsizetype suivante = 0;
    for (qsizetype ligne = 0; ligne < m_entrees.size(); ++ligne) {
        const bool montree = suivante < nombre && ligneStockee(int(suivante)) == ligne;
        if (montree)
            ++suivante;
        if (montree && (toutes || !garder(m_entrees[ligne]))) {
            retirees.append(std::move(m_entrees[ligne]));
            continue;
        }
        if (montree && filtree())
            restees.append(int(gardees));
        m_entrees[gardees++] = std::move(m_entrees[ligne]);
    }
    m_entrees.resize(gardees);
    m_affichees = std::move(restees);
    if (toutes)
        endRemoveRows();
    else
        endResetModel();
    return retirees;
}

bool deplacerSelectionnee(TListe& source, TListe& cible)
{
    // Positions among the entries shown: the reselection is the operator's.
    const int k = source.afficheeSelectionnee();
    if (k < 0)
        return false;
    const int ligne = source.ligneStockee(k);
    cible.ajouter(source.entree(ligne));
    source.retirer(ligne);
    const int n = source.affichees();
    if (n > 0)
        source.selectionnerAffichee(k <= n - 1 ? k : k - 1);
    return true;
}

qsizetype deplacerAffichees(TListe& source, TListe& cible, const std::function<bool(const TEntree&)>& garder)
{
    QList<TEntree> entrees = source.retirerAffichees(garder);
    const qsizetype nombre = entrees.size();
    cible.ajouter(std::move(entrees));
    return nombre;
}

TListe::Remplissage::Remplissage(TListe& liste) : m_liste(liste)
{
    m_liste.beginResetModel();
    m_liste.m_entrees.clear();
    m_liste.m_recherche = TRecherche();
    m_liste.m_affichees = {};
}

TListe::Remplissage::~Remplissage()
{
    m_liste.endResetModel();
    emit m_liste.rechercheFermee();
}
