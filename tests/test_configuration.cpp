/*
 * Checks the path from the configuration file to the connection: which places are searched and in
 * what order, how the file's bytes become settings, how a scrambled password is decoded, and which
 * parameters and loading statements follow. The pieces are called one by one, then together
 * through ConnecterBase, which is made to fail on a fake client library so that its message and
 * the filled config show how far it went. The search depends on environment variables, so the
 * Emplacements fixture saves and restores them around its cases. Tests about refused files first
 * remove permissions, then drop root's capabilities just for the calls under test, and give the
 * permissions back so that the temporary folders can be deleted.
 */
#include "db/Lecteur.h"
#include "demarrage/Poste.h"
#include "db/Firebird.h"
#include "demarrage/Configuration.h"
#include "demarrage/Demarrage.h"
#include "demarrage/MotDePasse.h"
#include "soutien/Soutien.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace std::literals;

namespace {

// Writes the bytes untouched, so a case controls line ends, marks and NULs itself. The QFile
// closes on return, which flushes it before the caller reads the path. EXPECT is used because
// ASSERT cannot return from a function that gives a value.
QString ecrire(const QTemporaryDir& dossier, const QByteArray& contenu)
{
    const QString chemin = dossier.filePath(QStringLiteral("zelvorKT4.conf"));
    QFile f(chemin);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenu);
    return chemin;
}

