// Prints the MotDePasse value of the configuration file for the password
// given on the first line of standard input. Typed at a terminal, the
// password is not echoed. Takes --help and --version, and no argument.

#include "demarrage/MotDePasse.h"

#include <QTextStream>

#include <optional>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Turns the terminal's echo off for its lifetime, as passwd does; does
// nothing when standard input is not a terminal.
class SansEcho {
public:
    SansEcho()
    {
#ifdef Q_OS_UNIX
        m_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_avant) == 0;
        if (m_terminal) {
            termios muet = m_avant;
            muet.c_lflag &= ~tcflag_t(ECHO);
            muet.c_lflag |= ECHONL;
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &muet);
        }
#endif
    }
    ~SansEcho()
    {
#ifdef Q_OS_UNIX
        if (m_terminal)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_avant);
#endif
    }
    SansEcho(const SansEcho&) = delete;
    SansEcho& operator=(const SansEcho&) = delete;

    bool terminal() const { return m_terminal; }

private:
    bool m_terminal = false;
#ifdef Q_OS_UNIX
    termios m_avant{};
#endif
};

// What the command line may hold; anything else is refused without being
// repeated, since it may be the password itself.
std::optional<int> traiterArguments(int argc, char* argv[], QTextStream& sortie, QTextStream& erreurs)
{
    if (argc == 1)
        return std::nullopt;
    const QString option = QString::fromLocal8Bit(argv[1]);
    if (argc == 2 && (option == QLatin1String("--help") || option == QLatin1String("-h"))) {
        sortie << "Utilisation : brouiller-motdepasse [-h|--help] [-v|--version]\n"
                  "Lit un mot de passe sur la première ligne de l'entrée standard, sans l'afficher quand\n"
                  "c'est un terminal, et écrit la valeur de la clé MotDePasse du fichier de configuration\n"
                  "de configuration-pda : le mot de passe brouillé, pas chiffré.\n"
                  "\n"
                  "Options :\n"
                  "  -h, --help     Afficher cette aide.\n"
                  "  -v, --version  Afficher la version.\n"
                  "\n"
                  "Statut de sortie : 0 quand la valeur est écrite, 1 après un message d'erreur.\n";
        return 0;
    }
    if (argc == 2 && (option == QLatin1String("--version") || option == QLatin1String("-v"))) {
        sortie << "brouiller-motdepasse " PDA_VERSION "\n";
        return 0;
    }
    erreurs << "brouiller-motdepasse : argument refusé, rien n'est écrit ; le mot de passe se lit sur l'entrée "
               "standard, jamais sur la ligne de commande (voir --help).\n";
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QTextStream entree(stdin);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    if (const std::optional<int> statut = traiterArguments(argc, argv, sortie, erreurs))
        return *statut;
    QString motDePasse;
    {
        SansEcho sansEcho;
        if (sansEcho.terminal())
            erreurs << "Mot de passe : " << Qt::flush;
        motDePasse = entree.readLine();
    }
    if (motDePasse.isEmpty()) {
        erreurs << "brouiller-motdepasse : mot de passe vide, rien n'est écrit.\n";
        return 1;
    }
    sortie << versHexadecimal(brouiller(motDePasse)) << '\n';
    return 0;
}
