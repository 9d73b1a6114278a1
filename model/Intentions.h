#pragma once

#include "model/Categories.h"

#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <functional>

// How much of a category a write states.
enum class TEtendue {
    Nommes,      // only the items named: the others are left as the database holds them
    AuMoins,     // utilises is every item the configuration must use; it keeps the others
    Exactement,  // utilises is every item it must use, and it must use no other
};

// What the operator wants of one category of one configuration, whatever the
// database held when it was read: the items it must use and those it must not.
struct TVoulu {
    QList<qint64> utilises;
    QList<qint64> nonUtilises;
    TEtendue etendue = TEtendue::Nommes;

    bool estVide() const
    {
        return utilises.isEmpty() && nonUtilises.isEmpty() && etendue != TEtendue::Exactement;
    }
};

// One write: per configuration, in ascending PDAC_ID (the order every writer
// locks them in), per category.
class TIntentions {
public:
    TVoulu& operator()(qint64 idPDAC, TCategorie c) { return m_configurations[idPDAC][std::size_t(c)]; }
    // A copy of what is asked of that category; nothing when the configuration is not named.
    TVoulu voulu(qint64 idPDAC, TCategorie c) const { return m_configurations.value(idPDAC)[std::size_t(c)]; }
    const QMap<qint64, std::array<TVoulu, 4>>& configurations() const { return m_configurations; }
    // The items named, used or not, over every configuration.
    qsizetype nombre() const;
    bool estVide() const;

private:
    QMap<qint64, std::array<TVoulu, 4>> m_configurations;
};

// What a write did to one category of one configuration: the items that
// gained a detail row, those whose rows went, and those it was asked to take
// away that a row it never deletes (key zero or below) still holds.
struct TFait {
    QList<qint64> ajoutes;
    QList<qint64> retires;
    QList<qint64> gardes;
};

// What a write did, per configuration and category, and the configurations it
// could not write because they no longer exist.
struct TBilan {
    QMap<qint64, std::array<TFait, 4>> configurations;
    QList<qint64> disparues;

    TFait& operator()(qint64 idPDAC, TCategorie c) { return configurations[idPDAC][std::size_t(c)]; }
    const TFait& fait(qint64 idPDAC, TCategorie c) const;
    qsizetype ajoutes() const;
    qsizetype retires() const;
};

// What a write was announced to do (the question the operator answered, the
// plan a command printed) next to what it did: the moves the database had
// already made, by configuration and category.
struct TDejaFait {
    qint64 idPDAC = 0;
    TCategorie categorie = TCategorie::Secteur;
    QList<qint64> presents;  // to add, found used already
    QList<qint64> absents;   // to take away, found unused already
    QList<qint64> gardes;    // to take away, still held by a row no write deletes
};
QList<TDejaFait> dejaFaits(const TIntentions& annonce, const TBilan& bilan);
qsizetype nombreDejaFaits(const QList<TDejaFait>& faits);

// The same for the operator, one line per item: "« Café » (Article) : déjà
// utilisé." nom names what each line is about (an item, a configuration).
QStringList lignesDejaFaits(const QList<TDejaFait>& faits,
                            const std::function<QString(const TDejaFait& fait, qint64 cle)>& nom);
// "3 déjà présents, 1 déjà retiré, 1 gardé", for a summary line.
QString compteDejaFaits(const QList<TDejaFait>& faits);

// "1 ajout", "2 ajouts", "1 retrait": the one wording of every count of changes.
QString nombreAjouts(qsizetype n);
QString nombreRetraits(qsizetype n);
// "1 configuration", "2 configurations".
QString nombreConfigurations(qsizetype n);
// "2 ajouts, 1 retrait", the zero counts left out; "aucun changement" when both are.
QString compteChangements(qsizetype ajouts, qsizetype retraits);
// What a save writes, for the operator: one line per page that has changes,
// in the pages' order ("Secteur : 2 ajouts, 1 retrait").
QString detailChangements(const TIntentions& intentions);
