/*
 * Works out what a copy or an import writes, and handles the CSV files of export and import. From
 * the same wanted keys, planDiffusion subtracts lists to get the moves to announce, while
 * intentionsDiffusion hands the keys over whole, with how strictly they apply. In the namespace
 * fichier, lire drops blank records and lireLignes checks the header, then each record in turn.
 * Keys that pass end up sorted in TImport::cles, as planDiffusion needs them. Errors collect
 * beside the keys, so cles may be partly filled when erreurs is not empty.
 */
#include "model/Diffusion.h"

#include "model/Csv.h"

#include <QHash>

#include <algorithm>
#include <iterator>

// Both key lists must be ascending, or std::set_difference gives wrong results. Example with
// Remplacer: the configuration uses 1, 2 and 3, holds 3 for good, and 2 and 5 are wanted. Then
// utilises is {5}, the surplus is {1, 3}, and nonUtilises is {1}.
TIntentions planDiffusion(qint64 idPDAC, const TElementsUtilises& actuels, const TCles& voulues, TModeDiffusion mode)
{
    TIntentions plan;
    for (const TDefinitionCategorie& def : Categories) {
        const std::size_t c = std::size_t(def.categorie);
        const QList<qint64>& utilisees = actuels.cles[c];
        const QList<qint64>& cibles = voulues[c];
        // Asking for the entry creates it, so the plan names the configuration even when no
        // category changes.
        TVoulu& v = plan(idPDAC, def.categorie);
        std::set_difference(cibles.begin(), cibles.end(), utilisees.begin(), utilisees.end(),
                            std::back_inserter(v.utilises));
        if (mode == TModeDiffusion::Ajouter)
            continue;
        QList<qint64> enTrop;
        std::set_difference(utilisees.begin(), utilisees.end(), cibles.begin(), cibles.end(),
                            std::back_inserter(enTrop));
        for (qint64 cle : enTrop)
            if (!actuels.tenues[c].contains(cle))
                v.nonUtilises << cle;
    }
    return plan;
}

// The current content plays no part here. An empty wanted list still means something with
// Remplacer: Exactement makes TVoulu::estVide false, so the category is to be emptied, whereas
// AuMoins with no key asks for nothing.
TIntentions intentionsDiffusion(qint64 idPDAC, const TCles& voulues, TModeDiffusion mode)
{
    TIntentions intentions;
    for (const TDefinitionCategorie& def : Categories) {
        TVoulu& v = intentions(idPDAC, def.categorie);
        v.utilises = voulues[std::size_t(def.categorie)];
        v.etendue = mode == TModeDiffusion::Remplacer ? TEtendue::Exactement : TEtendue::AuMoins;
    }
    return intentions;
}

