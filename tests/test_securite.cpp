// The password, clear or scrambled, appears in no message and no output of
// the programs, and in no core file; brouiller-motdepasse keeps it off the
// terminal and the command line. The link is encrypted as the file asks.

#include "Outils.h"

#include "demarrage/MotDePasse.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// Every form the password takes in a deployment.
QStringList formes(const QString& motDePasse)
{
    const QString reglage = versHexadecimal(brouiller(motDePasse));
    // The search in verifierAbsent is case-sensitive, so the hexadecimal form is listed as
    // produced and in lower case.
    return {motDePasse, reglage, reglage.toLower()};
}

// Each form is checked with EXPECT, so one that is found does not hide the others. The list must
// not hold an empty string: every text contains it, and the check would fail.
void verifierAbsent(const QString& texte, const QStringList& secrets, const char* cas)
{
    for (const QString& secret : secrets)
        EXPECT_FALSE(texte.contains(secret)) << cas << ": " << texte.toStdString();
}

// A configuration file of its own; the setting is written as given.
struct Configuration {
    // The folder is deleted with this object, so a Configuration has to outlive whatever still
    // reads its file.
    QTemporaryDir dossier;
    Configuration(const QString& ipServeur, const QString& reglage)
    {
        QDir(dossier.path()).mkpath(QStringLiteral("Zelvor System"));
        QFile f(dossier.filePath(QStringLiteral("Zelvor System/zelvorKT4.conf")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Both values go through one arg() call, so a "%1" or "%2" inside a value is not replaced
        // in turn. The file is flushed and closed when f goes out of scope, before a caller can
        // use programData().
        f.write(QStringLiteral("[Serveur0]\nIPServeur=%1\nMotDePasse=%2\n").arg(ipServeur, reglage).toUtf8());
    }
    QString programData() const { return dossier.path(); }
};

// Each test starts from one station, one configuration attached to it and one sector. The rows
// have fixed ids, so vider() has to run before the insertions.
class Securite : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        serveur::executer({
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'S1')",
        });
    }

    // Distinctive enough not to turn up in a message by chance; the accented letter also takes the
    // password beyond ASCII.
    static inline const QString faux = QStringLiteral("Témoin-faux-7431");
    static QString reglage(const QString& motDePasse) { return versHexadecimal(brouiller(motDePasse)); }
};

struct Sortie {
    // Stays at -1 when the program did not end by itself with an exit code, which keeps a crash
    // apart from the refusals that return 1.
    int code = -1;
    QByteArray sortie;
    QByteArray erreurs;
};

Sortie brouillerParTube(const QByteArray& entree, const QStringList& arguments = {})
{
    QProcess p;
    p.start(QStringLiteral(BROUILLEUR), arguments);
    EXPECT_TRUE(p.waitForStarted());
    p.write(entree);
    // Closing the channel gives the program its end of file once the bytes are written. With an
    // empty entree this is the whole input, and a program waiting for a line would otherwise never
    // return.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Runs brouiller-motdepasse on a pseudo-terminal and types the line once the
// prompt is there. Returns what the terminal showed; termios gets the
// terminal's settings after the program ended.
Sortie brouillerAuTerminal(const QByteArray& ligne, termios& apres)
{
    int maitre = -1;
    // In the child the pseudo-terminal is standard input, output and error at once. Error messages
    // therefore arrive in sortie, mixed with the prompt, and erreurs stays empty for this
    // function.
    const pid_t enfant = forkpty(&maitre, nullptr, nullptr, nullptr);
    if (enfant == 0) {
        execl(BROUILLEUR, BROUILLEUR, static_cast<char*>(nullptr));
        // Reached if execl fails. _exit skips the exit handlers and stdio buffers copied from the
        // test process, which a plain exit would run and flush a second time.
        _exit(127);
    }
    Sortie s;
    if (enfant < 0) {
        ADD_FAILURE() << "forkpty";
        return s;
    }
    // False once nothing more can come.
    const auto lire = [&] {
        // A quiet 100 ms counts as "more may come", so callers need their own deadline. An end of
        // file or a read error gives false; on Linux the master reports an error once the other
        // side is closed.
        pollfd attente{maitre, POLLIN, 0};
        if (poll(&attente, 1, 100) == 0)
            return true;
        char tampon[256];
        const ssize_t n = read(maitre, tampon, sizeof tampon);
        if (n > 0)
            s.sortie.append(tampon, n);
        return n > 0;
    };
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The prompt may arrive in pieces, so it is looked for in all the output gathered so far.
    // Typing before it appears could reach a terminal that still echoes.
    while (!s.sortie.contains("Mot de passe : ") && std::chrono::steady_clock::now() < limite && lire()) {
    }
    EXPECT_TRUE(s.sortie.contains("Mot de passe : ")) << s.sortie.toStdString();
    // The line must carry its own newline: a terminal in line mode hands nothing to the reader
    // before it.
    EXPECT_EQ(write(maitre, ligne.constData(), size_t(ligne.size())), ligne.size());
    int statut = 0;
    // Reading while waiting keeps the child from blocking on a full terminal buffer and paces the
    // loop. Past the limit the child is killed and reaped by the inner waitpid; the next call
    // finds no child, returns -1 and ends the loop, with statut still holding the kill.
    while (waitpid(enfant, &statut, WNOHANG) == 0) {
        lire();
        if (std::chrono::steady_clock::now() > limite) {
            kill(enfant, SIGKILL);
            waitpid(enfant, &statut, 0);
            ADD_FAILURE() << "brouiller-motdepasse ne s'est pas terminé";
        }
    }
    // On Linux the master descriptor gives the settings of the terminal side, so they can still be
    // read after the child has gone, but not after close.
    tcgetattr(maitre, &apres);
    // What the program wrote just before ending may still be in the terminal's buffer.
    while (lire() && std::chrono::steady_clock::now() < limite) {
    }
    close(maitre);
    s.code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    return s;
}

}  // namespace

