/*
 * Scrambles a password with a reversible XOR keyed by position, writes it as hexadecimal, and
 * decodes that text back.
 */
#include "app/MotDePasse.h"

#include <stdexcept>

namespace {
constexpr unsigned facteur = 0x3C5;
}

QString brouiller(const QString& texte)
{
    QString resultat = texte;
    for (qsizetype i = resultat.size(); i >= 1; --i) {
        // Positions count from 1, so the first key is 0x3C5: 'A' (0x41) becomes 0x384, and a
        // second pass gives 'A' back.
        const auto cle = char16_t((unsigned(i) * facteur) & 0xFFFF);
        resultat[i - 1] = QChar(char16_t(resultat[i - 1].unicode() ^ cle));
    }
    return resultat;
}

QString versHexadecimal(const QString& texte)
{
    QString hexa;
    for (QChar c : texte)
        hexa += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return hexa;
}

// The output is assigned last, so a throw leaves motDePasse unchanged. Empty text decodes to an
// empty password.
void DecoderMotDePasse(const QString& reglage, QString& motDePasse)
{
    const QString hexa = reglage.trimmed();
    if (hexa.size() % 4 != 0)
        throw std::runtime_error("Le mot de passe du fichier de configuration n'est pas valide.");
    QString brouille;
    for (qsizetype i = 0; i < hexa.size(); i += 4) {
        bool ok = false;
        const uint unite = QStringView(hexa).mid(i, 4).toUInt(&ok, 16);
        if (!ok)
            throw std::runtime_error("Le mot de passe du fichier de configuration n'est pas valide.");
        brouille += QChar(char16_t(unite));
    }
    motDePasse = brouiller(brouille);
}
