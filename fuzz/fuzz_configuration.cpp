// Any bytes as the configuration file, read by the program's own code: the
// reading never fails on a file that exists, and a password setting that is
// refused is never echoed in the error.

#include "demarrage/Configuration.h"
#include "demarrage/MotDePasse.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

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
    QString reglage;
    if (!lireConfiguration(chemin, config, reglage))
        std::abort();
    QFile::remove(chemin);

    QString motDePasse;
    try {
        DecoderMotDePasse(reglage, motDePasse);
    } catch (const std::runtime_error& e) {
        const QString valeur = reglage.trimmed();
        if (valeur.size() >= 4 && QString::fromUtf8(e.what()).contains(valeur, Qt::CaseInsensitive))
            std::abort();
    }
    return 0;
}
