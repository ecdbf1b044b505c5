// The discussion history on a real database: keeping an exchange (never failing its caller),
// the page bounds, clearing one or all, and the three routes through the real server.
#include "serveur/bible/discussions.hpp"

#include <gtest/gtest.h>

#include <string>

#include "noyau/journal.hpp"
#include "serveur/bible/tests/bible_outils.hpp"

using namespace zarn;
using test::BaseBible;
using test::ServeurBible;

namespace {

// Reads one page through lister_discussions on the connection that b.faire lends, then unwraps it
// with valeur. A case that expects an error calls b.faire itself and keeps the raw result, as the
// end of BornesDePage does.
PageDiscussions page(const BaseBible& b, std::int64_t manga, std::uint64_t debut, std::uint64_t nombre) {
  return BaseBible::valeur(b.faire([&](Connexion& c) { return lister_discussions(c, manga, debut, nombre); }));
}

// Level, target, message and the single field named "erreur" must all match on the same event.
// Other events in the capture are passed over, so extra logging does not disturb the check.
bool journal_non_garde(const journal::Capture& capture) {
  for (const auto& e : capture.evenements())
    if (e.niveau == journal::Niveau::Error && e.cible == "zarn_serveur::bible" &&
        e.message == "échange avec l'agent non gardé" && e.champs.size() == 1 && e.champs[0].first == "erreur")
      return true;
  return false;
}

}  // namespace

// The calls to garder_echange give nothing back to check here: a failure shows through the journal
// and through the unchanged row count.
TEST(GarderEchange, GardeCoupeEtNeFaitJamaisEchouer) {
  BaseBible b;
  const auto m = b.manga("Le Sabre");
  {
    // Each call gets its own capture, so an event logged by one call can't satisfy the check made
    // for another.
    journal::Capture capture;
    // The screen text is 303 characters with its outer spaces. It is trimmed first, then cut to
    // 120, so no leading space is left in the row read below.
    garder_echange(b.base, m, "bible", "  " + std::string(300, 'e') + " ", " Relis. ", " La réponse.\n");
    EXPECT_FALSE(journal_non_garde(capture));
  }
  // SQLite's length and substr count characters, not bytes, so the ellipsis counts for one: 119
  // letters and "…" make 120, and the text from position 119 is the last letter and the ellipsis.
  EXPECT_EQ(b.ligne("SELECT genre, length(ecran), substr(ecran, 119), demande, reponse FROM discussion"),
            "bible|120|e…|Relis.|La réponse.");
  // The exchange enters the project search.
  EXPECT_EQ(b.compte("cherche WHERE rowid % 16 = 10 AND manga_id = " + std::to_string(m)), 1);

  struct Cas {
    const char* nom;
    std::int64_t manga;
    std::string genre;
    std::string reponse;
  };
  // Each case breaks one rule and keeps the rest valid. The blank answer holds a newline and an
  // ideographic space, so trimming has to know Unicode blanks and not just ASCII ones.
  const Cas echecs[] = {
      {"réponse blanche", m, "aide", " \n\u3000"},
      {"projet absent", m + 100, "aide", "Réponse."},
      {"genre hors liste", m, "bavardage", "Réponse."},
  };
  for (const auto& c : echecs) {
    SCOPED_TRACE(c.nom);
    journal::Capture capture;
    garder_echange(b.base, c.manga, c.genre, "écran", "demande", c.reponse);
    EXPECT_TRUE(journal_non_garde(capture));
    // The one row is the exchange kept at the start of the test: a failed call leaves nothing
    // behind.
    EXPECT_EQ(b.compte("discussion"), 1);
  }
}

