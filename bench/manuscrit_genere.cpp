/*
 * Builds reproducible French manuscripts of a requested word count for measurements. One pass
 * produces a list of typed paragraphs (headings, scene breaks, prose) from sentence templates
 * filled by a seeded generator, and the plain text, word processor and e-book writers each render
 * that list in their own markup. Since every writer asks for the list again and the generator
 * restarts from the same seed, the three formats carry the same paragraphs for the same word
 * count. A separate builder makes a text of near-identical sentences in which only the letter case
 * of one long name varies, without using the generator.
 */
#include "bench/manuscrit_genere.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "kit_test/zip.hpp"

namespace zarn::bench {

namespace {

// Both lengths are thresholds tested between paragraphs, so a scene or chapter runs over by up to
// the rest of its last paragraph.
constexpr std::size_t MOTS_PAR_CHAPITRE = 3'000;
constexpr std::size_t MOTS_PAR_SCENE = 1'000;

constexpr std::array<std::string_view, 8> PERSONNAGES{"Aiko", "Ren", "Kenji", "Mara", "Sato", "Yumi", "Taro", "Lina"};
constexpr std::array<std::string_view, 5> LIEUX{"la Forêt de Valmire", "le village de Kosa", "la cité d'Arven",
                                                "le phare de Nagi", "les monts Kaze"};
constexpr std::array<std::string_view, 12> VERBES{"regarde", "rejoint", "attend",  "suit",  "quitte",  "écoute",
                                                  "observe", "croise",  "protège", "défie", "appelle", "retrouve"};
constexpr std::array<std::string_view, 10> COMPLEMENTS{
    "sous la pluie fine", "sans dire un mot",   "au lever du jour", "malgré la fatigue",     "avec prudence",
    "depuis longtemps",   "comme chaque matin", "dans le silence",  "pour la première fois", "sans se retourner"};
constexpr std::array<std::string_view, 8> REPLIQUES{
    "Tu ne passeras pas",   "Viens avec moi", "Je reviendrai demain", "Il est trop tard",
    "Nous partons ce soir", "Écoute le vent", "Rien n'est perdu",     "Garde le secret"};
constexpr std::array<std::string_view, 4> LIENS{"son frère", "son amie", "son ennemi", "son maître"};
constexpr std::array<std::string_view, 5> REGLES{
    "Nul ne peut franchir le mur sans la clé.", "Sa magie lui permet de voler au-dessus des toits.",
    "Personne ne peut entrer dans le temple la nuit.", "Il est interdit de chasser dans la forêt.",
    "Cette nuit-là, tout le village veilla."};

// A linear congruential generator: the same text on every machine.
struct Hasard {
  // The state starts from a fixed seed and advances with every draw, so adding, removing or
  // reordering a draw changes all the text after it.
  std::uint64_t etat = 0x5EED;
  std::size_t operator()(std::size_t n) {
    // The arithmetic wraps modulo 2^64, which unsigned overflow guarantees.
    etat = etat * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so only the top 31 are used.
    // `n` must not be zero.
    return static_cast<std::size_t>(etat >> 33) % n;
  }
};

// One unit of the manuscript, still without markup. The kind tells each writer how to render it,
// and the text must stay unescaped because the plain text writer copies it as it is.
struct Paragraphe {
  enum class Sorte { Titre, Separateur, Texte } sorte;
  std::string texte;
};

// Counts the starts of runs that hold neither space nor newline. Punctuation standing alone counts
// as a word: "Chapitre 1 : le village de Kosa" gives 7, the colon included. Bytes of accented
// letters are never blanks, so UTF-8 needs no decoding.
std::size_t mots_de(std::string_view s) {
  std::size_t n = 0;
  bool dans_mot = false;
  for (char c : s) {
    const bool blanc = c == ' ' || c == '\n';
    if (!blanc && !dans_mot) ++n;
    dans_mot = !blanc;
  }
  return n;
}

// Draws one sentence out of ten equally likely cases, five of which fall to the default. Only case
// 0 opens with a dash, and the caller relies on that prefix to recognise dialogue.
std::string phrase(Hasard& h, std::size_t chapitre) {
  const auto p = [&] { return std::string(PERSONNAGES[h(PERSONNAGES.size())]); };
  const auto lieu = [&] { return std::string(LIEUX[h(LIEUX.size())]); };
  switch (h(10)) {
    case 0: return "— " + std::string(REPLIQUES[h(REPLIQUES.size())]) + ", dit " + p() + ".";
    case 1: return "« " + std::string(REPLIQUES[h(REPLIQUES.size())]) + " ! » cria " + p() + ".";
    case 2:
      // Each chapter has its own three years, so dates never go back from one chapter to the next:
      // chapter 1 gives 1803 to 1805, chapter 2 gives 1806 to 1808.
      return "En " + std::to_string(1800 + chapitre * 3 + h(3)) + ", " + p() + " " +
             std::string(VERBES[h(VERBES.size())]) + " " + lieu() + ".";
    case 3: return std::string(REGLES[h(REGLES.size())]);
    case 4: {
      const std::size_t a = h(PERSONNAGES.size());
      // The offset from `a` runs from 1 to 7 among 8 names, so it cannot come back to `a`: with a
      // = 6 and a draw of 3, b = 10 % 8 = 2.
      const std::size_t b = (a + 1 + h(PERSONNAGES.size() - 1)) % PERSONNAGES.size();  // someone else
      return std::string(PERSONNAGES[a]) + " " + std::string(VERBES[h(VERBES.size())]) + " " +
             std::string(PERSONNAGES[b]) + ", " + std::string(LIENS[h(LIENS.size())]) + ".";
    }
    default:
      return p() + " " + std::string(VERBES[h(VERBES.size())]) + " " + lieu() + " " +
             std::string(COMPLEMENTS[h(COMPLEMENTS.size())]) + ".";
  }
}

// The first `n` words of `s`.
std::string premiers_mots(const std::string& s, std::size_t n) {
  // `n` must be at least 1, since the cut is made just before the space preceding word n + 1. For
  // "a b c" and n = 2, the third word starts at index 4 and the first 3 characters, "a b", are
  // kept.
  std::size_t vus = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != ' ' && (i == 0 || s[i - 1] == ' ') && ++vus > n) return s.substr(0, i - 1);
  return s;
}

std::vector<Paragraphe> paragraphes(std::size_t mots) {
  std::vector<Paragraphe> ps;
  Hasard h;
  // The chapter counter starts full so that the first turn of the loop opens chapter 1 with its
  // heading.
  std::size_t total = 0, chapitre = 0, dans_chapitre = MOTS_PAR_CHAPITRE, dans_scene = 0;
  const auto ajouter = [&](Paragraphe::Sorte sorte, std::string texte) {
    const std::size_t n = mots_de(texte);
    // Cutting the last paragraph makes the total exact: with 10 words asked and a 7-word heading
    // already added, the next paragraph keeps at most 3. The loop calls this only while `total <
    // mots`, so at least one word is left to keep.
    if (total + n > mots) texte = premiers_mots(texte, mots - total);
    total += mots_de(texte);
    dans_chapitre += mots_de(texte);
    dans_scene += mots_de(texte);
    ps.push_back({sorte, std::move(texte)});
  };
  while (total < mots) {
    // Tested before the scene length: when a third scene fills up, the chapter is full too, and a
    // heading must follow rather than a scene break.
    if (dans_chapitre >= MOTS_PAR_CHAPITRE) {
      ++chapitre;
      dans_chapitre = dans_scene = 0;
      // The place comes from the chapter number, not from a draw. The heading's words count
      // towards the total, the chapter and the scene.
      ajouter(Paragraphe::Sorte::Titre,
              "Chapitre " + std::to_string(chapitre) + " : " + std::string(LIEUX[chapitre % LIEUX.size()]));
      continue;
    }
    if (dans_scene >= MOTS_PAR_SCENE) {
      dans_scene = 0;
      // Pushed without `ajouter`, so its asterisks are not counted as words. The total is
      // unchanged, so the loop goes on and a break is never the last paragraph.
      ps.push_back({Paragraphe::Sorte::Separateur, "* * *"});
      continue;
    }
    const std::string p = phrase(h, chapitre);
    if (p.starts_with("—")) {
      ajouter(Paragraphe::Sorte::Texte, p);  // a line of dialogue is a paragraph of its own
      continue;
    }
    std::string texte = p;
    // Draws one to five more sentences. Dialogue among them is dropped, not moved, so a paragraph
    // holds one to six sentences.
    for (std::size_t k = 1 + h(5); k > 0; --k) {
      std::string suite = phrase(h, chapitre);
      if (!suite.starts_with("—")) texte += " " + suite;  // dialogue lines stand alone
    }
    ajouter(Paragraphe::Sorte::Texte, texte);
  }
  return ps;
}

// Escapes what element content needs. Quotes are left alone, so the result must not be placed
// inside an attribute value.
std::string echapper_xml(std::string_view s) {
  std::string e;
  for (char c : s) {
    if (c == '&')
      e += "&amp;";
    else if (c == '<')
      e += "&lt;";
    else if (c == '>')
      e += "&gt;";
    else
      e += c;
  }
  return e;
}

}  // namespace

