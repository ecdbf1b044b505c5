// Manuscript readers: MB/s of the text decoder and of the markup scan on generated 50 MB pages
// (an HTML page and a word processor's document.xml), and the time and peak resident memory of
// an e-book whose spine names one highly compressed 60 MiB document 10,000 times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "bench/pic_memoire.hpp"
#include "import/lecture/balisage.hpp"
#include "import/lecture/decodage.hpp"
#include "import/lecture/documents.hpp"
#include "import/lecture/html.hpp"
#include "kit_test/zip.hpp"

namespace {

using namespace zarn;

// A floor, not an exact size: both generators append whole paragraphs until the text holds at
// least 52,428,800 bytes, then close it, so the rates use the real size of the text.
constexpr std::size_t TAILLE = 50u << 20;

const char* const MOTS[] = {"le",      "vent",   "souffle",  "sur",  "la",     "baie",    "et",      "Aiko",
                            "regarde", "Ren",    "qui",      "part", "vers",   "le",      "phare",   "sans",
                            "un",      "mot",    "déjà",     "là",   "où",     "naguère", "l'orage", "gronde",
                            "elle",    "sourit", "pourtant", "il",   "hésite", "encore",  "demain",  "peut-être"};

// Deterministic prose: sentences of 6 to 17 words, with references and dialogue marks.
std::string phrase(std::size_t& graine) {
  // The seed is taken by reference and moves on with each word, so successive calls give different
  // sentences while each run gives the same text. A seed of 1 gives 6 + 1 = 7 words.
  std::string s;
  const std::size_t n = 6 + graine % 12;
  for (std::size_t i = 0; i < n; ++i) {
    // A linear congruential step on an unsigned type, where overflow simply wraps.
    graine = graine * 6364136223846793005ull + 1442695040888963407ull;
    if (i) s += ' ';
    // The index comes from the high bits of the state: there are 32 words, and the lowest five
    // bits of such a generator repeat every 32 steps.
    s += MOTS[(graine >> 33) % std::size(MOTS)];
  }
  // The seed left by the last word decides the marks. Both tests can hold, and the dash then
  // follows the closing quotation mark.
  if (graine % 7 == 0) s = "&laquo;&nbsp;" + s + "&nbsp;&raquo;";
  if (graine % 11 == 0) s += " &mdash; &#8230;";
  return s + ". ";
}

const std::string& page_html() {
  // Built on the first call and shared by the benchmarks that use it. They take the reference
  // before their loop, so generation is not timed.
  static const std::string page = [] {
    std::string p = "<!DOCTYPE html><html><head><title>Roman</title><style>p{margin:0}</style></head><body>\n";
    std::size_t graine = 1, paragraphe = 0;
    while (p.size() < TAILLE) {
      // A heading every 60 paragraphs: paragraph 0 opens chapter 1, paragraph 120 opens chapter
      // 120 / 60 + 1 = 3.
      if (paragraphe % 60 == 0) p += "<h2>Chapitre " + std::to_string(paragraphe / 60 + 1) + "</h2>\n";
      if (paragraphe % 97 == 0) p += "<!-- note de l'auteur -->";
      p += "<p class=\"corps\">";
      for (int k = 0; k < 4; ++k) p += phrase(graine);
      p += "<em>fin</em></p>\n";
      ++paragraphe;
    }
    return p + "</body></html>\n";
  }();
  return page;
}

const std::string& document_xml() {
  static const std::string xml = [] {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document><w:body>";
    std::size_t graine = 2, paragraphe = 0;
    while (x.size() < TAILLE) {
      x += "<w:p w:rsidR=\"00A1\"><w:pPr><w:pStyle w:val=\"";
      x += paragraphe % 60 == 0 ? "Heading1" : "Normal";
      x += "\"/><w:spacing w:after=\"120\"/></w:pPr>";
      for (int k = 0; k < 3; ++k) {
        x += "<w:r><w:rPr><w:rFonts w:ascii=\"Garamond\"/>";
        // The middle run of the three is italic, so the scan meets runs with differing properties
        // inside one paragraph.
        x += k == 1 ? "<w:i/>" : "";
        x += "</w:rPr><w:t xml:space=\"preserve\">" + phrase(graine) + "</w:t></w:r>";
      }
      x += "<w:r><w:tab/><w:t>fin</w:t><w:br/></w:r></w:p>";
      ++paragraphe;
    }
    return x + "</w:body></w:document>";
  }();
  return xml;
}

void debit(benchmark::State& etat, std::size_t octets) {
  // The total is the input's size times the rounds done, so it must be set after the loop, once
  // the iteration count is final.
  etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * octets));
}