// Root opens any file whatever its mode: while this lives, the calling thread
// has neither of the capabilities that let it (capabilities are per thread).
class SansPassePartout {
public:
    // Clears the two capabilities from the effective set alone: they stay in the permitted set,
    // which is what lets the destructor raise them again without any other privilege. For a
    // process that is not root nothing is changed and m_restaurer stays false.
    SansPassePartout()
    {
        if (::geteuid() != 0)
            return;
        EXPECT_EQ(::syscall(SYS_capget, &m_entete, m_avant), 0);
        // Version 3 of the interface describes 64 capabilities in two 32-bit words, so the kernel
        // reads and writes two structures; passing a single one would overrun it.
        __user_cap_data_struct sans[2] = {m_avant[0], m_avant[1]};
        // Both capabilities have numbers below 32 (1 and 2), so they lie in the first word: the
        // mask cleared is binary 110.
        sans[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        EXPECT_EQ(::syscall(SYS_capset, &m_entete, sans), 0);
        m_restaurer = true;
    }
    // Runs on each way out of the block, including an exception or a fatal assertion, so a failed
    // case does not leave the thread without its rights for the following ones.
    ~SansPassePartout()
    {
        if (m_restaurer) {
            EXPECT_EQ(::syscall(SYS_capset, &m_entete, m_avant), 0);
        }
    }
    // A copy would restore the saved sets a second time, possibly while another instance still
    // relies on the reduced ones.
    SansPassePartout(const SansPassePartout&) = delete;
    SansPassePartout& operator=(const SansPassePartout&) = delete;

private:
    // A pid of 0 designates the calling thread.
    __user_cap_header_struct m_entete{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_avant[2] = {};
    bool m_restaurer = false;
};

}  // namespace

// The variables that choose the file, set per case (null: unset) and put
// back afterwards: the other tests of this program set PROGRAMDATA too.
class Emplacements : public testing::Test {
protected:
    // Saves an unset variable as nullopt and an empty one as an empty array. The difference must
    // survive, because the cases treat the two as distinct inputs.
    void SetUp() override
    {
        for (const char* nom : noms)
            m_avant.push_back(qEnvironmentVariableIsSet(nom) ? std::optional(qgetenv(nom)) : std::nullopt);
    }
    // Google Test calls this even when an ASSERT ended the test body early. Values are matched to
    // names by index, in the order SetUp pushed them.
    void TearDown() override
    {
        for (std::size_t i = 0; i < std::size(noms); ++i)
            definir(noms[i], m_avant[i] ? m_avant[i]->constData() : nullptr);
    }
    // Null removes the variable, while "" sets it to an empty value; the tables below use both.
    static void definir(const char* nom, const char* valeur)
    {
        if (valeur)
            qputenv(nom, valeur);
        else
            qunsetenv(nom);
    }
    // A variable that a case changes must be listed here, otherwise its value would leak into the
    // tests that run afterwards.
    static constexpr const char* noms[] = {"PROGRAMDATA", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "HOME"};

private:
    std::vector<std::optional<QByteArray>> m_avant;
};

TEST_F(Emplacements, DansLOrdreOuIlsSontEssayes)
{
    // A non-empty PROGRAMDATA excludes the other places. Otherwise the user's folder comes first,
    // then the system's in their own order, with trailing slashes removed. In
    // ":relatif/c::/s:/s/:/u" the empty and relative entries are dropped and "/s/" repeats "/s",
    // which leaves "/s" and "/u". In the last case XDG_CONFIG_DIRS is not empty but has no usable
    // entry: /etc/xdg does not come back, unlike with an empty or unset variable.
    const struct {
        const char* programData;
        const char* configHome;
        const char* configDirs;
        QStringList attendus;  // each followed by "/Zelvor System/zelvorKT4.conf"
    } cas[] = {
        {"/srv/données", "/u", "/s", {"/srv/données"}},
        {nullptr, nullptr, nullptr, {"/home/essai/.config", "/etc/xdg"}},
        {"", "/u", nullptr, {"/u", "/etc/xdg"}},
        {nullptr, "/u/", "/s1:/s2/", {"/u", "/s1", "/s2"}},
        // Empty and relative entries would name the root and the current
        // folder; the user's place is then ~/.config, the system's /etc/xdg.
        {nullptr, "relatif", ":relatif/c::/s:/s/:/u", {"/home/essai/.config", "/s", "/u"}},
        {nullptr, "", "", {"/home/essai/.config", "/etc/xdg"}},
        {nullptr, "/u", "relatif:", {"/u"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(testing::Message() << (c.programData ? c.programData : "-") << " "
                                        << (c.configHome ? c.configHome : "-") << " "
                                        << (c.configDirs ? c.configDirs : "-"));
        // HOME is fixed so that the fallback "/home/essai/.config" does not depend on the account
        // running the tests. No folder has to exist, since paths alone are compared.
        definir("HOME", "/home/essai");
        definir("PROGRAMDATA", c.programData);
        definir("XDG_CONFIG_HOME", c.configHome);
        definir("XDG_CONFIG_DIRS", c.configDirs);
        QStringList attendus;
        for (const QString& dossier : c.attendus)
            attendus << dossier + QStringLiteral("/Zelvor System/zelvorKT4.conf");
        // Joining the lists checks content, order and count in one comparison, and the std::string
        // form prints readable text on failure.
        EXPECT_EQ(emplacementsConfiguration().join(u'\n').toStdString(), attendus.join(u'\n').toStdString());
    }
}

// Which file the start-up reads, each file naming its place as the server,
// and the message each search ends with: the connection's failure followed
// by the file used, or the place that stopped the search.
TEST_F(Emplacements, LePremierPresentEstLu)
{
    // Any attempt to connect fails on this library, after the file is read.
    QTemporaryDir executable;
    soutien::ecrireFausseBibliotheque(executable.path());

    // The values index both nomsDesPlaces and the places array of each case, so the names must
    // stay in this order.
    enum Place { ProgramData, Utilisateur, Maison, Systeme1, Systeme2 };
    const char* nomsDesPlaces[] = {"programdata", "utilisateur", "maison", "systeme1", "systeme2"};
    // What is done to the first place of the case's files.
    enum class Piege { Aucun, Illisible, DossierFerme, LienMort, DossierEnFichier, DossierLienMort };
    // A place without a file is passed over, but one with something unusable in it stops the
    // search, even when Systeme1 holds a good file. "PROGRAMDATA sans fichier" expects an empty
    // server although two other places have files: once PROGRAMDATA is set, they are not looked
    // at. In "utilisateur avant système" the files are listed in reverse, so the order of their
    // creation cannot explain the result.
    const struct {
        const char* nom;
        const char* programData;  // null: unset; "*": the folder of ProgramData
        const char* configHome;   // null: the folder of Utilisateur
        QList<Place> fichiers;
        Piege piege;
        const char* serveur;  // what the file used names; null: the search stopped
        const char* message;  // what follows "Erreur lors de la connexion: " when the search stopped; %1 the place
    } cas[] = {
        {"PROGRAMDATA d'abord", "*", nullptr, {ProgramData, Utilisateur, Systeme1}, Piege::Aucun, "programdata", nullptr},
        {"PROGRAMDATA sans fichier", "*", nullptr, {Utilisateur, Systeme1}, Piege::Aucun, "", nullptr},
        {"PROGRAMDATA vide", "", nullptr, {Utilisateur}, Piege::Aucun, "utilisateur", nullptr},
        {"utilisateur seul", nullptr, nullptr, {Utilisateur}, Piege::Aucun, "utilisateur", nullptr},
        {"second dossier du système seul", nullptr, nullptr, {Systeme2}, Piege::Aucun, "systeme2", nullptr},
        {"utilisateur avant système", nullptr, nullptr, {Systeme2, Systeme1, Utilisateur}, Piege::Aucun, "utilisateur",
         nullptr},
        {"aucun", nullptr, nullptr, {}, Piege::Aucun, "", nullptr},
        {"XDG_CONFIG_HOME relatif", nullptr, "relatif", {Maison, Systeme1}, Piege::Aucun, "maison", nullptr},
        {"XDG_CONFIG_HOME vide", nullptr, "", {Maison, Systeme1}, Piege::Aucun, "maison", nullptr},
        {"utilisateur illisible", nullptr, nullptr, {Utilisateur, Systeme1}, Piege::Illisible, nullptr,
         "Le fichier de configuration « %1/Zelvor System/zelvorKT4.conf » ne peut pas être lu : "},
        {"dossier de l'utilisateur fermé", nullptr, nullptr, {Utilisateur, Systeme1}, Piege::DossierFerme, nullptr,
         "Le fichier de configuration « %1/Zelvor System/zelvorKT4.conf » ne peut pas être lu : "},
        {"lien vers rien", nullptr, nullptr, {Utilisateur, Systeme1}, Piege::LienMort, nullptr,
         "Le fichier de configuration « %1/Zelvor System/zelvorKT4.conf » ne peut pas être lu : "
         "lien symbolique vers « %1/parti.conf », qui n'existe pas"},
        {"fichier à la place du dossier", nullptr, nullptr, {Utilisateur, Systeme1}, Piege::DossierEnFichier, nullptr,
         "Le dossier de configuration « %1/Zelvor System » ne peut pas être utilisé : ce n'est pas un dossier"},
        {"dossier lien vers rien", nullptr, nullptr, {Utilisateur, Systeme1}, Piege::DossierLienMort, nullptr,
         "Le dossier de configuration « %1/Zelvor System » ne peut pas être utilisé : "
         "lien symbolique vers « %1/parti », qui n'existe pas"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // New folders for each case, so that neither files nor traps carry over; they are deleted
        // at the end of the iteration.
        QTemporaryDir places[5];
        // Maison is $HOME; its place is $HOME/.config.
        const auto dossier = [&](Place p) {
            return p == Maison ? places[p].filePath(QStringLiteral(".config")) : places[p].path();
        };
        const auto chemin = [&](Place p) { return dossier(p) + QStringLiteral("/Zelvor System/zelvorKT4.conf"); };
        // Each file gives the name of its place as the server, so config.IPServeur later tells
        // which file was read.
        for (const Place p : c.fichiers) {
            ASSERT_TRUE(QDir(dossier(p)).mkpath(QStringLiteral("Zelvor System")));
            QFile f(chemin(p));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArrayLiteral("[Serveur0]\nIPServeur=") + nomsDesPlaces[p] + '\n');
        }
        // The trap goes to the first place listed, which is the one the search should reach first.
        // The test for an empty list is needed because first() requires an element.
        const QString piege = c.fichiers.isEmpty() ? QString() : dossier(c.fichiers.first());
        const QString zelvor = piege + QStringLiteral("/Zelvor System");
        switch (c.piege) {
        case Piege::Aucun:
            break;
        // The file can still be found but not opened, whereas DossierFerme below prevents even
        // looking inside its folder.
        case Piege::Illisible:
            ASSERT_TRUE(QFile::setPermissions(chemin(c.fichiers.first()), {}));
            break;
        case Piege::DossierFerme:
            ASSERT_TRUE(QFile::setPermissions(zelvor, {}));
            break;
        // The target comes first in QFile::link and is never created. The link itself exists, so
        // it must be reported with its target and not taken for an absent file.
        case Piege::LienMort:
            ASSERT_TRUE(QFile::remove(chemin(c.fichiers.first())));
            ASSERT_TRUE(QFile::link(piege + QStringLiteral("/parti.conf"), chemin(c.fichiers.first())));
            break;
        // In both cases the folder goes away with its file, then its name is taken by something
        // that is not a folder: an empty file, or a link whose target does not exist.
        case Piege::DossierEnFichier:
        case Piege::DossierLienMort:
            ASSERT_TRUE(QDir(zelvor).removeRecursively());
            if (c.piege == Piege::DossierEnFichier) {
                // Opening for writing creates the empty file; the temporary QFile closes it at the
                // end of the statement.
                ASSERT_TRUE(QFile(zelvor).open(QIODevice::WriteOnly));
            } else {
                ASSERT_TRUE(QFile::link(piege + QStringLiteral("/parti"), zelvor));
            }
            break;
        }
        definir("HOME", places[Maison].path().toUtf8().constData());
        // "*" becomes the real temporary folder; an empty string or null is handed on as it is, so
        // those two inputs reach the code under test.
        definir("PROGRAMDATA", c.programData && *c.programData ? places[ProgramData].path().toUtf8().constData()
                                                                : c.programData);
        // Leaving configHome null selects the folder of Utilisateur. With "relatif" or "" the
        // value is unusable and the search falls back on Maison's .config folder.
        definir("XDG_CONFIG_HOME", c.configHome ? c.configHome : places[Utilisateur].path().toUtf8().constData());
        definir("XDG_CONFIG_DIRS", (places[Systeme1].path() + ':' + places[Systeme2].path()).toUtf8().constData());

        QStringList messages;
        TPoste pda;
        TEnr_Config config;
        {
            // The block ends right after the call, because the deletion of the temporary folders
            // may need the full rights again.
            SansPassePartout sansPassePartout;
            try {
                // The last argument stands for the program's folder, where the fake library lies.
                // Success is not expected in any case: either the search stops or the connection
                // fails, and both arrive as an exception.
                ConnecterBase(pda, config, executable.path());
            } catch (const std::exception& e) {
                messages << QString::fromUtf8(e.what());
            }
        }
        // Without this the temporary folder could not be emptied by an ordinary user. It comes
        // before the next ASSERT, which would leave the test at once. An unreadable file needs no
        // such step, since deleting it depends on the rights of its folder.
        if (c.piege == Piege::DossierFerme)
            QFile::setPermissions(zelvor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // No message here would mean that ConnecterBase returned normally; the reads of
        // messages[0] below need the element.
        ASSERT_EQ(messages.size(), 1);
        const QString message = messages[0];
        const QString prefixe = QStringLiteral("Erreur lors de la connexion: ");
        EXPECT_TRUE(message.startsWith(prefixe)) << message.toStdString();
        if (c.serveur) {
            // The settings are written to config before the connection is tried, so they are there
            // even though it failed.
            EXPECT_EQ(config.IPServeur.toStdString(), c.serveur);
            // The library's refusal, then what was used.
            const qsizetype saut = message.indexOf(u'\n');
            EXPECT_TRUE(message.mid(prefixe.size(), saut - prefixe.size()).contains(QStringLiteral("libfbclient.so.2")))
                << message.toStdString();
            QString utilise;
            // The comparison goes through string_view so that the characters are compared and not
            // the pointers. The index found is the Place: "systeme2" is at index 4, which is
            // Systeme2, and chemin() gives its file.
            if (*c.serveur) {
                const auto p = Place(std::find(std::begin(nomsDesPlaces), std::end(nomsDesPlaces),
                                               std::string_view(c.serveur)) - std::begin(nomsDesPlaces));
                utilise = QStringLiteral("Fichier de configuration : « %1 ».").arg(chemin(p));
            } else {
                QStringList cherches;
                for (const QString& e : emplacementsConfiguration())
                    cherches << QStringLiteral("« %1 »").arg(e);
                // With PROGRAMDATA set a single place is searched; otherwise there are three: the
                // user's folder and the two system ones.
                EXPECT_EQ(cherches.size(), c.programData && *c.programData ? 1 : 3);
                utilise = QStringLiteral("Aucun fichier de configuration (cherché : %1).").arg(cherches.join(", "));
            }
            // Without a server the target is the bare database name, with no colon before it. The
            // user is SYSDBA because the files written here name no other.
            const QString base = *c.serveur ? QString::fromUtf8(c.serveur) + QStringLiteral(":KT4_GESTION")
                                            : QStringLiteral("KT4_GESTION");
            EXPECT_EQ(message.mid(saut + 1).toStdString(),
                      (utilise + QStringLiteral(" Base : « %1 », utilisateur SYSDBA.").arg(base)).toStdString());
        } else {
            EXPECT_TRUE(config.IPServeur.isEmpty());
            // A single arg() replaces each occurrence of %1, so the link messages, which name the
            // place twice, are filled in one call.
            const QString attendu = QString::fromUtf8(c.message).arg(piege);
            EXPECT_TRUE(message.startsWith(prefixe + attendu)) << message.toStdString();
            // The part about the file used follows a line break and belongs to failed connections;
            // a search that stopped must not add it.
            EXPECT_FALSE(message.contains(u'\n')) << message.toStdString();
            // An expected text ending in a space leaves room for the system's own reason, whose
            // wording varies, so it is enough that something follows. The other texts are complete
            // and must match to the last character.
            if (attendu.endsWith(u' ')) {
                EXPECT_GT(message.size(), prefixe.size() + attendu.size()) << message.toStdString();
            } else {
                EXPECT_EQ(message, prefixe + attendu);
            }
        }
    }
}

// A false return means that there was no file, and both structures must then be exactly as they
// were. The markers placed in the password and the role would reveal a reset to the defaults.
TEST(FichierConfiguration, FichierAbsentNeChangeRien)
{
    QTemporaryDir dossier;
    const QString fichier = ecrire(dossier, "[Serveur0]\nIPServeur=h\n");
    // The last path passes through a regular file, which the system reports as ENOTDIR and not
    // ENOENT; lireConfiguration counts it as absent too. ConnecterBase is stricter about a file in
    // place of the folder, as the DossierEnFichier case expects.
    for (const QString& chemin : {QString(), dossier.filePath(QStringLiteral("absent.conf")),
                                  dossier.filePath(QStringLiteral("absent/zelvorKT4.conf")),
                                  fichier + QStringLiteral("/zelvorKT4.conf")}) {
        TEnr_Config config;
        TAcces acces;
        acces.motDePasseBrouille = acces.role = QStringLiteral("inchangé");
        EXPECT_FALSE(lireConfiguration(chemin, config, acces)) << chemin.toStdString();
        EXPECT_TRUE(config.IPServeur.isEmpty());
        EXPECT_EQ(acces.motDePasseBrouille, QStringLiteral("inchangé"));
        EXPECT_EQ(acces.role, QStringLiteral("inchangé"));
    }
}

// A file that is there but cannot be read stops the start-up with a message
// that names it, before anything is loaded or connected.
TEST(FichierConfiguration, FichierIllisibleSignaleSansRienConnecter)
{
    // Any attempt to connect would fail on this library, with its own message.
    QTemporaryDir executable;
    soutien::ecrireFausseBibliotheque(executable.path());

    // The third case needs no change of permissions: a folder has the file's name, and the reason
    // is then the program's own fixed text.
    const struct {
        const char* nom;
        bool fichier;             // a file with a valid section, else a folder of that name
        const char* sansDroits;   // what loses every permission: the file or its folder
        const char* raison;       // after the name; the system's own text when null
    } cas[] = {
        {"fichier sans droit de lecture", true, "Zelvor System/zelvorKT4.conf", nullptr},
        {"dossier fermé", true, "Zelvor System", nullptr},
        {"dossier à sa place", false, nullptr, "ce n'est pas un fichier"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir programData;
        const QDir racine(programData.path());
        // For the folder case mkpath goes one level further and creates zelvorKT4.conf itself as a
        // folder.
        ASSERT_TRUE(racine.mkpath(c.fichier ? QStringLiteral("Zelvor System")
                                            : QStringLiteral("Zelvor System/zelvorKT4.conf")));
        const QString chemin = racine.filePath(QStringLiteral("Zelvor System/zelvorKT4.conf"));
        if (c.fichier) {
            QFile f(chemin);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Serveur0]\nIPServeur=127.0.0.1/1\n");
        }
        const QString ferme = c.sansDroits ? racine.filePath(QLatin1String(c.sansDroits)) : QString();
        if (c.sansDroits) {
            ASSERT_TRUE(QFile::setPermissions(ferme, {}));
        }
        // A non-empty PROGRAMDATA is the sole place searched, so ConnecterBase meets the same path
        // that lireConfiguration is given directly.
        qputenv("PROGRAMDATA", programData.path().toUtf8());
        {
            SansPassePartout sansPassePartout;
            if (c.sansDroits) {
                // The process, root or not, really is refused the file.
                errno = 0;
                // Proves the premise of the case: if the file could be opened, for instance
                // because the capabilities were not dropped, the checks below would say nothing
                // about an unreadable file. errno is read immediately, before another call can
                // change it.
                ASSERT_EQ(::open(QFile::encodeName(chemin).constData(), O_RDONLY), -1);
                ASSERT_EQ(errno, EACCES);
            }
            const QString debut = QStringLiteral("Le fichier de configuration « %1 » ne peut pas être lu : ").arg(chemin);
            // Shared by the direct reading and the start-up: the two must give the same text,
            // apart from the prefix that ConnecterBase adds.
            const auto verifier = [&](const QString& message) {
                EXPECT_TRUE(message.startsWith(debut)) << message.toStdString();
                const QString raison = message.mid(debut.size());
                if (c.raison) {
                    EXPECT_EQ(raison, QLatin1String(c.raison));
                } else {
                    EXPECT_FALSE(raison.isEmpty());
                }
            };
            TEnr_Config config;
            TAcces acces;
            try {
                lireConfiguration(chemin, config, acces);
                ADD_FAILURE() << "lu";
            } catch (const std::runtime_error& e) {
                verifier(QString::fromUtf8(e.what()));
            }

            QStringList messages;
            TPoste pda;
            TEnr_Config configDemarrage;
            try {
                // The fake library has a message of its own, so finding the file's message here
                // shows that the reading failed before a connection was attempted.
                ConnecterBase(pda, configDemarrage, executable.path());
            } catch (const std::exception& e) {
                messages << QString::fromUtf8(e.what());
            }
            ASSERT_EQ(messages.size(), 1);
            const QString prefixe = QStringLiteral("Erreur lors de la connexion: ");
            EXPECT_TRUE(messages[0].startsWith(prefixe));
            verifier(messages[0].mid(prefixe.size()));
            EXPECT_TRUE(configDemarrage.IPServeur.isEmpty());
            EXPECT_FALSE(pda.base.dbZelvor.estOuverte());
        }
        // Gives the owner access again so that the temporary folder can be deleted.
        if (c.sansDroits)
            QFile::setPermissions(ferme, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(FichierConfiguration, ValeursLuesTellesQuelles)
{
    // The content is a string_view because some cases contain NUL bytes: a literal ending in sv
    // keeps its full length, where a plain char pointer would stop at the first NUL.
    struct Cas {
        std::string_view contenu;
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
        {"[Serveur0]\nIPServeur=premier\n[Serveur1]\nIPServeur=autre\n[SERVEUR0]\nIPServeur=second\n", "premier"},
        {"\r\n\r\n[Serveur0]\r\r\nIPServeur=a\r\n", "a"},
        // Binary: NUL bytes, bytes that are not UTF-8.
        {"\0\xFF\xFE\xC3(\x80\n[Serveur0]\x01\nIPServeur=h\n\xC3"sv, "h"},
        {"\x7F""ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\xB0\x11\0\0"sv, "127.0.0.1"},
        {"; commentaire\n[Serveur1]\nIPServeur=a\n[Serveur0]\nIPServeur=b\n", "b"},
    };
    for (const Cas& c : cas) {
        QTemporaryDir dossier;
        TEnr_Config config;
        TAcces acces;
        // The result is true even for an empty or binary file: it says that a file was there, not
        // that a setting was found. The explicit size keeps the bytes that follow a NUL.
        EXPECT_TRUE(lireConfiguration(ecrire(dossier, QByteArray(c.contenu.data(), qsizetype(c.contenu.size()))),
                                      config, acces));
        EXPECT_EQ(config.IPServeur, QString::fromUtf8(c.ipServeur)) << c.contenu;
    }
}

// The accented server name would come out changed if the wrong encoding were chosen, and the
// password field checks that a later line is decoded in the same way.
TEST(FichierConfiguration, CodageSelonLaMarqueDOrdre)
{
    const QString texte = QStringLiteral("[Serveur0]\r\nIPServeur=hôte-été/3050\r\nMotDePasse=00e9\r\n");
    for (const auto codage : {QStringConverter::Utf8, QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        // Four combinations remain: UTF-8 with and without its mark, and each UTF-16 order with
        // its mark.
        for (const bool marque : {true, false}) {
            if (codage != QStringConverter::Utf8 && !marque)
                continue;  // UTF-16 is recognised by its mark only
            QStringEncoder encodeur(codage, marque ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
            QTemporaryDir dossier;
            TEnr_Config config;
            TAcces acces;
            EXPECT_TRUE(lireConfiguration(ecrire(dossier, encodeur(texte)), config, acces));
            EXPECT_EQ(config.IPServeur, QStringLiteral("hôte-été/3050")) << int(codage) << marque;
            EXPECT_EQ(acces.motDePasseBrouille, QStringLiteral("00e9")) << int(codage) << marque;
        }
    }
}

// The access settings of the same section: as written, SYSDBA and no role
// when absent or empty.
TEST(FichierConfiguration, ReglagesDAcces)
{
    // The fields of attendu are, in order, the scrambled password, the user, the role, the
    // encryption and the wait for the server; {} stands for the defaults. Values are kept as
    // written: "Requis" is neither translated nor checked at this stage, which is left to
    // parametresConnexion.
    const struct {
        const char* contenu;
        TAcces attendu;
    } cas[] = {
        {"[Serveur0]\nIPServeur=h\n", {}},
        {"[Serveur0]\nIPServeur=h\nMotDePasse=00A1B2C3\n", {"00A1B2C3", "SYSDBA", "", ""}},
        {"[Serveur0]\nutilisateur = operateur\nROLE=Configuration_PDA\nChiffrement=Requis\n",
         {"", "operateur", "Configuration_PDA", "Requis"}},
        {"[Serveur0]\nUtilisateur=\nRole=\nChiffrement=\n", {}},
        {"[Autre]\nUtilisateur=x\nRole=y\n[Serveur0]\nChiffrement=Désactivé\n", {"", "SYSDBA", "", "Désactivé"}},
        {"[Serveur0]\nAttenteServeur=5\n", {"", "SYSDBA", "", "", std::chrono::seconds(5)}},
        {"[Serveur0]\nAttenteServeur=\n", {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.contenu);
        QTemporaryDir dossier;
        TEnr_Config config;
        TAcces acces;
        // A role left from an earlier reading must disappear: once a file is read, a setting it
        // lacks returns to its default, whereas an absent file leaves everything in place.
        acces.role = QStringLiteral("d'un autre fichier");
        ASSERT_TRUE(lireConfiguration(ecrire(dossier, c.contenu), config, acces));
        EXPECT_EQ(acces.motDePasseBrouille, c.attendu.motDePasseBrouille);
        EXPECT_EQ(acces.utilisateur, c.attendu.utilisateur);
        EXPECT_EQ(acces.role, c.attendu.role);
        EXPECT_EQ(acces.chiffrement, c.attendu.chiffrement);
        EXPECT_EQ(acces.attenteServeur, c.attendu.attenteServeur);
    }
    // A limit that is no number of seconds, or none that makes sense, stops the start-up.
    for (const char* valeur : {"0", "3601", "60s", "-1"}) {
        // Five seconds is accepted in the table above. Here 0, 3601 and -1 are refused for their
        // value and "60s" for its unit, since the whole text must be a number.
        SCOPED_TRACE(valeur);
        QTemporaryDir dossier;
        TEnr_Config config;
        TAcces acces;
        const QString chemin = ecrire(dossier, QByteArray("[Serveur0]\nAttenteServeur=") + valeur + "\n");
        try {
            lireConfiguration(chemin, config, acces);
            ADD_FAILURE() << "accepté";
        } catch (const std::runtime_error& e) {
            // The message must name the setting, so that the operator knows which line of the file
            // to correct.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("AttenteServeur"))) << e.what();
        }
    }
}

// The list is compared whole, so the order counts as well as the content. The password "p=w d" and
// a server containing a colon and a backslash show that values are placed after the first equals
// sign without quoting or escaping.
TEST(ParametresConnexion, HuitEntreesDansLOrdre)
{
    TEnr_Config config;
    config.IPServeur = QStringLiteral("10.0.0.1/3050:c:\\x");
    const QStringList attendu = {
        "User_Name=SYSDBA", "Protocol=TCPIP",  "CharacterSet=iSO8859_1",         "PageSize=16384",
        "DriverID=IB",      "Password=p=w d", "Database=KT4_GESTION", "Server=10.0.0.1/3050:c:\\x",
    };
    EXPECT_EQ(parametresConnexion(config, QStringLiteral("p=w d")), attendu);
    TAcces actif;
    // "Actif" is the default behaviour, so it adds no entry and the list stays at eight.
    actif.chiffrement = QStringLiteral("Actif");
    EXPECT_EQ(parametresConnexion(config, QStringLiteral("p=w d"), actif), attendu);
}

// The user in the first entry; the role and the encryption after the eight.
TEST(ParametresConnexion, UtilisateurRoleEtChiffrement)
{
    // Case is ignored and a combining accent counts as the composed letter, but "Desactive"
    // without accents is refused. The value must match as a whole: "Requis" followed by a second
    // line is refused, so that no extra line travels on with the setting.
    const struct {
        TAcces acces;
        QStringList attendus;  // the first entry, then those after the eight; empty: refused
    } cas[] = {
        {{"", "OPERATEUR", "CONFIGURATION_PDA", ""}, {"User_Name=OPERATEUR", "RoleName=CONFIGURATION_PDA"}},
        {{"", "SYSDBA", "", "Requis"}, {"User_Name=SYSDBA", "WireCrypt=Required"}},
        {{"", "SYSDBA", "", "requis"}, {"User_Name=SYSDBA", "WireCrypt=Required"}},
        {{"", "SYSDBA", "", "DÉSACTIVÉ"}, {"User_Name=SYSDBA", "WireCrypt=Disabled"}},
        // "é" as "e" and a combining accent, as some editors write it.
        {{"", "SYSDBA", "R", "De\u0301sactive\u0301"}, {"User_Name=SYSDBA", "RoleName=R", "WireCrypt=Disabled"}},
        {{"", "SYSDBA", "", "actif"}, {"User_Name=SYSDBA"}},
        {{"", "SYSDBA", "", "Desactive"}, {}},
        {{"", "SYSDBA", "", "Oui"}, {}},
        {{"", "SYSDBA", "", "Requis\nProviders = Engine12"}, {}},
    };
    TEnr_Config config;
    config.IPServeur = QStringLiteral("serveur/3050");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.acces.chiffrement.toStdString());
        if (c.attendus.isEmpty()) {
            try {
                parametresConnexion(config, QStringLiteral("secret"), c.acces);
                ADD_FAILURE() << "accepté";
            } catch (const std::runtime_error& e) {
                // The full text is compared: it lists the accepted words and does not repeat the
                // refused value.
                EXPECT_EQ(QString::fromUtf8(e.what()),
                          QStringLiteral("Le réglage Chiffrement du fichier de configuration n'est pas valide : "
                                         "Requis, Actif ou Désactivé attendu."));
            }
            continue;
        }
        const QStringList parametres = parametresConnexion(config, QStringLiteral("secret"), c.acces);
        // Fatal because first() and the slices below rely on the eight entries being there.
        ASSERT_GE(parametres.size(), 8);
        EXPECT_EQ(parametres.first(), c.attendus.first());
        // Entries two to eight must be the same as with default access, so the user, the role and
        // the encryption change nothing among them.
        EXPECT_EQ(parametres.mid(1, 7), parametresConnexion(config, QStringLiteral("secret")).mid(1, 7));
        // The role comes before the encryption when both are set; with neither, both sides are
        // empty lists.
        EXPECT_EQ(parametres.mid(8), c.attendus.mid(1));
    }
}

// The target is built from the Server and Database entries of the list, as server:database. A port
// stays in the server part, and an empty server leaves out the colon too.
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

// Applying brouiller twice must return the text, so one function serves both directions. The words
// include an empty one, one of 300 characters and one with a character outside the basic plane,
// which takes two UTF-16 units that must both survive.
TEST(MotDePasse, BrouillageEstSonPropreInverse)
{
    for (const QString& mot : {QString(), QStringLiteral("masterkey"), QStringLiteral("Été à 5€ !"),
                               QString(300, QChar(u'z')), QStringLiteral("\U0001F511cl\u00E9")}) {
        EXPECT_EQ(brouiller(brouiller(mot)), mot);
        QString decode;
        DecoderMotDePasse(versHexadecimal(brouiller(mot)), decode);
        EXPECT_EQ(decode, mot);
        // An empty word has nothing to scramble and equals its own result, so it is left out of
        // this check.
        if (!mot.isEmpty()) {
            EXPECT_NE(brouiller(mot), mot);
        }
    }
    // Each UTF-16 unit gives four uppercase digits, high byte first: A is 0041 and é is 00E9.
    EXPECT_EQ(versHexadecimal(QStringLiteral("A\u00E9")), QStringLiteral("004100E9"));
}

TEST(MotDePasse, ReglageMalFormeRefuseSansLeMontrer)
{
    const auto brouille = [](const QString& clair) { return versHexadecimal(brouiller(clair)); };
    // A valid setting consists of whole groups of four ASCII hexadecimal digits. "ABC" and "12345"
    // leave an incomplete group; "0x41", "+041" and the Arabic digit in the last text of that row
    // have four characters, and a lenient number parser might take them.
    const QString reglages[] = {
        "ABC", "00G1", "12345", "zzzzzzzz",
        // Found by fuzz_motdepasse: a space inside a group of four.
        "  03a8003a807f 03a807c0f4a  \n",
        "0x41", "+041", "0041-041", "004\u0661",
        // Well-formed hexadecimal that unscrambles to no usable text: unpaired
        // surrogates, a pair in the wrong order, a NUL that would cut the password.
        brouille(QString(QChar(0xD800))), brouille(QStringLiteral("ab") + QChar(0xDC00)),
        brouille(QString(QChar(0xDC00)) + QChar(0xD800)), brouille(QStringLiteral("mot") + QChar(0) + "passe"),
    };
    for (const QString& reglage : reglages) {
        // The marker shows that the output is written on success alone: a refused setting must not
        // leave a half-decoded password behind.
        QString motDePasse = QStringLiteral("inchangé");
        try {
            DecoderMotDePasse(reglage, motDePasse);
            ADD_FAILURE() << reglage.toStdString();
        } catch (const std::runtime_error& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.startsWith(QStringLiteral("Le réglage MotDePasse du fichier de configuration n'est pas valide")))
                << e.what();
            // The setting can be turned back into the password, so the message must not repeat it.
            // Trimming and ignoring case also catch a copy that was tidied up before being quoted.
            EXPECT_FALSE(message.contains(reglage.trimmed(), Qt::CaseInsensitive)) << e.what();
        }
        EXPECT_EQ(motDePasse, QStringLiteral("inchangé"));
    }
}

// Every deployed configuration file holds this form: a change of the
// scrambling must break this test, not the deployments.
TEST(MotDePasse, FormeEnregistreeFigee)
{
    struct Cas {
        const char16_t* motDePasse;
        const char* reglage;
    };
    // The lengths follow from four digits per UTF-16 unit: 9 characters give 36 digits, 11 give
    // 44. The second password has an accented letter, a hyphen and a digit.
    const Cas cas[] = {
        {u"masterkey", "0395A6E0E1A2E80CEBDBDC3598A57543EE8A"},
        {u"Clé-Pompe-7", "038607E60BA60F39128916F11A0E1E582188259F2940"},
    };
    for (const Cas& c : cas) {
        const QString motDePasse = QString::fromUtf16(c.motDePasse);
        EXPECT_EQ(versHexadecimal(brouiller(motDePasse)), QLatin1String(c.reglage));
        QString decode;
        DecoderMotDePasse(QLatin1String(c.reglage), decode);
        EXPECT_EQ(decode, motDePasse);
        // Decoding accepts lowercase digits although versHexadecimal writes uppercase ones.
        DecoderMotDePasse(QString::fromLatin1(c.reglage).toLower(), decode);
        EXPECT_EQ(decode, motDePasse);
    }
}

// Without a copy in the program's folder the bare name is returned, which leaves the search to the
// system's loader; with one, the full path. An empty file is enough here, because the function
// looks for the file and does not load it.
TEST(BibliothequeClient, PrefereCelleDuDossierDuProgramme)
{
    QTemporaryDir dossier;
    EXPECT_EQ(cheminBibliothequeClient(dossier.path()), QStringLiteral("libfbclient.so.2"));
    QFile(dossier.filePath(QStringLiteral("libfbclient.so.2"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(cheminBibliothequeClient(dossier.path()), dossier.filePath(QStringLiteral("libfbclient.so.2")));
}

TEST(Instructions, ChargementDeChaqueCategorie)
{
    // The texts follow the order of Categories, not of the PCDE_TYPE codes: the last two are types
    // 3 and 2. FIRST 1 keeps the subquery to one value even if a configuration holds an item
    // twice, and that value is null when the item is unused. In Firebird, the "+ 0" keeps the sort
    // from using an index on PCDE_ID.
    const char* attendu[] = {
        "SELECT ASE_ID, ASE_LIBELLE, (SELECT FIRST 1 PCDE_ID FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDDATA = ASE_ID "
        "AND PCDE_IDPDAC = -9223372036854775808 AND PCDE_TYPE = 0 ORDER BY PCDE_ID + 0) AS PCDE_ID FROM ARTICLE_SECTEUR ORDER BY ASE_LIBELLE",
        "SELECT GAR_ID, GAR_LIBELLE, (SELECT FIRST 1 PCDE_ID FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDDATA = GAR_ID "
        "AND PCDE_IDPDAC = -9223372036854775808 AND PCDE_TYPE = 1 ORDER BY PCDE_ID + 0) AS PCDE_ID FROM ARTICLE_GROUPE ORDER BY GAR_LIBELLE",
        "SELECT ART_ID, ART_NOM, (SELECT FIRST 1 PCDE_ID FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDDATA = ART_ID "
        "AND PCDE_IDPDAC = -9223372036854775808 AND PCDE_TYPE = 3 ORDER BY PCDE_ID + 0) AS PCDE_ID FROM ARTICLE ORDER BY ART_NOM",
        "SELECT FIL_ID, FIL_LIBELLE, (SELECT FIRST 1 PCDE_ID FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDDATA = FIL_ID "
        "AND PCDE_IDPDAC = -9223372036854775808 AND PCDE_TYPE = 2 ORDER BY PCDE_ID + 0) AS PCDE_ID FROM FILTRE ORDER BY FIL_LIBELLE",
    };
    // The smallest 64-bit identifier checks that the sign and all 19 digits reach the statement. A
    // category added to Categories needs its text in attendu, since the loop runs over the former.
    for (std::size_t i = 0; i < Categories.size(); ++i)
        EXPECT_EQ(TLecteur::instructionChargement(Categories[i], std::numeric_limits<qint64>::min()).texte(),
                  QLatin1String(attendu[i]));
}
