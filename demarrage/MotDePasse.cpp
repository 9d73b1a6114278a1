#include "demarrage/MotDePasse.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr unsigned facteur = 0x3C5;
}

QString brouiller(const QString& texte)
{
    QString resultat = texte;
    for (qsizetype i = resultat.size(); i >= 1; --i) {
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

void DecoderMotDePasse(const QString& reglage, QString& motDePasse)
{
    const QString hexa = reglage.trimmed();
    const auto chiffre = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    };
    // Qt's own number parsing would also take signs, spaces and "0x" inside a group.
    if (hexa.size() % 4 != 0 || !std::all_of(hexa.begin(), hexa.end(), chiffre))
        throw std::runtime_error("Le réglage MotDePasse du fichier de configuration n'est pas valide : "
                                 "il faut quatre chiffres hexadécimaux par caractère.");
    QString brouille;
    for (qsizetype i = 0; i < hexa.size(); i += 4)
        brouille += QChar(char16_t(QStringView(hexa).mid(i, 4).toUShort(nullptr, 16)));
    const QString clair = brouiller(brouille);
    // The client library takes the password as UTF-8 up to its first NUL:
    // such a setting would silently become another password.
    if (!QStringView(clair).isValidUtf16() || clair.contains(QChar(0)))
        throw std::runtime_error("Le réglage MotDePasse du fichier de configuration n'est pas valide : "
                                 "il ne donne pas un texte utilisable comme mot de passe.");
    motDePasse = clair;
}