TEST_F(Securite, AucunMessageNeMontreLeMotDePasse)
{
    const QStringList secrets = formes(serveur::motDePasse()) + formes(faux);
    // Four ways to fail before a connection exists: an address that refuses, a well-formed setting
    // for the wrong password, a setting cut by one digit so that its digits no longer pair up, and
    // one whose text ends in half a surrogate pair.
    const struct {
        const char* nom;
        QString ipServeur;
        QString reglage;
    } cas[] = {
        {"connexion refusée", QStringLiteral("127.0.0.1/1"), reglage(serveur::motDePasse())},
        {"mauvais mot de passe", serveur::adresse(), reglage(faux)},
        {"réglage mal formé", serveur::adresse(), reglage(serveur::motDePasse()).chopped(1)},
        {"réglage sans texte utilisable", serveur::adresse(), reglage(faux + QChar(0xD800))},
    };
    for (const auto& c : cas) {
        Configuration configuration(c.ipServeur, c.reglage);
        Demarrage d;
        d.connecter(configuration.programData());
        // An ASSERT, because the next line indexes the list.
        ASSERT_EQ(d.messages.size(), 1) << c.nom;
        verifierAbsent(d.messages[0], secrets, c.nom);
    }

    // A failed save, on a connection opened with the real password.
    Configuration configuration(serveur::adresse(), reglage(serveur::motDePasse()));
    Demarrage d;
    d.connecter(configuration.programData());
    ASSERT_TRUE(d.messages.isEmpty()) << d.messages.join('\n').toStdString();
    // The sector inserted by SetUp has id 1, so the row that its move makes the save write breaks
    // this check. The failure then comes from the server, with the connection already open.
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL ADD CONSTRAINT CK_SECURITE CHECK (PCDE_IDDATA <> 1)"});
    TCategorieDonnees& secteur = d.pda.donnees.categorie(TCategorie::Secteur);
    d.pda.donnees.DeplacerElement(secteur.dispo, secteur.util);
    d.enregistrer(false);
    // Dropped before the assertions: an ASSERT that failed first would leave the test and keep the
    // constraint in the database for later ones.
    serveur::executer({"ALTER TABLE PDA_CONFIGURATION_DETAIL DROP CONSTRAINT CK_SECURITE"});
    ASSERT_EQ(d.messages.size(), 1);
    // The constraint's name shows that the message is about this refusal and not about some other
    // failure.
    EXPECT_TRUE(d.messages[0].contains(QStringLiteral("CK_SECURITE"))) << d.messages[0].toStdString();
    verifierAbsent(d.messages[0], secrets, "enregistrement refusé");
}

