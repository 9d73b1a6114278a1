#include "demarrage/Demarrage.h"

#include "demarrage/MotDePasse.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

// What a failed attachment was given, after the server's text: the file (or
// where none was found), the target and the user; never the password.
QString ceQuiAEteEssaye(const QString& fichier, const QStringList& parametres, const TAcces& acces)
{
    QString texte;
    if (fichier.isEmpty()) {
        QStringList cherches;
        for (const QString& chemin : emplacementsConfiguration())
            cherches << QStringLiteral("« %1 »").arg(chemin);
        texte = QStringLiteral("Aucun fichier de configuration (cherché : %1).").arg(cherches.join(QStringLiteral(", ")));
    } else {
        texte = QStringLiteral("Fichier de configuration : « %1 ».").arg(fichier);
    }
    texte += QStringLiteral(" Base : « %1 », utilisateur %2").arg(fb::Connexion::cible(parametres), acces.utilisateur);
    if (!acces.role.isEmpty())
        texte += QStringLiteral(", rôle %1").arg(acces.role);
    return texte + QLatin1Char('.');
}

// No core file holds the process's memory and no process of the same user
// may read it (Linux's "dumpable" flag), for the rest of its life: from the
// start-up on it holds the clear password, and it may attach again with the
// same parameters at any time. Nothing elsewhere.
void interdireVidageMemoire()
{
#ifdef Q_OS_LINUX
    prctl(PR_SET_DUMPABLE, 0);
#endif
}

}  // namespace

QString cheminBibliothequeClient(const QString& dossierExecutable)
{
#ifdef Q_OS_WIN
    return QDir(dossierExecutable).filePath(QStringLiteral("fbClient.dll"));
#else
    const QString nom = QStringLiteral("libfbclient.so.2");
    const QString local = QDir(dossierExecutable).filePath(nom);
    return QFileInfo::exists(local) ? local : nom;
#endif
}

void connecter(TBase& base, TEnr_Config& config, const QString& dossierExecutable)
{
    interdireVidageMemoire();
    const QString fichier = cheminFichierConfiguration();
    TAcces acces;
    lireConfiguration(fichier, config, acces);
    QString motDePasse;
    DecoderMotDePasse(acces.motDePasseBrouille, motDePasse);
    const QStringList parametres = parametresConnexion(config, motDePasse, acces);
    base.limiterAttente(acces.attenteServeur);
    try {
        base.dbZelvor.ouvrir(cheminBibliothequeClient(dossierExecutable), parametres);
    } catch (const fb::Erreur& e) {
        throw fb::Erreur(e.texte() + QLatin1Char('\n') + ceQuiAEteEssaye(fichier, parametres, acces), e.codes(),
                         e.sqlstate());
    }
}

fb::Erreur erreurConnexion(const std::exception& cause)
{
    return fb::reformulee(QStringLiteral("Erreur lors de la connexion: ") + QString::fromUtf8(cause.what()), cause);
}

void ConnecterBase(TPoste& poste, TEnr_Config& config, const QString& dossierExecutable)
{
    try {
        connecter(poste.base, config, dossierExecutable);
        poste.ChargerStations();
    } catch (const std::exception& e) {
        throw erreurConnexion(e);
    }
}
