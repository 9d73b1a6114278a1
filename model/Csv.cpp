#include "model/Csv.h"

#include <QBuffer>
#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>

namespace csv {

QString ligne(const QStringList& champs)
{
    QString texte;
    for (qsizetype i = 0; i < champs.size(); ++i) {
        if (i > 0)
            texte += QLatin1Char(';');
        const QString& champ = champs[i];
        if (champ.contains(QLatin1Char(';')) || champ.contains(QLatin1Char('"')) ||
            champ.contains(QLatin1Char('\r')) || champ.contains(QLatin1Char('\n'))) {
            QString double_ = champ;
            double_.replace(QLatin1Char('"'), QLatin1String("\"\""));
            texte += QLatin1Char('"') + double_ + QLatin1Char('"');
        } else {
            texte += champ;
        }
    }
    return texte + QLatin1String("\r\n");
}

Ecriture::Ecriture(QIODevice& sortie) : m_sortie(sortie), m_tampon(marqueOrdreUtf8) {}

void Ecriture::ajouter(const QString& ligne)
{
    m_tampon += ligne.toUtf8();
    if (m_tampon.size() >= 1 << 16)
        vider();
}

void Ecriture::vider()
{
    if (m_sortie.write(m_tampon) != m_tampon.size())
        throw std::runtime_error(("Écriture impossible : " + m_sortie.errorString()).toStdString());
    m_tampon.clear();
}

namespace {

// Counts the lines of a file as its bytes come, in the file's code units
// (two bytes in UTF-16), and tells when one is too long.
class Lignes {
public:
    // Whether the line under way, from debut(), is longer than the limit.
    bool avancer(const QByteArray& octets)
    {
        if (m_unite == 0) {
            if (octets.size() < 2)
                return false;
            m_unite = octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF") ? 2 : 1;
            m_grosBoutiste = octets.startsWith("\xFE\xFF");
        }
        for (; m_i + m_unite <= octets.size(); m_i += m_unite) {
            const char16_t c = unite(octets, m_i);
            if (c == u'\n' || c == u'\r') {
                if (c == u'\r' || !m_retourAvant)
                    ++m_ligne;
                m_retourAvant = c == u'\r';
                m_debut = m_i + m_unite;
            } else {
                m_retourAvant = false;
                if (m_i + m_unite - m_debut > longueurMaximaleLigne)
                    return true;
            }
        }
        return false;
    }
    int ligne() const { return m_ligne; }
    qsizetype debut() const { return m_debut; }

private:
    char16_t unite(const QByteArray& octets, qsizetype i) const
    {
        const auto octet = [&](qsizetype j) { return char16_t(uchar(octets[j])); };
        if (m_unite == 1)
            return octet(i);
        return m_grosBoutiste ? char16_t(octet(i) << 8 | octet(i + 1)) : char16_t(octet(i + 1) << 8 | octet(i));
    }

    qsizetype m_unite = 0;  // unknown until two bytes are in
    bool m_grosBoutiste = false;
    qsizetype m_i = 0;
    qsizetype m_debut = 0;
    int m_ligne = 1;
    bool m_retourAvant = false;  // an LF right after a CR ends no other line
};

QString decoder(const QByteArray& octets, TEncodage& encodage)
{
    // The mark is left out here; a second one is a character of the text.
    const auto drapeaux = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    if (octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF")) {
        encodage = TEncodage::Utf16;
        QStringDecoder utf16(octets.startsWith("\xFE\xFF") ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                             drapeaux);
        return utf16(QByteArrayView(octets).sliced(2));
    }
    // A file that says it is UTF-8 is read as UTF-8, faults and all.
    const bool marque = octets.startsWith(marqueOrdreUtf8);
    QStringDecoder utf8(QStringConverter::Utf8, drapeaux);
    QString texte = utf8(QByteArrayView(octets).sliced(marque ? 3 : 0));
    if (marque || !utf8.hasError()) {
        encodage = TEncodage::Utf8;
        return texte;
    }
    encodage = TEncodage::Windows1252;
    return depuisWindows1252(octets);
}

class Lecteur {
public:
    explicit Lecteur(const QString& texte) : m_texte(texte) {}

    QList<TEnregistrement> tout()
    {
        QList<TEnregistrement> enregistrements;
        while (m_i < m_texte.size()) {
            if (finDeLigne()) {
                passerFinDeLigne();
                continue;
            }
            enregistrements << enregistrement();
        }
        return enregistrements;
    }

private:
    bool fini() const { return m_i >= m_texte.size(); }
    QChar courant() const { return m_texte[m_i]; }
    bool finDeLigne() const { return !fini() && (courant() == u'\n' || courant() == u'\r'); }

