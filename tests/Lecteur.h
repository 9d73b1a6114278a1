#pragma once

// What a screen reader reads and hears of a running program, through
// soutien/lecteur.py on the accessibility bus of the desktop the test runs in
// (tests/dans_un_bureau.cpp).
//
//     const Lecture l = lire(QStringLiteral("Utilisé (Secteur)"));
//     EXPECT_EQ(l.noms(), (QStringList{"S1", "S2"}));
//     EXPECT_EQ(l.avec(QStringLiteral("selected")), QStringList{"S1"});

#include <QProcess>
#include <QRect>
#include <QStringList>

// An entry as the reader reads it.
struct EntreeLue {
    int index = -1;  // its place in the list
    QString role;    // AT-SPI's role name: "list item"
    QString nom;
    QStringList etats;  // AT-SPI's state names: "selected", "focused"...
    QRect place;        // on the screen
};

struct Lecture {
    QString role;  // "table"
    QString nom;
    int nombre = 0;  // of entries, as the list gives it
    QList<EntreeLue> entrees;

    QStringList noms() const;
    // The labels of the entries in that state.
    QStringList avec(const QString& etat) const;
};

// The list of that name in a program's window; an empty Lecture, and a test
// failure, when it cannot be read.
Lecture lire(const QString& liste);

// Listens to the events that make a reader speak, from the program of the
// list of that name, from construction (once the program listens too) to
// destruction.
class Ecoute {
public:
    explicit Ecoute(const QString& liste);
    ~Ecoute();
    Ecoute(const Ecoute&) = delete;
    Ecoute& operator=(const Ecoute&) = delete;

    // Waits up to the delay for an event line equal to `ligne`, among those
    // not yet seen: "object:state-changed:focused\t1\tlist item\tSud".
    bool attendre(const QString& ligne, int delaiMs = 10000);
    // Every line seen so far.
    QStringList lignes() const { return m_lignes; }

private:
    QProcess m_lecteur;
    QStringList m_lignes;
};