std::string manuscrit_txt(std::size_t mots) {
  std::string s;
  for (const Paragraphe& p : paragraphes(mots)) {
    // The mark is added after the words were counted, so it does not eat into the requested
    // number.
    if (p.sorte == Paragraphe::Sorte::Titre) s += "# ";
    s += p.texte + "\n\n";
  }
  return s;
}

std::string manuscrit_docx(std::size_t mots) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (const Paragraphe& p : paragraphes(mots)) {
    xml += "<w:p>";
    // Only this style tells a heading from prose here; a scene break is written as an ordinary
    // paragraph.
    if (p.sorte == Paragraphe::Sorte::Titre) xml += "<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>";
    xml += "<w:r><w:t xml:space=\"preserve\">" + echapper_xml(p.texte) + "</w:t></w:r></w:p>";
  }
  xml += "</w:body></w:document>";
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  // The package's entry point: its target must match the path under which the document is stored
  // in the archive, as must the part name in the content types.
  const std::string relations =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>";
  return test::zip_brut({{"[Content_Types].xml", types}, {"_rels/.rels", relations}, {"word/document.xml", xml}});
}

std::string manuscrit_epub(std::size_t mots) {
  std::vector<std::string> documents;
  for (const Paragraphe& p : paragraphes(mots)) {
    // Each heading opens a new document, and the paragraphs up to the next heading are appended to
    // it.
    if (p.sorte == Paragraphe::Sorte::Titre || documents.empty()) documents.emplace_back();
    switch (p.sorte) {
      case Paragraphe::Sorte::Titre: documents.back() += "<h1>" + echapper_xml(p.texte) + "</h1>\n"; break;
      case Paragraphe::Sorte::Separateur: documents.back() += "<p>* * *</p>\n"; break;
      case Paragraphe::Sorte::Texte: documents.back() += "<p>" + echapper_xml(p.texte) + "</p>\n"; break;
    }
  }
  std::string manifeste, spine;
  // The EPUB container format requires the mimetype entry to come first and uncompressed, so
  // nothing may be put before it.
  std::vector<test::EntreeZipTest> entrees = {
      {"mimetype", "application/epub+zip", false},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
       "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
       "</rootfiles></container>"}};
  for (std::size_t i = 0; i < documents.size(); ++i) {
    // The same identifier links the manifest item, its file name and the spine reference. The
    // spine follows the order of `documents`, which sets the reading order.
    const std::string id = "c" + std::to_string(i + 1);
    manifeste += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
    entrees.push_back({"OEBPS/" + id + ".xhtml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                       "<head><title>" +
                           id + "</title></head><body>\n" + documents[i] + "</body></html>"});
  }
  // Added after the loop because the manifest and spine are complete only then. Its path must stay
  // the one named in container.xml.
  entrees.push_back({"OEBPS/content.opf",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                     "version=\"3.0\" unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                     "<dc:identifier id=\"id\">manuscrit</dc:identifier><dc:title>Manuscrit</dc:title>"
                     "<dc:language>fr</dc:language></metadata><manifest>" +
                         manifeste + "</manifest><spine>" + spine + "</spine></package>"});
  return test::zip_entrees(entrees);
}

