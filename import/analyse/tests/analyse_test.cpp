/*
 * Checks the import analysis from its small parts up to whole runs: the choice of a reader, the
 * kind of a text or an image, the cutting into pieces and the count of dialogue, then the complete
 * analysis with its progress, its stops and its results. The inputs are built in memory, as plain
 * strings or as small archives, PDFs and PNG headers. Whole runs mostly go through one helper that
 * can record each progress call; the tests of stopping call the analysis directly, since their
 * callback must answer false at a chosen point. Many expected values are worked out from the exact
 * bytes of the inputs, so a change to a sample text moves them.
 */
#include "import/analyse/analyse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "bench/manuscrit_genere.hpp"
#include "import/lecture/tests/affichage.hpp"
#include "kit_test/pdf.hpp"
#include "kit_test/png.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/roman.hpp"
#include "kit_test/zip.hpp"

namespace {

using namespace zarn;
using namespace zarn::manuscrit;
using zarn::test::ROMAN;

// The text goes into the XML as it is, so a caller must escape any markup character itself. A
// style such as "Heading1" is what makes a paragraph a heading for the tests below.
std::string paragraphe_docx(const std::string& texte, const std::string& style = "") {
  std::string p = "<w:p>";
  if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
  return p + "<w:r><w:t xml:space=\"preserve\">" + texte + "</w:t></w:r></w:p>";
}

// An archive with the document part alone, which is enough for the DOCX reader. The same bytes
// serve as a broken ODT, because they hold no content.xml.
std::string docx(const std::vector<std::string>& paragraphes) {
  std::string xml = "<?xml version=\"1.0\"?><w:document><w:body>";
  for (const auto& p : paragraphes) xml += p;
  return test::zip_entrees({{"word/document.xml", xml + "</w:body></w:document>"}});
}

// Builds the chain an e-book reader follows: the container names the package file, the manifest
// ties each id to a file, and the spine gives the reading order. The href values are relative to
// the package's folder, so "c0.xhtml" stands for the entry "OEBPS/c0.xhtml".
std::string epub(const std::vector<std::string>& documents) {
  std::string manifeste, spine;
  std::vector<test::EntreeZipTest> entrees = {
      {"mimetype", "application/epub+zip", false},
      {"META-INF/container.xml",
       "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>"}};
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string id = "c" + std::to_string(i);
    manifeste += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
    entrees.push_back({"OEBPS/" + id + ".xhtml", "<html><body>" + documents[i] + "</body></html>"});
  }
  entrees.push_back(
      {"OEBPS/content.opf", "<package><manifest>" + manifeste + "</manifest><spine>" + spine + "</spine></package>"});
  return test::zip_entrees(entrees);
}

LecteurPdf vrai_lecteur() { return LecteurPdf{.programme = test::binaire_zarn()}; }

