// The file format of export and import, and the difference a copy or an
// import writes, without a database.

#include "model/Csv.h"
#include "model/Diffusion.h"

#include <QBuffer>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& texte, std::ostream* sortie)
{
    *sortie << '"' << texte.toStdString() << '"';
}

namespace {

QByteArray utf8(const char* texte) { return QByteArray(texte); }

// A file read as importer reads it, whole.
csv::TLecture lecture(const QByteArray& octets)
{
    QBuffer fichier;
    fichier.setData(octets);
    fichier.open(QIODevice::ReadOnly);
    return csv::lire(fichier, octets.size());
}

// Every ISO8859_1 character but NUL, which a label cannot hold.
QString latin1Complet()
{
    QString tous;
    for (int code = 1; code <= 0xFF; ++code)
        tous += QChar(char16_t(code));
    return tous;
}

}  // namespace

// Whatever a field holds, it reads back as written, and records keep the line they start on.
TEST(Csv, EcritureEtRelecture)
{
    const QStringList champs{QStringLiteral("simple"),
                             QString(),
                             QStringLiteral("point;virgule"),
                             QStringLiteral("guillemet \" au milieu"),
                             QStringLiteral("\"entre guillemets\""),
                             QStringLiteral("deux\r\nlignes"),
                             QStringLiteral("saut\nseul"),
                             QStringLiteral("  espaces gardés  "),
                             latin1Complet()};
    const QString texte = csv::ligne(champs) + csv::ligne({QStringLiteral("suivante")});
    EXPECT_TRUE(texte.endsWith(QStringLiteral("\r\nsuivante\r\n")));
    EXPECT_EQ(csv::ligne({QStringLiteral("a b"), QStringLiteral("c")}), QStringLiteral("a b;c\r\n"));

    const QList<csv::TEnregistrement> lus = csv::lire(texte.toUtf8());
    ASSERT_EQ(lus.size(), 2);
    EXPECT_EQ(lus[0].ligne, 1);
    EXPECT_EQ(lus[0].erreur, QString());
    EXPECT_EQ(lus[0].champs, champs);
    // Line ends inside the fields: CRLF, LF, and those of latin1Complet (LF, CR).
    EXPECT_EQ(lus[1].ligne, 6);
    EXPECT_EQ(lus[1].champs, QStringList{QStringLiteral("suivante")});
}

