#include "model/Liste.h"

TListe::TListe(QObject* parent) : QAbstractListModel(parent), m_selection(this) {}

int TListe::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : taille();
}

QVariant TListe::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= taille())
        return {};
    if (role == Qt::DisplayRole)
        return m_entrees.at(index.row()).texte;
    return {};
}

int TListe::selectionnee() const
{
    const QModelIndexList lignes = m_selection.selectedIndexes();
    return lignes.isEmpty() ? -1 : lignes.first().row();
}

void TListe::selectionner(int ligne)
{
    if (ligne < 0 || ligne >= taille()) {
        m_selection.clear();
        return;
    }
    m_selection.setCurrentIndex(index(ligne), QItemSelectionModel::ClearAndSelect);
}

void TListe::vider()
{
    Remplissage vide(*this);
}

void TListe::ajouter(TEntree entree)
{
    beginInsertRows({}, taille(), taille());
    m_entrees.append(std::move(entree));
    endInsertRows();
}

TEntree TListe::retirer(int ligne)
{
    beginRemoveRows({}, ligne, ligne);
    TEntree entree = m_entrees.takeAt(ligne);
    endRemoveRows();
    return entree;
}

TListe::Remplissage::Remplissage(TListe& liste) : m_liste(liste)
{
    m_liste.beginResetModel();
    m_liste.m_entrees.clear();
}

TListe::Remplissage::~Remplissage()
{
    m_liste.endResetModel();
}
