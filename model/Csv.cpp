#include "model/Csv.h"

#include <QStringDecoder>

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
            const QString erreur = !fini() && courant() == u'"' ? champEntreGuillemets(champ) : champSimple(champ);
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

    QString champEntreGuillemets(QString& champ)
    {
        ++m_i;
        for (;;) {
            if (fini())
                return QStringLiteral("guillemet non fermé");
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

QList<TEnregistrement> lire(const QByteArray& octets)
{
    QStringDecoder decodeur(QStringConverter::encodingForData(octets).value_or(QStringConverter::Utf8));
    QString texte = decodeur(octets);
    if (texte.startsWith(QChar(0xFEFF)))
        texte.remove(0, 1);
    return Lecteur(texte).tout();
}

}  // namespace csv
