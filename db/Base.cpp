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
    // An attachment that an earlier try could not make again, or one cut
    // because the server no longer answered.
    if ((!dbZelvor.estOuverte() || dbZelvor.estCoupee()) && dbZelvor.peutRouvrir())
        rattacher();
    try {
        transaction.demarrer();
    } catch (const fb::Erreur& e) {
        // Cut while it waited: the link is dead, attaching again would wait as long.
        if (!e.liaisonPerdue() || dbZelvor.estCoupee())
            throw;
        rattacher();
        transaction.demarrer();
    }
}

void TBase::limiterAttente(std::chrono::seconds limite)
{
    m_surveillance = std::make_unique<Surveillance>(limite);
    m_attente = limite;
    dbZelvor.limiterAttenteOuverture(limite);
}

void TBase::nouvelles()
{
    if (Surveillance::Garde* garde = m_garde)
        garde->repondu();
}

void TBase::arreterAttente()
{
    m_attenteArretee = true;
    dbZelvor.couper();
}

fb::Erreur TBase::sansReponse(const fb::Erreur& cause, bool limiteAtteinte) const
{
    const QString texte = limiteAtteinte
                              ? QStringLiteral("Le serveur ne répond plus depuis %1 s : la liaison est coupée.")
                                    .arg(m_attente.count())
                              : QStringLiteral("Le serveur ne répondait plus : l'attente a été arrêtée.");
    return fb::Erreur(texte + QStringLiteral(" (") + cause.texte() + QLatin1Char(')'), cause.codes(), cause.sqlstate());
}