// The real program on the offscreen platform: it shows its error box (or its
// window) and waits; what it wrote by then never holds the password.
TEST_F(Securite, LeProgrammeNEcritPasLeMotDePasse)
{
    const QStringList secrets = formes(serveur::motDePasse()) + formes(faux);
    const struct {
        const char* nom;
        QString ipServeur;
        QString reglage;
    } cas[] = {
        {"connexion réussie", serveur::adresse(), reglage(serveur::motDePasse())},
        {"connexion refusée", QStringLiteral("127.0.0.1/1"), reglage(serveur::motDePasse())},
        {"mauvais mot de passe", serveur::adresse(), reglage(faux)},
        {"réglage mal formé", serveur::adresse(), QStringLiteral("0x") + reglage(faux).mid(2)},
    };
    // Neither type can be copied or moved, hence the pointers. The processes are declared second
    // and so destroyed first: on an early return QProcess kills its program before the folder it
    // reads is removed.
    std::vector<std::unique_ptr<Configuration>> configurations;
    std::vector<std::unique_ptr<QProcess>> programmes;
    for (const auto& c : cas) {
        configurations.push_back(std::make_unique<Configuration>(c.ipServeur, c.reglage));
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
        environnement.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environnement.insert(QStringLiteral("PROGRAMDATA"), configurations.back()->programData());
        p->setProcessEnvironment(environnement);
        p->start(QStringLiteral(PROGRAMME), {});
        ASSERT_TRUE(p->waitForStarted()) << c.nom;
        programmes.push_back(std::move(p));
    }
    // The programs are all started beforehand, so one wait of 4 s serves the four of them instead
    // of 16 s in turn.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    for (size_t i = 0; i < programmes.size(); ++i) {
        QProcess& p = *programmes[i];
        EXPECT_EQ(p.state(), QProcess::Running) << cas[i].nom << " : le programme s'est arrêté";
        // The programs wait for a user who will not come, so they are killed; waitForFinished then
        // lets the remaining output be collected before it is searched.
        p.kill();
        p.waitForFinished();
        verifierAbsent(QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()), secrets, cas[i].nom);
    }
}

// From the start-up on, the process holds the clear password: no core file
// holds its memory, and no other process of the user may read it.
TEST_F(Securite, PasDeVidageMemoireDesLeDemarrage)
{
    const struct {
        const char* nom;
        QString reglage;
        bool connecte;
    } cas[] = {
        {"connexion réussie", reglage(serveur::motDePasse()), true},
        {"réglage mal formé", reglage(serveur::motDePasse()).chopped(1), false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The flag belongs to the whole test process and the previous case leaves it at 0. Without
        // this reset the second case would pass even if connecter did nothing.
        ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1), 0);
        Configuration configuration(serveur::adresse(), c.reglage);
        Demarrage d;
        d.connecter(configuration.programData());
        EXPECT_EQ(d.pda.base.dbZelvor.estOuverte(), c.connecte);
        // Expected in both cases: a setting that cannot be used must not leave the process
        // dumpable either.
        EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0);
    }
}

// The link is encrypted as Chiffrement asks, or the connection fails with
// the server's refusal, then what was tried, and nothing else.
TEST_F(Securite, ChiffrementDuLien)
{
    // EnClair is 0 and Chiffre is 1, the two values the query below returns; Refuse lies outside
    // them.
    enum { Refuse = -1, EnClair, Chiffre };
    // The rows are grouped by server level, so the eight cases set it twice. A missing key is
    // expected to behave like "Actif": in clear with a Disabled server, encrypted with a Required
    // one.
    const struct {
        const char* serveur;  // WireCrypt of the server
        const char* reglage;  // Chiffrement of the file; null: no such key
        int attendu;
    } cas[] = {
        {"Disabled", "Requis", Refuse}, {"Disabled", "Actif", EnClair},      {"Disabled", nullptr, EnClair},
        {"Disabled", "Désactivé", EnClair}, {"Required", "Désactivé", Refuse}, {"Required", "Actif", Chiffre},
        {"Required", nullptr, Chiffre},     {"Required", "Requis", Chiffre},
    };
    std::optional<serveur::Chiffrement> niveau;
    QString niveauDuServeur;
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << c.serveur << " " << (c.reglage ? c.reglage : "-"));
        if (niveauDuServeur != QLatin1String(c.serveur)) {
            niveau.reset();
            niveau.emplace(QString::fromLatin1(c.serveur));
            niveauDuServeur = QString::fromLatin1(c.serveur);
        }
        QTemporaryDir dossier;
        const QString cle = c.reglage ? QStringLiteral("Chiffrement=%1\r\n").arg(QString::fromUtf8(c.reglage)) : QString();
        Demarrage d;
        d.connecter(serveur::ecrireConfiguration(dossier.path(), serveur::adresse(), serveur::motDePasse(), cle));
        if (c.attendu == Refuse) {
            ASSERT_EQ(d.messages.size(), 1);
            // The whole text is compared, so any detail added to the message fails here.
            EXPECT_EQ(d.messages[0].toStdString(),
                      QStringLiteral("Erreur lors de la connexion: Incompatible wire encryption levels requested on "
                                     "client and server\nFichier de configuration : « %1/Zelvor System/zelvorKT4.conf ». "
                                     "Base : « %2:KT4_GESTION », utilisateur SYSDBA.")
                          .arg(dossier.path(), serveur::adresse())
                          .toStdString());
            EXPECT_EQ(d.codes[0], QList<qint64>{isc_wirecrypt_incompatible});
            EXPECT_FALSE(d.pda.base.dbZelvor.estOuverte());
            continue;
        }
        ASSERT_TRUE(d.messages.isEmpty()) << d.messages.join('\n').toStdString();
        // Asks the server how it sees this very attachment. A context value that is not 'TRUE',
        // null included, gives 0, which is EnClair.
        EXPECT_EQ(soutien::entiers(d.pda.base.dbZelvor,
                                   QStringLiteral("SELECT IIF(RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') = 'TRUE', 1, 0) "
                                                  "FROM RDB$DATABASE")),
                  QList<qint64>{c.attendu});
    }
}

