#include "model/Recherche.h"

#include <array>

namespace {

char16_t plierLent(char16_t c)
{
    QChar q(c);
    const QString decomposee = q.decomposition();
    if (!decomposee.isEmpty() && q.decompositionTag() == QChar::Canonical)
        q = decomposee.front();
    // No decomposition, but read as an o with a stroke by whoever types "o".
    if (q == u'Ø' || q == u'ø')
        q = u'o';
    return q.toLower().unicode();
}

// Labels come through an ISO8859_1 connection: a table covers them all.
const std::array<char16_t, 256>& tableLatin1()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = plierLent(char16_t(c));
        return t;
    }();
    return table;
}

inline char16_t plier(char16_t c, const std::array<char16_t, 256>& table)
{
    return c < 256 ? table[c] : plierLent(c);
}

}  // namespace

TRecherche::TRecherche(const QString& texte) : m_texte(texte)
{
    const auto& table = tableLatin1();
    m_plie.reserve(texte.size());
    for (QChar c : texte)
        m_plie += QChar(plier(c.unicode(), table));
}

bool TRecherche::trouveDans(QStringView libelle) const
{
    const qsizetype n = m_plie.size();
    if (n == 0)
        return true;
    const auto& table = tableLatin1();
    const char16_t* aiguille = reinterpret_cast<const char16_t*>(m_plie.constData());
    const char16_t* texte = libelle.utf16();
    const qsizetype fin = libelle.size() - n;
    for (qsizetype i = 0; i <= fin; ++i) {
        qsizetype j = 0;
        while (j < n && plier(texte[i + j], table) == aiguille[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}
