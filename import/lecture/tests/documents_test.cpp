/*
 * Tests the DOCX, ODT and EPUB readers on small ZIP archives built in memory, so no sample file is
 * needed. The first tests check the text each format gives, with a helper wrapping the XML in the
 * entry its reader looks for. The later ones check the failures: unreadable books and archives,
 * then the limit on one entry and the budget of a whole file. A result is either a text or a code,
 * and the difference between an empty text and a failure is part of what is checked.
 */
#include "import/lecture/documents.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/lecture/tests/affichage.hpp"
#include "kit_test/zip.hpp"

namespace {

using namespace zarn;
using test::EntreeZipTest;
using test::zip_entrees;

// The name labels a failure; the XML is the content of the single entry that docx() or odt()
// wraps, not a whole document.
struct Cas {
  std::string nom;
  std::string xml;
  std::string attendu;
};

// The entry name is matched exactly by the reader, case included, as the cases of
// EntreesIllisibles show.
std::string docx(const std::string& xml) { return zip_entrees({{"word/document.xml", xml}}); }
std::string odt(const std::string& xml) { return zip_entrees({{"content.xml", xml}}); }

// Both arguments are pasted in unescaped, so a "&", "<" or quote in them would change the markup
// under test.
std::string paragraphe_style(const std::string& style, const std::string& texte) {
  return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t>" + texte + "</w:t></w:r></w:p>";
}

// Both headers of every entry claim another compression method (12 is bzip2).
std::string changer_methode(std::string z, char methode) {
  // In a ZIP local header the method is a two-byte little-endian number at offset 8. Writing its
  // low byte is enough for a method below 256 whose high byte is already zero.
  for (std::size_t i = z.find("PK\x03\x04"); i != std::string::npos; i = z.find("PK\x03\x04", i + 4))
    z[i + 8] = methode;
  // The central directory header has two more bytes before the method, the version that made the
  // entry, hence offset 10. Both copies are changed so that the headers still agree with each
  // other.
  for (std::size_t i = z.find("PK\x01\x02"); i != std::string::npos; i = z.find("PK\x01\x02", i + 4))
    z[i + 10] = methode;
  return z;
}

// A paragraph's text comes out when the paragraph closes, which explains several rows: text after
// the last closing tag is lost, "<w:p/>" gives nothing, and a nested opening discards what the
// outer paragraph had gathered, leaving "dedans" and two line feeds. The last style read in a
// paragraph wins and does not carry over to the next. A heading made only of spaces gets no "# ".
TEST(LireDocx, ParagraphesTitresSautsEtTabulations) {
  const std::vector<Cas> cas = {
      {"styles de titre",
       paragraphe_style("Heading1", "A") + paragraphe_style("Titre2", "B") + paragraphe_style("berschrift1", "C") +
           paragraphe_style("Ttulo1", "D") + paragraphe_style("Title", "E") + paragraphe_style("HEADING 2", "F"),
       "# A\n# B\n# C\n# D\n# E\n# F\n"},
      {"styles ordinaires",
       paragraphe_style("Subtitle", "A") + paragraphe_style("TitleChar", "B") + paragraphe_style("Normal", "C") +
           paragraphe_style("Überschrift1", "D"),
       "A\nB\nC\nD\n"},
      {"titre fait d'espaces", paragraphe_style("Heading1", "   "), "   \n"},
      {"espaces gardés", "<w:p><w:r><w:t xml:space=\"preserve\">  a  </w:t></w:r></w:p>", "  a  \n"},
      {"paragraphe autonome", "<w:p/><w:p><w:t>x</w:t></w:p>", "x\n"},
      {"paragraphe vide", "<w:p></w:p>", "\n"},
      {"saut dans un titre",
       "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:t>a</w:t><w:br/><w:t>b</w:t><w:cr/><w:t>c</w:t></w:p>",
       "# a\nb\nc\n"},
      {"tabulations, définitions comprises",
       "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" "
       "w:pos=\"720\"/></w:tabs></w:pPr><w:t>a</w:t><w:tab/><w:t>b</w:t></w:p>",
       " a b\n"},
      {"seul w:t compte",
       "<w:p><w:instrText>PAGE</w:instrText><w:del><w:delText>parti</w:delText></w:del><w:t>x</w:t>hors</w:p>", "x\n"},
      {"références, sauts de ligne gardés", "<w:p><w:t>a&amp;b&#10;c &lt;</w:t></w:p>", "a&b\nc <\n"},
      {"texte après la dernière fin perdu", "<w:p><w:t>a</w:t></w:p><w:p><w:t>b</w:t>", "a\n"},
      {"paragraphe imbriqué", "<w:p><w:t>dehors</w:t><w:p><w:t>dedans</w:t></w:p></w:p>", "dedans\n\n"},
      {"noms sensibles à la casse", "<w:P><w:T>x</w:T></w:P>", ""},
      {"style redit", "<w:p><w:pStyle w:val=\"Heading1\"/><w:pStyle w:val=\"Normal\"/><w:t>x</w:t></w:p>", "x\n"},
      {"style sans valeur", "<w:p><w:pStyle/><w:t>x</w:t></w:p>", "x\n"},
      {"style remis à zéro", paragraphe_style("Heading1", "T") + "<w:p><w:t>corps</w:t></w:p>", "# T\ncorps\n"},
      {"balisage cassé", "<w:p><w:t>a<w:t>b</w:p><w:p><w:t>c", "ab\n"},
  };
  for (const auto& c : cas) {
    const auto lu = lire_docx(docx(c.xml));
    // ASSERT and not EXPECT: the next line reads the value, which does not exist after a failure.
    ASSERT_TRUE(lu.has_value()) << c.nom;
    EXPECT_EQ(*lu, c.attendu) << c.nom;
  }
}

// The rows on text:c follow nombre_espaces and its cap. 18446744073709551615 still fits in 64 bits
// and is cut to 20 spaces; one more does not fit, counts as unreadable and gives a single space,
// like "deux" or "-3". Spaces, tabs and line breaks act outside paragraphs too, whereas text there
// is lost, so "</text:p>x" gives only the line feed.
TEST(LireOdt, TitresEspacesEtProfondeur) {
  // The letters on both sides make the number of spaces between them visible in the comparison.
  const auto espaces = [](const std::string& attribut) { return "<text:p>a<text:s" + attribut + "/>b</text:p>"; };
  const std::vector<Cas> cas = {
      {"titre et paragraphe", "<text:h text:outline-level=\"1\">Titre</text:h><text:p>corps</text:p>",
       "# Titre\ncorps\n"},
      {"titre vide marqué", "<text:h></text:h>", "# \n"},
      {"c de 3", espaces(" text:c=\"3\""), "a   b\n"},
      {"c de 0", espaces(" text:c=\"0\""), "ab\n"},
      {"c de 50 plafonné", espaces(" text:c=\"50\""), "a" + std::string(20, ' ') + "b\n"},
      {"c plus 2", espaces(" text:c=\"+2\""), "a  b\n"},
      {"c absent", espaces(""), "a b\n"},
      {"c non numérique", espaces(" text:c=\"deux\""), "a b\n"},
      {"c vide", espaces(" text:c=\"\""), "a b\n"},
      {"c négatif", espaces(" text:c=\"-3\""), "a b\n"},
      {"c au maximum", espaces(" text:c=\"18446744073709551615\""), "a" + std::string(20, ' ') + "b\n"},
      {"c hors de portée", espaces(" text:c=\"18446744073709551616\""), "a b\n"},
      {"tabulation et saut", "<text:p>a<text:tab/>b<text:line-break/>c</text:p>", "a b\nc\n"},
      {"texte hors paragraphe perdu", "<office:text>libre<text:p>dedans</text:p>après</office:text>", "dedans\n"},
      {"vides à toute profondeur", "<text:s text:c=\"2\"/><text:tab/><text:line-break/>", "   \n"},
      {"fermeture sans ouverture", "</text:p>x", "\n"},
      {"span dans un paragraphe", "<text:p><text:span text:style-name=\"T1\">x</text:span> y</text:p>", "x y\n"},
      {"liste imbriquée",
       "<text:list><text:list-item><text:p>un</text:p></text:list-item><text:list-item><text:p>deux</text:p>"
       "</text:list-item></text:list>",
       "un\ndeux\n"},
      {"références", "<text:p>&laquo;&#160;oui&nbsp;&raquo;</text:p>", "«\u00A0oui »\n"},
      {"préfixe exact", "<TEXT:P>x</TEXT:P>", ""},
  };
  for (const auto& c : cas) {
    const auto lu = lire_odt(odt(c.xml));
    ASSERT_TRUE(lu.has_value()) << c.nom;
    EXPECT_EQ(*lu, c.attendu) << c.nom;
  }
}

// The package lies in a folder, so lire_epub puts "OEBPS/" before each href, and the books built
// on this container must name their documents with it.
const std::string CONTENEUR =
    "<?xml version=\"1.0\"?><container><rootfiles>"
    "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

std::string opf(const std::string& manifeste, const std::string& spine) {
  return "<package><manifest>" + manifeste + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>";
}

// Follows one book from container to text. The spine alone decides what is read and in which
// order: nav.xhtml is in the manifest but no itemref names it, so its text must not appear.
TEST(LireEpub, ConteneurPaquetEtOrdreDeLecture) {
  // Percent escapes are decoded to bytes before the entry is looked up: "%C3%A9t%c3%a9" becomes
  // the five bytes of "été", with hexadecimal digits in either case, and "ch%201" becomes "ch 1".
  const std::string manifeste =
      "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\"/>"
      "<item id=\"c2\" href=\"Text/ch2.xhtml\"/>"
      "<item id=\"c1\" href=\"Text/ch%201.xhtml\" media-type=\"application/xhtml+xml\"/>"
      "<opf:item id=\"c3\" href=\"Text/%C3%A9t%c3%a9.xhtml\"></opf:item>"
      "<item id=\"c1\" href=\"Text/ch2.xhtml\"/>"
      "<item id=\"sans-href\"/>"
      "<item href=\"Text/ch2.xhtml\"/>";
  const std::string spine =
      "<itemref idref=\"c1\"/><itemref idref=\"absent\"/><itemref idref=\"c2\" linear=\"no\"/>"
      "<ITEMREF idref=\"c2\"/><itemref idref=\"sans-href\"/><opf:itemref idref=\"c3\"/><itemref idref=\"c1\"/>";
  const auto livre = zip_entrees({
      {"mimetype", "application/epub+zip", false},
      {"META-INF/container.xml", CONTENEUR},
      {"OEBPS/content.opf", opf(manifeste, spine)},
      {"OEBPS/nav.xhtml", "<nav>sommaire</nav>"},
      {"OEBPS/Text/ch 1.xhtml", "<html><head><title>Un</title></head><body><h1>Un</h1><p>Début.</p></body></html>"},
      {"OEBPS/Text/ch2.xhtml", "<p>Deux</p>"},
      {"OEBPS/Text/été.xhtml", "<p>Été</p>"},
  });
  const auto lu = lire_epub(livre);
  ASSERT_TRUE(lu.has_value());
  // The upper-case itemref reads the same; a reference to a missing id, and "sans-href" (never
  // in the manifest), are skipped; "c1" is the first item of that id, read each time it comes.
  const std::string un = "\n# Un\n\nDébut.\n\n";
  // Every document brings its own line feeds plus one added after it by lire_epub: "<p>Deux</p>"
  // gives "\nDeux\n", then "\n".
  EXPECT_EQ(*lu, un + "\nDeux\n\n" + "\nDeux\n\n" + "\nÉté\n\n" + un);
}

// An entry's name is the package's folder followed by the decoded href, with nothing resolved or
// trimmed. "O/" and "../a.xhtml" give "O/../a.xhtml", which no entry bears, so the document is
// skipped and the book reads as empty text. Decoding runs once: in "a%2520" the "%25" becomes "%"
// and the "20" after it is kept, which gives "a%20".
TEST(LireEpub, CheminsDuPaquetEtDesDocuments) {
  // chemin_opf is where the package is really stored, href what its manifest says, and entree the
  // name of the entry that holds the document. A row expects an empty text when the last two do
  // not meet.
  struct CasChemin {
    std::string nom;
    std::string conteneur;
    std::string chemin_opf;
    std::string href;
    std::string entree;
    std::string attendu;
  };
  const auto conteneur = [](const std::string& rootfiles) { return "<container>" + rootfiles + "</container>"; };
  const std::vector<CasChemin> cas = {
      {"paquet à la racine", conteneur("<rootfile full-path=\"content.opf\"/>"), "content.opf", "a.xhtml", "a.xhtml",
       "x\n"},
      {"premier rootfile avec full-path",
       conteneur("<rootfile media-type=\"x\"/><rootfile full-path=\"b/p.opf\"/><rootfile full-path=\"c/p.opf\"/>"),
       "b/p.opf", "a.xhtml", "b/a.xhtml", "x\n"},
      {"rootfile préfixé, casse ignorée", conteneur("<odf:RootFile full-path=\"p.opf\">"), "p.opf", "a.xhtml",
       "a.xhtml", "x\n"},
      {"pourcent final gardé", conteneur("<rootfile full-path=\"p.opf\"/>"), "p.opf", "a%2", "a%2", "x\n"},
      {"pourcent non hexadécimal gardé", conteneur("<rootfile full-path=\"p.opf\"/>"), "p.opf", "a%zz%4g", "a%zz%4g",
       "x\n"},
      {"pourcent encodé", conteneur("<rootfile full-path=\"p.opf\"/>"), "p.opf", "a%2520", "a%20", "x\n"},
      {"remontée non résolue", conteneur("<rootfile full-path=\"O/p.opf\"/>"), "O/p.opf", "../a.xhtml", "a.xhtml", ""},
      {"fragment non retiré", conteneur("<rootfile full-path=\"p.opf\"/>"), "p.opf", "a.xhtml#x", "a.xhtml", ""},
      {"références non décodées dans href", conteneur("<rootfile full-path=\"p.opf\"/>"), "p.opf", "a&amp;b.xhtml",
       "a&amp;b.xhtml", "x\n"},
  };
  for (const auto& c : cas) {
    const auto livre = zip_entrees({
        {"META-INF/container.xml", c.conteneur},
        {c.chemin_opf, opf("<item id=\"i\" href=\"" + c.href + "\"/>", "<itemref idref=\"i\"/>")},
        {c.entree, "x"},
    });
    const auto lu = lire_epub(livre);
    ASSERT_TRUE(lu.has_value()) << c.nom;
    EXPECT_EQ(*lu, c.attendu) << c.nom;
  }
}

// The container and the package are indispensable, so their absence fails the whole book, while a
// bad spine document costs only itself. In the row with three documents, the missing and the
// encrypted ones are skipped and the empty one leaves its line feed, hence "\n". An empty spine is
// a success with no text.
TEST(LireEpub, LivresIllisibles) {
  const auto paquet = opf("<item id=\"i\" href=\"a.xhtml\"/>", "<itemref idref=\"i\"/>");
  struct CasLivre {
    std::string nom;
    std::vector<EntreeZipTest> entrees;
    TexteLu attendu;
  };
  const std::vector<CasLivre> cas = {
      {"sans conteneur", {{"content.opf", paquet}}, EchecLecture(CodeLecture::Abime)},
      {"conteneur vide", {{"META-INF/container.xml", ""}}, EchecLecture(CodeLecture::Abime)},
      {"sans rootfile", {{"META-INF/container.xml", "<container/>"}}, EchecLecture(CodeLecture::Abime)},
      {"rootfile sans full-path",
       {{"META-INF/container.xml", "<rootfile path=\"content.opf\"/>"}, {"content.opf", paquet}},
       EchecLecture(CodeLecture::Abime)},
      {"paquet absent", {{"META-INF/container.xml", CONTENEUR}}, EchecLecture(CodeLecture::Abime)},
      {"paquet chiffré",
       {{"META-INF/container.xml", CONTENEUR}, {"OEBPS/content.opf", paquet, true, true}},
       EchecLecture(CodeLecture::Abime)},
      {"document absent, chiffré ou vide",
       {{"META-INF/container.xml", "<rootfile full-path=\"p.opf\"/>"},
        {"p.opf", opf("<item id=\"a\" href=\"a\"/><item id=\"b\" href=\"b\"/><item id=\"c\" href=\"c\"/>",
                      "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/>")},
        {"b", "<p>secret</p>", true, true},
        {"c", ""}},
       std::string("\n")},
      {"ordre de lecture vide",
       {{"META-INF/container.xml", "<rootfile full-path=\"p.opf\"/>"}, {"p.opf", opf("", "")}},
       std::string()},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_epub(zip_entrees(c.entrees)), c.attendu) << c.nom;
}

// Each way an entry can be unreadable must give the same code in all three readers. Where a row
// needs entries, it holds one for DOCX and one for ODT, so the same bytes serve both.
TEST(Archives, EntreesIllisibles) {
  const std::string xml = "<w:p><w:t>x</w:t></w:p>";
  // Stored without compression, so that the XML appears as plain bytes the loop below can find and
  // alter.
  const auto stocke = zip_entrees({{"word/document.xml", xml, false}, {"content.xml", xml, false}});
  // A stored entry whose bytes no longer match its checksum.
  std::string crc_faux = stocke;
  // The "x" is the sixth byte of the match, hence i + 5. Replacing one letter by another keeps
  // sizes and offsets right, so only the checksum can give the change away; the loop reaches both
  // entries.
  for (std::size_t i = crc_faux.find("<w:t>x"); i != std::string::npos; i = crc_faux.find("<w:t>x", i + 1))
    crc_faux[i + 5] = 'y';
  struct CasArchive {
    std::string nom;
    std::string octets;
  };
  // The end record of a ZIP takes at least 22 bytes, so removing the last 10 leaves it incomplete.
  const std::vector<CasArchive> cas = {
      {"texte sous une extension de document", "Il était une fois."},
      {"vide", ""},
      {"archive tronquée", stocke.substr(0, stocke.size() - 10)},
      {"entrée absente", zip_entrees({{"word/autre.xml", xml}, {"autre.xml", xml}})},
      {"nom à la casse près", zip_entrees({{"Word/document.xml", xml}, {"Content.xml", xml}})},
      {"entrée chiffrée", zip_entrees({{"word/document.xml", xml, true, true}, {"content.xml", xml, true, true}})},
      {"autre méthode de compression", changer_methode(stocke, 12)},
      {"somme de contrôle fausse", crc_faux},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(lire_docx(c.octets), EchecLecture(CodeLecture::Abime)) << c.nom;
    EXPECT_EQ(lire_odt(c.octets), EchecLecture(CodeLecture::Abime)) << c.nom;
    EXPECT_EQ(lire_epub(c.octets), EchecLecture(CodeLecture::Abime)) << c.nom;
  }
  // The same archive untouched reads.
  EXPECT_EQ(lire_docx(stocke), std::string("x\n"));
}

// The limit is exclusive: an entry one byte below it is read, and one of exactly that size is
// refused.
TEST(Archives, LimiteParEntreeAuOctetPres) {
  const auto document = [](std::size_t taille) {
    std::string xml = "<w:p><w:t>fin</w:t></w:p>";
    // The padding falls after the last paragraph and adds nothing to the text. The size must
    // exceed that of the markup, or resize would cut it.
    xml.resize(taille, ' ');
    return test::zip_une_entree_stockee("word/document.xml", xml);
  };
  EXPECT_EQ(lire_docx(document(LIMITE_ENTREE_ARCHIVE - 1)), std::string("fin\n"));
  EXPECT_EQ(lire_docx(document(LIMITE_ENTREE_ARCHIVE)), EchecLecture(CodeLecture::TropGros));
}

TEST(Archives, LimiteParEntreeReglable) {
  const auto conteneur = [](std::size_t taille) {
    std::string c = CONTENEUR;
    c.resize(taille, ' ');
    return c;
  };
  const auto paquet = opf("<item id=\"i\" href=\"a.xhtml\"/>", "<itemref idref=\"i\"/>");
  // Padding and repeated letters pack far below 1000 bytes, so the compressed round shows that the
  // limit counts unpacked bytes and not the room taken in the archive.
  for (const bool compresser : {false, true}) {
    const BudgetArchive budget{.limite_entree = 1000};
    // The document's size includes its three-byte "<p>"; a size below 3 would wrap the
    // subtraction.
    const auto livre = [&](std::size_t taille_conteneur, std::size_t taille_document) {
      return zip_entrees({{"META-INF/container.xml", conteneur(taille_conteneur), compresser},
                          {"OEBPS/content.opf", paquet, compresser},
                          {"OEBPS/a.xhtml", "<p>" + std::string(taille_document - 3, 'a'), compresser}});
    };
    // The container at the limit fails the whole book, since nothing can be found without it.
    EXPECT_EQ(lire_epub(livre(1000, 10), budget), EchecLecture(CodeLecture::TropGros)) << compresser;
    // 999 bytes are "<p>" and 996 letters. The paragraph is never closed, so the line feed at the
    // end is the one lire_epub adds.
    EXPECT_EQ(lire_epub(livre(999, 999), budget), "\n" + std::string(996, 'a') + "\n") << compresser;
    // A spine document at the limit is skipped like any unreadable one.
    EXPECT_EQ(lire_epub(livre(999, 1000), budget), std::string()) << compresser;
  }
}

// A spine that names one highly compressed document over and over: the file's budget on
// unpacked bytes and produced text stops it instead of exhausting memory.
TEST(Archives, BudgetDuFichierContreLaRepetition) {
  const std::string document = "<p>" + std::string(10'000, 'a') + "</p>";
  const auto livre = [&](std::size_t repetitions) {
    std::string spine;
    for (std::size_t i = 0; i < repetitions; ++i) spine += "<itemref idref=\"d\"/>";
    return zip_entrees({{"META-INF/container.xml", "<rootfile full-path=\"p.opf\"/>"},
                        {"p.opf", opf("<item id=\"d\" href=\"d.xhtml\"/>", spine)},
                        {"d.xhtml", document}});
  };
  // What the file costs: the container, the package, then per reading the document and its text.
  const auto cout = [&](std::size_t repetitions) {
    std::string spine;
    for (std::size_t i = 0; i < repetitions; ++i) spine += "<itemref idref=\"d\"/>";
    // This must match html_en_texte to the byte: one line feed for each end of the paragraph and
    // one added by the reader, 10,003 bytes in all.
    const std::string texte_par_lecture = "\n" + std::string(10'000, 'a') + "\n\n";
    // A reading is paid for twice, as unpacked bytes and as text: 10,007 and 10,003, so 20,010
    // each time the spine names the document.
    return std::string("<rootfile full-path=\"p.opf\"/>").size() +
           opf("<item id=\"d\" href=\"d.xhtml\"/>", spine).size() +
           repetitions * (document.size() + texte_par_lecture.size());
  };
  // Three readings cost 60,030 bytes on top of the container and the package. With one byte less,
  // the last charge no longer fits and the whole book fails; the text already gathered is not
  // returned.
  const auto juste = cout(3);
  EXPECT_TRUE(lire_epub(livre(3), {.reste = juste}).has_value());
  EXPECT_EQ(lire_epub(livre(3), {.reste = juste - 1}), EchecLecture(CodeLecture::TropGros));
  // Thousands of readings stop at the budget, long before the spine's end.
  BudgetArchive budget{.reste = 100'000};
  EXPECT_EQ(lire_epub(livre(5'000), budget), EchecLecture(CodeLecture::TropGros));
  // Every reading costs something, even of an empty document.
  const auto vides = [&](std::size_t repetitions) {
    std::string spine;
    for (std::size_t i = 0; i < repetitions; ++i) spine += "<itemref idref=\"v\"/>";
    return zip_entrees({{"META-INF/container.xml", "<rootfile full-path=\"p.opf\"/>"},
                        {"p.opf", opf("<item id=\"v\" href=\"v.xhtml\"/>", spine)},
                        {"v.xhtml", ""}});
  };
  // Each empty document yields one byte of text but is charged COUT_MINIMAL_DOCUMENT, 1024, so
  // these hundred cost 102,400, well within the default budget.
  EXPECT_EQ(lire_epub(vides(100)), std::string(100, '\n'));
  EXPECT_EQ(lire_epub(vides(100'000), {.reste = 1 << 20}), EchecLecture(CodeLecture::TropGros));
  // The defaults: four entries at their limit.
  EXPECT_EQ(BudgetArchive{}.reste, 4 * LIMITE_ENTREE_ARCHIVE);
}

}  // namespace
