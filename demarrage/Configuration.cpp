#include "demarrage/Configuration.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QStringDecoder>

namespace {

// Values come back as the raw text between '=' and the end of the line, the
// way the Windows profile functions return them: Qt's own INI format would
// split a value at its commas and interpret backslashes and quotes.
bool lireIni(QIODevice& fichier, QSettings::SettingsMap& valeurs)
{
    QString section;
    // UTF-8 unless a byte-order mark says otherwise, like a file saved as
    // "Unicode" (UTF-16) by a Windows editor.
    const QByteArray octets = fichier.readAll();
    QStringDecoder decodeur(QStringConverter::encodingForData(octets).value_or(QStringConverter::Utf8));
    const QStringList lignes = QString(decodeur(octets)).split(QLatin1Char('\n'));
    for (QString ligne : lignes) {
        ligne = ligne.trimmed();
        if (ligne.startsWith(QChar(0xFEFF)))
            ligne = ligne.mid(1).trimmed();
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')))
            continue;
        if (ligne.startsWith(QLatin1Char('['))) {
            const qsizetype fin = ligne.indexOf(QLatin1Char(']'));
            section = ligne.mid(1, fin < 0 ? -1 : fin - 1).trimmed();
            continue;
        }
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        if (egal <= 0 || section.isEmpty())
            continue;
        QString valeur = ligne.mid(egal + 1).trimmed();
        if (valeur.size() >= 2 && (valeur.front() == QLatin1Char('"') || valeur.front() == QLatin1Char('\'')) &&
            valeur.back() == valeur.front())
            valeur = valeur.mid(1, valeur.size() - 2);
        // Keys are case-insensitive and the first occurrence wins.
        const QString cle = (section + QLatin1Char('/') + ligne.left(egal).trimmed()).toLower();
        if (!valeurs.contains(cle))
            valeurs.insert(cle, valeur);
    }
    return true;
}

bool ecrireIni(QIODevice&, const QSettings::SettingsMap&)
{
    return false;  // the file is never written
}

QSettings::Format formatIni()
{
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("conf"), lireIni, ecrireIni, Qt::CaseInsensitive);
    return format;
}

}  // namespace

QString cheminFichierConfiguration()
{
#ifdef Q_OS_WIN
    const QString separateur = QStringLiteral("\\");
#else
    const QString separateur = QStringLiteral("/");
#endif
    return qEnvironmentVariable("PROGRAMDATA") + separateur + QStringLiteral("Zelvor System") + separateur +
           QStringLiteral("zelvorKT4.conf");
}

bool lireConfiguration(const QString& chemin, TEnr_Config& config, QString& motDePasseBrouille)
{
    if (!QFileInfo(chemin).isFile())
        return false;
    const QSettings fichier(chemin, formatIni());
    config.IPServeur = fichier.value(QStringLiteral("serveur0/ipserveur"), QStringLiteral("127.0.0.1")).toString();
    motDePasseBrouille = fichier.value(QStringLiteral("serveur0/motdepasse")).toString();
    return true;
}

QStringList parametresConnexion(const TEnr_Config& config, const QString& motDePasse)
{
    return {
        QStringLiteral("User_Name=SYSDBA"),
        QStringLiteral("Protocol=TCPIP"),
        QStringLiteral("CharacterSet=iSO8859_1"),
        QStringLiteral("PageSize=16384"),
        QStringLiteral("DriverID=IB"),
        QStringLiteral("Password=") + motDePasse,
        QStringLiteral("Database=KT4_GESTION"),
        QStringLiteral("Server=") + config.IPServeur,
    };
}
