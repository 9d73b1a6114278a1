/*
 * One thread sleeps until the earliest deadline of the registered Gardes and cuts the connections
 * whose deadline has passed. A Garde joins and leaves the list under m_garde, while repondu() only
 * moves an atomic deadline and takes no lock.
 */
#include "db/Surveillance.h"

#include <algorithm>
#include <optional>

// The thread uses the other members at once, so m_fil is declared last and starts once they are
// built.
Surveillance::Surveillance(std::chrono::milliseconds limite) : m_limite(limite), m_fil([this] { boucle(); }) {}

Surveillance::~Surveillance()
{
    {
        const std::lock_guard garde(m_garde);
        m_fin = true;
    }
    m_reveil.notify_all();
    m_fil.join();
}

void Surveillance::boucle()
{
    std::unique_lock garde(m_garde);
    while (!m_fin) {
        const Horloge::time_point maintenant = Horloge::now();
        std::optional<Horloge::time_point> prochaine;
        for (Garde* g : m_gardes) {
            const Horloge::time_point echeance{Horloge::duration(g->m_echeance.load())};
            if (echeance <= maintenant) {
                // Told before the cut: the call it fails may ask at once.
                g->m_coupe = true;
                g->m_coupe = g->m_connexion.couper();
                g->m_echue = true;
            } else {
                prochaine = std::min(prochaine.value_or(echeance), echeance);
            }
        }
        // Once cut, or found with no socket to cut, a connection is watched no more.
        std::erase_if(m_gardes, [](const Garde* g) { return g->m_echue; });
        // repondu() does not wake the loop: with a 60 s limit and an answer at 40 s, it wakes at
        // 60 s, finds the deadline at 100 s and sleeps again.
        if (prochaine)
            m_reveil.wait_until(garde, *prochaine);
        else
            m_reveil.wait(garde);
    }
}

Surveillance::Garde::Garde(Surveillance& surveillance, fb::Connexion& connexion)
    : m_surveillance(surveillance), m_connexion(connexion)
{
    // Set before the Garde is listed, or the loop could read a deadline not yet given and cut at
    // once.
    repondu();
    {
        const std::lock_guard garde(m_surveillance.m_garde);
        m_surveillance.m_gardes.push_back(this);
    }
    m_surveillance.m_reveil.notify_all();
}

Surveillance::Garde::~Garde()
{
    // Waits for a pass of the loop in progress, which may be using this Garde.
    const std::lock_guard garde(m_surveillance.m_garde);
    std::erase(m_surveillance.m_gardes, this);
}

void Surveillance::Garde::repondu()
{
    m_echeance = (Horloge::now() + m_surveillance.m_limite).time_since_epoch().count();
}
