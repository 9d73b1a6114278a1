#pragma once

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QList>

// One line of a flat list: its text and, in the category lists, the index of
// its item in the category's item array.
struct TEntree {
    QString texte;
    int tag = 0;
};
Q_DECLARE_TYPEINFO(TEntree, Q_RELOCATABLE_TYPE);

// A flat list shown by a view, with at most one selected entry. The selection
// model is shared with the view, so a click and a move see the same selection.
class TListe : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TListe(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int taille() const { return int(m_entrees.size()); }
    const TEntree& entree(int ligne) const { return m_entrees.at(ligne); }

    QItemSelectionModel* selection() { return &m_selection; }
    int selectionnee() const;  // -1 when nothing is selected
    void selectionner(int ligne);

    void vider();
    void ajouter(TEntree entree);
    TEntree retirer(int ligne);

    // Fills the list in bulk with one model reset, also when the filling
    // stops on an error: the entries appended so far stay.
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

private:
    QList<TEntree> m_entrees;
    QItemSelectionModel m_selection;
};
