#pragma once

#include <QString>
#include <QStringView>

// A text looked for in labels, ignoring case and accents: "creme" is found in
// "Crèmerie", "CAFE" in "Café". Each character folds to one: its lower case
// without its accent.
class TRecherche {
public:
    explicit TRecherche(const QString& texte = {});

    const QString& texte() const { return m_texte; }
    bool estVide() const { return m_plie.isEmpty(); }
    // Always true for an empty text.
    bool trouveDans(QStringView libelle) const;
    // Whether autre's text is part of this one, once folded: every label this
    // one is found in holds autre too, so a find can narrow what it showed.
    bool contient(const TRecherche& autre) const
    {
        return autre.m_plie.isEmpty() || m_plie.contains(autre.m_plie);
    }

private:
    QString m_texte;
    QString m_plie;
};
