#include "app/Modes.h"

#include "db/Diffusion.h"
#include "db/Ecrivain.h"
#include "db/Lecteur.h"
#include "model/ConfigurationsElement.h"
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
            ::connecter(m_base, config, QCoreApplication::applicationDirPath());
        } catch (const std::exception& e) {
            verifierArret();
            erreur(QString::fromUtf8(erreurConnexion(e).what()));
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
        for (const TEnr_Data& c : m_lecteur.stations())
            m_stations.insert(c.IDPDAC, c.Libelle);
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
        const csv::TLecture lecture = csv::lire(fichier, tailleMaximale);
        if (lecture.tropGrand) {
            erreur(QStringLiteral("Erreur : %1 dépasse %2 Mio.")
                       .arg(m_commande.fichier, QString::number(tailleMaximale >> 20)));
            return 1;
        }
        // Labels that differ are then explained by the file's encoding.
        if (lecture.encodage == csv::TEncodage::Windows1252)
            erreur(QStringLiteral("%1 : fichier lu en Windows-1252").arg(m_commande.fichier));
        if (!connecterAuxConfigurations())
            return 1;
        const qint64 idPDAC = m_commande.configurations.front();

        const fichier::TImport import =
            fichier::lire(lecture, m_lecteur.libelles(),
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

        const TIntentions plan =
            planDiffusion(idPDAC, m_lecteur.utilises(idPDAC), import.cles, m_commande.diffusion);
        qsizetype ajouts = 0, retraits = 0;
        for (const TDefinitionCategorie& def : Categories) {
            const TVoulu v = plan.voulu(idPDAC, def.categorie);
            sortie(QStringLiteral("%1 : %2").arg(QString::fromUtf8(def.legende),
                                                 compteChangements(v.utilises.size(), v.nonUtilises.size())));
            ajouts += v.utilises.size();
            retraits += v.nonUtilises.size();
        }
        if (m_commande.essai) {
            sortie(nom(idPDAC) + QStringLiteral(" : ") + compteChangements(ajouts, retraits) +
                   QStringLiteral(", essai : rien n'est écrit."));
            return 0;
        }
        verifierArret();
        TBilan bilan;
        try {
            bilan = m_ecrivain.ecrire(intentionsDiffusion(idPDAC, import.cles, m_commande.diffusion));
        } catch (const fb::Erreur& e) {
            verifierArret();  // a write a signal interrupted is no failure of its own
            erreur(QString::fromUtf8(TPoste::erreurEnregistrement(e).what()));
            return 1;
        }
        if (!bilan.disparues.isEmpty()) {
            erreur(QStringLiteral("Erreur : la configuration %1 n'existe plus, rien n'est écrit.").arg(idPDAC));
            return 1;
        }
        sortie(nom(idPDAC) + QStringLiteral(" : ") + ecrit(bilan, dejaFaits(plan, bilan)));
        return 0;
    }

    // "2 ajouts, 1 retrait, écrit." and what the database held already.
    static QString ecrit(const TBilan& bilan, const QList<TDejaFait>& deja)
    {
        return compteChangements(bilan.ajoutes(), bilan.retires()) + fin(deja);
    }
    // ", écrit." or ", écrit ; 1 déjà présent."
    static QString fin(const QList<TDejaFait>& deja)
    {
        return QStringLiteral(", écrit") + (deja.isEmpty() ? QString() : QStringLiteral(" ; ") + compteDejaFaits(deja)) +
               QLatin1Char('.');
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

        qsizetype echecs = 0;
        const auto suivi = [&](const TResultatCible& r, qsizetype, qsizetype) {
            if (r.erreur) {
                verifierArret();  // a target a signal interrupted is no failure of its own
                ++echecs;
                // One line per target, whatever the server's text.
                erreur(nom(r.idPDAC) + QStringLiteral(" : échec, rien n'est écrit : ") +
                       r.erreur->texte().replace(QLatin1Char('\n'), QLatin1Char(' ')));
            } else if (m_commande.essai) {
                qsizetype ajouts = 0, retraits = 0;
                for (const TVoulu& v : r.plan.configurations().value(r.idPDAC)) {
                    ajouts += v.utilises.size();
                    retraits += v.nonUtilises.size();
                }
                sortie(nom(r.idPDAC) + QStringLiteral(" : ") + compteChangements(ajouts, retraits) +
                       QStringLiteral(", essai : rien n'est écrit."));
            } else {
                sortie(nom(r.idPDAC) + QStringLiteral(" : ") + ecrit(r.bilan, dejaFaits(r.plan, r.bilan)));
            }
            verifierArret();
        };
        verifierArret();
        if (m_commande.essai)
            m_diffusion.planifier(source, cibles, m_commande.diffusion, suivi);
        else
            m_diffusion.copier(source, cibles, m_commande.diffusion, suivi);
        if (echecs > 0) {
            erreur(QStringLiteral("Erreur : échec pour %1 sur %2.").arg(nombreConfigurations(echecs)).arg(cibles.size()));
            return 1;
        }
        return 0;
    }

    // The item and every configuration with its lowest detail key for it; throws when there is no such item.
    TLecteur::TElementLu lireElement()
    {
        TLecteur::TElementLu lu = m_lecteur.element(m_commande.categorie, m_commande.cle);
        verifierArret();
        return lu;
    }

    int utilisations()
    {
        if (!connecter())
            return 1;
        QList<TEnr_Data> utilisent = lireElement().configurations;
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

    // "Article 4 (Café)".
    QString nomElement(const QString& libelle) const
    {
        return QStringLiteral("%1 %2 (%3)")
            .arg(QString::fromUtf8(Categories[std::size_t(m_commande.categorie)].legende))
            .arg(m_commande.cle)
            .arg(affichable(libelle));
    }

    // ajouter-element and retirer-element: every configuration in one transaction.
    int changerElement()
    {
        if (!differentes(m_commande.configurations) || !connecter())
            return 1;
        const TLecteur::TElementLu element = lireElement();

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

        // Every configuration named asks for the item (or not), whatever the
        // reading found: the writer checks each again under its lock.
        const bool ajouter = m_commande.mode == TCommande::Mode::AjouterElement;
        TIntentions intentions;
        qsizetype sansEffet = 0, gardees = 0;
        QStringList refus;
        for (const TEnr_Data* c : visees) {
            if (ajouter == estUtilise(c->idPCDE))  // has it already, or nothing to lose
                ++sansEffet;
            if (ajouter) {
                intentions(c->IDPDAC, m_commande.categorie).utilises << m_commande.cle;
            } else if (!estUtilise(c->idPCDE) || estSupprimable(c->idPCDE)) {
                intentions(c->IDPDAC, m_commande.categorie).nonUtilises << m_commande.cle;
            } else if (m_commande.toutes) {
                ++gardees;
            } else {
                // Named, it would be left alone while the run reports success.
                refus << refusFixe(c->IDPDAC, c->Libelle, element.libelle, element.clesDetail.value(c->IDPDAC));
            }
        }
        for (const QString& r : refus)
            erreur(r);
        if (!refus.isEmpty())
            return 1;

        if (m_commande.essai) {
            const qsizetype changements = visees.size() - sansEffet - gardees;
            sortie(nomElement(element.libelle) + QStringLiteral(" : ") +
                   (ajouter ? compteChangements(changements, 0) : compteChangements(0, changements)) +
                   dejaAinsi(ajouter, sansEffet, gardees) + QStringLiteral(", essai : rien n'est écrit."));
            return 0;
        }
        verifierArret();
        TBilan fait;
        try {
            if (!intentions.estVide())
                fait = m_ecrivain.ecrire(intentions, [&](qsizetype, qsizetype) { verifierArret(); });
        } catch (const ErreurEcriture& e) {
            verifierArret();  // the failure of a call a signal interrupted
            erreur(QString::fromUtf8(TPoste::erreurEnregistrement(e).what()));
            if (const std::optional<qint64> id = e.idPDAC())
                erreur(nom(*id, parId.value(*id)->Libelle) + QStringLiteral(" : échec, rien n'est écrit."));
            return 1;
        }
        // What the write found already as asked, as the database held it when it wrote.
        qsizetype deja = 0, gardes = gardees;
        int statut = 0;
        for (const TDejaFait& d : dejaFaits(intentions, fait)) {
            deja += d.presents.size() + d.absents.size();
            gardes += d.gardes.size();
            // A configuration named, found holding the item for good when written, is not as asked.
            if (!m_commande.toutes && !d.gardes.isEmpty()) {
                erreur(refusFixe(d.idPDAC, parId.value(d.idPDAC)->Libelle, element.libelle, std::nullopt));
                statut = 1;
            }
        }
        sortie(nomElement(element.libelle) + QStringLiteral(" : ") + compteChangements(fait.ajoutes(), fait.retires()) +
               dejaAinsi(ajouter, deja, gardes) + QStringLiteral(", écrit."));
        for (qint64 id : fait.disparues) {
            erreur(QStringLiteral("Erreur : la configuration %1 n'existe plus, rien n'y est écrit.").arg(id));
            statut = 1;
        }
        return statut;
    }

    // ", 2 configurations l'utilisent déjà, 1 configuration le garde (fixé par le système central)".
    static QString dejaAinsi(bool ajouter, qsizetype deja, qsizetype gardes)
    {
        QString texte;
        if (deja > 0)
            texte += QStringLiteral(", %1 %2").arg(nombreConfigurations(deja),
                                                  ajouter ? (deja > 1 ? QStringLiteral("l'utilisent déjà")
                                                                      : QStringLiteral("l'utilise déjà"))
                                                          : (deja > 1 ? QStringLiteral("ne l'utilisent pas")
                                                                      : QStringLiteral("ne l'utilise pas")));
        if (gardes > 0)
            texte += QStringLiteral(", %1 %2 (fixé par le système central)")
                         .arg(nombreConfigurations(gardes), gardes > 1 ? QStringLiteral("le gardent")
                                                                       : QStringLiteral("le garde"));
        return texte;
    }

    // Why a configuration keeps the item: the key is the detail row's as stored.
    QString refusFixe(qint64 idPDAC, const QString& station, const QString& libelle, std::optional<qint64> cle) const
    {
        return QStringLiteral("Erreur : dans la configuration %1 (%2), %3 est fixé par le système central%4 : le "
                              "programme ne peut pas l'en retirer.")
            .arg(idPDAC)
            .arg(affichable(station), nomElement(libelle),
                 cle ? QStringLiteral(" (ligne de détail de clé %1)").arg(*cle) : QString());
    }

    const TCommande& m_commande;
    // Before the connection: the client library chains the handlers it finds.
    TSignauxArret m_signaux;
    TBase m_base;
    TLecteur m_lecteur{m_base};
    TEcrivain m_ecrivain{m_base};
    TDiffusion m_diffusion{m_base};
    QHash<qint64, QString> m_stations;
    QTextStream m_sortie{stdout};
    QTextStream m_erreurs{stderr};
};

}  // namespace

int executerCommande(const TCommande& commande)
{
    return Execution(commande).executer();
}
