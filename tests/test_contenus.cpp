// What the database may hold beyond the ordinary: NULL and empty names,
// labels of the full column length and of every byte, the typography of
// Windows programs among them, duplicate
// and orphan detail rows, negative and extreme keys, a category of 100,000
// items. Loads show it as it is, saves write only keys, nothing crashes.

#include "Outils.h"

#include "model/Csv.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

namespace {

// Detail rows of a configuration as "type:key", sorted by type then key (here,
// not by the server: its index order misplaces the lowest 64-bit integer).
QStringList details(qint64 idPDAC)
{
    // The keys are read without DISTINCT, so two rows with the same type and key give two equal
    // entries here. A comparison with this list therefore also catches a duplicate row that a save
    // left behind.
    QStringList lignes;
    for (qint64 type : serveur::entiers(
             QStringLiteral("SELECT DISTINCT PCDE_TYPE FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 ORDER BY 1")
                 .arg(idPDAC))) {
        QList<qint64> cles = serveur::entiers(
            QStringLiteral("SELECT PCDE_IDDATA FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_IDPDAC = %1 AND PCDE_TYPE = %2")
                .arg(idPDAC)
                .arg(type));
        std::sort(cles.begin(), cles.end());
        for (qint64 cle : cles)
            lignes << QStringLiteral("%1:%2").arg(type).arg(cle);
    }
    return lignes;
}

// A label as a Firebird expression of its character codes, whatever they are.
QString expression(const QString& libelle)
{
    QStringList codes;
    // "AB" becomes ASCII_CHAR(65) || ASCII_CHAR(66), so quotes and percent signs in a label never
    // reach the SQL text as such. The label must not be empty, since no codes would give no
    // expression, and its codes must fit in one byte.
    for (QChar c : libelle)
        codes << QStringLiteral("ASCII_CHAR(%1)").arg(c.unicode());
    return codes.join(QStringLiteral(" || "));
}

// Every label of a category's items, by key.
QMap<qint64, QString> libellesParCle(const TCategorieDonnees& cat)
{
    // Elements that share a key collapse into one entry, the last one winning, so the size of this
    // map counts distinct keys, not elements.
    QMap<qint64, QString> resultat;
    for (const TEnr_Data& e : cat.elements)
        resultat.insert(e.IDData, e.Libelle);
    return resultat;
}

// Each test inserts its rows first, then calls ChargerStations, moves items with ajouter and
// retirer, saves with EnregistrerConfiguration and reads the table back through details. Tests
// that never call afficher work on configuration 10, which the load puts on display.
class Contenus : public testing::Test {
protected:
    void SetUp() override
    {
        serveur::vider();
        // The tests count on these keys: station 1 is the only station until a test adds more, and
        // configuration 10 starts with no detail rows.
        serveur::executer({"INSERT INTO STATION VALUES (1, 'Nord')", "INSERT INTO PDA_CONFIGURATION VALUES (10, 1)"});
    }

    void ajouter(TCategorie c, int ligne)
    {
        // The move acts on the source list's selection, so the row must be selected first. The row
        // is a position in the list as it stands now: once an item leaves, the next one takes its
        // place, and repeated calls with row 0 empty the list.
        poste.cat(c).dispo.selectionner(ligne);
        poste.pda.donnees.DeplacerElement(poste.cat(c).dispo, poste.cat(c).util);
    }
    void retirer(TCategorie c, int ligne)
    {
        poste.cat(c).util.selectionner(ligne);
        poste.pda.donnees.DeplacerElement(poste.cat(c).util, poste.cat(c).dispo);
    }

    // GoogleTest builds a new fixture for each test and does so before SetUp runs, so this object
    // exists before the rows do. Nothing a test inserts is seen until it loads the stations.
    Poste poste;
};

}  // namespace

