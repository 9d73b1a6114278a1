#pragma once

#include "model/Recherche.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QList>

#include <functional>

// One line of a flat list: its text and, in the lists of a pair, the index of
// its element among the pair's elements (a category's items, an item's
// configurations).
struct TEntree {
    QString texte;
    int element = 0;
};
Q_DECLARE_TYPEINFO(TEntree, Q_RELOCATABLE_TYPE);

// A flat list shown by a view, with at most one selected entry. It keeps every
// entry (what a save reads) and shows them all or, while a find is open, those
// whose label holds its text: the model's rows are the entries shown, so the
// view, its type-ahead and the selection only ever see those. The selection
// model is shared with the view, so a click and a move see the same selection.
class TListe : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TListe(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The first letters typed in a view find a label whatever their case and
    // accents, as the find does, reading the labels without a copy.
    QModelIndexList match(const QModelIndex& debut, int role, const QVariant& valeur, int nombre = 1,
                          Qt::MatchFlags options = Qt::MatchStartsWith | Qt::MatchWrap) const override;

    // Every entry, shown or not, by its place in the list.
    int taille() const { return int(m_entrees.size()); }
    const TEntree& entree(int ligne) const { return m_entrees.at(ligne); }

    // The entries shown, in list order: row i of the model is entry ligneStockee(i).
    int affichees() const { return filtree() ? int(m_affichees.size()) : taille(); }
    int ligneStockee(int affichee) const { return filtree() ? m_affichees.at(affichee) : affichee; }
    int ligneAffichee(int ligne) const;  // -1 when that entry is not shown

    // A note for the operator on the entries that need one, empty for the
    // others: the entry's tooltip (Qt::ToolTipRole), which its view marks and
    // a screen reader reads as the entry's description. Asked for each entry
    // drawn or read, so it must be quick.
    using Note = std::function<QString(const TEntree&)>;
    void noter(Note note);

    QItemSelectionModel* selection() { return &m_selection; }
    int selectionnee() const;  // the entry's place in the list; -1 when nothing is selected
    void selectionner(int ligne);  // selects nothing when that entry is not shown
    int afficheeSelectionnee() const;  // the selected row among those shown
    void selectionnerAffichee(int affichee);

    // Shows only the entries whose label holds the text, all of them for an
    // empty text. The selected entry stays selected while it is shown;
    // otherwise the first entry shown is selected.
    void rechercher(const QString& texte);
    const TRecherche& recherche() const { return m_recherche; }

    void vider();
    // At the end of the list; shown when it matches the find.
    void ajouter(TEntree entree);
    void ajouter(QList<TEntree> entrees);
    // Each entry at its place (ascending places, as they stand afterwards), in
    // one pass and one change of the rows shown; shown when it matches the find.
    void inserer(const QList<int>& lignes, QList<TEntree> entrees);
    // The entries at these places (ascending), in one pass and one change of the rows shown.
    TEntree retirer(int ligne);
    QList<TEntree> retirer(const QList<int>& lignes);
    // The places of the entries shown, ascending, but those garder keeps.
    QList<int> lignesAffichees(const std::function<bool(const TEntree&)>& garder = {}) const;

    // Fills the list in bulk with one model reset, also when the filling
    // stops on an error: the entries appended so far stay. Closes the find.
    class Remplissage {
    public:
        explicit Remplissage(TListe& liste);
        ~Remplissage();
        Remplissage(const Remplissage&) = delete;
        Remplissage& operator=(const Remplissage&) = delete;
        void ajouter(TEntree entree) { m_liste.m_entrees.append(std::move(entree)); }

    private:
        TListe& m_liste;
    };

signals:
    // A reload ended the find: the list shows every entry again.
    void rechercheFermee();

private:
    bool filtree() const { return !m_recherche.estVide(); }

    QList<TEntree> m_entrees;
    TRecherche m_recherche;
    QList<int> m_affichees;  // while a find is open: the places of the entries shown, ascending
    QItemSelectionModel m_selection;
    Note m_note;
};

// Moves the entries at these places of source (ascending) to the end of cible,
// in their order and one change of each list. When the selected entry goes,
// the entry shown in its place is selected, or the new last one.
void deplacer(TListe& source, TListe& cible, const QList<int>& lignes);
