// Start-ups through a real configuration file that is odd, damaged or huge:
// the program connects when the file says where and how, and otherwise gives
// one clear message that never holds the password setting.

#include "Outils.h"

#include "demarrage/MotDePasse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// Each test starts from a server holding one known station, writes a configuration file into a
// temporary folder with ecrire(), and hands that folder to a Demarrage. An empty message list
// together with the station "Nord" proves that the address and the password were both read from
// the file, since the name can only come from the server.
class Fichiers : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({"INSERT INTO STATION VALUES (1, 'Nord')", "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)"});
    }

    // Writes the file and returns the PROGRAMDATA folder that holds it.
    QString ecrire(const QByteArray& contenu)
    {
        const QDir racine(programData.path());
        racine.mkpath(QStringLiteral("Zelvor System"));
        QFile f(racine.filePath(QStringLiteral("Zelvor System/zelvorKT4.conf")));
        // The cases of one test write to the same path, so truncating keeps the tail of a longer
        // file out of the next. EXPECT is used because ASSERT cannot stand in a function that
        // returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(contenu), contenu.size());
        return racine.path();
    }

    // A new string at each call, so a test may alter its copy in place.
    static QString reglage() { return versHexadecimal(brouiller(serveur::motDePasse())); }
    // The section that reaches the private server.
    static QString section(const QString& motDePasse = reglage())
    {
        return QStringLiteral("[Serveur0]\r\nIPServeur=%1\r\nMotDePasse=%2\r\n").arg(serveur::adresse(), motDePasse);
    }

    QTemporaryDir programData;
};

QByteArray binaire(qsizetype taille)
{
    // The fixed seed gives the same bytes on every run, so a failure can be reproduced.
    QRandomGenerator hasard(7);
    QByteArray octets(taille, Qt::Uninitialized);
    for (char& o : octets)
        o = char(hasard.bounded(256));
    return octets;
}

}  // namespace

TEST_F(Fichiers, FichiersInhabituelsMaisLisibles)
{
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    // In the two double cases the later values, "ZZZZ" and "ailleurs", could not reach the server:
    // connecting shows that the first value wins. The line feed after the random bytes puts the
    // section's header at the start of a line.
    const struct {
        const char* nom;
        QByteArray contenu;
    } cas[] = {
        {"marque UTF-8 et CRLF", "\xEF\xBB\xBF" + section().toUtf8()},
        {"UTF-16 avec marque", utf16(section())},
        {"octets quelconques avant", binaire(64 * 1024) + "\n" + section().toUtf8()},
        {"section en double", section().toUtf8() + section(QStringLiteral("ZZZZ")).toUtf8()},
        {"clés en double", section().toUtf8() + "IPServeur=ailleurs\nMotDePasse=ZZZZ\n"},
    };
    for (const auto& c : cas) {
        Demarrage d;
        d.connecter(ecrire(c.contenu));
        EXPECT_TRUE(d.messages.isEmpty()) << c.nom << ": " << d.messages.join('\n').toStdString();
        EXPECT_EQ(d.stations(), QStringList{"Nord"}) << c.nom;
    }
}

TEST_F(Fichiers, FichierDeCinquanteMegaOctets)
{
    // A line is 4 + 90 + 2 = 96 bytes, so 52,428,800 / 96 gives 546,133 whole lines.
    QByteArray ligne = "Cle=" + QByteArray(90, 'v') + "\r\n";
    QByteArray bourrage = "[Autre]\r\n" + ligne.repeated(50 * 1024 * 1024 / ligne.size());
    // The section comes once after all the filler and once before it. The filler has its own
    // header, so its keys never belong to the server's section.
    const QByteArray contenus[] = {bourrage + section().toUtf8(), section().toUtf8() + bourrage};
    for (const QByteArray& contenu : contenus) {
        const QString dossier = ecrire(contenu);
        QElapsedTimer chrono;
        // Started once the file is written: the time covers the start-up alone, and is printed
        // without being held to a limit.
        chrono.start();
        Demarrage d;
        d.connecter(dossier);
        std::cout << "fichier de " << contenu.size() / (1024 * 1024) << " Mo : démarrage en " << chrono.elapsed()
                  << " ms\n";
        EXPECT_TRUE(d.messages.isEmpty()) << d.messages.join('\n').toStdString();
        EXPECT_EQ(d.stations(), QStringList{"Nord"});
    }
}

TEST_F(Fichiers, ReglageRefuseAvantToutEssaiDeConnexion)
{
    const auto brouille = [](const QString& clair) { return versHexadecimal(brouiller(clair)); };
    // The first four are malformed as text: a digit short, a letter that is no hexadecimal digit,
    // a space (with the last digit dropped to keep the length), a prefix. The last three are well
    // formed but hold half a surrogate pair or a NUL, where a C string would end and leave the
    // right password.
    const QString reglages[] = {
        reglage().left(reglage().size() - 1),
        reglage().replace(2, 1, QLatin1Char('G')),
        reglage().insert(4, QLatin1Char(' ')).chopped(1),
        QStringLiteral("0x41"),
        brouille(serveur::motDePasse() + QChar(0xD800)),
        brouille(QChar(0xDC00) + serveur::motDePasse()),
        brouille(serveur::motDePasse() + QChar(0) + QStringLiteral("fin")),
    };
    for (const QString& r : reglages) {
        Demarrage d;
        d.connecter(ecrire(section(r).toUtf8()));
        // Fatal, because the lines below read the first message.
        ASSERT_EQ(d.messages.size(), 1) << r.toStdString();
        EXPECT_TRUE(d.messages[0].startsWith(QStringLiteral(
            "Erreur lors de la connexion: Le réglage MotDePasse du fichier de configuration n'est pas valide")))
            << d.messages[0].toStdString();
        // Case is ignored so that the setting is also found if it was rewritten with other
        // capitals.
        EXPECT_FALSE(d.messages[0].contains(r, Qt::CaseInsensitive)) << d.messages[0].toStdString();
        EXPECT_FALSE(d.messages[0].contains(serveur::motDePasse())) << d.messages[0].toStdString();
        EXPECT_FALSE(d.pda.base.dbZelvor.estOuverte());
        EXPECT_TRUE(d.stations().isEmpty());
    }
}