// NULL and the empty string are both expected as an empty text, so several rows look alike here
// and only their keys tell them apart.
TEST_F(Contenus, NomsEtLibellesNulsOuVides)
{
    serveur::executer({
        "INSERT INTO STATION VALUES (2, NULL)",
        "INSERT INTO STATION VALUES (3, '')",
        "INSERT INTO PDA_CONFIGURATION VALUES (20, 2)",
        "INSERT INTO PDA_CONFIGURATION VALUES (30, 3)",
        "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'Boissons')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (2, NULL)",
        "INSERT INTO ARTICLE_SECTEUR VALUES (3, '')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (4, NULL)",
        "INSERT INTO ARTICLE VALUES (1, NULL)",
        "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000001, 20, 0, 4)",
    });
    poste.pda.ChargerStations();
    ASSERT_TRUE(poste.messages.isEmpty());
    // Keyed by configuration, because two of the three stations have the same empty name and a
    // list of names could not show which is which.
    QMap<qint64, QString> noms;
    for (const TEnr_Data& s : poste.pda.donnees.lstStation)
        noms.insert(s.IDPDAC, s.Libelle);
    EXPECT_EQ(noms, (QMap<qint64, QString>{{10, "Nord"}, {20, ""}, {30, ""}}));
    EXPECT_EQ(textes(poste.pda.donnees.tvStation).size(), 3);

    // The nameless stations show their own configuration.
    poste.afficher(20);
    TCategorieDonnees& secteur = poste.cat(TCategorie::Secteur);
    ASSERT_EQ(secteur.elements.size(), 4);
    EXPECT_EQ(textes(secteur.util), QStringList{""});
    // Sectors 2, 3 and 4 all read as an empty text, so the text alone does not prove that the used
    // one is sector 4. The list entry holds an index into elements, which leads to the key.
    EXPECT_EQ(secteur.elements[secteur.util.entree(0).element].IDData, 4);
    EXPECT_EQ(textes(secteur.dispo), (QStringList{"", "", "Boissons"}));  // NULL sorts first, then ''
    EXPECT_EQ(textes(poste.cat(TCategorie::Article).dispo), QStringList{""});

    // Unnamed items move and save like any other.
    for (int i = 0; i < 2; ++i)
        ajouter(TCategorie::Secteur, 0);
    // Row 0 of the used list is still sector 4 after the two additions. Its row is the one
    // deleted, which leaves 0:2 and 0:3 in the table.
    retirer(TCategorie::Secteur, 0);
    ajouter(TCategorie::Article, 0);
    poste.pda.EnregistrerConfiguration(false);
    EXPECT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    EXPECT_EQ(details(20), (QStringList{"0:2", "0:3", "3:1"}));
    // Configuration 30 has an empty station name too, and must not pick up what was just saved for
    // 20.
    poste.afficher(30);
    EXPECT_EQ(poste.cat(TCategorie::Secteur).util.taille(), 0);
}

