#include "app/Modes.h"

#include "db/Diffusion.h"
#include "db/Utilisations.h"
#include "model/Csv.h"
#include "demarrage/Demarrage.h"
#include "demarrage/Signaux.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

// A signal asked the program to end.
struct TArret {};

// More would only hide the end of the report.
constexpr int erreursAffichees = 100;
// A file of a million items is about 60 MB.
constexpr qint64 tailleMaximale = 256 * 1024 * 1024;

// A station name from the database, printed: no control characters reach the terminal.
QString affichable(QString texte)
{
    for (QChar& c : texte)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return texte;
}

class Execution {
public:
    explicit Execution(const TCommande& commande) : m_commande(commande) {}

    // The status to end with: 128 + n once signal n came, whatever was under way.
    int executer()
    {
        int statut = 1;
        try {
            switch (m_commande.mode) {
            case TCommande::Mode::Exporter:
                statut = exporter();
                break;
            case TCommande::Mode::Importer:
                statut = importer();
                break;
            case TCommande::Mode::Copier:
                statut = copier();
                break;
            case TCommande::Mode::Utilisations:
                statut = utilisations();
                break;
            case TCommande::Mode::AjouterElement:
            case TCommande::Mode::RetirerElement:
                statut = changerElement();
                break;
            }
        } catch (const TArret&) {
        } catch (const std::exception& e) {
            // After a signal, the failure is that of the interrupted call.
            if (!TSignauxArret::recu())
                erreur(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
        }
        return m_signaux.terminer(statut);
    }

private:
    void sortie(const QString& ligne) { m_sortie << ligne << Qt::endl; }
    void erreur(const QString& ligne) { m_erreurs << ligne << Qt::endl; }

    // A signal interrupts the running database call; between two calls, this stops the work.
    void verifierArret()
    {
        if (TSignauxArret::recu())
            throw TArret{};
    }

    // The window's start-up, without its message box.
    bool connecter()
    {
        verifierArret();
        try {
            TEnr_Config config;
            ::connecter(m_pda, config, QCoreApplication::applicationDirPath());
        } catch (const std::exception& e) {
            verifierArret();
            erreur(QStringLiteral("Erreur lors de la connexion: ") + QString::fromUtf8(e.what()));
            return false;
        }
        verifierArret();
        return true;
    }

    // Connects; with configurations given, reads the station names and
    // refuses an unknown configuration.
    bool connecterAuxConfigurations()
    {
        if (!connecter())
            return false;
        if (m_commande.configurations.isEmpty())
            return true;
        for (const TConfigurationStation& c : m_diffusion.configurations())
            m_stations.insert(c.idPDAC, c.station);
        for (qint64 id : m_commande.configurations) {
            if (!m_stations.contains(id)) {
                erreur(inconnue(id));
                return false;
            }
        }
        return true;
    }

    // Lines of the file, each with its number, the first erreursAffichees of
    // them; autres says how many more there are.
    QStringList lignesDuFichier(const QList<fichier::TErreurLigne>& liste, const QString& autres) const
    {
        QStringList lignes;
        for (const fichier::TErreurLigne& e : liste.mid(0, erreursAffichees)) {
            lignes << (e.ligne > 0 ? QStringLiteral("%1, ligne %2 : %3")
                                         .arg(m_commande.fichier, QString::number(e.ligne), e.texte)
                                   : QStringLiteral("%1 : %2").arg(m_commande.fichier, e.texte));
        }
        if (liste.size() > erreursAffichees)
            lignes << autres.arg(liste.size() - erreursAffichees);
        return lignes;
    }

    static QString inconnue(qint64 idPDAC)
    {
        return QStringLiteral("Erreur : la configuration %1 n'existe pas.").arg(idPDAC);
    }

    QString nom(qint64 idPDAC) const { return nom(idPDAC, m_stations.value(idPDAC)); }
    static QString nom(qint64 idPDAC, const QString& station)
    {
        return QStringLiteral("Configuration %1 (%2)").arg(idPDAC).arg(affichable(station));
    }

    // To FICHIER, written in full or not at all, or to standard output.
    int ecrireSortie(const std::function<void(QIODevice&)>& ecrireVers)
    {
        if (m_commande.fichier.isEmpty()) {
            QFile standard;
            if (!standard.open(stdout, QIODevice::WriteOnly))
                throw std::runtime_error("sortie standard inutilisable");
            ecrireVers(standard);
            if (!standard.flush())
                throw std::runtime_error(("sortie standard : " + standard.errorString()).toStdString());
            return 0;
        }
        QSaveFile fichier(m_commande.fichier);
        if (!fichier.open(QIODevice::WriteOnly)) {
            erreur(QStringLiteral("Erreur : impossible d'écrire %1 : %2").arg(m_commande.fichier, fichier.errorString()));
            return 1;
        }
        ecrireVers(fichier);
        if (!fichier.commit()) {
            erreur(QStringLiteral("Erreur : impossible d'écrire %1 : %2").arg(m_commande.fichier, fichier.errorString()));
            return 1;
        }
        return 0;
    }

    int exporter()
    {
        if (!connecterAuxConfigurations())
            return 1;
        const auto arret = [&](qsizetype) { verifierArret(); };
        return ecrireSortie([&](QIODevice& sortie) {
            if (m_commande.toutes)
                m_diffusion.exporterToutes(sortie, arret);
            else
                m_diffusion.exporter(m_commande.configurations.front(), sortie, arret);
        });
    }

    // Refuses a configuration given twice; a script may give thousands.
    bool differentes(const QList<qint64>& configurations)
    {
        QSet<qint64> vues;
        for (qint64 id : configurations) {
            if (vues.contains(id)) {
                erreur(QStringLiteral("Erreur : la configuration %1 est donnée deux fois.").arg(id));
                return false;
            }
            vues.insert(id);
        }
        return true;
    }

    int importer()
    {
        QFile fichier(m_commande.fichier);
        if (!fichier.open(QIODevice::ReadOnly)) {
            erreur(QStringLiteral("Erreur : impossible de lire %1 : %2").arg(m_commande.fichier, fichier.errorString()));
            return 1;
        }
        const QByteArray octets = fichier.read(tailleMaximale + 1);
        if (octets.size() > tailleMaximale) {
            erreur(QStringLiteral("Erreur : %1 dépasse %2 Mio.")
                       .arg(m_commande.fichier, QString::number(tailleMaximale >> 20)));
            return 1;
        }
        if (!connecterAuxConfigurations())
            return 1;
        const qint64 idPDAC = m_commande.configurations.front();

        const fichier::TImport import =
            fichier::lire(octets, m_diffusion.libelles(),
                          m_commande.ignorerLibelles ? fichier::TLibelleDifferent::Note : fichier::TLibelleDifferent::Erreur);
        verifierArret();
        if (!import.erreurs.isEmpty()) {
            for (const QString& ligne : lignesDuFichier(import.erreurs, QStringLiteral("… et %1 autres erreurs")))
                erreur(ligne);
            erreur(QStringLiteral("Erreur : %1 erreurs dans %2, rien n'est écrit.")
                       .arg(QString::number(import.erreurs.size()), m_commande.fichier));
            return 1;
        }
        // In the real run too: the output is then the record of the keys applied against their labels.
        for (const QString& ligne : lignesDuFichier(import.notes, QStringLiteral("… et %1 autres libellés différents")))
            sortie(ligne);

        const TDifference difference =
            differenceVers(m_diffusion.utilisation(idPDAC), import.cles, m_commande.diffusion);
        qsizetype ajouts = 0, retraits = 0;
        for (const TDefinitionCategorie& def : Categories) {
            const TChangements& ch = difference[def.categorie];
            sortie(QStringLiteral("%1 : %2").arg(QString::fromUtf8(def.legende),
                                                 compteChangements(ch.ajouts.size(), ch.retraits.size())));
            ajouts += ch.ajouts.size();
            retraits += ch.retraits.size();
        }
        const QString total = nom(idPDAC) + QStringLiteral(" : ") + compteChangements(ajouts, retraits);
        if (m_commande.essai) {
            sortie(total + QStringLiteral(", essai : rien n'est écrit."));
            return 0;
        }
        verifierArret();
        try {
            if (difference.nombre() > 0)
                m_pda.ecrireDifference(idPDAC, difference);
        } catch (const fb::Erreur& e) {
            verifierArret();  // a write a signal interrupted is no failure of its own
            erreur(QStringLiteral("Erreur lors de l'enregistrement. (") + e.texte() + QLatin1Char(')'));
            return 1;
        }
        sortie(total + QStringLiteral(", écrit."));
        return 0;
    }

    int copier()
    {
        QList<qint64> cibles = m_commande.configurations;
        const qint64 source = cibles.takeFirst();
        if (cibles.contains(source)) {
            erreur(QStringLiteral("Erreur : la configuration %1 est à la fois la source et une cible.").arg(source));
            return 1;
        }
        if (!differentes(cibles) || !connecterAuxConfigurations())
            return 1;

        const QString fin = m_commande.essai ? QStringLiteral(", essai : rien n'est écrit.") : QStringLiteral(", écrit.");
        qsizetype echecs = 0;
        const auto suivi = [&](const TResultatCible& r, qsizetype, qsizetype) {
            if (r.erreur) {
                verifierArret();  // a target a signal interrupted is no failure of its own
                ++echecs;
                // One line per target, whatever the server's text.
                erreur(nom(r.idPDAC) + QStringLiteral(" : échec, rien n'est écrit : ") +
                       r.erreur->texte().replace(QLatin1Char('\n'), QLatin1Char(' ')));
            } else {
                sortie(nom(r.idPDAC) + QStringLiteral(" : ") + compteChangements(r.ajouts, r.retraits) + fin);
            }
            verifierArret();
        };
        verifierArret();
        if (m_commande.essai)
            m_diffusion.planifier(source, cibles, m_commande.diffusion, suivi);
        else
            m_diffusion.copier(source, cibles, m_commande.diffusion, suivi);
        if (echecs > 0) {
            erreur(QStringLiteral("Erreur : échec pour %1 configurations sur %2.").arg(echecs).arg(cibles.size()));
            return 1;
        }
        return 0;
    }

    // The item and every configuration with its lowest detail key for it; throws when there is no such item.
    void lireElement(TUtilisationsElement& element)
    {
        element.categorie = m_commande.categorie;
        element.cle = m_commande.cle;
        m_utilisations.lire(element);
        verifierArret();
    }

    int utilisations()
    {
        if (!connecter())
            return 1;
        TUtilisationsElement element;
        lireElement(element);
        QList<TEnr_Data> utilisent = element.configurations;
        utilisent.removeIf([](const TEnr_Data& c) { return !estUtilise(c.idPCDE); });
        std::sort(utilisent.begin(), utilisent.end(),
                  [](const TEnr_Data& a, const TEnr_Data& b) { return a.IDPDAC < b.IDPDAC; });
        return ecrireSortie([&](QIODevice& sortie) {
            csv::Ecriture ecriture(sortie);
            ecriture.ajouter(fichier::enTeteUtilisations());
            for (const TEnr_Data& c : utilisent)
                ecriture.ajouter(fichier::ligneUtilisation(c));
            ecriture.vider();
        });
    }

    // ajouter-element and retirer-element: every configuration in one transaction.
    int changerElement()
    {
        if (!differentes(m_commande.configurations) || !connecter())
            return 1;
        TUtilisationsElement element;
        lireElement(element);
        const QString legende = QString::fromUtf8(Categories[std::size_t(element.categorie)].legende);

        QHash<qint64, const TEnr_Data*> parId;
        QList<const TEnr_Data*> visees;
        for (const TEnr_Data& c : element.configurations) {
            parId.insert(c.IDPDAC, &c);
            if (m_commande.toutes)
                visees << &c;
        }
        for (qint64 id : m_commande.configurations) {
            if (!parId.contains(id)) {
                erreur(inconnue(id));
                return 1;
            }
            visees << parId.value(id);
        }

        const bool ajouter = m_commande.mode == TCommande::Mode::AjouterElement;
        TChangements changements;
        qsizetype sansEffet = 0, gardees = 0;
        QStringList refus;
        for (const TEnr_Data* c : visees) {
            if (ajouter == estUtilise(c->idPCDE)) {  // has it already, or nothing to lose
                ++sansEffet;
            } else if (ajouter) {
                changements.ajouts << c->IDPDAC;
            } else if (estSupprimable(c->idPCDE)) {
                changements.retraits << c->IDPDAC;
            } else if (m_commande.toutes) {
                ++gardees;
            } else {
                // Named, it would be left alone while the run reports success.
                refus << QStringLiteral("Erreur : la configuration %1 (%2) tient %3 %4 par une ligne de détail de "
                                        "clé %5, qu'aucune écriture ne supprime.")
                             .arg(c->IDPDAC)
                             .arg(affichable(c->Libelle), legende)
                             .arg(element.cle)
                             .arg(c->idPCDE);
            }
        }
        for (const QString& r : refus)
            erreur(r);
        if (!refus.isEmpty())
            return 1;

        QString bilan = QStringLiteral("%1 %2 (%3) : ").arg(legende).arg(element.cle).arg(affichable(element.libelle)) +
                        compteChangements(changements.ajouts.size(), changements.retraits.size());
        if (sansEffet > 0)
            bilan += (ajouter ? QStringLiteral(", %1 configurations l'utilisent déjà")
                              : QStringLiteral(", %1 configurations ne l'utilisent pas"))
                         .arg(sansEffet);
        if (gardees > 0)
            bilan += QStringLiteral(", %1 configurations le gardent (clé de détail négative ou nulle)").arg(gardees);
        if (m_commande.essai) {
            sortie(bilan + QStringLiteral(", essai : rien n'est écrit."));
            return 0;
        }
        verifierArret();
        try {
            if (!changements.ajouts.isEmpty() || !changements.retraits.isEmpty())
                m_utilisations.ecrire(element.categorie, element.cle, changements,
                                      [&](qsizetype, qsizetype) { verifierArret(); });
        } catch (const ErreurConfiguration& e) {
            verifierArret();  // the failure of a call a signal interrupted
            erreur(QStringLiteral("Erreur lors de l'enregistrement. (") + e.texte() + QLatin1Char(')'));
            if (const std::optional<qint64> id = e.idPDAC())
                erreur(nom(*id, parId.value(*id)->Libelle) + QStringLiteral(" : échec, rien n'est écrit."));
            return 1;
        }
        sortie(bilan + QStringLiteral(", écrit."));
        return 0;
    }

    const TCommande& m_commande;
    // Before the connection: the client library chains the handlers it finds.
    TSignauxArret m_signaux;
    TConfigurationPda m_pda{[](const QString&, const fb::Erreur*) {}};
    TDiffusion m_diffusion{m_pda};
    TUtilisations m_utilisations{m_pda};
    QHash<qint64, QString> m_stations;
    QTextStream m_sortie{stdout};
    QTextStream m_erreurs{stderr};
};

}  // namespace

int executerCommande(const TCommande& commande)
{
    return Execution(commande).executer();
}
