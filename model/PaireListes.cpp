/*
 * Splits elements between two lists by their detail key, then works out what has moved by
 * comparing each entry's present list with that key, which moves leave as it was read. Entries
 * hold indexes into elements, so lists and elements are filled and emptied together.
 */
#include "model/PaireListes.h"

const QString TPaireListes::noteTenu =
    QStringLiteral("Fixé pour cette configuration par le système central : aucun enregistrement ne le retire.");

TPaireListes::TPaireListes()
{
    // Captures this and reads elements at each call, so the pair must stay at one address.
    const auto note = [this](const TEntree& e) { return tenu(e) ? noteTenu : QString(); };
    dispo.noter(note);
    util.noter(note);
}

void TPaireListes::vider()
{
    dispo.vider();
    util.vider();
    elements.clear();
}

void TPaireListes::remplir(QList<TEnr_Data> lus, const QStringList& textes)
{
    elements = std::move(lus);
    {
        TListe::Remplissage non(dispo);
        TListe::Remplissage oui(util);
        // When textes is not empty it needs a text for each element, as i indexes both.
        for (int i = 0; i < elements.size(); ++i) {
            const TEnr_Data& e = elements.at(i);
            (estUtilise(e.idPCDE) ? oui : non).ajouter({textes.isEmpty() ? e.Libelle : textes.at(i), i});
        }
    }
    // Once filled: the end of a filling clears the selection.
    util.selectionner(0);
    dispo.selectionner(0);
}

bool TPaireListes::tenu(const TEntree& entree) const
{
    const qint64 cle = elements.at(entree.element).idPCDE;
    return estUtilise(cle) && !estSupprimable(cle);
}

// An element moved to util and back is not listed: only its final list counts.
QList<int> TPaireListes::aAjouter() const
{
    QList<int> liste;
    for (int i = 0; i < util.taille(); ++i)
        if (!estUtilise(elements.at(util.entree(i).element).idPCDE))
            liste << util.entree(i).element;
    return liste;
}

QList<int> TPaireListes::aRetirer() const
{
    QList<int> liste;
    for (int i = 0; i < dispo.taille(); ++i)
        if (estSupprimable(elements.at(dispo.entree(i).element).idPCDE))
            liste << dispo.entree(i).element;
    return liste;
}
