#include "demarrage/Configuration.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QStringDecoder>

#include <filesystem>
#include <stdexcept>

namespace {

// Values come back as the raw text between '=' and the end of the line, the
// way the Windows profile functions return them: Qt's own INI format would
// split a value at its commas and interpret backslashes and quotes. Keys are
// "section/key" in lower case.
QHash<QString, QString> lireIni(const QByteArray& octets)
{
    QHash<QString, QString> valeurs;
    QString section;
    // UTF-8 unless a byte-order mark says otherwise, like a file saved as
    // "Unicode" (UTF-16) by a Windows editor.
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
    return valeurs;
}

std::filesystem::file_status etat(const QString& chemin, std::error_code& erreur)
{
    return std::filesystem::status(std::filesystem::path(chemin.toStdU16String()), erreur);
}

std::runtime_error illisible(const QString& chemin, const QString& raison)
{
    return std::runtime_error(
        QStringLiteral("Le fichier de configuration « %1 » ne peut pas être lu : %2").arg(chemin, raison).toStdString());
}

}  // namespace

QStringList emplacementsConfiguration()
{
    const QString programData = qEnvironmentVariable("PROGRAMDATA");
#ifdef Q_OS_WIN
    return {programData + QStringLiteral("\\Zelvor System\\zelvorKT4.conf")};
#else
    const QString fichier = QStringLiteral("/Zelvor System/zelvorKT4.conf");
    // An empty value names no folder (Windows cannot even hold one): it
    // would send the program to the root.
    if (!programData.isEmpty())
        return {programData + fichier};
    // Qt 6.4 keeps the empty and relative entries that the XDG rules say to
    // ignore: one would read a file from the root or the current folder.
    QStringList emplacements;
    for (const QString& dossier : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        if (QDir::isAbsolutePath(dossier))
            emplacements << QDir::cleanPath(dossier + fichier);
    emplacements.removeDuplicates();
    return emplacements;
#endif
}

QString cheminFichierConfiguration()
{
    for (const QString& chemin : emplacementsConfiguration()) {
        std::error_code erreur;
        if (etat(chemin, erreur).type() != std::filesystem::file_type::not_found)
            return chemin;
    }
    return QString();
}

bool lireConfiguration(const QString& chemin, TEnr_Config& config, QString& motDePasseBrouille)
{
    // Only a file that is not there counts as absent: one the program may not
    // read, or a folder in its place, would otherwise send it to 127.0.0.1.
    std::error_code erreur;
    const auto type = etat(chemin, erreur).type();
    if (type == std::filesystem::file_type::not_found)
        return false;
    if (erreur)
        throw illisible(chemin, QString::fromLocal8Bit(erreur.message()));
    // A device or a pipe would be read forever.
    if (type != std::filesystem::file_type::regular)
        throw illisible(chemin, QStringLiteral("ce n'est pas un fichier"));
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        throw illisible(chemin, fichier.errorString());
    const QByteArray octets = fichier.readAll();
    if (fichier.error() != QFileDevice::NoError)
        throw illisible(chemin, fichier.errorString());

    const QHash<QString, QString> valeurs = lireIni(octets);
    config.IPServeur = valeurs.value(QStringLiteral("serveur0/ipserveur"), QStringLiteral("127.0.0.1"));
    motDePasseBrouille = valeurs.value(QStringLiteral("serveur0/motdepasse"));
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
