#pragma once

#include "db/Base.h"
#include "model/Intentions.h"

#include <functional>
#include <optional>

// A write that failed: nothing of it was committed. The failure is the
// server's, and names the configuration being written when it is known.
class ErreurEcriture : public fb::Erreur {
public:
    ErreurEcriture(const fb::Erreur& erreur, std::optional<qint64> idPDAC) : fb::Erreur(erreur), m_idPDAC(idPDAC) {}
    std::optional<qint64> idPDAC() const { return m_idPDAC; }

private:
    std::optional<qint64> m_idPDAC;
};

// The one writer of the program: whatever wrote to the database since it was
// read, it makes the configurations use what the operator wants, in one
// read-write transaction committed at its end or rolled back as a whole.
//
// Every writer of the program first locks the configurations it writes, in
// ascending PDAC_ID, so that two writers never interleave on one
// configuration nor wait for each other in a circle; another writer waits for
// the lock (the transaction's lock timeout), then works on what that one
// committed. Then, per category in the order of their codes, deletions before
// insertions, each item is looked up again and written only when the database
// does not already hold what is wanted: an item gains a detail row only when
// it has none, loses only its rows of positive key. The statements run inside
// the server, a few thousand items at a time.
class TEcrivain {
public:
    // Told how many of the items named are written, out of how many: before
    // the first and after each round trip to the server. An exception it
    // throws ends the write, rolled back.
    using Progression = std::function<void(qsizetype faits, qsizetype total)>;

    explicit TEcrivain(TBase& base) : m_base(base) {}

    // Throws ErreurEcriture, having written nothing.
    TBilan ecrire(const TIntentions& intentions, const Progression& progression = {});

private:
    TBase& m_base;
};
