// The grouped read of a configuration against the load's own statements, on
// data made to trip it: equal, empty, NULL and blank labels, labels holding
// its separators and every Latin-1 byte, labels longer than one of its rows,
// empty tables, items held by several detail rows, extreme keys.

#include "db/LectureGroupee.h"
#include "db/Lecteur.h"
#include "Outils.h"

#include <limits>

namespace {

// The load's statement.
QString instructionDeReference(const TDefinitionCategorie& def, qint64 idPDAC)
{
    return TLecteur::instructionChargement(def, idPDAC).texte();
}

// The rows as the load reads them from its statements.
LignesChargement lireParLesInstructions(fb::Connexion& connexion, qint64 idPDAC)
{
    LignesChargement lignes;
    for (const TDefinitionCategorie& def : Categories) {
        fb::Transaction transaction(connexion, fb::Transaction::Mode::Lecture);
        fb::Requete requete(transaction);
        fb::lire(transaction, requete, [&] {
            requete.definirSql(fb::sqlLibre(instructionDeReference(def, idPDAC)));
            requete.ouvrir();
            const int cle = requete.indice(def.colonneCle);
            const int libelle = requete.indice(def.colonneLibelle);
            const int detail = requete.indice("PCDE_ID");
            for (; !requete.finDeDonnees(); requete.suivant()) {
                TEnr_Data item;
                item.IDData = requete.entier(cle);
                item.Libelle = requete.texte(libelle);
                if (!requete.estNul(detail))
                    item.idPCDE = detailLu(requete.entier(detail));
                lignes[std::size_t(def.categorie)].append(std::move(item));
            }
        });
    }
    return lignes;
}

// Each row as "key detail NULL?" and its label, for messages that show where two reads part.
QStringList decrire(const QList<TEnr_Data>& lignes)
{
    QStringList d;
    for (const TEnr_Data& e : lignes)
        d << QStringLiteral("%1 %2 %3 [%4]")
                 .arg(e.IDData)
                 .arg(e.idPCDE)
                 .arg(e.Libelle.isNull() ? QStringLiteral("NULL") : QStringLiteral("texte"))
                 .arg(QString::fromLatin1(e.Libelle.toLatin1().toHex()));
    return d;
}

void comparer(fb::Connexion& connexion, qint64 idPDAC)
{
    const LignesChargement attendu = lireParLesInstructions(connexion, idPDAC);
    const LignesChargement lu = lireGroupe(connexion, idPDAC);
    for (const TDefinitionCategorie& def : Categories) {
        SCOPED_TRACE(def.legende);
        EXPECT_EQ(decrire(lu[std::size_t(def.categorie)]), decrire(attendu[std::size_t(def.categorie)]));
    }
}

// A label of these Latin-1 bytes, as statement text.
QString octets(int debut, int fin)
{
    QStringList morceaux;
    for (int b = debut; b < fin; ++b)
        morceaux << QStringLiteral("ASCII_CHAR(%1)").arg(b);
    return morceaux.join(QStringLiteral(" || "));
}

class LectureGroupee : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        QStringList sql{
            "INSERT INTO STATION VALUES (1, 'Nord')",
            "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)",
            "INSERT INTO PDA_CONFIGURATION VALUES (11, 1)",
            // Equal labels, an empty one, a NULL one, blanks, the separators of the grouped rows.
            "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Boissons')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'Boissons')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (3, '')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (4, NULL)",
            "INSERT INTO ARTICLE_SECTEUR VALUES (5, '   ')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (6, 'Boissons')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (7, '12,-3:4,5:')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (8, '-')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (9, NULL)",
            "INSERT INTO ARTICLE_SECTEUR VALUES (-9223372036854775807, 'Clé la plus basse')",
            "INSERT INTO ARTICLE_SECTEUR VALUES (9223372036854775807, 'Clé la plus haute')",
            // Groups: none. Articles: equal labels and items held by several rows.
            "INSERT INTO ARTICLE VALUES (1, 'Café')",
            "INSERT INTO ARTICLE VALUES (2, 'Café')",
            "INSERT INTO ARTICLE VALUES (3, 'Thé ')",
            "INSERT INTO ARTICLE VALUES (4, 'Thé')",
            "INSERT INTO FILTRE VALUES (1, 'Été')",
            // Configuration 10: sector 1 by two rows (the lowest one read), sector 2 held for
            // good by key 0, sector 4 by a negative key, sector 5 by the lowest key of all.
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (50, 10, 0, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (30, 10, 0, 1)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (0, 10, 0, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (-4, 10, 0, 4)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (-9223372036854775808, 10, 0, 5)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (60, 10, 0, 9223372036854775807)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (61, 10, 3, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (62, 10, 3, 2)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (63, 10, 2, 1)",
            // Rows of another category or configuration never count for the item.
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (70, 10, 1, 3)",
            "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (71, 11, 3, 1)",
        };
        // Every Latin-1 byte, NUL included, fifty to a label.
        for (int debut = 0; debut < 256; debut += 50)
            sql << QStringLiteral("INSERT INTO ARTICLE VALUES (%1, %2)").arg(100 + debut).arg(octets(debut, std::min(256, debut + 50)));
        serveur::executer(sql);
        connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres());
    }

