// Any text as the MotDePasse setting: it is either refused, or it gives a
// password the client can send as it is (valid UTF-16, no NUL) and that
// scrambles back to exactly that setting.

#include "demarrage/MotDePasse.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille)
{
    const QString reglage = QString::fromUtf8(reinterpret_cast<const char*>(donnees), qsizetype(taille));
    QString motDePasse;
    try {
        DecoderMotDePasse(reglage, motDePasse);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!QStringView(motDePasse).isValidUtf16() || motDePasse.contains(QChar(0)))
        std::abort();
    if (versHexadecimal(brouiller(motDePasse)) != reglage.trimmed().toUpper())
        std::abort();
    return 0;
}