TEST(ListerDiscussions, BornesDePage) {
  BaseBible b;
  const auto m = b.manga("Le Sabre");
  const auto autre = b.manga("Autre");
  b.discussions(m, 250);
  // Rows of a second project: if the listing forgot its project filter, the total would be 253
  // instead of 250.
  b.discussions(autre, 3);
  struct Cas {
    std::uint64_t debut, nombre;
    std::size_t lignes;
    std::string premiere;  // the newest answer of the page
  };
  // The size is held between 1 and 200: 0 gives one row and 1000 gives 200. The start counts from
  // the newest answer, so a start of 10 skips 250 down to 241 and opens on 240, and 249 leaves
  // just the oldest.
  const Cas cas[] = {
      {0, 50, 50, "réponse 250"},
      {0, 0, 1, "réponse 250"},
      {0, 1000, 200, "réponse 250"},
      {10, 5, 5, "réponse 240"},
      {249, 50, 1, "réponse 1"},
      {250, 50, 0, ""},
      {1000, 50, 0, ""},
      {std::uint64_t{1} << 63, 50, 50, "réponse 250"},  // beyond the signed range: from the start
      {~std::uint64_t{0}, 0, 1, "réponse 250"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::to_string(c.debut) + "/" + std::to_string(c.nombre));
    const auto p = page(b, m, c.debut, c.nombre);
    EXPECT_EQ(p.total, 250u);
    // The page echoes the start as it was asked, even when it is beyond the signed range and the
    // rows are read from the newest.
    EXPECT_EQ(p.debut, c.debut);
    ASSERT_EQ(p.discussions.size(), c.lignes);
    // An empty page has no front(), and reading it would be undefined behaviour. The ASSERT above
    // has already stopped the test if the size is wrong.
    if (c.lignes > 0) {
      EXPECT_EQ(p.discussions.front().reponse, c.premiere);
    }
    // Strictly falling ids prove both the newest-first order and the absence of repeats. Starting
    // at 1 makes the loop do nothing on pages of zero or one row.
    for (std::size_t i = 1; i < p.discussions.size(); ++i) EXPECT_GT(p.discussions[i - 1].id, p.discussions[i].id);
  }
  // An unknown project is an error, unlike a start past the end of a real history, which gives an
  // empty page.
  const auto erreur = b.faire([&](Connexion& c) { return lister_discussions(c, autre + 100, 0, 50); });
  EXPECT_EQ(erreur.error(), Erreur::introuvable());
}

TEST(EffacerDiscussions, UneToutesEtAutreProjet) {
  BaseBible b;
  const auto m = b.manga("Le Sabre");
  const auto autre = b.manga("Autre");
  b.discussions(m, 60);
  b.discussions(autre, 2);
  // A real id that belongs to the wrong project, so the delete must filter on the project as well
  // as on the id.
  const auto chez_autre = b.entier("SELECT MAX(id) FROM discussion WHERE manga_id = " + std::to_string(autre));
  const auto une = b.entier("SELECT MIN(id) FROM discussion WHERE manga_id = " + std::to_string(m));
  // Returns the raw result so that the last check can read its error. An id removes one exchange,
  // nullopt removes the project's whole history.
  auto effacer = [&](std::int64_t manga, std::optional<std::int64_t> id) {
    return b.faire([&](Connexion& c) { return effacer_discussions(c, manga, id); });
  };

  // Another project's exchange, or one that does not exist: nothing deleted, the first page.
  for (std::int64_t id : {chez_autre, std::int64_t{999999}}) {
    const auto p = BaseBible::valeur(effacer(m, id));
    EXPECT_EQ(p.total, 60u);
    // The reply is the first page of 50 rows, while total still counts all 60.
    EXPECT_EQ(p.discussions.size(), 50u);
    EXPECT_EQ(p.debut, 0u);
  }
  EXPECT_EQ(b.compte("discussion WHERE manga_id = " + std::to_string(autre)), 2);

  const auto p = BaseBible::valeur(effacer(m, une));
  EXPECT_EQ(p.total, 59u);
  // A discussion's row in the search index has the rowid id * 16 + 10, so id 3 is found at 58.
  // Deleting the exchange must take this row away too, or the search would keep a dead entry.
  EXPECT_EQ(b.compte("cherche WHERE rowid = " + std::to_string(une * 16 + 10)), 0);

  const auto vide = BaseBible::valeur(effacer(m, std::nullopt));
  EXPECT_EQ(vide.total, 0u);
  EXPECT_TRUE(vide.discussions.empty());
  // The remainder 10 picks out the discussion rows of the index, so this covers all the cleared
  // exchanges at once.
  EXPECT_EQ(b.compte("cherche WHERE rowid % 16 = 10 AND manga_id = " + std::to_string(m)), 0);
  EXPECT_EQ(b.compte("discussion WHERE manga_id = " + std::to_string(autre)), 2);
  // Clearing an empty history is no error either.
  EXPECT_EQ(BaseBible::valeur(effacer(m, std::nullopt)).total, 0u);
  EXPECT_EQ(effacer(autre + 100, std::nullopt).error(), Erreur::introuvable());
}

