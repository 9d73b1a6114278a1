#include "app/Configuration.h"
#include "app/Demarrage.h"
#include "app/MotDePasse.h"
#include "db/Firebird.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString ecrire(const QTemporaryDir& dossier, const QByteArray& contenu)
{
    const QString chemin = dossier.filePath(QStringLiteral("zelvorKT4.conf"));
    QFile f(chemin);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenu);
    return chemin;
}

}  // namespace

TEST(FichierConfiguration, CheminSuitProgramData)
{
    const QByteArray avant = qgetenv("PROGRAMDATA");
    qunsetenv("PROGRAMDATA");
    EXPECT_EQ(cheminFichierConfiguration(), QStringLiteral("/Zelvor System/zelvorKT4.conf"));
    qputenv("PROGRAMDATA", "/srv/données");
    EXPECT_EQ(cheminFichierConfiguration(), QStringLiteral("/srv/données/Zelvor System/zelvorKT4.conf"));
    qputenv("PROGRAMDATA", avant);
}

TEST(FichierConfiguration, FichierAbsentNeChangeRien)
{
    QTemporaryDir dossier;
    TEnr_Config config;
    QString motDePasse = QStringLiteral("inchangé");
    EXPECT_FALSE(lireConfiguration(dossier.filePath(QStringLiteral("absent.conf")), config, motDePasse));
    EXPECT_TRUE(config.IPServeur.isEmpty());
    EXPECT_EQ(motDePasse, QStringLiteral("inchangé"));
}

TEST(FichierConfiguration, ValeursLuesTellesQuelles)
{
    struct Cas {
        const char* contenu;
        const char* ipServeur;
    };
    const Cas cas[] = {
        {"", "127.0.0.1"},
        {"[Autre]\nIPServeur=10.1.1.1\n", "127.0.0.1"},
        {"[Serveur0]\nAutre=1\n", "127.0.0.1"},
        {"[Serveur0]\nIPServeur=\n", ""},
        {"[Serveur0]\nIPServeur=192.168.1.20/3051\n", "192.168.1.20/3051"},
        {"[Serveur0]\r\nIPServeur = serveur, secours \r\n", "serveur, secours"},
        {"[Serveur0]\nIPServeur=C:\\base\\n1;x\n", "C:\\base\\n1;x"},
        {"[Serveur0]\nIPServeur=\"10.0.0.5\"\n", "10.0.0.5"},
        {"[Serveur0]\nIPServeur=@Variant(abc)\n", "@Variant(abc)"},
        {"\xEF\xBB\xBF[serveur0]\nipserveur=srv1\n", "srv1"},
        {"[Serveur0]\nIPServeur=premier\nIPServeur=second\n", "premier"},
        {"; commentaire\n[Serveur1]\nIPServeur=a\n[Serveur0]\nIPServeur=b\n", "b"},
    };
    for (const Cas& c : cas) {
        QTemporaryDir dossier;
        TEnr_Config config;
        QString motDePasse;
        EXPECT_TRUE(lireConfiguration(ecrire(dossier, c.contenu), config, motDePasse));
        EXPECT_EQ(config.IPServeur, QString::fromUtf8(c.ipServeur)) << c.contenu;
    }
}

TEST(FichierConfiguration, MotDePasseLuDansLaMemeSection)
{
    QTemporaryDir dossier;
    TEnr_Config config;
    QString motDePasse;
    lireConfiguration(ecrire(dossier, "[Serveur0]\nIPServeur=h\nMotDePasse=00A1B2C3\n"), config, motDePasse);
    EXPECT_EQ(motDePasse, QStringLiteral("00A1B2C3"));
}

TEST(ParametresConnexion, HuitEntreesDansLOrdre)
{
    TEnr_Config config;
    config.IPServeur = QStringLiteral("10.0.0.1/3050:c:\\x");
    const QStringList attendu = {
        "User_Name=SYSDBA", "Protocol=TCPIP",  "CharacterSet=iSO8859_1",         "PageSize=16384",
        "DriverID=IB",      "Password=p=w d", "Database=KT4_GESTION", "Server=10.0.0.1/3050:c:\\x",
    };
    EXPECT_EQ(parametresConnexion(config, QStringLiteral("p=w d")), attendu);
}

TEST(ParametresConnexion, CibleFormeeSansRienAjouter)
{
    const auto cible = [](const char* serveur) {
        TEnr_Config config;
        config.IPServeur = QString::fromUtf8(serveur);
        return fb::Connexion::cible(parametresConnexion(config, QString()));
    };
    EXPECT_EQ(cible("127.0.0.1/30550"), QStringLiteral("127.0.0.1/30550:KT4_GESTION"));
    EXPECT_EQ(cible("serveur"), QStringLiteral("serveur:KT4_GESTION"));
    EXPECT_EQ(cible(""), QStringLiteral("KT4_GESTION"));
}

TEST(MotDePasse, BrouillageEstSonPropreInverse)
{
    for (const QString& mot : {QString(), QStringLiteral("masterkey"), QStringLiteral("Été à 5€ !"),
                               QString(300, QChar(u'z')), QStringLiteral("\U0001F511cl\u00E9")}) {
        EXPECT_EQ(brouiller(brouiller(mot)), mot);
        QString decode;
        DecoderMotDePasse(versHexadecimal(brouiller(mot)), decode);
        EXPECT_EQ(decode, mot);
        if (!mot.isEmpty())
            EXPECT_NE(brouiller(mot), mot);
    }
    EXPECT_EQ(versHexadecimal(QStringLiteral("A\u00E9")), QStringLiteral("004100E9"));
}

TEST(MotDePasse, ReglageMalFormeRefuseSansLeMontrer)
{
    for (const char* reglage : {"ABC", "00G1", "12345", "zzzzzzzz"}) {
        QString motDePasse;
        try {
            DecoderMotDePasse(QString::fromLatin1(reglage), motDePasse);
            ADD_FAILURE() << reglage;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).find(reglage), std::string::npos);
        }
    }
}

TEST(BibliothequeClient, PrefereCelleDuDossierDuProgramme)
{
    QTemporaryDir dossier;
    EXPECT_EQ(cheminBibliothequeClient(dossier.path()), QStringLiteral("libfbclient.so.2"));
    QFile(dossier.filePath(QStringLiteral("libfbclient.so.2"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(cheminBibliothequeClient(dossier.path()), dossier.filePath(QStringLiteral("libfbclient.so.2")));
}
