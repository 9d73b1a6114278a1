#pragma once

// A private Firebird server for the tests of one executable: started in a
// temporary folder on a free loopback port before the first test, stopped
// after the last. Never the system service.

#include "db/Firebird.h"

#include <QString>
#include <QStringList>

namespace serveur {

QString adresse();     // "127.0.0.1/<port>", the IPServeur of a configuration file
QString motDePasse();  // SYSDBA's password of this instance
QStringList parametres();  // the eight connection parameters for this instance

// A user of this instance who holds the role of sql/droits.sql and no other right.
inline const QString operateur = QStringLiteral("OPERATEUR");
inline const QString role = QStringLiteral("CONFIGURATION_PDA");
QString motDePasseOperateur();
// The connection parameters of that user under that role.
QStringList parametresOperateur();
// The lines of a configuration file's section that name them.
QString clesOperateur();

// Stops the instance and starts it again on the same port, for tests of a lost server.
void arreter();
void redemarrer();

// While it lives, the instance runs with this WireCrypt setting (Required,
// Enabled or Disabled) instead of Firebird's default, Required.
class Chiffrement {
public:
    explicit Chiffrement(const QString& niveau);
    ~Chiffrement();
    Chiffrement(const Chiffrement&) = delete;
    Chiffrement& operator=(const Chiffrement&) = delete;
};
// Kills the instance with SIGKILL, as in a crash, and waits until it is gone
// (also when the test has just killed pid() itself); redemarrer() brings it back.
void tuer();
qint64 pid();  // of the running server process

// Runs the statements in one committed transaction of a connection of their own.
void executer(const QStringList& instructions);
// Empties the seven tables.
void vider();
// Empties them, then writes the rows most tests start from, and autres, in one
// transaction: stations Nord (configuration 10) and Sud (20), sectors S1 to
// S3, and S1 used by configuration 10 (detail key 1000001).
void nordEtSud(const QStringList& autres = {});
// Integers from the first column of a query, in row order.
QList<qint64> entiers(const QString& requete);
// Detail rows of a configuration as category code * 1000 + item key, sorted.
QList<qint64> details(qint64 idPDAC);

// Another client that has run sql and holds the locks of the rows it changed
// until valider(), or until it goes (rolled back).
class Verrou {
public:
    explicit Verrou(const QString& sql);
    void valider() { m_transaction.valider(); }
    void annuler() { m_transaction.annuler(); }

private:
    fb::Connexion m_connexion;
    fb::Transaction m_transaction{m_connexion, fb::Transaction::Mode::Ecriture};
};

// A folder holding a configuration file that points at this instance;
// autresCles are lines added to its section.
QString ecrireConfiguration(const QString& dossier, const QString& ipServeur, const QString& motDePasse,
                            const QString& autresCles = {});

}  // namespace serveur