    fb::Connexion connexion;
};

}  // namespace

TEST_F(LectureGroupee, LitLesLignesDesInstructionsDuChargement)
{
    // A configuration with rows, one without, one that does not exist.
    for (qint64 idPDAC : {10, 11, 12}) {
        SCOPED_TRACE(idPDAC);
        comparer(connexion, idPDAC);
    }
    // The fixture shows what it is meant to: an empty category, NULL labels, the lowest of two keys.
    const LignesChargement lu = lireGroupe(connexion, 10);
    EXPECT_TRUE(lu[std::size_t(TCategorie::Groupe)].isEmpty());
    EXPECT_EQ(lu[std::size_t(TCategorie::Secteur)].size(), 11);
    EXPECT_EQ(std::count_if(lu[0].begin(), lu[0].end(), [](const TEnr_Data& e) { return e.Libelle.isNull(); }), 2);
    EXPECT_EQ(std::find_if(lu[0].begin(), lu[0].end(), [](const TEnr_Data& e) { return e.IDData == 1; })->idPCDE, 30);
}

TEST_F(LectureGroupee, UnLibelleTropLongPourUneRangeeSePoursuitSurLesSuivantes)
{
    // Labels as long as a column can hold, around the length where the
    // server writes them piece by piece, and the last one ending in blanks.
    serveur::executer({"ALTER TABLE ARTICLE ALTER COLUMN ART_NOM TO ART_NOM_REEL",
                       "ALTER TABLE ARTICLE ADD ART_NOM COMPUTED BY (CASE ART_ID "
                       "WHEN 1 THEN RPAD('', 32765, 'ab' || ART_ID) "
                       "WHEN 2 THEN RPAD('', 30000, 'cd') "
                       "WHEN 3 THEN RPAD('', 30001, 'ef') "
                       "WHEN 4 THEN RPAD(ASCII_CHAR(255), 32000, ' ') "
                       "ELSE ART_NOM_REEL END)"});
    struct Retablir {
        ~Retablir()
        {
            serveur::executer({"ALTER TABLE ARTICLE DROP ART_NOM"});
            serveur::executer({"ALTER TABLE ARTICLE ALTER COLUMN ART_NOM_REEL TO ART_NOM"});
        }
    } retablir;
    fb::Connexion apres;
    apres.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres());
    comparer(apres, 10);
    const LignesChargement lu = lireGroupe(apres, 10);
    const auto longueur = [&](qint64 cle) {
        const QList<TEnr_Data>& a = lu[std::size_t(TCategorie::Article)];
        return std::find_if(a.begin(), a.end(), [&](const TEnr_Data& e) { return e.IDData == cle; })->Libelle.size();
    };
    EXPECT_EQ(longueur(1), 32765);
    EXPECT_EQ(longueur(4), 32000);
}

TEST(Instantane, VoitLaBaseCommeAuDebutDeLaTransaction)
{
    serveur::vider();
    serveur::executer({"INSERT INTO STATION VALUES (1, 'Nord')"});
    fb::Connexion connexion;
    connexion.ouvrir(QStringLiteral("libfbclient.so.2"), serveur::parametres());
    const auto compter = [](fb::Transaction& t) {
        fb::Requete r(t);
        r.definirSql(fb::Sql("SELECT COUNT(*) FROM STATION"));
        r.ouvrir();
        const qint64 n = r.entier(0);
        r.liberer();
        return n;
    };
    // A table of the two read modes: what each sees of a commit made after it started.
    const std::pair<fb::Transaction::Mode, qint64> cas[] = {{fb::Transaction::Mode::Instantane, 1},
                                                            {fb::Transaction::Mode::Lecture, 2}};
    qint64 station = 2;
    for (const auto& [mode, vues] : cas) {
        serveur::executer({"DELETE FROM STATION WHERE STA_ID > 1"});
        fb::Transaction t(connexion, mode);
        t.demarrer();
        EXPECT_EQ(compter(t), 1);
        serveur::executer({QStringLiteral("INSERT INTO STATION VALUES (%1, 'Sud')").arg(station++)});
        EXPECT_EQ(compter(t), vues);
        t.valider();
    }
}