    // CRLF, LF or a lone CR.
    void passerFinDeLigne()
    {
        if (courant() == u'\r' && m_i + 1 < m_texte.size() && m_texte[m_i + 1] == u'\n')
            ++m_i;
        ++m_i;
        ++m_ligne;
    }

    TEnregistrement enregistrement()
    {
        TEnregistrement e;
        e.ligne = m_ligne;
        for (;;) {
            QString champ;
            // A ';' that ends the text leaves one empty field after it.
            const QString erreur = !fini() && courant() == u'"' ? champEntreGuillemets(champ, e) : champSimple(champ);
            if (!erreur.isEmpty()) {
                e.erreur = erreur;
                while (!fini() && !finDeLigne())
                    ++m_i;
            } else {
                e.champs << champ;
            }
            if (fini() || finDeLigne()) {
                if (!fini())
                    passerFinDeLigne();
                return e;
            }
            ++m_i;  // the ';'
        }
    }

    QString champSimple(QString& champ)
    {
        const qsizetype debut = m_i;
        while (!fini() && courant() != u';' && !finDeLigne()) {
            if (courant() == u'"')
                return QStringLiteral("guillemet dans un champ qui ne commence pas par un guillemet");
            ++m_i;
        }
        champ = m_texte.mid(debut, m_i - debut);
        return {};
    }

    // A quote left open would take the rest of the file: the record is then
    // that quote's line, and reading goes on at the next.
    QString champEntreGuillemets(QString& champ, TEnregistrement& e)
    {
        const qsizetype guillemet = m_i;
        const int ligneGuillemet = m_ligne;
        ++m_i;
        for (;;) {
            if (fini()) {
                m_i = guillemet;
                m_ligne = e.ligne = ligneGuillemet;
                return QStringLiteral("guillemet non fermé");
            }
            const QChar c = courant();
            if (c == u'"') {
                if (m_i + 1 < m_texte.size() && m_texte[m_i + 1] == u'"') {
                    champ += u'"';
                    m_i += 2;
                    continue;
                }
                ++m_i;
                if (!fini() && courant() != u';' && !finDeLigne())
                    return QStringLiteral("caractère après un guillemet fermant");
                return {};
            }
            // Line ends inside quotes belong to the field, and still count as lines.
            if (c == u'\n' || (c == u'\r' && !(m_i + 1 < m_texte.size() && m_texte[m_i + 1] == u'\n')))
                ++m_ligne;
            champ += c;
            ++m_i;
        }
    }

    const QString& m_texte;
    qsizetype m_i = 0;
    int m_ligne = 1;
};

}  // namespace

QString depuisWindows1252(QByteArrayView octets)
{
    static constexpr char16_t de80a9F[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    const auto typographie = [](char c) { return uchar(c) - 0x80u < 32u; };
    QString texte = QString::fromLatin1(octets);
    // Most labels have none: a scan of the bytes costs less than one of the text.
    if (std::none_of(octets.begin(), octets.end(), typographie))
        return texte;
    for (QChar& c : texte)
        if (c.unicode() - 0x80u < 32u)
            c = QChar(de80a9F[c.unicode() - 0x80]);
    return texte;
}

TLecture lire(QIODevice& entree, qint64 tailleMaximale)
{
    TLecture lecture;
    QByteArray octets;
    if (!entree.isSequential() && entree.size() <= tailleMaximale)
        octets.reserve(qsizetype(entree.size()));
    Lignes lignes;
    QByteArray bloc(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 lu = entree.read(bloc.data(), bloc.size());
        if (lu < 0)
            throw std::runtime_error(("Lecture impossible : " + entree.errorString()).toStdString());
        if (lu == 0)
            break;
        if (octets.size() + lu > tailleMaximale) {
            lecture.tropGrand = true;
            return lecture;
        }
        octets.append(bloc.constData(), qsizetype(lu));
        if (lignes.avancer(octets)) {
            lecture.ligneTropLongue = lignes.ligne();
            octets.truncate(lignes.debut());
            break;
        }
    }
    const QString texte = decoder(octets, lecture.encodage);
    octets = {};  // the records take the room of the text once more
    lecture.enregistrements = Lecteur(texte).tout();
    return lecture;
}

QList<TEnregistrement> lire(const QByteArray& octets)
{
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    return lire(tampon, octets.size()).enregistrements;
}

}  // namespace csv
