#pragma once

// The text of a statement, built only from text fixed when the program is
// compiled and from integers: no label, setting or file content can reach
// it. Anything else does not compile.

#include <QString>
#include <QtGlobal>

namespace fb {

// Text known at compile time: a literal, or a constant of the program. The
// consteval constructor reads every character, which only compiles for text
// whose content is itself a constant.
class TexteFixe {
public:
    consteval TexteFixe(const char* texte) : m_texte(texte)
    {
        for (const char* c = texte; *c; ++c) {
            if (*c < ' ' || *c > '~')
                throw "les instructions s'écrivent en ASCII imprimable";
        }
    }
    const char* texte() const { return m_texte; }

private:
    const char* m_texte;
};

class Sql {
public:
    Sql(TexteFixe debut) : m_texte(QLatin1String(debut.texte())) {}

    Sql& operator<<(TexteFixe suite)
    {
        m_texte += QLatin1String(suite.texte());
        return *this;
    }
    // Plain decimal, with a leading minus sign when negative.
    Sql& operator<<(qint64 nombre)
    {
        m_texte += QString::number(nombre);
        return *this;
    }

    const QString& texte() const { return m_texte; }

    friend Sql sqlLibre(const QString& texte);

private:
    struct Libre {};
    Sql(Libre, const QString& texte) : m_texte(texte) {}

    QString m_texte;
};

// Any text as a statement, for the tests and the benchmark. Defined in the
// library pda_sql_libre, which the program does not link: calling it from the
// program's code does not build.
Sql sqlLibre(const QString& texte);

}  // namespace fb