TEST_F(Contenus, LibellesExactsSurToutLeJeuDeCaracteres)
{
    // Every byte, in labels of at most 60 characters; then labels of the full
    // column length, of the highest code, of blanks, of SQL syntax. Each reads
    // back as Windows-1252 (which changes only 0x80-0x9F).
    QStringList libelles;
    // Steps of 60 give five labels: codes 0-59, 60-119, 120-179, 180-239, and a last one of only
    // 16 characters, 240-255, which is why the inner bound is capped at 256.
    for (int debut = 0; debut < 256; debut += 60) {
        QString libelle;
        for (int code = debut; code < qMin(debut + 60, 256); ++code)
            libelle += QChar(char16_t(code));
        libelles << libelle;
    }
    libelles << QString(60, QChar(u'ÿ')) << QStringLiteral("  deux blancs devant et derrière  ")
             << QStringLiteral("x'); DELETE FROM ARTICLE_SECTEUR; --") << QStringLiteral("\"%1\" ? :p \\n");
    // Codes 0xA0 to 0xDB lie above the range that Windows-1252 changes, so the name can be
    // compared below without conversion.
    QString station;
    for (int i = 0; i < 60; ++i)
        station += QChar(char16_t(0xA0 + i));

    // No WHERE clause is needed, as SetUp leaves a single station.
    QStringList sql = {QStringLiteral("UPDATE STATION SET STA_NOM = %1").arg(expression(station))};
    for (const TDefinitionCategorie& def : Categories) {
        for (int i = 0; i < libelles.size(); ++i)
            sql << QStringLiteral("INSERT INTO %1 VALUES (%2, %3)")
                       .arg(QLatin1String(def.table))
                       .arg(i + 1)
                       .arg(expression(libelles[i]));
    }
    // The article's label column is the longest.
    QString article;
    // 80 characters, from 0xFF down to 0xB0, again clear of 0x80-0x9F. Key 100 cannot clash with
    // the keys counted from 1 above.
    for (int i = 0; i < 80; ++i)
        article += QChar(char16_t(0xFF - i));
    sql << QStringLiteral("INSERT INTO ARTICLE VALUES (100, %1)").arg(expression(article));
    serveur::executer(sql);

    poste.pda.ChargerStations();
    ASSERT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    EXPECT_EQ(textes(poste.pda.donnees.tvStation), QStringList{station});
    for (TCategorieDonnees& cat : poste.pda.donnees.categories()) {
        QMap<qint64, QString> stockes;
        for (int i = 0; i < libelles.size(); ++i)
            stockes.insert(i + 1, libelles[i]);
        if (cat.def.categorie == TCategorie::Article)
            stockes.insert(100, article);
        // Each character goes back to the byte it was stored as, then is read as Windows-1252:
        // code 0x80 is stored as byte 0x80 and expected as €.
        QMap<qint64, QString> attendu;
        for (auto l = stockes.cbegin(); l != stockes.cend(); ++l)
            attendu.insert(l.key(), csv::depuisWindows1252(l.value().toLatin1()));
        EXPECT_EQ(libellesParCle(cat), attendu) << cat.def.legende;
        // The lists show the same texts, in label order (the bytes' order).
        QStringList tries = stockes.values();
        // Sorting comes before the conversion, while each character still equals its byte.
        // Afterwards byte 0x80 would be € (U+20AC) and compare above ÿ (0xFF), which is not the
        // order of the bytes.
        std::sort(tries.begin(), tries.end());
        for (QString& t : tries)
            t = csv::depuisWindows1252(t.toLatin1());
        EXPECT_EQ(textes(cat.dispo), tries) << cat.def.legende;
    }

    // Saving writes keys only: every item of every category, then none.
    for (TCategorieDonnees& cat : poste.pda.donnees.categories()) {
        while (cat.dispo.taille() > 0)
            ajouter(cat.def.categorie, 0);
    }
    poste.pda.EnregistrerConfiguration(false);
    EXPECT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    // Nine labels in each of four categories, plus the article with key 100, make 37 rows.
    EXPECT_EQ(details(10).size(), 4 * libelles.size() + 1);
    for (TCategorieDonnees& cat : poste.pda.donnees.categories()) {
        while (cat.util.taille() > 0)
            retirer(cat.def.categorie, 0);
    }
    poste.pda.EnregistrerConfiguration(false);
    EXPECT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    EXPECT_TRUE(details(10).isEmpty());
    // Removing items from the configuration leaves the items themselves in place, and the label
    // that contains a DELETE on this very table was stored as plain text.
    EXPECT_EQ(libellesParCle(poste.cat(TCategorie::Secteur)).size(), libelles.size());
}

