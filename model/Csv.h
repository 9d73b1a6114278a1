#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated values as French spreadsheet programs write and read them:
// RFC 4180 quoting with ';' between fields.
namespace csv {

// Spreadsheet programs on Windows read a file as UTF-8 only when it starts with it.
inline constexpr char marqueOrdreUtf8[] = "\xEF\xBB\xBF";

// One record ended by CRLF; a field is quoted when it holds ';', '"', CR or LF.
QString ligne(const QStringList& champs);

// A file of records written by blocks, with the byte-order mark; a device that
// refuses them throws.
class Ecriture {
public:
    explicit Ecriture(QIODevice& sortie);
    void ajouter(const QString& ligne);
    // Writes what is left; to call once the last line is in.
    void vider();

private:
    QIODevice& m_sortie;
    QByteArray m_tampon;
};

struct TEnregistrement {
    int ligne = 0;  // the line it starts on, from 1
    QStringList champs;
    QString erreur;  // why it is malformed; empty when it is not
};

// The records of a file, UTF-8 or, with their byte-order mark, UTF-16; lines
// end with CRLF or LF. A malformed record carries its error and reading goes
// on at the next line. Empty lines give no record.
QList<TEnregistrement> lire(const QByteArray& octets);

}  // namespace csv