namespace fichier {

namespace {

// These names must stay in lower case and without outer spaces: normalise brings the header read
// to that form before the comparison.
const QStringList colonnes{QStringLiteral("categorie"), QStringLiteral("code"), QStringLiteral("id"),
                           QStringLiteral("libelle")};
const QString colonneConfiguration = QStringLiteral("configuration");

// The order must match colonnes, and lireLignes, which reads the fields back by position: 0
// category, 1 code, 2 key, 3 label.
QStringList champs(const TDefinitionCategorie& def, qint64 cle, const QString& libelle)
{
    return {QString::fromUtf8(def.legende), QString::number(def.code), QString::number(cle), libelle};
}

QStringList normalise(const QStringList& champs)
{
    QStringList n;
    for (const QString& c : champs)
        n << c.trimmed().toLower();
    return n;
}

// A field of the file quoted in a message: short, and without control characters.
QString extrait(const QString& champ)
{
    // A field of 41 characters gives its first 40 and an ellipsis; one of 40 stays whole. Control
    // characters are replaced one for one, so a line break inside a quoted field can't split the
    // message.
    QString e = champ.size() > 40 ? champ.left(40) + QChar(0x2026) : champ;
    for (QChar& c : e)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return e;
}

// A record with a read error is never blank, whatever its fields hold, so that its error gets
// reported. A line made only of separators is blank.
bool estVide(const csv::TEnregistrement& e)
{
    return e.erreur.isEmpty() && std::all_of(e.champs.begin(), e.champs.end(),
                                             [](const QString& c) { return c.trimmed().isEmpty(); });
}

}  // namespace

QString enTete() { return csv::ligne(colonnes); }

QString enTeteToutes() { return csv::ligne(QStringList{colonneConfiguration} + colonnes); }

QString ligne(const TDefinitionCategorie& def, qint64 cle, const QString& libelle)
{
    return csv::ligne(champs(def, cle, libelle));
}

QString ligne(qint64 idPDAC, const TDefinitionCategorie& def, qint64 cle, const QString& libelle)
{
    return csv::ligne(QStringList{QString::number(idPDAC)} + champs(def, cle, libelle));
}

QString enTeteUtilisations()
{
    return csv::ligne({colonneConfiguration, QStringLiteral("station"), QStringLiteral("nom_station")});
}

QString ligneUtilisation(const TEnr_Data& configuration)
{
    return csv::ligne({QString::number(configuration.IDPDAC), QString::number(configuration.IDData),
                       configuration.Libelle});
}

namespace {

// The records of a file, empty ones left out, as far as it was read.
void lireLignes(const QList<csv::TEnregistrement>& enregistrements, const TLibelles& existants,
                TLibelleDifferent libelleDifferent, TImport& import)
{
    const auto erreur = [&](int ligne, const QString& texte) { import.erreurs << TErreurLigne{ligne, texte}; };
    const QString attendu = QStringLiteral("en-tête « %1 » attendu").arg(colonnes.join(QLatin1Char(';')));

    if (enregistrements.isEmpty()) {
        erreur(0, QStringLiteral("fichier vide, ") + attendu);
        return;
    }
    const csv::TEnregistrement& tete = enregistrements.front();
    // Tested before the general header check, which would also refuse this file but with a message
    // that doesn't tell the operator which export was taken.
    if (tete.erreur.isEmpty() && normalise(tete.champs) == QStringList{colonneConfiguration} + colonnes) {
        erreur(tete.ligne, QStringLiteral("fichier de toutes les configurations (exporter --toutes) : "
                                          "importer n'en prend qu'une"));
        return;
    }
    if (!tete.erreur.isEmpty() || normalise(tete.champs) != colonnes) {
        erreur(tete.ligne, attendu);
        return;
    }

    // One table per category, since the same key may name an item in two categories without being
    // a duplicate.
    std::array<QHash<qint64, int>, 4> vues;  // key -> line, per category
    for (qsizetype i = 1; i < enregistrements.size(); ++i) {
        const csv::TEnregistrement& e = enregistrements[i];
        if (!e.erreur.isEmpty()) {
            erreur(e.ligne, e.erreur);
            continue;
        }
        // The fields are read by fixed index below, so the count has to be settled first.
        if (e.champs.size() != 4) {
            erreur(e.ligne, QStringLiteral("%1 champs au lieu de 4").arg(e.champs.size()));
            continue;
        }
        bool ok = false;
        const qint64 code = e.champs[1].trimmed().toLongLong(&ok);
        if (!ok) {
            erreur(e.ligne, QStringLiteral("code de catégorie « %1 » qui n'est pas un nombre entier").arg(extrait(e.champs[1])));
            continue;
        }
        const TDefinitionCategorie* def = categorieDuCode(code);
        if (!def) {
            erreur(e.ligne, QStringLiteral("code de catégorie %1 inconnu").arg(code));
            continue;
        }
        const QString nom = QString::fromUtf8(def->legende);
        // The name is redundant with the code and serves as a cross-check: a line whose code was
        // altered but not its name is refused. Case and outer spaces don't matter.
        if (e.champs[0].trimmed().compare(nom, Qt::CaseInsensitive) != 0) {
            erreur(e.ligne, QStringLiteral("catégorie « %1 » au lieu de %2 pour le code %3")
                               .arg(extrait(e.champs[0]), nom, QString::number(code)));
            continue;
        }
        const qint64 cle = e.champs[2].trimmed().toLongLong(&ok);
        if (!ok) {
            erreur(e.ligne, QStringLiteral("clé « %1 » qui n'est pas un nombre entier").arg(extrait(e.champs[2])));
            continue;
        }
        const std::size_t c = std::size_t(def->categorie);
        const auto existant = existants[c].constFind(cle);
        if (existant == existants[c].cend()) {
            erreur(e.ligne, QStringLiteral("clé %1 inconnue pour la catégorie %2").arg(cle).arg(nom));
            continue;
        }
        const auto vue = vues[c].constFind(cle);
        if (vue != vues[c].cend()) {
            erreur(e.ligne, QStringLiteral("%1 %2 déjà à la ligne %3").arg(nom).arg(cle).arg(*vue));
            continue;
        }
        // The key is recorded before its label is compared: with Note it must count despite a
        // different label. With Erreur it stays in cles too, and the entry in erreurs is what
        // marks the file as refused.
        vues[c].insert(cle, e.ligne);
        import.cles[c] << cle;
        // A file from another database, or an old one, may give a key that names another item.
        const QString& libelle = e.champs[3];
        // Compared untrimmed and with case, unlike the other fields: a trailing space is enough to
        // make a label different.
        if (libelle == *existant)
            continue;
        const QString element = nom + QLatin1Char(' ') + QString::number(cle);
        if (libelleDifferent == TLibelleDifferent::Erreur)
            erreur(e.ligne, QStringLiteral("libellé « %1 » au lieu de « %2 » pour %3")
                               .arg(extrait(libelle), extrait(*existant), element));
        else
            import.notes << TErreurLigne{e.ligne, QStringLiteral("libellé « %1 » dans le fichier, « %2 » dans la base "
                                                                 "pour %3 ; clé appliquée")
                                                      .arg(extrait(libelle), extrait(*existant), element)};
    }
    // Lines may come in any order in the file, while TCles promises ascending keys.
    for (QList<qint64>& cles : import.cles)
        std::sort(cles.begin(), cles.end());
}

}  // namespace

TImport lire(const csv::TLecture& lecture, const TLibelles& existants, TLibelleDifferent libelleDifferent)
{
    TImport import;
    // Works on a copy, as the reading is const. Blank records go before the header is looked for,
    // so blank lines above the header do no harm.
    QList<csv::TEnregistrement> enregistrements = lecture.enregistrements;
    enregistrements.removeIf(estVide);
    // Nothing before a line too long is no empty file.
    if (!enregistrements.isEmpty() || lecture.ligneTropLongue == 0)
        lireLignes(enregistrements, existants, libelleDifferent, import);
    if (lecture.ligneTropLongue > 0)
        import.erreurs << TErreurLigne{lecture.ligneTropLongue,
                                       QStringLiteral("ligne de plus de %1 Kio : la suite du fichier n'est pas lue")
                                           .arg(csv::longueurMaximaleLigne / 1024)};
    return import;
}

}  // namespace fichier