// Labels as the workstations' Windows programs store them, their typography
// in the bytes 0x80-0x9F: shown as those characters, and found by the finds
// as the keyboard types them.
TEST_F(Contenus, TypographieDesPostesWindows)
{
    // The bytes travel as a hexadecimal literal marked with their character set, so "Pain" is sent
    // as x'5061696e' and bytes above 0x7F reach the column unchanged.
    const auto octets = [](const QByteArray& libelle) {
        return QStringLiteral("_ISO8859_1 x'%1'").arg(QString::fromLatin1(libelle.toHex()));
    };
    // Some literals are split because a C++ hexadecimal escape takes in every hexadecimal digit
    // that follows: unsplit, \x92 before "Austerlitz" would swallow the A as well.
    serveur::executer({
        QStringLiteral("UPDATE STATION SET STA_NOM = %1").arg(octets("Gare d\x92" "Austerlitz")),
        QStringLiteral("INSERT INTO ARTICLE VALUES (1, %1)").arg(octets("Pain d\x92\xE9pice")),
        QStringLiteral("INSERT INTO ARTICLE VALUES (2, %1)").arg(octets("\x8Cufs frais")),
        QStringLiteral("INSERT INTO ARTICLE VALUES (3, %1)").arg(octets("C\x9Cur de b\x9Cuf")),
        QStringLiteral("INSERT INTO ARTICLE VALUES (4, %1)").arg(octets("\x93" "Bio\x94 \x96 2 \x80")),
        QStringLiteral("INSERT INTO ARTICLE VALUES (5, %1)").arg(octets("Cr\xE8me br\xFBl\xE9" "e\x85")),
        QStringLiteral("INSERT INTO ARTICLE VALUES (6, %1)").arg(octets("Octet \x81 ind\xE9" "fini")),
        QStringLiteral("INSERT INTO ARTICLE VALUES (7, %1)").arg(octets("Oeuf dur")),
    });
    poste.pda.ChargerStations();
    ASSERT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    EXPECT_EQ(textes(poste.pda.donnees.tvStation), QStringList{"Gare d’Austerlitz"});

    // In the server's order, that of the bytes.
    TListe& dispo = poste.cat(TCategorie::Article).dispo;
    // By bytes, "Cr" (0x72) comes before "Cœ" (0x9C), and "Oc" before "Oe". The labels that start
    // with Œ (0x8C) and “ (0x93) come after every plain letter.
    EXPECT_EQ(textes(dispo), (QStringList{"Crème brûlée…", "Cœur de bœuf", "Octet \u0081 indéfini", "Oeuf dur",
                                          "Pain d’épice", "Œufs frais", "“Bio” – 2 €"}));
    // A find ignores case and accents, and treats œ and oe, or curly and straight quotes, as
    // equal. "oeuf" therefore finds three labels, while the s of "ŒUFS" leaves only one.
    const struct {
        const char* texte;
        QStringList montrees;
    } recherches[] = {
        {"oeuf", {"Cœur de bœuf", "Oeuf dur", "Œufs frais"}},
        {"ŒUFS", {"Œufs frais"}},
        {"coeur", {"Cœur de bœuf"}},
        {"pain d'epice", {"Pain d’épice"}},
        {"\"bio\"", {"“Bio” – 2 €"}},
        {"€", {"“Bio” – 2 €"}},
        {"brulee…", {"Crème brûlée…"}},
    };
    for (const auto& r : recherches) {
        SCOPED_TRACE(r.texte);
        // Each find starts again from the whole list: "pain d'epice" must show a label that the
        // find before it had hidden.
        dispo.rechercher(QString::fromUtf8(r.texte));
        EXPECT_EQ(montrees(dispo), r.montrees);
    }
}

