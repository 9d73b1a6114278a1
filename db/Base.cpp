#include "db/Base.h"

fb::Erreur TBase::injoignable(const fb::Erreur& cause)
{
    return fb::Erreur(QStringLiteral("Le serveur ne peut pas être joint : ") + cause.texte(), cause.codes(),
                      cause.sqlstate());
}

void TBase::rattacher()
{
    try {
        dbZelvor.rouvrir();
    } catch (const fb::Erreur& e) {
        throw injoignable(e);
    }
}

void TBase::demarrer(fb::Transaction& transaction)
{
    // An attachment that an earlier try could not make again.
    if (!dbZelvor.estOuverte() && dbZelvor.peutRouvrir())
        rattacher();
    try {
        transaction.demarrer();
    } catch (const fb::Erreur& e) {
        if (!e.liaisonPerdue())
            throw;
        rattacher();
        transaction.demarrer();
    }
}
