// Prints the MotDePasse value of the configuration file for the password
// given on the first line of standard input. Typed at a terminal, the
// password is not echoed.

#include "demarrage/MotDePasse.h"

#include <QTextStream>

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

}  // namespace

int main()
{
    QTextStream entree(stdin);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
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
