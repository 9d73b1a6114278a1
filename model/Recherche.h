#pragma once

#include <QString>
#include <QStringView>

// A text looked for in labels, ignoring case and accents: "creme" is found in
// "Crèmerie", "CAFE" in "Café", "oeuf" in "Œuf", "d'epice" in "Pain d’épice".
// Each character folds to its lower case without its accent; the ligatures
// œ and æ to their two letters, the typographic apostrophes and double
// quotes to those of the keyboard.
class TRecherche {
public:
    explicit TRecherche(const QString& texte = {});

    const QString& texte() const { return m_texte; }
    bool estVide() const { return m_plie.isEmpty(); }
    // Always true for an empty text.
    bool trouveDans(QStringView libelle) const;
    // Whether the label begins with the text.
    bool trouveAuDebutDe(QStringView libelle) const;
    // Whether autre's text is part of this one, once folded: every label this
    // one is found in holds autre too, so a find can narrow what it showed.
    bool contient(const TRecherche& autre) const
    {
        return autre.m_plie.isEmpty() || m_plie.contains(autre.m_plie);
    }

private:
    // Whether the label folded from its character i on continues the folded text from j to its end.
    bool continueDepuis(QStringView libelle, qsizetype i, qsizetype j) const;

    QString m_texte;
    QString m_plie;
    bool m_ligatures = false;  // whether a match may hold a ligature of the label
};