TEST_F(Contenus, DetailsEnDoubleEtOrphelins)
{
    serveur::executer({
        "INSERT INTO ARTICLE_SECTEUR VALUES (1, 'S1')",
        "INSERT INTO ARTICLE_SECTEUR VALUES (2, 'S2')",
        "INSERT INTO ARTICLE_GROUPE VALUES (1, 'G1')",
        // Sector 1 twice in configuration 10.
        "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000001, 10, 0, 1)",
        "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000002, 10, 0, 1)",
        // Orphans: an item that no longer exists, a category code that does not.
        "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000003, 10, 0, 999)",
        "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000004, 10, 7, 2)",
        "INSERT INTO PDA_CONFIGURATION_DETAIL VALUES (1000005, 10, 3, 1)",
    });
    poste.pda.ChargerStations();
    TCategorieDonnees& secteur = poste.cat(TCategorie::Secteur);
    // The two detail rows of sector 1 must not make it appear twice among the elements.
    ASSERT_EQ(secteur.elements.size(), 2);
    EXPECT_EQ(textes(secteur.util), QStringList{"S1"});
    // Either row may be the one kept in memory, so the test accepts both keys.
    const qint64 charge = secteur.elements[0].idPCDE;
    EXPECT_TRUE(charge == 1000001 || charge == 1000002) << charge;
    EXPECT_EQ(textes(secteur.dispo), QStringList{"S2"});
    EXPECT_EQ(textes(poste.cat(TCategorie::Groupe).dispo), QStringList{"G1"});
    EXPECT_EQ(poste.cat(TCategorie::Article).elements.size(), 0);

    // Removing the item deletes both its rows; the orphans stay untouched.
    retirer(TCategorie::Secteur, 0);
    ajouter(TCategorie::Groupe, 0);
    poste.pda.EnregistrerConfiguration(false);
    EXPECT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    // Before the save the table held 0:1 twice, 0:999, 3:1 and 7:2. Deleting only the row whose
    // key was loaded would leave one 0:1 in this list.
    EXPECT_EQ(details(10), (QStringList{"0:999", "1:1", "3:1", "7:2"}));
    EXPECT_TRUE(textes(secteur.util).isEmpty());
    EXPECT_EQ(textes(secteur.dispo), (QStringList{"S1", "S2"}));
}

TEST_F(Contenus, ClesNegativesEtExtremes)
{
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    // The lowest key serves as both station and configuration. That station also owns
    // configuration -1, while the highest key belongs to station 1.
    serveur::executer({
        QStringLiteral("INSERT INTO STATION VALUES (%1, 'Extrême')").arg(min),
        QStringLiteral("INSERT INTO PDA_CONFIGURATION VALUES (%1, %1)").arg(min),
        QStringLiteral("INSERT INTO PDA_CONFIGURATION VALUES (-1, %1)").arg(min),
        QStringLiteral("INSERT INTO PDA_CONFIGURATION VALUES (%1, 1)").arg(max),
    });
    QStringList items;
    for (const TDefinitionCategorie& def : Categories) {
        int rang = 0;
        // The keys are in ascending order, so the names k0 to k4 sort as the keys do, and one list
        // of names serves every check below. The casts give the braced list a single type.
        for (qint64 cle : {min, min + 1, qint64(-1), qint64(0), max})
            items << QStringLiteral("INSERT INTO %1 VALUES (%2, 'k%3')").arg(QLatin1String(def.table)).arg(cle).arg(rang++);
    }
    serveur::executer(items);
    poste.pda.ChargerStations();
    ASSERT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();

    const QStringList tous = {"k0", "k1", "k2", "k3", "k4"};
    for (qint64 idPDAC : {min, qint64(-1), max}) {
        poste.afficher(idPDAC);
        ASSERT_EQ(poste.pda.configurationAffichee(), idPDAC);
        for (TCategorieDonnees& cat : poste.pda.donnees.categories()) {
            // Everything is available again for each configuration in turn, which shows that the
            // rows saved for the previous one do not count for this one.
            EXPECT_EQ(textes(cat.dispo), tous);
            while (cat.dispo.taille() > 0)
                ajouter(cat.def.categorie, 0);
        }
        poste.pda.EnregistrerConfiguration(false);
        ASSERT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
        QStringList attendu;
        // Same order as details gives: types first, then keys by value.
        for (int type : {0, 1, 2, 3})
            for (qint64 cle : {min, min + 1, qint64(-1), qint64(0), max})
                attendu << QStringLiteral("%1:%2").arg(type).arg(cle);
        EXPECT_EQ(details(idPDAC), attendu) << idPDAC;
        for (TCategorieDonnees& cat : poste.pda.donnees.categories())
            EXPECT_EQ(textes(cat.util), tous) << idPDAC;
    }
    // Each configuration got its own rows; a removal deletes them again.
    for (TCategorieDonnees& cat : poste.pda.donnees.categories()) {
        // The loop above ended on the highest key, so that is the configuration being emptied. The
        // lowest keeps its 4 × 5 = 20 rows.
        while (cat.util.taille() > 0)
            retirer(cat.def.categorie, 0);
    }
    poste.pda.EnregistrerConfiguration(false);
    EXPECT_TRUE(details(max).isEmpty());
    EXPECT_EQ(details(min).size(), 20);
}

