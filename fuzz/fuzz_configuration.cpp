// Any bytes as the configuration file, read by the program's own code: the
// reading never fails on a file that exists, and a password setting that is
// refused is never echoed in the error.

#include "demarrage/Configuration.h"
#include "demarrage/MotDePasse.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// The refusals of a setting that is not hexadecimal, and of one that gives a NUL.
const QStringList& messagesSansValeur()
{
    static const QStringList messages = [] {
        QStringList m;
        for (const char* reglage : {"x", "03C5"}) {
            try {
                QString motDePasse;
                DecoderMotDePasse(QString::fromLatin1(reglage), motDePasse);
            } catch (const std::runtime_error& e) {
                m << QString::fromUtf8(e.what());
            }
        }
        if (m.size() != 2)
            std::abort();
        return m;
    }();
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    static QTemporaryDir dossier;
    static quint64 numero = 0;
    // A new name each time: the reader may cache a file it has seen.
    const QString chemin = dossier.filePath(QString::number(numero++));
    {
        QFile fichier(chemin);
        if (!fichier.open(QIODevice::WriteOnly))
            std::abort();
        fichier.write(reinterpret_cast<const char*>(donnees), qint64(taille));
    }
    TEnr_Config config;
    TAcces acces;
    if (!lireConfiguration(chemin, config, acces))
        std::abort();
    QFile::remove(chemin);
    try {
        parametresConnexion(config, QString(), acces);
    } catch (const std::runtime_error&) {
        // a Chiffrement setting that is none of the three
    }
    const QString reglage = acces.motDePasseBrouille;

    QString motDePasse;
    try {
        DecoderMotDePasse(reglage, motDePasse);
    } catch (const std::runtime_error& e) {
        // An echo is a message that holds the value and that a refusal of
        // another value does not give: "otDe" is in "MotDePasse" anyway.
        const QString message = QString::fromUtf8(e.what());
        const QString valeur = reglage.trimmed();
        if (valeur.size() >= 4 && message.contains(valeur, Qt::CaseInsensitive) &&
            !messagesSansValeur().contains(message))
            std::abort();
    }
    return 0;
}