TEST(Csv, EncodagesEtFinsDeLigne)
{
    const QStringList attendu{QStringLiteral("Crème"), QStringLiteral("été")};
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QStringEncoder utf16Gros(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    const struct {
        const char* nom;
        QByteArray octets;
        csv::TEncodage encodage;
    } cas[] = {
        {"UTF-8 avec marque, CRLF", utf8("\xEF\xBB\xBF" "Crème;été\r\nCrème;été\r\n"), csv::TEncodage::Utf8},
        {"UTF-8 sans marque, LF, sans fin de ligne finale", utf8("Crème;été\nCrème;été"), csv::TEncodage::Utf8},
        {"lignes vides", utf8("\r\nCrème;été\n\n\nCrème;été\n\n"), csv::TEncodage::Utf8},
        {"UTF-16 avec marque", utf16(QStringLiteral("Crème;été\r\nCrème;été\r\n")), csv::TEncodage::Utf16},
        {"UTF-16 gros-boutiste avec marque", utf16Gros(QStringLiteral("Crème;été\rCrème;été\r")), csv::TEncodage::Utf16},
        {"Windows-1252, CR seuls", utf8("Cr\xE8me;\xE9t\xE9\rCr\xE8me;\xE9t\xE9\r"), csv::TEncodage::Windows1252},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const csv::TLecture lu = lecture(c.octets);
        EXPECT_EQ(lu.encodage, c.encodage);
        EXPECT_EQ(lu.ligneTropLongue, 0);
        ASSERT_EQ(lu.enregistrements.size(), 2);
        for (const csv::TEnregistrement& e : lu.enregistrements) {
            EXPECT_EQ(e.champs, attendu);
            EXPECT_EQ(e.erreur, QString());
        }
    }
    EXPECT_EQ(csv::lire(utf8("\r\nCrème;été\n\n\nCrème;été\n\n"))[1].ligne, 5);

    // One byte that is not UTF-8 makes the whole file Windows-1252, its UTF-8 lines too.
    const csv::TLecture melange = lecture(utf8("Crème;été\nCr\xE8me;\xE9t\xE9\n"));
    EXPECT_EQ(melange.encodage, csv::TEncodage::Windows1252);
    ASSERT_EQ(melange.enregistrements.size(), 2);
    EXPECT_EQ(melange.enregistrements[0].champs, (QStringList{"CrÃ¨me", "Ã©tÃ©"}));
    EXPECT_EQ(melange.enregistrements[1].champs, attendu);

    // A mark after the mark is a character of the first field (found by fuzzing).
    const auto avecMarque = [](QStringConverter::Encoding encodage) {
        QStringEncoder encodeur(encodage, QStringConverter::Flag::WriteBom);
        return QByteArray(encodeur(QStringLiteral("\uFEFF" "a;b")));
    };
    for (const QByteArray& deuxMarques : {avecMarque(QStringConverter::Utf8), avecMarque(QStringConverter::Utf16LE),
                                          avecMarque(QStringConverter::Utf16BE)}) {
        const csv::TLecture lu = lecture(deuxMarques);
        ASSERT_EQ(lu.enregistrements.size(), 1);
        EXPECT_EQ(lu.enregistrements[0].champs, (QStringList{QStringLiteral("\uFEFF" "a"), "b"}));
    }

    // A file that says it is UTF-8 is read as UTF-8, a byte that is not replaced.
    const csv::TLecture marque = lecture(utf8("\xEF\xBB\xBF" "Cr\xE8me"));
    EXPECT_EQ(marque.encodage, csv::TEncodage::Utf8);
    ASSERT_EQ(marque.enregistrements.size(), 1);
    EXPECT_EQ(marque.enregistrements[0].champs, QStringList{QStringLiteral("Cr\uFFFDme")});
}

// The typography of French Windows programs, as Windows-1252 gives it; the
// bytes it leaves undefined keep their code.
TEST(Csv, Windows1252)
{
    QByteArray tous;
    for (int octet = 0; octet < 256; ++octet)
        tous += char(octet);
    const QString texte = csv::depuisWindows1252(tous);
    ASSERT_EQ(texte.size(), 256);
    for (int octet = 0; octet < 256; ++octet) {
        if (octet < 0x80 || octet >= 0xA0) {
            EXPECT_EQ(texte[octet], QChar(char16_t(octet))) << octet;
        }
    }
    EXPECT_EQ(csv::depuisWindows1252("Pain d\x92\xE9pice \x9C\x8C \x80 \x85 \x93x\x94 \x96 \x81\x8D\x8F\x90\x9D"),
              QStringLiteral("Pain d’épice œŒ € … “x” – \u0081\u008D\u008F\u0090\u009D"));
    // The same as the system's converter, where there is one.
    QStringDecoder systeme("windows-1252");
    if (!systeme.isValid())
        GTEST_SKIP() << "pas de convertisseur Windows-1252 dans Qt ici";
    EXPECT_EQ(texte, QString(systeme(tous)));
}

// A line longer than the limit ends the reading there: the records before it
// are read, it and the rest are not, and it is named by its number.
TEST(Csv, LigneTropLongue)
{
    const qsizetype limite = csv::longueurMaximaleLigne;
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const struct {
        const char* nom;
        QByteArray octets;
        int ligneTropLongue;
        qsizetype enregistrements;
    } cas[] = {
        {"à la limite", "a;b\r\n" + QByteArray(limite, 'x') + "\r\nc\r\n", 0, 3},
        {"un octet de trop", "a;b\r\n" + QByteArray(limite + 1, 'x') + "\r\nc\r\n", 2, 1},
        {"la première, sans fin de ligne", QByteArray(limite + 1, 'x'), 1, 0},
        {"après des CR seuls et un champ sur deux lignes", "a\r\"b\rc\"\r\r" + QByteArray(limite + 1, 'x'), 5, 2},
        {"UTF-16 : la limite compte les octets", utf16(QStringLiteral("a\n") + QString(limite / 2, u'é') + "\n"), 0, 2},
        {"UTF-16, un caractère de trop", utf16(QStringLiteral("a\n") + QString(limite / 2 + 1, u'é') + "\n"), 2, 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const csv::TLecture lu = lecture(c.octets);
        EXPECT_EQ(lu.ligneTropLongue, c.ligneTropLongue);
        EXPECT_EQ(lu.enregistrements.size(), c.enregistrements);
        for (const csv::TEnregistrement& e : lu.enregistrements)
            EXPECT_EQ(e.erreur, QString());
    }

    // The bytes after the line are not read: a line of 30 MB costs no more than the limit.
    QBuffer fichier;
    fichier.setData("categorie;code;id;libelle\r\n" + QByteArray(30 << 20, 'x') + "\r\nfin\r\n");
    fichier.open(QIODevice::ReadOnly);
    const csv::TLecture lu = csv::lire(fichier, fichier.size());
    EXPECT_EQ(lu.ligneTropLongue, 2);
    EXPECT_LE(fichier.pos(), 3 * limite);
}

// Past the limit of the whole file nothing is decoded.
TEST(Csv, FichierTropGrand)
{
    const QByteArray octets = "a;b\r\nc;d\r\n";
    QBuffer fichier;
    fichier.setData(octets);
    fichier.open(QIODevice::ReadOnly);
    const csv::TLecture lu = csv::lire(fichier, octets.size() - 1);
    EXPECT_TRUE(lu.tropGrand);
    EXPECT_TRUE(lu.enregistrements.isEmpty());
    fichier.seek(0);
    EXPECT_FALSE(csv::lire(fichier, octets.size()).tropGrand);
}

// A ';' at the very end of the text still ends a field: an empty one.
TEST(Csv, PointVirguleEnFinDeTexte)
{
    const QList<csv::TEnregistrement> lus = csv::lire("Article;3;10;");
    ASSERT_EQ(lus.size(), 1);
    EXPECT_EQ(lus[0].champs, (QStringList{"Article", "3", "10", ""}));
    EXPECT_EQ(lus[0].erreur, QString());
}

// A malformed record says why, keeps its line, and the next line is read.
TEST(Csv, EnregistrementsMalformes)
{
    const struct {
        const char* texte;
        int ligne;
        const char* erreur;
    } cas[] = {
        {"a;\"b\"c;d\nsuivante\n", 1, "caractère après un guillemet fermant"},
        {"a;b\"c;d\nsuivante\n", 1, "guillemet dans un champ qui ne commence pas par un guillemet"},
        {"x\ny\na;\"b\nc\nsuivante\n", 3, "guillemet non fermé"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        const QList<csv::TEnregistrement> lus = csv::lire(utf8(c.texte));
        ASSERT_FALSE(lus.isEmpty());
        const auto mauvais = std::find_if(lus.begin(), lus.end(), [](const auto& e) { return !e.erreur.isEmpty(); });
        ASSERT_NE(mauvais, lus.end());
        EXPECT_EQ(mauvais->ligne, c.ligne);
        EXPECT_EQ(mauvais->erreur, QString::fromUtf8(c.erreur));
        EXPECT_EQ(std::count_if(lus.begin(), lus.end(), [](const auto& e) { return !e.erreur.isEmpty(); }), 1);
    }
    // After a bad closing quote, reading goes on at the next line.
    const QList<csv::TEnregistrement> lus = csv::lire(utf8("a;\"b\"c;d\nsuivante\n"));
    ASSERT_EQ(lus.size(), 2);
    EXPECT_EQ(lus[1].champs, QStringList{QStringLiteral("suivante")});
    EXPECT_EQ(lus[1].ligne, 2);
}

// A quote no later quote closes is reported on its own line, and the lines
// after it are read as they are.
TEST(Csv, GuillemetNonFerme)
{
    // Quotes after it come in pairs, as in "" and """": none closes it.
    const QList<csv::TEnregistrement> lus =
        csv::lire(utf8("a;\"deux\r\nlignes\";\"ouvert\r\nb;c\r\n\"\"\"\";e\r\n\r\nf;\"\"\n"));
    QStringList vus;
    for (const csv::TEnregistrement& e : lus)
        vus << QStringLiteral("%1: %2").arg(e.ligne).arg(e.erreur.isEmpty() ? e.champs.join('|') : e.erreur);
    EXPECT_EQ(vus, (QStringList{"2: guillemet non fermé", "3: b|c", "4: \"|e", "6: f|"}));
}

TEST(FichierDiffusion, LignesExportees)
{
    const TDefinitionCategorie& article = Categories[std::size_t(TCategorie::Article)];
    EXPECT_EQ(fichier::enTete(), QStringLiteral("categorie;code;id;libelle\r\n"));
    EXPECT_EQ(fichier::enTeteToutes(), QStringLiteral("configuration;categorie;code;id;libelle\r\n"));
    EXPECT_EQ(fichier::ligne(article, -42, QStringLiteral("Café; \"serré\"")),
              QStringLiteral("Article;3;-42;\"Café; \"\"serré\"\"\"\r\n"));
    EXPECT_EQ(fichier::ligne(7, article, 5, QStringLiteral("Thé")), QStringLiteral("7;Article;3;5;Thé\r\n"));

    // Every label reads back as stored, those that look like formulas too.
    for (const QString& libelle : {QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("-20 %"),
                                   QStringLiteral("\tTab"), QStringLiteral("Prix = 3"), QStringLiteral("'déjà"),
                                   QStringLiteral("deux\r\nlignes"), QString()}) {
        const QList<csv::TEnregistrement> lus = csv::lire(fichier::ligne(article, 1, libelle).toUtf8());
        ASSERT_EQ(lus.size(), 1);
        EXPECT_EQ(lus[0].champs.value(3), libelle);
    }
}

// Every kind of line the import reads, one table; each bad line is reported with its number.
TEST(FichierDiffusion, LectureDUnImport)
{
    TLibelles existants;
    existants[std::size_t(TCategorie::Secteur)] = {{1, ""}, {2, "Épicerie"}, {3, ""}};
    existants[std::size_t(TCategorie::Article)] = {
        {-5, ""}, {10, ""}, {20, "Café; serré"}, {30, "deux\r\nlignes"}, {9223372036854775807, "max"}};
    const QByteArray tete = "\xEF\xBB\xBF" "categorie;code;id;libelle\r\n";

    const struct Cas {
        const char* nom;
        QByteArray octets;
        QList<qint64> secteurs, articles;
        QStringList erreurs;  // "ligne: texte"
    } cas[] = {
        {"bon fichier, espaces et casse tolérés hors du libellé", tete +
             "Secteur;0;2;Épicerie\r\n"
             "article; 3 ;20;\"Café; serré\"\r\n"
             "Article;3;-5;\r\n"
             "Article;3;9223372036854775807;max\r\n"
             ";;;\r\n"
             "Secteur;0;1;\r\n",
         {1, 2}, {-5, 20, 9223372036854775807}, {}},
        {"en-tête seul, sans marque ni fin de ligne", "categorie;code;id;libelle", {}, {}, {}},
        {"code inconnu", tete + "Secteur;0;1;\r\nMagasin;7;1;\r\n", {1}, {}, {"3: code de catégorie 7 inconnu"}},
        {"code qui n'est pas un nombre", tete + "Secteur;zéro;1;\r\n", {}, {},
         {"2: code de catégorie « zéro » qui n'est pas un nombre entier"}},
        {"catégorie qui ne va pas avec le code", tete + "Article;0;1;\r\n", {}, {},
         {"2: catégorie « Article » au lieu de Secteur pour le code 0"}},
        {"clé inconnue pour la catégorie", tete + "Secteur;0;1;\r\nArticle;3;1;\r\nArticle;3;10;\r\n", {1}, {10},
         {"3: clé 1 inconnue pour la catégorie Article"}},
        {"clé qui n'est pas un nombre", tete + "Article;3;1,0E+01;\r\nArticle;3;;\r\n", {}, {},
         {"2: clé « 1,0E+01 » qui n'est pas un nombre entier", "3: clé «  » qui n'est pas un nombre entier"}},
        {"clé hors des entiers 64 bits", tete + "Article;3;9223372036854775808;\r\n", {}, {},
         {"2: clé « 9223372036854775808 » qui n'est pas un nombre entier"}},
        {"ligne en double, libellé différent", tete + "Article;3;10;\r\nSecteur;0;10;\r\nArticle;3;10;B\r\n", {}, {10},
         {"3: clé 10 inconnue pour la catégorie Secteur", "4: Article 10 déjà à la ligne 2"}},
        {"nombre de champs", tete + "Article;3;10\r\nArticle;3;20;x;y\r\n", {}, {},
         {"2: 3 champs au lieu de 4", "3: 5 champs au lieu de 4"}},
        {"guillemets, et numéro de ligne après un champ sur deux lignes",
         tete + "Article;3;30;\"deux\r\nlignes\"\r\nArticle;3;\"20\"x;\r\n", {}, {30},
         {"4: caractère après un guillemet fermant"}},
        {"numéro de ligne d'un libellé après une ligne vide et un champ sur deux lignes",
         tete + "\r\nArticle;3;30;\"deux\r\nlignes\"\r\nArticle;3;10;Faux\r\n", {}, {10, 30},
         {"5: libellé « Faux » au lieu de «  » pour Article 10"}},
        {"fichier de toutes les configurations", "configuration;categorie;code;id;libelle\r\n7;Article;3;10;\r\n", {},
         {}, {"1: fichier de toutes les configurations (exporter --toutes) : importer n'en prend qu'une"}},
        {"pas d'en-tête", "Article;3;10;\r\n", {}, {}, {"1: en-tête « categorie;code;id;libelle » attendu"}},
        {"fichier vide", "", {}, {}, {"0: fichier vide, en-tête « categorie;code;id;libelle » attendu"}},
        {"fichier binaire", QByteArray("\x00\x01\xFF\xFE\x00;\"", 7) + "\n\x80\x81", {}, {},
         {"1: en-tête « categorie;code;id;libelle » attendu"}},
        {"guillemet non fermé, puis les erreurs des lignes qui suivent",
         tete + "Article;3;10;\"ouvert\r\nArticle;3;99;\r\nSecteur;0;1;\r\n", {}, {},
         {"2: guillemet non fermé", "3: clé 99 inconnue pour la catégorie Article"}},
        {"Windows-1252", "categorie;code;id;libelle\r\nSecteur;0;2;\xC9picerie\r\nArticle;3;20;\"Caf\xE9; serr\xE9\"\r\n",
         {2}, {20}, {}},
        {"ligne trop longue après une erreur",
         tete + "Article;3;99;\r\nArticle;3;10;" + QByteArray(csv::longueurMaximaleLigne, 'x') + "\r\nArticle;3;98;\r\n",
         {}, {}, {"2: clé 99 inconnue pour la catégorie Article", "3: ligne de plus de 64 Kio : la suite du fichier n'est pas lue"}},
        {"première ligne trop longue", QByteArray(csv::longueurMaximaleLigne + 1, ';'), {}, {},
         {"1: ligne de plus de 64 Kio : la suite du fichier n'est pas lue"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const fichier::TImport import = fichier::lire(lecture(c.octets), existants, fichier::TLibelleDifferent::Erreur);
        QStringList erreurs;
        for (const fichier::TErreurLigne& e : import.erreurs)
            erreurs << QStringLiteral("%1: %2").arg(e.ligne).arg(e.texte);
        EXPECT_EQ(erreurs, c.erreurs);
        EXPECT_TRUE(import.notes.isEmpty());
        if (c.erreurs.isEmpty()) {
            EXPECT_EQ(import.cles[std::size_t(TCategorie::Secteur)], c.secteurs);
            EXPECT_EQ(import.cles[std::size_t(TCategorie::Article)], c.articles);
        }
    }
}

// A line's label is compared with the database's, exactly: a difference
// refuses the file, or, when the keys are to count all the same, is noted.
TEST(FichierDiffusion, LibellesComparesALaBase)
{
    TLibelles existants;
    existants[std::size_t(TCategorie::Article)] = {
        {7, "Boissons"}, {8, ""}, {9, "Alimentation; \"fine\""}, {11, "Pain d’épice"}};
    const auto fichier = [](const QByteArray& ligne) { return "categorie;code;id;libelle\r\n" + ligne + "\r\n"; };
    const struct Cas {
        const char* nom;
        QByteArray ligne;
        const char* erreur;  // none when the labels match
    } cas[] = {
        {"même libellé", "Article;3;7;Boissons", nullptr},
        {"autre libellé", "Article;3;7;Boissons du quai",
         "libellé « Boissons du quai » au lieu de « Boissons » pour Article 7"},
        {"vide au lieu d'un libellé", "Article;3;7;", "libellé «  » au lieu de « Boissons » pour Article 7"},
        {"libellé là où la base n'en a pas", "Article;3;8;Eau", "libellé « Eau » au lieu de «  » pour Article 8"},
        {"vide des deux côtés", "Article;3;8;", nullptr},
        {"espace en plus", "Article;3;7;Boissons ", "libellé « Boissons  » au lieu de « Boissons » pour Article 7"},
        {"casse", "Article;3;7;boissons", "libellé « boissons » au lieu de « Boissons » pour Article 7"},
        {"point-virgule et guillemets, identique", "Article;3;9;\"Alimentation; \"\"fine\"\"\"", nullptr},
        {"point-virgule et guillemets, autre", "Article;3;9;\"Alimentation; fine\"",
         "libellé « Alimentation; fine » au lieu de « Alimentation; \"fine\" » pour Article 9"},
        {"long, et caractère de contrôle", "Article;3;7;Boissons\tchaudes et froides du quai numéro 12 à 14",
         "libellé « Boissons?chaudes et froides du quai numé… » au lieu de « Boissons » pour Article 7"},
        {"« %1 » dans le libellé", "Article;3;7;%1 %2", "libellé « %1 %2 » au lieu de « Boissons » pour Article 7"},
        {"typographie en UTF-8", "Article;3;11;Pain d’épice", nullptr},
        {"typographie en Windows-1252", "Article;3;11;Pain d\x92\xE9pice", nullptr},
        {"apostrophe du clavier", "Article;3;11;Pain d'épice",
         "libellé « Pain d'épice » au lieu de « Pain d’épice » pour Article 11"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const fichier::TImport refus = fichier::lire(lecture(fichier(c.ligne)), existants, fichier::TLibelleDifferent::Erreur);
        QStringList erreurs;
        for (const fichier::TErreurLigne& e : refus.erreurs)
            erreurs << QStringLiteral("%1: %2").arg(e.ligne).arg(e.texte);
        EXPECT_EQ(erreurs, c.erreur ? QStringList{QStringLiteral("2: ") + QString::fromUtf8(c.erreur)} : QStringList{});
        EXPECT_TRUE(refus.notes.isEmpty());

        // With the keys applied all the same: the line counts, and a difference is noted, not refused.
        const fichier::TImport note = fichier::lire(lecture(fichier(c.ligne)), existants, fichier::TLibelleDifferent::Note);
        EXPECT_TRUE(note.erreurs.isEmpty());
        EXPECT_EQ(note.cles[std::size_t(TCategorie::Article)].size(), 1);
        EXPECT_EQ(note.notes.size(), c.erreur ? 1 : 0);
    }
    const fichier::TImport note =
        fichier::lire(lecture(fichier("Article;3;7;Boissons du quai")), existants, fichier::TLibelleDifferent::Note);
    ASSERT_EQ(note.notes.size(), 1);
    EXPECT_EQ(note.notes[0].ligne, 2);
    EXPECT_EQ(note.notes[0].texte,
              QStringLiteral("libellé « Boissons du quai » dans le fichier, « Boissons » dans la base pour Article 7 ; "
                             "clé appliquée"));
}

// What a copy or an import announces: the keys come sorted, held items stay.
// What it asks the writer: the whole set, and with Remplacer nothing else.
TEST(FichierDiffusion, PlanEtIntentions)
{
    TElementsUtilises cible;
    const std::size_t a = std::size_t(TCategorie::Article), f = std::size_t(TCategorie::Filtre);
    cible.cles[a] = {-7, 1, 2, 3, 4};
    cible.tenues[a] = {-7, 3};  // held by a detail row with a key that is not positive
    cible.cles[f] = {9};
    TCles voulues;
    voulues[a] = {2, 4, 5, 6};
    voulues[size_t(TCategorie::Secteur)] = {1};

    const TIntentions remplacer = planDiffusion(10, cible, voulues, TModeDiffusion::Remplacer);
    const auto voulu = [](const TIntentions& i, TCategorie c) { return i.voulu(10, c); };
    EXPECT_EQ(voulu(remplacer, TCategorie::Article).nonUtilises, (QList<qint64>{1}));
    EXPECT_EQ(voulu(remplacer, TCategorie::Article).utilises, (QList<qint64>{5, 6}));
    EXPECT_EQ(voulu(remplacer, TCategorie::Filtre).nonUtilises, (QList<qint64>{9}));
    EXPECT_EQ(voulu(remplacer, TCategorie::Secteur).utilises, (QList<qint64>{1}));
    EXPECT_EQ(remplacer.nombre(), 5);

    const TIntentions ajouter = planDiffusion(10, cible, voulues, TModeDiffusion::Ajouter);
    EXPECT_EQ(voulu(ajouter, TCategorie::Article).utilises, (QList<qint64>{5, 6}));
    EXPECT_EQ(voulu(ajouter, TCategorie::Secteur).utilises, (QList<qint64>{1}));
    EXPECT_EQ(ajouter.nombre(), 3);

    // A configuration given its own items changes nothing.
    EXPECT_EQ(planDiffusion(10, cible, cible.cles, TModeDiffusion::Remplacer).nombre(), 0);

    for (const TModeDiffusion mode : {TModeDiffusion::Remplacer, TModeDiffusion::Ajouter}) {
        const TIntentions intentions = intentionsDiffusion(10, voulues, mode);
        EXPECT_EQ(voulu(intentions, TCategorie::Article).utilises, voulues[a]);
        EXPECT_EQ(voulu(intentions, TCategorie::Filtre).etendue,
                  mode == TModeDiffusion::Remplacer ? TEtendue::Exactement : TEtendue::AuMoins);
    }
}
