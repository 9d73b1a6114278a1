// Only in pda_sql_libre, linked by the tests and the benchmark, never by the program.

#include "db/Sql.h"

namespace fb {

Sql sqlLibre(const QString& texte)
{
    return Sql(Sql::Libre{}, texte);
}

}  // namespace fb
