/*
 * Exports the used items of one or all configurations as CSV, and plans or carries out the copy of
 * one configuration's items to others. Rows go straight from TLecteur to the CSV writer as they
 * are read. Planning and copying share the parCible loop and differ only in the action it runs on
 * each target.
 */
#include "db/Diffusion.h"

#include "db/Ecrivain.h"
#include "db/Lecteur.h"
#include "model/Csv.h"

namespace {

constexpr qsizetype lignesParProgression = 1000;

}  // namespace

void TDiffusion::exporter(qint64 idPDAC, QIODevice& sortie, const Progression& progression)
{
    csv::Ecriture ecriture(sortie);
    ecriture.ajouter(fichier::enTete());
    qsizetype lignes = 0;
    TLecteur(m_base).parcourirUtilises(idPDAC, [&](const TDefinitionCategorie& def, qint64 cle, const QString& libelle) {
        ecriture.ajouter(fichier::ligne(def, cle, libelle));
        // The count comes first in the test so that it advances even without a progression. 2500
        // rows give calls at 1000 and 2000, none at the end.
        if (++lignes % lignesParProgression == 0 && progression)
            progression(lignes);
    });
    ecriture.vider();
}

void TDiffusion::exporterToutes(QIODevice& sortie, const Progression& progression)
{
    csv::Ecriture ecriture(sortie);
    ecriture.ajouter(fichier::enTeteToutes());
    qsizetype lignes = 0;
    TLecteur(m_base).parcourirTousUtilises(
        [&](qint64 idPDAC, const TDefinitionCategorie& def, qint64 cle, const QString& libelle) {
            ecriture.ajouter(fichier::ligne(idPDAC, def, cle, libelle));
            if (++lignes % lignesParProgression == 0 && progression)
                progression(lignes);
        });
    ecriture.vider();
}

template <class Action>
QList<TResultatCible> TDiffusion::parCible(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                           const SuiviCibles& suivi, Action&& action)
{
    TLecteur lecteur(m_base);
    // Read once and outside the try: a failure on the source ends the whole run, while a database
    // error on one target is stored in its result.
    const TCles voulues = lecteur.utilises(source).cles;
    QList<TResultatCible> resultats;
    for (qint64 cible : cibles) {
        TResultatCible r;
        r.idPDAC = cible;
        try {
            r.plan = planDiffusion(cible, lecteur.utilises(cible), voulues, mode);
            // The action gets intentions built from the source's keys and the mode, not the plan,
            // which rests on what the target held when read.
            action(r, intentionsDiffusion(cible, voulues, mode));
        } catch (const fb::Erreur& e) {
            r.erreur = e;
        }
        resultats << r;
        // Outside the try, so whatever suivi throws ends the loop, even an fb::Erreur.
        if (suivi)
            suivi(r, resultats.size(), cibles.size());
    }
    return resultats;
}

QList<TResultatCible> TDiffusion::planifier(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                            const SuiviCibles& suivi)
{
    return parCible(source, cibles, mode, suivi, [](TResultatCible&, const TIntentions&) {});
}

QList<TResultatCible> TDiffusion::copier(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                         const SuiviCibles& suivi)
{
    return parCible(source, cibles, mode, suivi, [this](TResultatCible& r, const TIntentions& intentions) {
        r.bilan = TEcrivain(m_base).ecrire(intentions);
        // The writer reports a vanished configuration in its result, so it is turned into an error
        // here for callers that test only erreur.
        if (!r.bilan.disparues.isEmpty())
            r.erreur = fb::Erreur(QStringLiteral("La configuration %1 n'existe plus.").arg(r.idPDAC));
    });
}