// Owns its strings, because the views handed to the progress callback are not promised to outlive
// the call.
struct Appel {
  int pourcent;
  std::string etape;
  std::string detail;
  bool operator==(const Appel&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints readable calls when two lists
// differ, rather than raw bytes.
void PrintTo(const Appel& a, std::ostream* os) { *os << a.pourcent << ' ' << a.etape << ' ' << a.detail; }

// Runs the analysis without ever asking it to stop, so an empty result here is a failure. When
// `appels` is given, it receives every progress call in order.
std::optional<Analyse> analyser_fichiers(const std::vector<std::pair<std::string, std::string>>& fichiers,
                                         std::vector<Appel>* appels = nullptr) {
  std::vector<FichierManuscrit> f;
  // The loop must bind by reference: FichierManuscrit keeps views, and a copied pair would leave
  // them dangling before the analysis starts.
  for (const auto& [nom, octets] : fichiers) f.push_back({nom, octets});
  return analyser(
      f,
      [&](std::uint8_t p, std::string_view etape, std::string_view detail) {
        if (appels) appels->push_back({p, std::string(etape), std::string(detail)});
        return true;
      },
      vrai_lecteur());
}

TEST(LireManuscrit, LecteurSelonLExtensionPuisLeContenu) {
  const std::string pdf = test::document_pdf({{test::texte_pdf("Dans le PDF")}});
  const std::string zip = docx({paragraphe_docx("Dans le document")});
  // Each row is a name, its bytes and the expected text or error. The rows cover the letter case
  // of the extension ("scan.PDF", "ÉTÉ.TXT"), an unknown extension settled by the first bytes
  // ("scan.bin", "pack.zip"), and signatures one byte too short ("P", "%PD"), which are decoded as
  // text.
  const std::vector<std::tuple<std::string, std::string, TexteLu>> cas = {
      {"notes", "%PDF-1.4\n1 0 obj", "%PDF-1.4\n1 0 obj"},  // no extension: decoded, never sniffed
      {"scan.bin", pdf, "Dans le PDF\n\n"},
      {"scan.PDF", pdf, "Dans le PDF\n\n"},
      {"pack.zip", zip, EchecLecture(CodeLecture::Format)},
      {"lettre.RTF", "{\\rtf1 Bonjour}", EchecLecture(CodeLecture::Format)},
      {"vieux.doc", "texte", EchecLecture(CodeLecture::Format)},
      {"mac.pages", "texte", EchecLecture(CodeLecture::Format)},
      {"roman.DOCX", zip, "Dans le document\n"},
      {"roman.odt", zip, EchecLecture(CodeLecture::Abime)},  // no content.xml
      {"page.Html", "<p>a &amp; b</p>", "\na & b\n"},
      {"fin.", "<p>brut</p>", "<p>brut</p>"},
      {"note.md", "# Titre\n", "# Titre\n"},
      {"a.dat", "PK", EchecLecture(CodeLecture::Format)},
      {"a.dat", "P", "P"},
      {"a.dat", "%PD", "%PD"},
      {"ÉTÉ.TXT", "\xEF\xBB\xBFsoleil", "soleil"},
  };
  for (const auto& [nom, octets, attendu] : cas) EXPECT_EQ(lire_manuscrit(nom, octets, vrai_lecteur()), attendu) << nom;
}

std::string lignes(std::initializer_list<std::string> l, std::size_t repetitions = 1) {
  std::string s;
  for (std::size_t i = 0; i < repetitions; ++i)
    for (const auto& x : l) s += x + "\n";
  return s;
}

TEST(GenreDuTexte, ScriptNotesOuRecit) {
  // Six speaker lines with six different names: too many names for a script, as 2 × 6 > 6, but
  // enough for notes, as 60 >= 42 for the names and 60 >= 36 for the short lines.
  std::string nouveaux_noms;
  for (const char* n : {"Aiko", "Ren", "Mara", "Kenji", "Sato", "Rin"})
    nouveaux_noms += std::string(n) + " : bonjour\n";
  // Eight items in twenty lines pass the list rule, since 3 × 8 = 24 >= 20.
  std::string liste_de_vingt;
  for (int i = 0; i < 20; ++i)
    liste_de_vingt += i < 8 ? "- idée " + std::to_string(i) + "\n" : "Une phrase de notes.\n";
  // The same proportion of lines that open with "*", but they are scene separators and must not
  // count as items.
  std::string separateurs;
  for (int i = 0; i < 20; ++i) separateurs += i < 8 ? "***\n" : "Une phrase.\n";
  // The first row just meets the script rule: 4 speaker lines, 2 names, 5 lines. The row of script
  // words leaves the count of speakers at 0, so it falls through to a narrative. The row of
  // headings and lists has only 3 items, too few for the plain list rule, and passes by the one
  // that sets headings aside: 2 × 3 >= 6 - 2.
  const std::vector<std::tuple<std::string, std::string, GenreFichier>> cas = {
      {"répliques de quelques noms",
       lignes({"AIKO : Viens.", "REN : Non.", "Il pleut sur la ville.", "AIKO : Pourquoi ?", "REN : Parce que."}),
       GenreFichier::Script},
      {"un nom nouveau par ligne", nouveaux_noms, GenreFichier::Notes},
      {"deux marques de page", lignes({"Page 1", "Il pleut longuement sur la ville endormie.", "Page 2"}),
       GenreFichier::Script},
      {"mots de script hors des locuteurs",
       lignes({"CASE : un couloir", "SFX : boum", "NOTE : rien", "DESCRIPTION : la nuit"}), GenreFichier::Recit},
      {"huit éléments de liste sur vingt", liste_de_vingt, GenreFichier::Notes},
      {"séparateurs, pas des éléments", separateurs, GenreFichier::Recit},
      {"titres et listes", lignes({"# Perso", "- Aiko", "- Ren", "# Lieux", "- Valmire", "Une ligne"}),
       GenreFichier::Notes},
      {"récit", lignes({"Il pleuvait. Aiko attendait Ren sous le porche.", "« Viens », dit-elle."}),
       GenreFichier::Recit},
      {"vide", "", GenreFichier::Recit},
  };
  for (const auto& [nom, texte, attendu] : cas) EXPECT_EQ(genre_du_texte(texte), attendu) << nom;
}

TEST(Images, GenreEtChapitreDuNom) {
  // The extension plays no part in the kind: "chapitre-3.txt" is a page like any name without a
  // map or sketch word.
  const std::vector<std::tuple<std::string, GenreImageTrouvee>> genres = {
      {"carte-du-monde.png", GenreImageTrouvee::Carte}, {"World_MAP.jpg", GenreImageTrouvee::Carte},
      {"heros-ref.jpg", GenreImageTrouvee::Croquis},    {"Croquis Aiko.webp", GenreImageTrouvee::Croquis},
      {"p12.png", GenreImageTrouvee::Planche},          {"chapitre-3.txt", GenreImageTrouvee::Planche},
  };
  for (const auto& [nom, genre] : genres) EXPECT_EQ(genre_de_l_image(nom), genre) << nom;

  // Each row is a name, the number of chapters and the expected index from 0. "chapitre-3" is
  // index 2 among three chapters and nothing among two; "ch0" is nothing because names count from
  // 1.
  const std::vector<std::tuple<std::string, std::size_t, std::optional<std::uint64_t>>> places = {
      {"chapitre-3.png", 3, 2},      {"chapitre-3.png", 2, std::nullopt},
      {"Ch2_p07.png", 5, 1},         {"ch0.png", 5, std::nullopt},
      {"p12.png", 20, std::nullopt},                                                      // no "ch"
      {"chap.png", 5, std::nullopt}, {"ch99999999999999999999999.png", 5, std::nullopt},  // too large to read
  };
  for (const auto& [nom, chapitres, attendu] : places) EXPECT_EQ(chapitre_de_planche(nom, chapitres), attendu) << nom;
}

// Sizes are enough to check the cuts: the pieces follow one another from the start of the passage,
// and only a blank remainder is left out.
std::vector<std::size_t> tailles(const std::vector<std::string_view>& morceaux) {
  std::vector<std::size_t> t;
  for (auto m : morceaux) t.push_back(m.size());
  return t;
}

TEST(MorceauxDuPassage, CoupesAuParagrapheALaLigneAuMot) {
  std::string accents;
  while (accents.size() < 30'000) accents += "é";  // 2 bytes: 12,000 is a boundary
  // Each "é" now starts at an odd offset, so byte 12,000 is the second half of one and the cut
  // steps back to 11,999. The next piece starts on a character and takes a full 12,000, which
  // leaves 30,001 - 23,999 = 6,002.
  std::string decale = "x" + accents;              // ... but not once shifted by one byte
  // The cut falls after the first of the two line feeds, at 5,001, and the second opens the next
  // piece, hence 9,001 and not 9,000.
  const std::string paragraphes = std::string(5'000, 'a') + "\n\n" + std::string(9'000, 'b');
  const std::string ligne = std::string(7'000, 'a') + "\n" + std::string(9'000, 'b');
  const std::string mots = std::string(8'000, 'a') + " " + std::string(9'000, 'b');
  // The first 12,000 bytes are all spaces, so the cut comes after the last of them. The blank
  // piece is kept, as only the remainder is tested for blanks.
  const std::string blanc_en_tete = std::string(12'000, ' ') + "\nfin";
  // In the last row spaces lie after the line feed within the first 12,000 bytes, yet the cut goes
  // to the line feed: a line break wins over a later space. What remains is 1,500 spaces, which
  // are dropped.
  const std::vector<std::tuple<std::string, std::string, std::vector<std::size_t>>> cas = {
      {"30 000 octets sans coupure", std::string(30'000, 'a'), {12'000, 12'000, 6'000}},
      {"limite de caractère", accents, {12'000, 12'000, 6'000}},
      {"limite reculée d'un octet", decale, {11'999, 12'000, 6'002}},
      {"paragraphe", paragraphes, {5'001, 9'001}},
      {"ligne", ligne, {7'001, 9'000}},
      {"mot", mots, {8'001, 9'000}},
      {"court", "abc", {3}},
      {"court et blanc", " \n\t", {}},
      {"morceau blanc gardé avant une coupe", blanc_en_tete, {12'000, 4}},
      {"reste blanc laissé", std::string(11'000, 'a') + "\n" + std::string(1'500, ' '), {11'001}},
  };
  for (const auto& [nom, texte, attendu] : cas) EXPECT_EQ(tailles(morceaux_du_passage(texte)), attendu) << nom;
}

TEST(Dialogues, MarquesOuvrantesGuillemetsEtTirets) {
  // One « and one “, one pair of straight marks and one line that opens with a dash make 4.
  EXPECT_EQ(dialogues_du_texte("« Oui » dit-il. “Non” dit-elle. \"Peut-être\"\n— Alors ?"), 4u);
  EXPECT_EQ(dialogues_du_texte("\"a\" \"b"), 1u);  // three straight marks pair once
  // The first two lines count: white space before a dash is skipped, and a hyphen needs a space
  // after it. A lone hyphen, a hyphen stuck to its word and one in mid-line do not.
  EXPECT_EQ(dialogues_du_texte("  \u2013 Tiret demi-cadratin\r\n- Trait d'union\n-\n-collé\nmi - lieu"), 2u);
  EXPECT_EQ(dialogues_du_texte("» ” fermants seuls"), 0u);
}

// A file that cannot be read leaves an entry with its problem code, and the run goes on to the
// next one. White space alone and no bytes at all give the same code.
TEST(Analyser, FichiersIllisiblesNotesEtAnalyseContinue) {
  const auto a = analyser_fichiers({
      {"vide.txt", " \n\n\t \n"},
      {"rien.txt", ""},
      {"lettre.rtf", "{\\rtf1}"},
      {"casse.docx", "PK\x03\x04 pas une archive"},
      {"image.pdf", test::document_pdf({{"", false, true}})},
      {"roman.txt", "Aiko marche.\nRen la suit."},
  });
  ASSERT_TRUE(a);
  const auto probleme = [](const std::string& code) { return "import.probleme." + code; };
  // Failed files carry the narrative kind and 0 words as plain fillers. The last file's 5 words
  // are 2 from its first line and 3 from its second.
  EXPECT_EQ(a->fichiers, (std::vector<FichierLu>{
                             {"vide.txt", GenreFichier::Recit, 0, probleme("vide")},
                             {"rien.txt", GenreFichier::Recit, 0, probleme("vide")},
                             {"lettre.rtf", GenreFichier::Recit, 0, probleme("format")},
                             {"casse.docx", GenreFichier::Recit, 0, probleme("abime")},
                             {"image.pdf", GenreFichier::Recit, 0, probleme("pdf_image")},
                             {"roman.txt", GenreFichier::Recit, 5, std::nullopt},
                         }));
  ASSERT_EQ(a->chapitres.size(), 1u);
  EXPECT_EQ(a->chapitres[0].fichier, "roman.txt");
  EXPECT_EQ(a->titre, "vide");  // the first file's name, whatever became of it
}

// Two files with the same content show that chapters add up in the order of the files, and that
// each keeps the name of the file it came from.
TEST(Analyser, TitreDuPremierFichierEtScenesNumerotees) {
  const std::string texte =
      docx({paragraphe_docx("Première scène."), paragraphe_docx("* * *"), paragraphe_docx("Seconde scène."),
            paragraphe_docx("Chapitre 2", "Heading1"), paragraphe_docx("Suite.")});
  const auto a = analyser_fichiers({{"mon_roman-tome-1.docx", texte}, {"suite.docx", texte}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->titre, "mon roman tome 1");
  // Two chapters per file: the text before the heading forms one of its own, and the styled
  // heading opens the other.
  ASSERT_EQ(a->chapitres.size(), 4u);
  EXPECT_EQ(a->chapitres[0].fichier, "mon_roman-tome-1.docx");
  EXPECT_EQ(a->chapitres[2].fichier, "suite.docx");
  ASSERT_EQ(a->chapitres[0].scenes.size(), 2u);
  // A scene without a title is named by its place in the chapter, from 1. Both texts are short
  // enough to be their own excerpt.
  EXPECT_EQ(a->chapitres[0].scenes[0], (Scene{"1", "Première scène.", 2}));
  EXPECT_EQ(a->chapitres[0].scenes[1], (Scene{"2", "Seconde scène.", 2}));
  EXPECT_EQ(a->chapitres[0].resume, "Première scène.");
  EXPECT_EQ(a->chapitres[0].mots, 4u);
  EXPECT_EQ(a->chapitres[1].titre, "Chapitre 2");
}

// The percentage weighs files by bytes, and an empty file counts as 1. It rests on the files
// before the current one: 29 bytes after the picture give 29 × 95 / 123 = 22, 30 after the empty
// file give 23, and 39 after the short text give 30, all rounded down. The picture and the empty
// file stop at "lecture", as neither has text to cut.
TEST(Analyser, ProgresPonderParLesOctets) {
  const std::string court = "Il pleut.";                          // 9 bytes
  const std::string long_ = std::string(80, 'a') + ".\n" + "b.";  // 84 bytes
  std::vector<Appel> appels;
  ASSERT_TRUE(analyser_fichiers(
      {{"a.png", test::entete_png(2, 3)}, {"vide.txt", ""}, {"court.txt", court}, {"long.txt", long_}}, &appels));
  // The watches inside a read or a split repeat the step: one of each here.
  appels.erase(std::unique(appels.begin(), appels.end()), appels.end());
  // T = 29 + 1 + 9 + 84 = 123.
  EXPECT_EQ(appels, (std::vector<Appel>{
                        {0, "lecture", "a.png"},
                        {22, "lecture", "vide.txt"},   // 30 × 95 / 123
                        {23, "lecture", "court.txt"},  // 31 × 95 / 123
                        {23, "decoupage", "court.txt"},
                        {23, "analyse", "court.txt"},
                        {30, "lecture", "long.txt"},  // 40 × 95 / 123
                        {30, "decoupage", "long.txt"},
                        {30, "analyse", "long.txt"},
                        {95, "relations", ""},
                        {100, "fini", ""},
                    }));
}

// A narrative long enough for its watches to ask many times, with its words counted.
std::string recit_long(std::size_t octets) {
  // Every 40 sentences a blank line starts a new paragraph, so long texts have places to be cut.
  // The result ends on a whole sentence and may pass the asked size by a little.
  std::string s;
  for (std::size_t i = 0; s.size() < octets; ++i)
    s += (i % 40 == 0 ? "\n\n" : "") + std::string("Aiko regarde la mer depuis le phare. ");
  return s;
}

TEST(Analyser, ArretPendantLaLectureDuTroisiemeFichier) {
  const std::string grand = recit_long(3 << 20);
  const std::vector<std::pair<std::string, std::string>> fichiers = {
      {"un.txt", "Un."}, {"deux.txt", "Deux."}, {"trois.txt", grand}, {"quatre.txt", "Quatre."}};
  std::vector<FichierManuscrit> f;
  for (const auto& [nom, octets] : fichiers) f.push_back({nom, octets});
  std::vector<Appel> appels;
  // Raised only when the step and the name both match, as && stops at the first false operand. The
  // answer turns false on the second such call.
  int lectures_du_troisieme = 0;
  const auto a = analyser(
      f,
      [&](std::uint8_t p, std::string_view etape, std::string_view detail) {
        appels.push_back({p, std::string(etape), std::string(detail)});
        // The first ask is the step itself; the second comes from inside the read.
        return !(etape == "lecture" && detail == "trois.txt" && ++lectures_du_troisieme == 2);
      },
      vrai_lecteur());
  EXPECT_FALSE(a);
  EXPECT_EQ(lectures_du_troisieme, 2);
  // The two small files weigh 8 bytes against 3 MiB, so the percentage is still 0. The stop must
  // be the last call of all: no further question, and no fourth file.
  EXPECT_EQ(appels.back(), (Appel{0, "lecture", "trois.txt"}));
  // One split for each of the two small files, too short for their watches to ask again, and none
  // for the third.
  EXPECT_EQ(std::count_if(appels.begin(), appels.end(), [](const Appel& x) { return x.etape == "decoupage"; }), 2);
}

// Each of the four working steps can stop the run at its first question. At "fini" the result is
// already complete, so the answer false is ignored.
TEST(Analyser, ArretAChaqueEtapeEtFiniIgnore) {
  const std::string grand = recit_long(400'000);
  for (const std::string etape : {"lecture", "decoupage", "analyse", "relations"}) {
    const FichierManuscrit f[] = {{"grand.txt", grand}};
    const auto a = analyser(
        f, [&](std::uint8_t, std::string_view e, std::string_view) { return e != etape; }, vrai_lecteur());
    EXPECT_FALSE(a) << etape;
  }
  const FichierManuscrit f[] = {{"grand.txt", grand}};
  EXPECT_TRUE(analyser(
      f, [&](std::uint8_t, std::string_view e, std::string_view) { return e != "fini"; }, vrai_lecteur()));
  // No files at all still gives an analysis: the loop over the files does not run, so no
  // percentage is divided by a total of 0.
  EXPECT_TRUE(analyser(
      {}, [](std::uint8_t, std::string_view, std::string_view) { return true; }, vrai_lecteur()));
}

// Between two questions, the driver's watches go through at most 1 % of all the bytes: counted
// here as the work of the read (every byte) and the split (every line) of one large text.
TEST(Analyser, QuestionsAuMoinsTousLesCentiemes) {
  const std::string grand = recit_long(2 << 20);
  const FichierManuscrit f[] = {{"grand.txt", grand}};
  // These count the step's own question along with those of its watches, and are lower bounds
  // only: Veille::PAS may make the questions more frequent than one per hundredth.
  std::size_t lecture = 0, decoupage = 0;
  ASSERT_TRUE(analyser(
      f,
      [&](std::uint8_t, std::string_view e, std::string_view) {
        lecture += e == "lecture";
        decoupage += e == "decoupage";
        return true;
      },
      vrai_lecteur()));
  // The read goes through the bytes twice (decoding, then kind and word count); the split once.
  EXPECT_GE(lecture, 100u);
  EXPECT_GE(decoupage, 100u);
}

// One run over a text, a DOCX, an e-book, a PDF and two pictures, where chapters, names and events
// from different files must meet in a single result. The order of the files matters: it fixes the
// chapter indexes, the pictures' positions and the proposed title.
TEST(Analyser, CorpusMelangeDeCinqFormats) {
  const std::string suite = docx({paragraphe_docx("Chapitre 3 : Le retour", "Heading1"),
                                  paragraphe_docx("Ren revint au village de Kosa avec Aiko."),
                                  paragraphe_docx("Sa magie lui permet de voler, dit Aiko à Ren."),
                                  paragraphe_docx("Kenji, l'ennemi de Ren, les observait.")});
  const std::string tome =
      epub({"<h1>Chapitre 4 : L'aube</h1><p>Aiko quitta Kosa en 1852.</p>"
            "<p>Ren et Aiko traversèrent la Forêt de Valmire.</p>"});
  const std::string annexe = test::document_pdf(
      {{test::texte_pdf("Chapitre 5") + test::texte_pdf("Kenji se souvint de Kosa et d'Aiko.", 700)}});
  const auto a = analyser_fichiers({{"roman.txt", ROMAN},
                                    {"suite.docx", suite},
                                    {"tome.epub", tome},
                                    {"annexe.pdf", annexe},
                                    {"carte-du-monde.png", test::entete_png(800, 600)},
                                    {"chapitre-2.png", test::entete_png(1200, 1800)}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->titre, "roman");
  const std::vector<FichierLu> fichiers = {
      {"roman.txt", GenreFichier::Recit, 83, std::nullopt},
      {"suite.docx", GenreFichier::Recit, 30, std::nullopt},
      {"tome.epub", GenreFichier::Recit, 18, std::nullopt},
      {"annexe.pdf", GenreFichier::Recit, 9, std::nullopt},
      {"carte-du-monde.png", GenreFichier::Image, 0, std::nullopt},
      {"chapitre-2.png", GenreFichier::Image, 0, std::nullopt},
  };
  EXPECT_EQ(a->fichiers, fichiers);

  // Only the fields under test are copied into tuples, here and below, so the other fields of
  // these types can change without touching the expected lists.
  std::vector<std::tuple<std::string, std::string, std::size_t, std::uint64_t>> chapitres;
  for (const auto& c : a->chapitres) chapitres.emplace_back(c.titre, c.fichier, c.scenes.size(), c.dialogues);
  EXPECT_EQ(chapitres, (decltype(chapitres){{"Chapitre 1 : Le phare", "roman.txt", 2, 1},
                                            {"Chapitre 2 : La nuit", "roman.txt", 1, 1},
                                            {"Chapitre 3 : Le retour", "suite.docx", 1, 0},
                                            {"Chapitre 4 : L'aube", "tome.epub", 1, 0},
                                            {"Chapitre 5", "annexe.pdf", 1, 0}}));
  // The whole second scene, as it fits within the excerpt's limit.
  EXPECT_EQ(a->chapitres[0].scenes[1].extrait,
            "En 1850, la grande guerre éclata. Nul ne peut franchir le mur de Valmire. Aiko et Ren rentrèrent au "
            "village de Kosa.");

  std::vector<std::tuple<std::uint32_t, std::string, GenreEntite, bool>> entites;
  for (const auto& e : a->entites) entites.emplace_back(e.id, e.nom, e.sorte, e.garder);
  EXPECT_EQ(entites, (decltype(entites){{1, "Aiko", GenreEntite::Personnage, true},
                                        {2, "Ren", GenreEntite::Personnage, true},
                                        {3, "Kenji", GenreEntite::Personnage, true},
                                        {4, "Forêt de Valmire", GenreEntite::Lieu, true},
                                        {5, "Kosa", GenreEntite::Lieu, true}}));
  // Occurrences across the five text files: the analysis shares one table of names.
  EXPECT_EQ(a->entites[0].occurrences, 10u);
  EXPECT_EQ(a->entites[0].source.fichier, "roman.txt");

  // The numbers are entity ids from the list above: 1 is Aiko, 2 Ren and 3 Kenji. The last
  // relation is found but not proposed for keeping.
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string, bool>> relations;
  for (const auto& r : a->relations) relations.emplace_back(r.de, r.vers, r.ton, r.garder);
  EXPECT_EQ(relations, (decltype(relations){{1, 2, "famille", true}, {1, 3, "rival", true}, {2, 3, "rival", false}}));

  std::vector<std::tuple<ClasseFait, std::string, std::string>> faits;
  for (const auto& f : a->faits) faits.emplace_back(f.classe, f.texte, f.source.fichier);
  EXPECT_EQ(faits, (decltype(faits){
                       {ClasseFait::Regles, "Nul ne peut franchir le mur de Valmire.", "roman.txt"},
                       {ClasseFait::Pouvoirs, "Sa magie lui permet de voler, dit Aiko à Ren.", "suite.docx"},
                   }));
  // Chapter indexes start at 0 and run across files: 3 is the fourth chapter of the import, the
  // only one of tome.epub. The year is optional in the type, hence the tuple's first field.
  std::vector<std::tuple<std::optional<std::int64_t>, std::string, std::optional<std::uint64_t>>> evenements;
  for (const auto& e : a->evenements) evenements.emplace_back(e.annee, e.titre, e.chapitre);
  EXPECT_EQ(evenements,
            (decltype(evenements){{1850, "la grande guerre éclata", 0}, {1852, "Aiko quitta Kosa en 1852", 3}}));

  // The second field is the file's position among those given, 4 and 5 after the four texts.
  // "chapitre-2" becomes index 1; the map gets no chapter, since only pages are placed.
  EXPECT_EQ(a->images, (std::vector<ImageTrouvee>{
                           {true, 4, "carte-du-monde.png", GenreImageTrouvee::Carte, std::nullopt, 800, 600, ""},
                           {true, 5, "chapitre-2.png", GenreImageTrouvee::Planche, 1, 1200, 1800, ""},
                       }));
}

// The benchmarks' manuscript reads the same in its three formats, and its recurring names come out.
TEST(Analyser, ManuscritGenereDansSesTroisFormats) {
  constexpr std::size_t MOTS = 12'000;
  // The generator must give the same text on each call, or the comparison of the three formats
  // would mean nothing.
  ASSERT_EQ(bench::manuscrit_txt(MOTS), bench::manuscrit_txt(MOTS));
  const auto txt = analyser_fichiers({{"m.txt", bench::manuscrit_txt(MOTS)}});
  const auto docx = analyser_fichiers({{"m.docx", bench::manuscrit_docx(MOTS)}});
  const auto epub = analyser_fichiers({{"m.epub", bench::manuscrit_epub(MOTS)}});
  ASSERT_TRUE(txt && docx && epub);
  // Words of prose and headings, the four "#" and the eight scene breaks of three words.
  EXPECT_EQ(txt->fichiers[0].mots, MOTS + 4 + 8 * 3);
  // Gathers what must not depend on the format. File names are left out because they differ, and
  // relations, facts and events are compared by number only.
  const auto resume = [](const Analyse& a) {
    std::vector<std::tuple<std::string, std::size_t, std::uint64_t, std::uint64_t>> chapitres;
    for (const auto& c : a.chapitres) chapitres.emplace_back(c.titre, c.scenes.size(), c.mots, c.dialogues);
    std::vector<std::tuple<std::string, GenreEntite, bool, std::uint64_t>> entites;
    for (const auto& e : a.entites) entites.emplace_back(e.nom, e.sorte, e.garder, e.occurrences);
    return std::tuple(a.fichiers[0].mots, chapitres, entites, a.relations.size(), a.faits.size(), a.evenements.size());
  };
  // The file's word count is part of the comparison, so headings and scene breaks must come out of
  // each reader with as many words as in the plain text.
  EXPECT_EQ(resume(*docx), resume(*txt));
  EXPECT_EQ(resume(*epub), resume(*txt));

  // Only the entities proposed for keeping are listed, and they are sorted so that the check does
  // not hang on the order in which the analysis ranks them.
  std::vector<std::string> personnages, lieux;
  for (const auto& e : txt->entites)
    if (e.garder && e.sorte == GenreEntite::Personnage)
      personnages.push_back(e.nom);
    else if (e.garder && e.sorte == GenreEntite::Lieu)
      lieux.push_back(e.nom);
  std::sort(personnages.begin(), personnages.end());
  std::sort(lieux.begin(), lieux.end());
  EXPECT_EQ(personnages, (std::vector<std::string>{"Aiko", "Kenji", "Lina", "Mara", "Ren", "Sato", "Taro", "Yumi"}));
  EXPECT_EQ(lieux, (std::vector<std::string>{"Arven", "Forêt de Valmire", "Kaze", "Kosa"}));
  ASSERT_EQ(txt->chapitres.size(), 4u);
  EXPECT_EQ(txt->chapitres[1].titre, "Chapitre 2 : la cité d'Arven");
  EXPECT_GT(txt->chapitres[1].dialogues, 0u);
  EXPECT_FALSE(txt->evenements.empty());
}

}  // namespace