std::string manuscrit_graphies_txt(std::size_t phrases, std::size_t graphies) {
  // 21 letters: the first stays a capital, each of the 20 others is a bit of the variant's number.
  constexpr std::string_view NOM = "valmirenkosatherandol";
  std::string s = "# Chapitre 1\n\n";
  for (std::size_t i = 0; i < phrases; ++i) {
    // Spellings are taken in turn; 0 or 1 gives a single one, which also avoids a modulo by zero.
    const std::size_t variante = graphies > 1 ? i % graphies : 0;
    std::string nom(NOM);
    nom[0] = static_cast<char>(nom[0] - 'a' + 'A');
    // Bit b sets the case of letter b + 1: variant 5 (binary 101) raises letters 1 and 3, giving
    // "VAlMirenkosatherandol". The letters are ASCII, so the size in bytes never changes.
    for (std::size_t b = 0; b + 1 < NOM.size(); ++b)
      if (variante >> b & 1) nom[b + 1] = static_cast<char>(nom[b + 1] - 'a' + 'A');
    s += "Au matin, " + nom + " " + std::string(VERBES[i % VERBES.size()]) + " la mer.";
    // Eight sentences make a paragraph.
    s += i % 8 == 7 ? "\n\n" : " ";
  }
  return s;
}

}  // namespace zarn::bench
