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

private:
    QString m_texte;
    QString m_plie;
};
