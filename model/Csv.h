#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated values as French spreadsheet programs write and read them:
// RFC 4180 quoting with ';' between fields.
namespace csv {

// Spreadsheet programs on Windows read a file as UTF-8 only when it starts with it.
inline constexpr char marqueOrdreUtf8[] = "\xEF\xBB\xBF";

// No export comes near it; a file of one huge line would fill the memory.
inline constexpr qsizetype longueurMaximaleLigne = 64 * 1024;

// The text French Windows programs write: ISO8859_1 but for 0x80-0x9F, which
// hold ’ œ Œ € … and the typographic quotes. The five bytes Windows-1252
// leaves undefined keep their code.
QString depuisWindows1252(QByteArrayView octets);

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
    int ligne = 0;  // the line it starts on, from 1; that of the quote left open
    QStringList champs;
    QString erreur;  // why it is malformed; empty when it is not
};

enum class TEncodage { Utf8, Utf16, Windows1252 };

struct TLecture {
    QList<TEnregistrement> enregistrements;
    TEncodage encodage = TEncodage::Utf8;
    // The first line longer than longueurMaximaleLigne, where reading
    // stopped: the records end before it. 0 when there is none.
    int ligneTropLongue = 0;
    // More bytes than allowed: nothing is decoded.
    bool tropGrand = false;
};

// The records of a file: UTF-8 with or without its byte-order mark, UTF-16
// with it, or Windows-1252 when it is not valid UTF-8; lines end with CRLF,
// LF or CR. A malformed record carries its error and reading goes on at the
// next line (after an unclosed quote, at the line after the quote's). Empty
// lines give no record. Reads no further than a line that is too long, or
// than tailleMaximale bytes; a device that fails throws.
TLecture lire(QIODevice& entree, qint64 tailleMaximale);
// The records of bytes already in memory, read the same way.
QList<TEnregistrement> lire(const QByteArray& octets);

}  // namespace csv
