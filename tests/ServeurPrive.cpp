/*
 * Runs one Firebird server per test executable through fbserveur.sh and gives tests its address,
 * passwords, connection parameters and ready-made rows. A global gtest environment fills the
 * shared instance before the first test and drops it after the last; script() and the accessors
 * read it, so they work only between those two points. The SQL helpers each open a connection of
 * their own, so they see committed data only, and Verrou keeps its connection open to hold locks.
 */
#include "ServeurPrive.h"

#include "demarrage/Configuration.h"
#include "demarrage/MotDePasse.h"
#include "db/Firebird.h"
#include "soutien/Soutien.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace serveur {
namespace {

struct Instance {
    QTemporaryDir dossier;
    int port = 0;
    QString motDePasse;
    QString motDePasseOperateur;
    QString chiffrement;  // FB_CHIFFREMENT; empty: Firebird's default
};
std::unique_ptr<Instance> instance;

int portLibre()
{
    // Port 0 lets the system pick a free port. The socket closes on return, which leaves the port
    // to the server.
    QTcpServer essai;
    essai.listen(QHostAddress::LocalHost, 0);
    return essai.serverPort();
}

void script(const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    // Read at each call, so a changed level reaches the server only at its next start.
    if (!instance->chiffrement.isEmpty())
        environnement.insert(QStringLiteral("FB_CHIFFREMENT"), instance->chiffrement);
    p.setProcessEnvironment(environnement);
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(DOSSIER_SOURCES "/scripts/fbserveur.sh")} + arguments);
    const bool fini = p.waitForFinished(120000);
    if (!fini || p.exitCode() != 0)
        throw std::runtime_error("fbserveur.sh " + arguments.first().toStdString() + " : " +
                                 p.readAll().toStdString());
}

class Environnement : public testing::Environment {
public:
    void SetUp() override
    {
        instance = std::make_unique<Instance>();
        instance->port = portLibre();
        // Base 36 gives only digits and lowercase letters, so the password fits between SQL quotes
        // and in a script argument without escaping.
        instance->motDePasse = QString::number(QRandomGenerator::system()->generate64(), 36);
        instance->motDePasseOperateur = QString::number(QRandomGenerator::system()->generate64(), 36);
        redemarrer();
        // The role as an administrator creates it, then its user.
        script({QStringLiteral("isql"), instance->dossier.path(), QString::number(instance->port), instance->motDePasse,
                QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-i"),
                QStringLiteral(DOSSIER_SOURCES "/sql/droits.sql")});
        // Runs after droits.sql, since the GRANT needs the role to exist.
        executer({QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(operateur, instance->motDePasseOperateur),
                  QStringLiteral("GRANT %1 TO USER %2").arg(role, operateur)});
    }
    void TearDown() override
    {
        arreter();
        instance.reset();
    }
};

// Registered during static initialization, before main() calls RUN_ALL_TESTS(). googletest owns
// the object and deletes it.
const testing::Environment* const environnement = testing::AddGlobalTestEnvironment(new Environnement);

}  // namespace

void arreter() { script({QStringLiteral("arreter"), instance->dossier.path()}); }

void tuer() { script({QStringLiteral("tuer"), instance->dossier.path()}); }

qint64 pid()
{
    QFile f(instance->dossier.filePath(QStringLiteral("firebird.pid")));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("pas de fichier pid : serveur arrêté");
    return f.readAll().trimmed().toLongLong();
}

void redemarrer()
{
    script({QStringLiteral("demarrer"), instance->dossier.path(), QString::number(instance->port),
            instance->motDePasse});
}

// Restarts the server because the level is passed to it only through the script's environment. The
// destructor goes back to the default, not to an earlier level, so two of these must not be
// nested.
Chiffrement::Chiffrement(const QString& niveau)
{
    arreter();
    instance->chiffrement = niveau;
    redemarrer();
}

Chiffrement::~Chiffrement()
{
    arreter();
    instance->chiffrement.clear();
    redemarrer();
}

