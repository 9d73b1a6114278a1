/*
 * Runs SQL on a caller's connection and reads the model's lists into plain Qt lists that are easy
 * to compare. executer() and entiers() each open and commit a transaction of their own, so neither
 * leaves one open for the next call. textes() and elements() walk the entries themselves, while
 * montrees() goes through the item model. afficher() relies on ligneDeConfiguration() for its row.
 */
#include "soutien/Soutien.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace soutien {

void executer(fb::Connexion& connexion, const QStringList& instructions)
{
    fb::Transaction transaction(connexion, fb::Transaction::Mode::Ecriture);
    transaction.demarrer();
    fb::Requete requete(transaction);
    // One request serves all the statements in turn, released before the next text is set. An
    // exception leaves before valider(), so the statements already run are not committed by it.
    for (const QString& sql : instructions) {
        requete.definirSql(fb::sqlLibre(sql));
        requete.preparer();
        requete.executer();
        requete.liberer();
    }
    transaction.valider();
}

QList<qint64> entiers(fb::Connexion& connexion, const QString& sql)
{
    fb::Transaction transaction(connexion, fb::Transaction::Mode::Lecture);
    transaction.demarrer();
    fb::Requete requete(transaction);
    requete.definirSql(fb::sqlLibre(sql));
    requete.ouvrir();
    QList<qint64> valeurs;
    // The end is tested before the first read, so a query without rows gives an empty list.
    for (; !requete.finDeDonnees(); requete.suivant())
        valeurs << requete.entier(0);
    requete.liberer();
    transaction.valider();
    return valeurs;
}

QStringList textes(const TListe& liste)
{
    QStringList resultat;
    for (int i = 0; i < liste.taille(); ++i)
        resultat << liste.entree(i).texte;
    return resultat;
}

QList<int> elements(const TListe& liste)
{
    QList<int> resultat;
    for (int i = 0; i < liste.taille(); ++i)
        resultat << liste.entree(i).element;
    return resultat;
}

QStringList montrees(const TListe& liste)
{
    QStringList resultat;
    for (int i = 0; i < liste.rowCount(); ++i)
        resultat << liste.data(liste.index(i), Qt::DisplayRole).toString();
    return resultat;
}

void ecrireFausseBibliotheque(const QString& dossier)
{
    QFile fausse(QDir(dossier).filePath(QStringLiteral("libfbclient.so.2")));
    if (!fausse.open(QIODevice::WriteOnly) || fausse.write("pas une bibliothèque") < 0)
        throw std::runtime_error("fausse bibliothèque impossible à écrire");
}

int ligneDeConfiguration(const TAffectation& donnees, qint64 idPDAC)
{
    for (int i = 0; i < donnees.lstStation.size(); ++i)
        if (donnees.lstStation[i].IDPDAC == idPDAC)
            return i;
    throw std::runtime_error("configuration " + std::to_string(idPDAC) + " absente de la liste des stations");
}

void afficher(TPoste& poste, qint64 idPDAC)
{
    // The index in lstStation serves as the row in tvStation, so both must keep the same order.
    // The selection comes first because the load is not told which configuration to take.
    poste.donnees.tvStation.selectionner(ligneDeConfiguration(poste.donnees, idPDAC));
    poste.ChargerConfiguration();
}

}  // namespace soutien