TEST_F(Contenus, CategorieDeCentMilleArticles)
{
    constexpr int nombre = 100000;
    // Labels in another order than the keys; every thousandth article used.
    serveur::executer({
        QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                       "INSERT INTO ARTICLE VALUES (:i, 'Article ' || LPAD(MOD(:i * 7919, %1), 6, '0')); "
                       "IF (MOD(:i, 1000) = 0) THEN "
                       "INSERT INTO PDA_CONFIGURATION_DETAIL (PCDE_IDPDAC, PCDE_TYPE, PCDE_IDDATA) VALUES (10, 3, :i); "
                       "i = i + 1; END END")
            .arg(nombre),
    });
    QElapsedTimer chrono;
    chrono.start();
    poste.pda.ChargerStations();
    std::cout << "chargement de " << nombre << " articles : " << chrono.elapsed() << " ms\n";
    ASSERT_TRUE(poste.messages.isEmpty());

    TCategorieDonnees& article = poste.cat(TCategorie::Article);
    ASSERT_EQ(article.elements.size(), nombre);
    EXPECT_EQ(article.util.taille(), nombre / 1000);
    EXPECT_EQ(article.dispo.taille(), nombre - nombre / 1000);
    // Together the two lists must hold each index from 0 to 99,999 exactly once, so no article is
    // lost or present in both.
    QList<int> tousLesTags = elements(article.dispo) + elements(article.util);
    std::sort(tousLesTags.begin(), tousLesTags.end());
    for (int v = 0; v < nombre; ++v)
        ASSERT_EQ(tousLesTags[v], v);
    // The comparison can be strict because no two labels are equal.
    for (int v = 1; v < nombre; ++v)
        ASSERT_LT(article.elements[v - 1].Libelle, article.elements[v].Libelle) << v;
    for (int i = 0; i < article.util.taille(); ++i)
        EXPECT_EQ(article.elements[article.util.entree(i).element].IDData % 1000, 0);

    // One move each way in the middle of the lists: one insert, one delete.
    const qint64 ajoute = article.elements[article.dispo.entree(nombre / 2).element].IDData;
    const qint64 retire = article.elements[article.util.entree(50).element].IDData;
    ajouter(TCategorie::Article, nombre / 2);
    retirer(TCategorie::Article, 50);
    chrono.restart();
    poste.pda.EnregistrerConfiguration(false);
    std::cout << "enregistrement et rechargement : " << chrono.elapsed() << " ms\n";
    EXPECT_TRUE(poste.messages.isEmpty()) << poste.messages.join('\n').toStdString();
    // No filter on the configuration is needed, as only configuration 10 has detail rows. One
    // insert and one delete keep the count at 100.
    const QList<qint64> utilises =
        serveur::entiers("SELECT PCDE_IDDATA FROM PDA_CONFIGURATION_DETAIL WHERE PCDE_TYPE = 3 ORDER BY 1");
    EXPECT_EQ(utilises.size(), nombre / 1000);
    EXPECT_TRUE(utilises.contains(ajoute));
    EXPECT_FALSE(utilises.contains(retire));
    EXPECT_EQ(article.elements.size(), nombre);
}