QString adresse() { return QStringLiteral("127.0.0.1/%1").arg(instance->port); }

QString motDePasse() { return instance->motDePasse; }

QStringList parametres()
{
    TEnr_Config config;
    config.IPServeur = adresse();
    return parametresConnexion(config, motDePasse());
}

QString motDePasseOperateur() { return instance->motDePasseOperateur; }

QStringList parametresOperateur()
{
    TEnr_Config config;
    config.IPServeur = adresse();
    TAcces acces;
    acces.utilisateur = operateur;
    acces.role = role;
    return parametresConnexion(config, motDePasseOperateur(), acces);
}

QString clesOperateur() { return QStringLiteral("Utilisateur=%1\r\nRole=%2\r\n").arg(operateur, role); }

void executer(const QStringList& instructions)
{
    fb::Connexion connexion;
    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametres());
    soutien::executer(connexion, instructions);
}

void vider()
{
    // Details go before the configurations they name, and those before their stations, so no
    // statement leaves a row pointing at a deleted one.
    executer({"DELETE FROM PDA_CONFIGURATION_DETAIL", "DELETE FROM PDA_CONFIGURATION", "DELETE FROM STATION",
              "DELETE FROM ARTICLE_SECTEUR", "DELETE FROM ARTICLE_GROUPE", "DELETE FROM ARTICLE",
              "DELETE FROM FILTRE"});
}

void nordEtSud(const QStringList& autres)
{
    vider();
    executer(QStringList{
                 "INSERT INTO STATION VALUES (1, 'Nord')",
                 "INSERT INTO STATION VALUES (2, 'Sud')",
                 "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
                 "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
                 "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'S1')",
                 "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'S2')",
                 "INSERT INTO ARTICLE_SECTEUR VALUES (3, 'S3')",
                 "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000001, 10, 0, 1)",
             } +
             autres);
}

QList<qint64> entiers(const QString& sql)
{
    fb::Connexion connexion;
    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametres());
    return soutien::entiers(connexion, sql);
}

QList<qint64> details(qint64 idPDAC)
{
    // Packs two columns into one integer: type 2 with item 5 gives 2005, type 0 with item 1 gives
    // 1. Item keys must stay below 1000 for the pair to be read back.
    return entiers(QStringLiteral("SELECT PCDE_TYPE * 1000 + PCDE_IDDATA FROM PDA_CONFIGURATION_DETAIL "
                                  "WHERE PCDE_IDPDAC = %1 ORDER BY 1")
                       .arg(idPDAC));
}

Verrou::Verrou(const QString& sql)
{
    m_connexion.ouvrir(QStringLiteral("libfbclient.so.2"), parametres());
    // Started only once the connection is open, and left open at the end of the constructor: the
    // row locks last as long as this transaction.
    m_transaction.demarrer();
    fb::Requete requete(m_transaction);
    // fb::Sql refuses text known only at run time; sqlLibre is the way in for tests.
    requete.definirSql(fb::sqlLibre(sql));
    requete.executer();
    requete.liberer();
}

QString ecrireConfiguration(const QString& dossier, const QString& ipServeur, const QString& motDePasse,
                            const QString& autresCles)
{
    QDir(dossier).mkpath(QStringLiteral("Zelvor System"));
    QFile f(QDir(dossier).filePath(QStringLiteral("Zelvor System/zelvorKT4.conf")));
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("configuration impossible à écrire");
    // The three values are replaced in a single pass, so a "%1" inside one of them stays as it is.
    // autresCles lands in the same section, and each of its lines must bring its own "\r\n", as
    // clesOperateur() does.
    f.write(QStringLiteral("[Serveur0]\r\nIPServeur=%1\r\nMotDePasse=%2\r\n%3")
                .arg(ipServeur, versHexadecimal(brouiller(motDePasse)), autresCles)
                .toUtf8());
    // As the guide deploys it: the modes would warn of a password anyone may read.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Handed back so that the caller can use it directly as PROGRAMDATA.
    return dossier;
}

}  // namespace serveur
