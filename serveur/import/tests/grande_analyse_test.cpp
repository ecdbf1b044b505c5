// The largest analysis a manuscript gives still goes back to the server whole: a million-word
// manuscript's analysis, with everything kept, validated over HTTP.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "bench/manuscrit_genere.hpp"
#include "import/analyse/analyse.hpp"
#include "serveur/import/routes.hpp"
#include "serveur/import/tests/import_outils.hpp"
#include "types/import_json.hpp"

using namespace zarn;
using namespace zarn::test;
using namespace zarn::manuscrit;

TEST(GrandeAnalyse, ValidationDUnMillionDeMots) {
  const std::string docx = bench::manuscrit_docx(1'000'000);
  const std::vector<FichierManuscrit> fichiers{{"roman.docx", docx}};
  // The callback returns true each time so that the analysis runs to its end. An empty PDF reader
  // is enough, as the only file is a .docx.
  auto analyse = analyser(
      fichiers, [](std::uint8_t, std::string_view, std::string_view) { return true; }, LecteurPdf{});
  ASSERT_TRUE(analyse);
  // Entities, relations and facts are all switched on to get the heaviest write. Chapters and
  // events are left as the analysis marks them, and the equalities below hold only if each of them
  // is already kept.
  for (auto& e : analyse->entites) e.garder = true;
  for (auto& r : analyse->relations) r.garder = true;
  for (auto& f : analyse->faits) f.garder = true;
  std::uint64_t scenes = 0;
  for (const auto& c : analyse->chapitres) scenes += c.scenes.size();

  // No `manga_id` in the body, so the validation creates the manga.
  std::string corps = R"({"titre":"Un million","analyse":)";
  ecrire_json(corps, *analyse);
  corps += '}';
  // Far above the default limit, well within the route's.
  EXPECT_GT(corps.size(), http::LIMITE_DEFAUT);
  EXPECT_LT(corps.size(), LIMITE_ANALYSE_IMPORT / 8);
  std::cout << "analyse d'un million de mots : " << corps.size() << " octets de JSON, " << analyse->chapitres.size()
            << " chapitres, " << scenes << " scènes, " << analyse->evenements.size() << " événements\n";

  ServeurImport s;
  // No session was opened here: the number 1 only fills the route, since the analysis is in the
  // body.
  auto r = s.post("/api/import/1/valider", corps);
  ASSERT_EQ(r.statut, 200) << r.corps.substr(0, 300);
  auto bilan = *json::lire(r.corps);
  EXPECT_EQ(bilan["chapitres"], analyse->chapitres.size());
  EXPECT_EQ(bilan["scenes"], scenes);
  EXPECT_EQ(bilan["evenements"], analyse->evenements.size());
  EXPECT_EQ(s.b.entier("SELECT COUNT(*) FROM chapitre"), static_cast<std::int64_t>(analyse->chapitres.size()));
  // Each scene gives one placement on its chapter, so the rows must equal the scenes counted
  // before sending.
  EXPECT_EQ(s.b.entier("SELECT COUNT(*) FROM idee_place"), static_cast<std::int64_t>(scenes));
}