TEST(DiscussionsHttp, RoutesEtRefus) {
  ServeurBible e;
  const auto m = std::to_string(e.b.manga("Le Sabre"));
  e.b.discussions(std::stoll(m), 3);
  const auto base = "/api/mangas/" + m + "/discussions";

  const auto r = e.get(base);
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(test::type_contenu(r), "application/json");
  const auto j = test::corps_json(r);
  EXPECT_EQ(j["debut"], 0);
  EXPECT_EQ(j["total"], 3);
  ASSERT_EQ(j["discussions"].size(), 3u);
  const auto& premiere = j["discussions"][0];
  EXPECT_EQ(premiere["reponse"], "réponse 3");
  // The search for '{' starts at 1 to skip the brace of the whole reply and land on the first
  // row's. The raw text is used because looking values up by key says nothing about their order.
  EXPECT_EQ(r.corps.find("\"id\""), r.corps.find('{', 1) + 1) << "l'id ouvre chaque ligne";
  // A row's "cree_le" comes before the page's "debut", which shows that the list is written ahead
  // of the counters.
  EXPECT_LT(r.corps.find("\"cree_le\""), r.corps.find("\"debut\""));

  // %2B decodes to a plus sign, which a number may carry. Skipping two of the answers 3, 2, 1
  // leaves "réponse 1".
  EXPECT_EQ(test::corps_json(e.get(base + "?debut=%2B2&nombre=%2B1"))["discussions"][0]["reponse"], "réponse 1");
  EXPECT_EQ(test::corps_json(e.get(base + "?debut=1&autre=x"))["discussions"].size(), 2u);
  // A bare plus in a query stands for a space, so "+2" is refused here although "%2B2" passes
  // above. 18446744073709551616 is 2^64, one more than an unsigned 64-bit number can hold.
  for (const std::string requete : {"debut=+2", "debut=-1", "debut=", "nombre=2x", "nombre=18446744073709551616",
                                    "debut=1&debut=2", "nombre=%ZZ"}) {
    SCOPED_TRACE(requete);
    test::attendre_refus_texte(e.get(base + "?" + requete), 400);
  }

  const auto un = std::to_string(e.b.entier("SELECT MIN(id) FROM discussion"));
  const auto apres_un = e.post(base + "/" + un + "/effacer");
  ASSERT_EQ(apres_un.statut, 200) << apres_un.corps;
  EXPECT_EQ(test::corps_json(apres_un)["total"], 2);
  const auto tout = e.post(base + "/effacer");
  ASSERT_EQ(tout.statut, 200);
  // Comparing the whole body fixes the key order and the compact form of an emptied history.
  EXPECT_EQ(tout.corps, R"({"discussions":[],"debut":0,"total":0})");

  // The empty suffix is the reading route and takes a GET, the other two delete and take a POST.
  // All must report the missing project in the same way.
  for (const std::string suite : {"", "/effacer", "/1/effacer"}) {
    SCOPED_TRACE(suite);
    const auto cible = "/api/mangas/404/discussions" + suite;
    test::attendre_erreur(suite.empty() ? e.get(cible) : e.post(cible), 404, "introuvable",
                          "Cet élément n'existe pas ou plus.");
  }
  // An id that is not a number is refused as plain text with 400, before it could become the JSON
  // 404 of a missing project.
  test::attendre_refus_texte(e.get("/api/mangas/abc/discussions"), 400);
  test::attendre_refus_texte(e.post(base + "/x/effacer"), 400);
}
