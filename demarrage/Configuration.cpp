#include "demarrage/Configuration.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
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

namespace fs = std::filesystem;

fs::path versChemin(const QString& chemin) { return fs::path(chemin.toStdU16String()); }

QString depuisChemin(const fs::path& chemin) { return QString::fromStdU16String(chemin.u16string()); }

QString raisonSysteme(const std::error_code& erreur) { return QString::fromLocal8Bit(erreur.message()); }

// A link whose target is not there: named with that target, which is what to fix.
QString lienVersRien(const fs::path& lien)
{
    std::error_code erreur;
    const fs::path cible = fs::read_symlink(lien, erreur);
    return QStringLiteral("lien symbolique vers « %1 », qui n'existe pas").arg(depuisChemin(cible));
}

QString texteIllisible(const QString& chemin, const QString& raison)
{
    return QStringLiteral("Le fichier de configuration « %1 » ne peut pas être lu : %2").arg(chemin, raison);
}

std::runtime_error illisible(const QString& chemin, const QString& raison)
{
    return std::runtime_error(texteIllisible(chemin, raison).toStdString());
}

TEmplacement inutilisable(const QString& raison) { return {TEmplacement::Etat::Inutilisable, raison}; }

TEmplacement dossierInutilisable(const fs::path& dossier, const QString& raison)
{
    return inutilisable(QStringLiteral("Le dossier de configuration « %1 » ne peut pas être utilisé : %2")
                            .arg(depuisChemin(dossier), raison));
}

// The XDG base directory rules: an empty or relative folder counts as unset.
bool absolu(const QString& dossier) { return !dossier.isEmpty() && QDir::isAbsolutePath(dossier); }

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
    const QString utilisateur = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString systeme = qEnvironmentVariable("XDG_CONFIG_DIRS");
    QStringList dossiers{absolu(utilisateur) ? utilisateur : QDir::homePath() + QStringLiteral("/.config")};
    dossiers << (systeme.isEmpty() ? QStringList{QStringLiteral("/etc/xdg")} : systeme.split(QLatin1Char(':')));
    QStringList emplacements;
    for (const QString& dossier : dossiers)
        if (absolu(dossier))
            emplacements << QDir::cleanPath(dossier + fichier);
    emplacements.removeDuplicates();
    return emplacements;
#endif
}

TEmplacement examinerEmplacement(const QString& chemin)
{
    const fs::path fichier = versChemin(chemin);
    const fs::path dossier = fichier.parent_path();
    // The configuration folder, then "Zelvor System": a link to nothing or a
    // plain file there would otherwise hand the search to the next place,
    // which may name another server.
    for (const fs::path& d : {dossier.parent_path(), dossier}) {
        std::error_code erreur;
        if (fs::symlink_status(d, erreur).type() == fs::file_type::not_found)
            return {};
        if (erreur)
            return dossierInutilisable(d, raisonSysteme(erreur));
        const fs::file_type type = fs::status(d, erreur).type();
        if (type == fs::file_type::directory)
            continue;
        if (type == fs::file_type::not_found)
            return dossierInutilisable(d, lienVersRien(d));
        return dossierInutilisable(d, erreur ? raisonSysteme(erreur) : QStringLiteral("ce n'est pas un dossier"));
    }
    std::error_code erreur;
    if (fs::symlink_status(fichier, erreur).type() == fs::file_type::not_found)
        return {};
    if (erreur)
        return inutilisable(texteIllisible(chemin, raisonSysteme(erreur)));
    return {TEmplacement::Etat::Fichier, {}};
}

QString cheminFichierConfiguration()
{
    for (const QString& chemin : emplacementsConfiguration()) {
        const TEmplacement emplacement = examinerEmplacement(chemin);
        if (emplacement.etat == TEmplacement::Etat::Inutilisable)
            throw std::runtime_error(emplacement.raison.toStdString());
        if (emplacement.etat == TEmplacement::Etat::Fichier)
            return chemin;
    }
    return QString();
}

