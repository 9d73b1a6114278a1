// Built by ctest once per CAS (tests/CMakeLists.txt): case 0 must build, every
// other case must be refused by the compiler or the linker, with the message
// the test expects.

#include "db/Firebird.h"

void executer(fb::Requete& requete, const QString& libelle, const char* texte);

void executer(fb::Requete& requete, const QString& libelle, const char* texte)
{
#if CAS == 0
    // Fixed text and integers.
    requete.definirSql(fb::Sql("DELETE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_ID = ") << qint64(-5) << " AND 1 = "
                                                                                          << 1);
    (void)libelle;
    (void)texte;
#elif CAS == 1
    // A label read from the database.
    requete.definirSql(fb::Sql("SELECT 1 FROM ARTICLE WHERE ART_NOM = ") << libelle);
    (void)texte;
#elif CAS == 2
    // A text known only when the program runs.
    requete.definirSql(fb::Sql(texte));
    (void)libelle;
#elif CAS == 3
    // A text that the program can change.
    static char tampon[] = "SELECT 1 FROM RDB$DATABASE";
    requete.definirSql(fb::Sql(tampon));
    (void)libelle;
    (void)texte;
#elif CAS == 4
    // A string directly.
    requete.definirSql(libelle);
    (void)texte;
#elif CAS == 5
    // The door kept for the tests, from code built like the program.
    requete.definirSql(fb::sqlLibre(libelle));
    (void)texte;
#endif
}

int main(int argc, char* argv[])
{
    fb::Connexion connexion;
    fb::Transaction transaction(connexion, fb::Transaction::Mode::Lecture);
    fb::Requete requete(transaction);
    if (argc > 1)
        executer(requete, QString::fromLocal8Bit(argv[1]), argv[1]);
    return 0;
}