void BM_decoder_texte_utf8(benchmark::State& etat) {
  const auto& page = page_html();
  for (auto _ : etat) benchmark::DoNotOptimize(decoder_texte(page));
  debit(etat, page.size());
}

// One byte that is not UTF-8 sends the whole file through the Windows-1252 table.
void BM_decoder_texte_windows_1252(benchmark::State& etat) {
  // A copy, because the shared page must stay valid UTF-8 for the other benchmarks.
  std::string page = page_html();
  // 0xE9 announces a three-byte UTF-8 sequence, and the generated text never has the two
  // continuation bytes it would need next.
  page[page.size() / 2] = '\xE9';
  for (auto _ : etat) benchmark::DoNotOptimize(decoder_texte(page));
  debit(etat, page.size());
}

void BM_html_en_texte(benchmark::State& etat) {
  // Decoded once before the loop, so only the conversion of the markup is timed. The rate counts
  // the decoded text.
  const auto texte = decoder_texte(page_html());
  for (auto _ : etat) benchmark::DoNotOptimize(html_en_texte(texte));
  debit(etat, texte.size());
}

void BM_balisage_document_xml(benchmark::State& etat) {
  const auto& xml = document_xml();
  for (auto _ : etat) {
    // A fresh state each round, so that no output or open element is carried over from the
    // previous pass.
    EtatDocx docx;
    parcourir_balisage(xml, [&](const MorceauHtml& m) { traiter_morceau_docx(m, docx); });
    benchmark::DoNotOptimize(docx.sortie);
  }
  debit(etat, xml.size());
}

// The whole DOCX reader: inflate, check, scan.
void BM_lire_docx(benchmark::State& etat) {
  const auto& xml = document_xml();
  const auto docx = test::zip_entrees({{"word/document.xml", xml}});
  for (auto _ : etat) {
    auto lu = lire_docx(docx);
    if (!lu) throw std::runtime_error("lecture du DOCX");
    benchmark::DoNotOptimize(lu);
  }
  // The rate counts the unpacked XML, not the archive, which makes it comparable with the scan
  // alone.
  debit(etat, xml.size());
}

// The spine names one document of 60 MiB - 1 (about 60 KB packed) 10,000 times: without the
// file's budget this is terabytes of text; with it, the reader stops at "trop_gros".
void BM_epub_amplification(benchmark::State& etat) {
  std::string document = "<html><body>";
  while (document.size() < LIMITE_ENTREE_ARCHIVE - 100) document += "<p>Il était une fois.</p>";
  // This only pads, never cuts: a paragraph is 26 bytes, so the loop above stops at least 75 bytes
  // under the limit. The entry ends one byte below it, so its own size is not what should stop the
  // reader.
  document.resize(LIMITE_ENTREE_ARCHIVE - 1, ' ');
  std::string spine;
  for (int i = 0; i < 10'000; ++i) spine += "<itemref idref=\"d\"/>";
  const auto livre = test::zip_entrees({
      {"META-INF/container.xml", "<container><rootfile full-path=\"p.opf\"/></container>"},
      {"p.opf",
       "<package><manifest><item id=\"d\" href=\"d.xhtml\"/></manifest><spine>" + spine + "</spine></package>"},
      {"d.xhtml", document},
  });
  // Assigning an empty string gives the 60 MiB buffer back, where clear() would keep its capacity
  // and weigh on both memory readings.
  document = std::string();
  double pic_mo = 0, avant_mo = 0;
  for (auto _ : etat) {
    // The order matters: the peak is reset first, or the building of the fixture would count in
    // it, then the resident size is read as the baseline, and the peak is read right after the
    // call.
    bench::remettre_pic();
    avant_mo = static_cast<double>(bench::memoire_ko("VmRSS:")) / 1024.0;
    const auto lu = lire_epub(livre);
    pic_mo = static_cast<double>(bench::memoire_ko("VmHWM:")) / 1024.0;
    // A successful read is as wrong here as another error. The test for a value comes first
    // because error() is only meaningful when there is none.
    if (lu || lu.error() != CodeLecture::TropGros) throw std::runtime_error("le livre devait être trop gros");
  }
  etat.counters["archive_Ko"] = static_cast<double>(livre.size()) / 1024.0;
  etat.counters["avant_Mo"] = avant_mo;
  etat.counters["pic_Mo"] = pic_mo;
  // What the read added over the baseline: a peak of 200 with 80 before gives 120.
  etat.counters["pic_lecture_Mo"] = pic_mo - avant_mo;
}

}  // namespace

BENCHMARK(BM_decoder_texte_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_decoder_texte_windows_1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_html_en_texte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_balisage_document_xml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lire_docx)->Unit(benchmark::kMillisecond);
// One round is enough, and the memory counters hold the values of the last round only.
BENCHMARK(BM_epub_amplification)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
