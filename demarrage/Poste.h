#pragma once

#include "db/Base.h"
#include "db/Ecrivain.h"
#include "model/Affectation.h"

#include <optional>

// A workstation's session: the connection, what the window shows, and the
// operations that read the configuration on display and write the operator's
// moves to it. The window binds its events to them; they run without it.
class TPoste {
public:
    TBase base;
    TAffectation donnees;

    void ChargerStations();
    // The configuration of the entry selected in the station list.
    void ChargerConfiguration();
    // The configuration of that station entry (its place in lstStation),
    // whether or not the list's find shows it; none for -1.
    void chargerStation(int ligne);

    // Writes the moves since the load to the configuration on display, as
    // the database holds it when it writes (TEcrivain), then loads it again
    // unless bSansRechargement; without the load, the lists stay as the
    // operator arranged them and the keys of the items written are those the
    // database now holds, so that a later save writes only later moves.
    // Throws erreurEnregistrement(), leaving the lists, the modified flag and
    // the undo history as they were.
    TBilan EnregistrerConfiguration(bool bSansRechargement, const TEcrivain::Progression& progression = {});
    // Its two halves, for a window that keeps handling its events while the
    // server works: the write alone, which touches neither the lists nor the
    // flag and may run on another thread (throws erreurEnregistrement()),
    // then, once it succeeded, the load or the keys read again.
    TBilan ecrireConfiguration(const TIntentions& intentions, const TEcrivain::Progression& progression = {});
    void terminerEnregistrement(bool bSansRechargement, const TIntentions& ecrites);
    // What a save would ask of the database now.
    TIntentions intentionsEnregistrement() const;

    // "Erreur lors de l'enregistrement. (…)", with the failure's codes.
    static fb::Erreur erreurEnregistrement(const std::exception& cause);

    // PDAC_ID of the configuration on display, the one a save writes to.
    std::optional<qint64> configurationAffichee() const { return m_idPDACAffiche; }
    // Its entry in the station list, -1 when none is on display.
    int stationAffichee() const { return m_stationAffichee; }

private:
    // Makes the keys of the items a save wrote those the database holds now.
    void relireCles(const TIntentions& ecrites);

    std::optional<qint64> m_idPDACAffiche;
    int m_stationAffichee = -1;
};
