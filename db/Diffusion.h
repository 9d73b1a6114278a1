#pragma once

#include "db/ConfigurationPda.h"
#include "model/Diffusion.h"

#include <QIODevice>

#include <functional>
#include <optional>

// A PDA configuration and the name of its station.
struct TConfigurationStation {
    qint64 idPDAC = 0;
    QString station;
};

// What a copy did, or would do, to one target.
struct TResultatCible {
    qint64 idPDAC = 0;
    qsizetype ajouts = 0;
    qsizetype retraits = 0;
    std::optional<fb::Erreur> erreur;  // the target is then untouched
};

// The database side of rolling a configuration out: reads on a transaction
// of its own, writes through the operations object's one write path.
//
// The used items of a configuration are the items of the category tables it
// has a detail row for, as a load shows them in "Utilisé". Detail rows that
// name no item are no items: nothing here reads or writes them.
class TDiffusion {
public:
    explicit TDiffusion(TConfigurationPda& pda);

    // Every thousand rows written; may throw to stop.
    using Progression = std::function<void(qsizetype lignes)>;
    // After each target, with what was done to it; may throw to stop.
    using SuiviCibles = std::function<void(const TResultatCible& resultat, qsizetype faites, qsizetype total)>;

    // Every PDA configuration, by PDAC_ID.
    QList<TConfigurationStation> configurations();
    // The configuration's used items; throws when it does not exist.
    TUtilisation utilisation(qint64 idPDAC);
    // The key and label of every item, per category.
    TLibelles libelles();

    // The export file of one configuration: its used items, categories in the
    // tabs' order, each in the load's label order. UTF-8 with its byte-order mark.
    void exporter(qint64 idPDAC, QIODevice& sortie, const Progression& progression = {});
    // The same for every configuration that uses items, by PDAC_ID, with the
    // configuration in a first column.
    void exporterToutes(QIODevice& sortie, const Progression& progression = {});

    // What a copy would write to each target, read now; nothing is written.
    QList<TResultatCible> planifier(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                    const SuiviCibles& suivi = {});
    // Each target's difference read just before it is written, in a
    // transaction of its own: a failure leaves that target untouched and the
    // copy goes on with the next one.
    QList<TResultatCible> copier(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                 const SuiviCibles& suivi = {});

private:
    void verifierExistence(qint64 idPDAC);
    template <class Lecture>
    void lire(Lecture&& lecture);
    template <class Action>
    QList<TResultatCible> parCible(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                   const SuiviCibles& suivi, Action&& action);

    TConfigurationPda& m_pda;
    fb::Transaction m_lecture;
    fb::Requete m_requete{m_lecture};
};
