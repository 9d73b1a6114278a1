#pragma once

#include "db/ConfigurationPda.h"
#include "model/Utilisations.h"

#include <optional>

// A write to several configurations that failed: none of them was written.
// The failure is the failing statement's, and names its configuration when
// it is one statement's.
class ErreurConfiguration : public fb::Erreur {
public:
    ErreurConfiguration(const fb::Erreur& erreur, std::optional<qint64> idPDAC)
        : fb::Erreur(erreur), m_idPDAC(idPDAC)
    {
    }
    std::optional<qint64> idPDAC() const { return m_idPDAC; }

private:
    std::optional<qint64> m_idPDAC;
};

// The database side of one item across every configuration: reads on a
// transaction of its own, writes through the operations object's write path.
class TUtilisations {
public:
    explicit TUtilisations(TConfigurationPda& pda);

    // The item of element.categorie and element.cle, its label and every
    // configuration with the detail rows it has for it; the lists are not
    // filled. Throws when the category has no such item.
    void lire(TUtilisationsElement& element);

    // Writes in one read-write transaction, with the statements of a save:
    // the configurations of changements.retraits lose the item, those of
    // changements.ajouts gain it; all are written or none.
    void ecrire(TCategorie categorie, qint64 cle, const TChangements& changements,
                const TConfigurationPda::Progression& progression = {});

    // What lire() reads: the item's label, and the lowest detail key of each
    // configuration, NULL when it has no row for it.
    static fb::Sql instructionElement(TCategorie categorie, qint64 cle);
    static fb::Sql instructionDetails(TCategorie categorie, qint64 cle);
    // What ecrire() writes: the deletions, then the insertions, in their order.
    static QList<fb::Sql> instructions(TCategorie categorie, qint64 cle, const TChangements& changements);

private:
    TConfigurationPda& m_pda;
    fb::Transaction m_lecture;
    fb::Requete m_requete{m_lecture};
};
