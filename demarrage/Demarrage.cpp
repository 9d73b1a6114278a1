#include "demarrage/Demarrage.h"

#include "demarrage/MotDePasse.h"

#include <QDir>
#include <QFileInfo>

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

void connecter(TConfigurationPda& pda, TEnr_Config& config, const QString& dossierExecutable)
{
    QString motDePasseBrouille;
    lireConfiguration(cheminFichierConfiguration(), config, motDePasseBrouille);
    QString motDePasse;
    DecoderMotDePasse(motDePasseBrouille, motDePasse);
    pda.dbZelvor.ouvrir(cheminBibliothequeClient(dossierExecutable), parametresConnexion(config, motDePasse));
}

void ConnecterBase(TConfigurationPda& pda, TEnr_Config& config, const QString& dossierExecutable)
{
    try {
        connecter(pda, config, dossierExecutable);
        pda.ChargerStations();
    } catch (const std::exception& e) {
        pda.signalerErreur(QStringLiteral("Erreur lors de la connexion: ") + QString::fromUtf8(e.what()), e);
    }
}
