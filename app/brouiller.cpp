// Prints the MotDePasse value of the configuration file for the password
// given on the first line of standard input.

#include "app/MotDePasse.h"

#include <QTextStream>

int main()
{
    QTextStream entree(stdin);
    QTextStream sortie(stdout);
    const QString motDePasse = entree.readLine();
    sortie << versHexadecimal(brouiller(motDePasse)) << '\n';
    return 0;
}
