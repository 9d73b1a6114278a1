// Any bytes as the file given to importer, read by the program's own code
// against the items of the seed corpus' exports: the records come in line
// order and before a line too long; each well-formed one reads back as the
// export writes it; the label check refuses exactly what, with the keys
// applied all the same, it notes; the keys are known, sorted and unique; the
// messages hold no control character and name lines of the file.

#include "model/Csv.h"
#include "model/Diffusion.h"

#include <QBuffer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

// The items of configuration 11 of sql/demo.sql, and the typography the
// workstations' Windows programs give labels.
const TLibelles& existants()
{
    static const TLibelles libelles = [] {
        TLibelles l;
        l[std::size_t(TCategorie::Secteur)] = {
            {1, "Boulangerie"}, {2, "Viennoiserie"}, {3, "Boissons chaudes"}, {901, "Traiteur; \"fait maison\""}};
        l[std::size_t(TCategorie::Groupe)] = {{1, "Pains"}, {3, "Cafés"}};
        l[std::size_t(TCategorie::Article)] = {{1, "Baguette tradition"},
                                               {4, "Croissant au beurre"},
                                               {8, "Café expresso"},
                                               {30, "Éclair au café"},
                                               {901, "Pain d’épice"},
                                               {902, "Œufs frais – 6 pièces"},
                                               {903, "“Bio” café; moulu"},
                                               {904, "Crème brûlée… \"maison\""},
                                               {905, "Chèque cadeau 20 €"}};
        l[std::size_t(TCategorie::Filtre)] = {{2, "Végétarien"}};
        return l;
    }();
    return libelles;
}

void verifier(bool condition)
{
    if (!condition)
        std::abort();
}

bool sansControle(const QString& texte)
{
    return std::none_of(texte.begin(), texte.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

void verifierLecture(const QByteArray& octets, const csv::TLecture& lecture)
{
    verifier(!lecture.tropGrand);
    const int lignes = int(octets.count('\n') + octets.count('\r')) + 1;
    int precedente = 0;
    for (const csv::TEnregistrement& e : lecture.enregistrements) {
        verifier(e.ligne > precedente && e.ligne <= lignes);
        precedente = e.ligne;
    }
    verifier(lecture.ligneTropLongue == 0 || lecture.ligneTropLongue > precedente);
    if (std::all_of(octets.begin(), octets.end(), [](char c) { return uchar(c) < 0x80; }))
        verifier(lecture.encodage == csv::TEncodage::Utf8);

    // What the export would write of the records reads back as those records,
    // those it can write: valid UTF-16, short enough, not one empty field (an
    // empty line).
    QList<QStringList> ecrits;
    QByteArray texte = csv::marqueOrdreUtf8;
    for (const csv::TEnregistrement& e : lecture.enregistrements) {
        if (!e.erreur.isEmpty() || e.champs == QStringList{QString()})
            continue;
        const QString ligne = csv::ligne(e.champs);
        if (!QStringView(ligne).isValidUtf16())
            continue;
        const QByteArray octetsLigne = ligne.toUtf8();
        if (octetsLigne.size() > csv::longueurMaximaleLigne)
            continue;
        texte += octetsLigne;
        ecrits << e.champs;
    }
    const QList<csv::TEnregistrement> relus = csv::lire(texte);
    verifier(relus.size() == ecrits.size());
    for (qsizetype i = 0; i < relus.size(); ++i)
        verifier(relus[i].erreur.isEmpty() && relus[i].champs == ecrits[i]);
}

void verifierImport(const fichier::TImport& import, int lignes)
{
    for (const QList<fichier::TErreurLigne>* liste : {&import.erreurs, &import.notes}) {
        for (const fichier::TErreurLigne& e : *liste)
            verifier(e.ligne >= 0 && e.ligne <= lignes && !e.texte.isEmpty() && sansControle(e.texte));
    }
    for (std::size_t c = 0; c < import.cles.size(); ++c) {
        const QList<qint64>& cles = import.cles[c];
        verifier(std::adjacent_find(cles.begin(), cles.end(), std::greater_equal<>()) == cles.end());
        for (qint64 cle : cles)
            verifier(existants()[c].contains(cle));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    const QByteArray octets(reinterpret_cast<const char*>(donnees), qsizetype(taille));
    QBuffer fichier;
    fichier.setData(octets);
    fichier.open(QIODevice::ReadOnly);
    const csv::TLecture lecture = csv::lire(fichier, octets.size());
    verifierLecture(octets, lecture);

    const int lignes = int(octets.count('\n') + octets.count('\r')) + 1;
    const fichier::TImport refus = fichier::lire(lecture, existants(), fichier::TLibelleDifferent::Erreur);
    const fichier::TImport note = fichier::lire(lecture, existants(), fichier::TLibelleDifferent::Note);
    verifierImport(refus, lignes);
    verifierImport(note, lignes);
    verifier(refus.notes.isEmpty());
    verifier(refus.erreurs.size() == note.erreurs.size() + note.notes.size());
    verifier(refus.cles == note.cles);
    return 0;
}