TEST(Brouilleur, FormeFigeeParTube)
{
    const Sortie s = brouillerParTube("Clé-Pompe-7\nligne suivante ignorée\n");
    EXPECT_EQ(s.code, 0);
    // A literal rather than a call to brouiller, so a change in the scrambled form shows up here.
    // It also requires the same output on each run, and the second input line to have no effect.
    EXPECT_EQ(s.sortie, "038607E60BA60F39128916F11A0E1E582188259F2940\n");
    EXPECT_TRUE(s.erreurs.isEmpty()) << s.erreurs.toStdString();
}

TEST(Brouilleur, MotDePasseVideRefuse)
{
    // No input at all, an empty line, and an empty line ended by a carriage return and newline:
    // the return must not count as a password, nor may the next line be taken in its place.
    for (const QByteArray& entree : {QByteArray(), QByteArray("\n"), QByteArray("\r\nsecond\n")}) {
        const Sortie s = brouillerParTube(entree);
        EXPECT_EQ(s.code, 1);
        EXPECT_TRUE(s.sortie.isEmpty()) << s.sortie.toStdString();
        EXPECT_TRUE(s.erreurs.contains("mot de passe vide")) << s.erreurs.toStdString();
    }
    termios apres{};
    const Sortie s = brouillerAuTerminal("\n", apres);
    EXPECT_EQ(s.code, 1);
    EXPECT_TRUE(s.sortie.contains("mot de passe vide")) << s.sortie.toStdString();
    // apres starts zeroed, so this also fails if the settings could not be read.
    EXPECT_TRUE(apres.c_lflag & ECHO);
}

// --help and --version answer without reading a password; any other
// argument, which may be the password itself, is refused without being
// repeated, and nothing is read.
TEST(Brouilleur, ArgumentsEtOptions)
{
    const struct {
        QStringList arguments;
        int code;
        const char* sortie;  // its first line; null: nothing
    } cas[] = {
        {{QStringLiteral("--help")}, 0, "Utilisation : brouiller-motdepasse [-h|--help] [-v|--version]"},
        {{QStringLiteral("-h")}, 0, "Utilisation : brouiller-motdepasse [-h|--help] [-v|--version]"},
        {{QStringLiteral("--version")}, 0, "brouiller-motdepasse " VERSION_PROGRAMME},
        {{QStringLiteral("-v")}, 0, "brouiller-motdepasse " VERSION_PROGRAMME},
        {{QStringLiteral("Secret-7431")}, 1, nullptr},
        {{QStringLiteral("--mot=Secret-7431")}, 1, nullptr},
        {{QStringLiteral("--help"), QStringLiteral("Secret-7431")}, 1, nullptr},
        {{QStringLiteral("--"), QStringLiteral("Secret-7431")}, 1, nullptr},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // A password is offered on the input in each case, though none should be read; its
        // scrambled form is searched for at the end of the loop.
        const Sortie s = brouillerParTube("masterkey\n", c.arguments);
        EXPECT_EQ(s.code, c.code);
        if (c.sortie) {
            EXPECT_EQ(s.sortie.split('\n').first(), QByteArray(c.sortie));
            EXPECT_TRUE(s.erreurs.isEmpty()) << s.erreurs.toStdString();
        } else {
            EXPECT_TRUE(s.sortie.isEmpty()) << s.sortie.toStdString();
            EXPECT_TRUE(s.erreurs.startsWith("brouiller-motdepasse : argument refusé, rien n'est écrit"))
                << s.erreurs.toStdString();
            // The four refused command lines all contain these digits, so one search covers them.
            EXPECT_FALSE(s.erreurs.contains("7431")) << s.erreurs.toStdString();
        }
        EXPECT_FALSE(s.sortie.contains("03A807EB0B3C0F6012BC16EC1A081E4D2194")) << "mot de passe lu";
    }
}

TEST(Brouilleur, PasDEchoAuTerminal)
{
    termios apres{};
    const Sortie s = brouillerAuTerminal("masterkey\n", apres);
    EXPECT_EQ(s.code, 0);
    EXPECT_FALSE(s.sortie.contains("masterkey")) << s.sortie.toStdString();
    // The same literal that ArgumentsEtOptions expects not to see: finding it here shows that the
    // other test looks for the right text.
    EXPECT_TRUE(s.sortie.contains("03A807EB0B3C0F6012BC16EC1A081E4D2194")) << s.sortie.toStdString();
    // The echo is back once the program has ended.
    EXPECT_TRUE(apres.c_lflag & ECHO);
}
