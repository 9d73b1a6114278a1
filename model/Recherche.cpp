#include "model/Recherche.h"

#include <array>
#include <memory>

namespace {

// A character folded: one UTF-16 unit, or two for a ligature (second is then not 0).
struct TPli {
    char16_t premier = 0;
    char16_t second = 0;
};

// The letters ligatures fold to, each from its capital and its small letter.
constexpr TPli ligatures[] = {{u'o', u'e'}, {u'a', u'e'}};

TPli plierLent(char16_t c)
{
    switch (c) {
    case u'Œ':
    case u'œ':
        return ligatures[0];
    case u'Æ':
    case u'æ':
        return ligatures[1];
    case u'‘':
    case u'’':
        return {u'\''};
    case u'“':
    case u'”':
        return {u'"'};
    // No decomposition, but read as an o with a stroke by whoever types "o".
    case u'Ø':
    case u'ø':
        return {u'o'};
    }
    QChar q(c);
    const QString decomposee = q.decomposition();
    if (!decomposee.isEmpty() && q.decompositionTag() == QChar::Canonical)
        q = decomposee.front();
    return {q.toLower().unicode()};
}

// Every UTF-16 unit, folded once: labels hold Windows-1252's typography as
// well as ISO8859_1, and a find reads every label at each keystroke.
const std::array<TPli, 0x10000>& plis()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<TPli, 0x10000>>();
        for (int c = 0; c < 0x10000; ++c)
            (*t)[c] = plierLent(char16_t(c));
        return t;
    }();
    return *table;
}

}  // namespace

TRecherche::TRecherche(const QString& texte) : m_texte(texte)
{
    const auto& table = plis();
    m_plie.reserve(texte.size());
    for (QChar c : texte) {
        const TPli p = table[c.unicode()];
        m_plie += QChar(p.premier);
        if (p.second)
            m_plie += QChar(p.second);
    }
    // Whether a label's ligature may be part of a match: the folded text holds
    // its two letters, or starts with its second, or ends with its first.
    for (const TPli& l : ligatures) {
        m_ligatures = m_ligatures || m_plie.contains(QString(QChar(l.premier)) + QChar(l.second)) ||
                      m_plie.startsWith(QChar(l.second)) || m_plie.endsWith(QChar(l.premier));
    }
}

bool TRecherche::continueDepuis(QStringView libelle, qsizetype i, qsizetype j) const
{
    const auto& table = plis();
    const qsizetype n = m_plie.size();
    while (j < n) {
        if (i == libelle.size())
            return false;
        const TPli p = table[libelle[i++].unicode()];
        if (p.premier != m_plie[j++].unicode())
            return false;
        if (p.second && j < n && p.second != m_plie[j++].unicode())
            return false;
    }
    return true;
}

bool TRecherche::trouveDans(QStringView libelle) const
{
    const qsizetype n = m_plie.size();
    if (n == 0)
        return true;
    const auto& table = plis();
    const char16_t premiere = m_plie[0].unicode();
    const qsizetype taille = libelle.size();
    // Without ligatures, one character of the label for each of the text.
    const qsizetype fin = m_ligatures ? taille : taille - n + 1;
    // A match may start at either letter of a ligature.
    for (qsizetype i = 0; i < fin; ++i) {
        const TPli p = table[libelle[i].unicode()];
        if (p.premier == premiere &&
            (p.second ? n == 1 || (p.second == m_plie[1].unicode() && continueDepuis(libelle, i + 1, 2))
                      : continueDepuis(libelle, i + 1, 1)))
            return true;
        if (p.second && p.second == premiere && continueDepuis(libelle, i + 1, 1))
            return true;
    }
    return false;
}

bool TRecherche::trouveAuDebutDe(QStringView libelle) const
{
    return continueDepuis(libelle, 0, 0);
}