bool lireConfiguration(const QString& chemin, TEnr_Config& config, TAcces& acces)
{
    // Only a name that is not there counts as absent: a file the program may
    // not read, a folder in its place or a link to nothing would otherwise
    // send it to 127.0.0.1.
    const fs::path fichier = versChemin(chemin);
    std::error_code erreur;
    if (fs::symlink_status(fichier, erreur).type() == fs::file_type::not_found)
        return false;
    if (erreur)
        throw illisible(chemin, raisonSysteme(erreur));
    const fs::file_type type = fs::status(fichier, erreur).type();
    if (type == fs::file_type::not_found)
        throw illisible(chemin, lienVersRien(fichier));
    if (erreur)
        throw illisible(chemin, raisonSysteme(erreur));
    // A device or a pipe would be read forever.
    if (type != fs::file_type::regular)
        throw illisible(chemin, QStringLiteral("ce n'est pas un fichier"));
    QFile lu(chemin);
    if (!lu.open(QIODevice::ReadOnly))
        throw illisible(chemin, lu.errorString());
    const QByteArray octets = lu.readAll();
    if (lu.error() != QFileDevice::NoError)
        throw illisible(chemin, lu.errorString());

    const QHash<QString, QString> valeurs = lireIni(octets);
    const auto valeur = [&](const char* cle) { return valeurs.value(QStringLiteral("serveur0/") + QLatin1String(cle)); };
    config.IPServeur = valeurs.value(QStringLiteral("serveur0/ipserveur"), QStringLiteral("127.0.0.1"));
    acces = TAcces{};
    acces.motDePasseBrouille = valeur("motdepasse");
    if (!valeur("utilisateur").isEmpty())
        acces.utilisateur = valeur("utilisateur");
    acces.role = valeur("role");
    acces.chiffrement = valeur("chiffrement");
    if (const QString attente = valeur("attenteserveur"); !attente.isEmpty()) {
        bool nombre = false;
        const int secondes = attente.toInt(&nombre);
        if (!nombre || secondes < 1 || secondes > 3600)
            throw illisible(chemin, QStringLiteral("le réglage AttenteServeur n'est pas un nombre de secondes "
                                                   "entre 1 et 3600"));
        acces.attenteServeur = std::chrono::seconds(secondes);
    }
    return true;
}

bool motDePasseLisibleParTous(const QString& chemin)
{
#ifdef Q_OS_UNIX
    std::error_code erreur;
    const fs::perms droits = fs::status(versChemin(chemin), erreur).permissions();
    if (erreur || (droits & fs::perms::others_read) == fs::perms::none)
        return false;
    TEnr_Config config;
    TAcces acces;
    try {
        return lireConfiguration(chemin, config, acces) && !acces.motDePasseBrouille.isEmpty();
    } catch (const std::runtime_error&) {
        return false;  // the start-up says why
    }
#else
    // Windows says who may read a file by its access lists, not by a mode.
    Q_UNUSED(chemin);
    return false;
#endif
}

QStringList parametresConnexion(const TEnr_Config& config, const QString& motDePasse, const TAcces& acces)
{
    QStringList parametres{
        QStringLiteral("User_Name=") + acces.utilisateur,
        QStringLiteral("Protocol=TCPIP"),
        QStringLiteral("CharacterSet=iSO8859_1"),
        QStringLiteral("PageSize=16384"),
        QStringLiteral("DriverID=IB"),
        QStringLiteral("Password=") + motDePasse,
        QStringLiteral("Database=KT4_GESTION"),
        QStringLiteral("Server=") + config.IPServeur,
    };
    if (!acces.role.isEmpty())
        parametres << QStringLiteral("RoleName=") + acces.role;
    // The client library's own words for the three levels; Actif is its default.
    static const QMap<QString, QString> niveaux{{QStringLiteral("requis"), QStringLiteral("Required")},
                                                {QStringLiteral("actif"), QString()},
                                                {QStringLiteral("désactivé"), QStringLiteral("Disabled")}};
    const QString chiffrement = acces.chiffrement.normalized(QString::NormalizationForm_C).toLower();
    if (!chiffrement.isEmpty() && !niveaux.contains(chiffrement))
        throw std::runtime_error("Le réglage Chiffrement du fichier de configuration n'est pas valide : "
                                 "Requis, Actif ou Désactivé attendu.");
    if (!niveaux.value(chiffrement).isEmpty())
        parametres << QStringLiteral("WireCrypt=") + niveaux.value(chiffrement);
    return parametres;
}
