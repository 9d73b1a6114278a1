#pragma once

#include "db/Base.h"
#include "model/Diffusion.h"

#include <QIODevice>

#include <functional>
#include <optional>

// A PDA configuration and the name of its station.
struct TConfigurationStation {
    qint64 idPDAC = 0;
    QString station;
};

// What a copy would write to one target, read before it, and what it wrote.
struct TResultatCible {
    qint64 idPDAC = 0;
    TIntentions plan;
    TBilan bilan;
    std::optional<fb::Erreur> erreur;  // the target is then untouched
};

// Rolling a configuration out: its export, and its copy to others, each
// target written by the one writer in a transaction of its own.
//
// The used items of a configuration are the items of the category tables it
// has a detail row for, as a load shows them in "Utilisé". Detail rows that
// name no item are no items: nothing here reads or writes them.
class TDiffusion {
public:
    explicit TDiffusion(TBase& base) : m_base(base) {}

    // Every thousand rows written; may throw to stop.
    using Progression = std::function<void(qsizetype lignes)>;
    // After each target, with what was done to it; may throw to stop.
    using SuiviCibles = std::function<void(const TResultatCible& resultat, qsizetype faites, qsizetype total)>;

    // The export file of one configuration: its used items, categories in the
    // tabs' order, each in the load's label order. UTF-8 with its byte-order mark.
    void exporter(qint64 idPDAC, QIODevice& sortie, const Progression& progression = {});
    // The same for every configuration that uses items, by PDAC_ID, with the
    // configuration in a first column.
    void exporterToutes(QIODevice& sortie, const Progression& progression = {});

    // What a copy would write to each target, read now; nothing is written.
    QList<TResultatCible> planifier(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                    const SuiviCibles& suivi = {});
    // Each target made to use the source's items, in a transaction of its
    // own: a failure leaves that target untouched and the copy goes on.
    QList<TResultatCible> copier(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                 const SuiviCibles& suivi = {});

private:
    template <class Action>
    QList<TResultatCible> parCible(qint64 source, const QList<qint64>& cibles, TModeDiffusion mode,
                                   const SuiviCibles& suivi, Action&& action);

    TBase& m_base;
};
