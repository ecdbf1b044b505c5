/*
 * Tests how facts stored in the database are read back, linked to their source and written as the
 * Bible section of a prompt. Each test fills a fresh BaseProjets through ajouter_fait, using facts
 * built by chained setters, then reads them with lire or section. The reading test covers
 * filtering, order and the JSON form; the section test covers grouping by class, trimming and the
 * character limit, with expected texts whose lengths are worked out by hand.
 */
#include "serveur/communs/faits_bible.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "noyau/base/base.hpp"
#include "serveur/projets/tests/projets_outils.hpp"
#include "types/utf8.hpp"

using namespace zarn;
using test::BaseProjets;

namespace {

// The defaults make a valid canon fact about the world, so a test spells out only the values it is
// about.
struct NouveauFait {
  std::string classe = "monde";
  std::string texte = "La magie a un prix.";
  std::string statut = "canon";
  std::string genre = "fait";
  std::string source;
  std::optional<std::string> source_genre;
  std::optional<std::int64_t> source_id;

  // The comma operator runs the assignment first and then yields *this, which is what lets the
  // setters chain. The reference points at the temporary made by fait(), so a chain must be
  // consumed or copied within the same full expression, as the calls below do.
  NouveauFait& de_classe(std::string v) { return classe = std::move(v), *this; }
  NouveauFait& de_texte(std::string v) { return texte = std::move(v), *this; }
  NouveauFait& au_statut(std::string v) { return statut = std::move(v), *this; }
  NouveauFait& du_genre(std::string v) { return genre = std::move(v), *this; }
  NouveauFait& de_source(std::string v) { return source = std::move(v), *this; }
  NouveauFait& tire_de(std::string genre_source, std::optional<std::int64_t> id) {
    source_genre = std::move(genre_source);
    source_id = id;
    return *this;
  }
};

NouveauFait fait() { return {}; }

// Writes the row directly in SQL, so a test can store combinations such as an arc source without
// an id. Returns the new row's id for later comparison.
std::int64_t ajouter_fait(const BaseProjets& b, std::int64_t manga, const NouveauFait& f) {
  auto r = avec_base(b.base, [&](Connexion& c) -> std::int64_t {
    SQLite::Statement st(c,
                         "INSERT INTO fait (manga_id, classe, genre, texte, origine, statut, source, source_genre, "
                         "source_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    st.bind(1, manga);
    st.bind(2, f.classe);
    st.bind(3, f.genre);
    st.bind(4, f.texte);
    st.bind(5, f.statut == "canon" ? "auteur" : "agent");
    // The origin follows from the status: canon facts come from the author, proposed and discarded
    // ones from the agent. The origin checks in LectureDesFaits rest on this.
    st.bind(6, f.statut);
    st.bind(7, f.source);
    lier(st, 8, f.source_genre);
    lier(st, 9, f.source_id);
    st.exec();
    // Read on the connection that did the insert, before any other insert, since SQLite keeps this
    // value per connection.
    return c.getLastInsertRowid();
  });
  // Throwing stops the test at the failed setup, instead of letting later expectations fail for an
  // unrelated reason.
  if (!r) throw std::runtime_error(debug_erreur(r.error()));
  return *r;
}

Resultat<FaitsBible> lire(const BaseProjets& b, std::int64_t manga) {
  auto r = avec_base(b.base, [&](Connexion& c) { return lire_faits(c, manga); });
  return r;
}

Resultat<std::string> section(const BaseProjets& b, std::int64_t manga, std::size_t limite) {
  return avec_base(b.base, [&](Connexion& c) { return section_bible(c, manga, limite); });
}

std::vector<std::int64_t> ids(const std::vector<Fait>& faits) {
  std::vector<std::int64_t> s;
  for (const auto& f : faits) s.push_back(f.id);
  return s;
}

// Repeats a motif rather than a char, because "é" takes two bytes in UTF-8 while the limits under
// test count characters.
std::string fois(std::size_t n, std::string_view motif) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += motif;
  return s;
}

}  // namespace

// Inserts one fact of each kind in a mixed order, plus one in another project, so that the lists
// below show both what is kept and how it is ordered.
TEST(Bible, LectureDesFaits) {
  BaseProjets b;
  const auto m = b.manga("Cendres");
  const auto autre = b.manga("Autre");
  const auto propose = ajouter_fait(b, m, fait().au_statut("propose"));
  const auto chapitre = ajouter_fait(
      b, m,
      fait().de_classe("personnages").de_texte("Rin a seize ans.").de_source("chapitre 41").tire_de("chapitre", 41));
  ajouter_fait(b, m, fait().au_statut("ecarte"));
  const auto contradiction = ajouter_fait(b, m, fait().du_genre("contradiction"));
  const auto fiche = ajouter_fait(b, m, fait().tire_de("fiche", 7));
  const auto idee = ajouter_fait(b, m, fait().au_statut("propose").tire_de("idee", 3));
  const auto arc_sans_id = ajouter_fait(b, m, fait().tire_de("arc", std::nullopt));
  ajouter_fait(b, autre, fait());

  const auto bible = lire(b, m);
  ASSERT_TRUE(bible) << debug_erreur(bible.error());
  // Insertion order is kept within each list. The discarded fact and the other project's fact
  // appear in neither, while a contradiction still counts among the canon facts even though the
  // section leaves it out.
  EXPECT_EQ(ids(bible->faits), (std::vector{chapitre, contradiction, fiche, arc_sans_id}));
  EXPECT_EQ(ids(bible->proposes), (std::vector{propose, idee}));

  const Fait& f = bible->faits[0];
  EXPECT_EQ(f.classe, ClasseFait::Personnages);
  EXPECT_EQ(f.origine, Origine::Auteur);
  EXPECT_EQ(f.aller, "#/m/" + std::to_string(m) + "/histoire/chapitre/41");
  EXPECT_EQ(bible->faits[1].genre, GenreFait::Contradiction);
  EXPECT_EQ(bible->faits[2].aller, "#/m/" + std::to_string(m) + "/fiche/7");
  // A link needs both a source kind that has a screen and an id: the arc here has no id, and the
  // idea below has an id but no link.
  EXPECT_EQ(bible->faits[3].aller, std::nullopt);
  EXPECT_EQ(bible->proposes[1].aller, std::nullopt);
  EXPECT_EQ(bible->proposes[1].statut, StatutFait::Propose);
  EXPECT_EQ(bible->proposes[1].origine, Origine::Agent);

  // The bible screen's form: keys in this order, no link as null.
  json::JsonOrdonne j = bible->faits[3];
  EXPECT_EQ(json::ecrire(j), R"({"id":)" + std::to_string(arc_sans_id) +
                                 R"(,"classe":"monde","genre":"fait","texte":"La magie a un prix.","origine":"auteur",)"
                                 R"("statut":"canon",)"
                                 R"("source":"","aller":null,"cree_le":")" +
                                 bible->faits[3].cree_le + "\"}");
  json::JsonOrdonne tout = *bible;
  EXPECT_EQ(tout["faits"].size(), 4u);
  EXPECT_EQ(tout["proposes"][0]["statut"], "propose");

  // autre is the last project created, so the next id belongs to none. Both functions must report
  // that as not found, not as an empty Bible.
  EXPECT_EQ(lire(b, autre + 1).error().genre, Erreur::Genre::Introuvable);
  EXPECT_EQ(section(b, autre + 1, 3000).error().genre, Erreur::Genre::Introuvable);
}

TEST(Bible, LienDeLaSource) {
  struct Cas {
    std::optional<std::string_view> genre;
    std::optional<std::int64_t> id;
    std::optional<std::string> attendu;
  };
  // The first four rows are the kinds that give a link. The next two have an id but a kind without
  // a link, and the last two lack either the id or the kind.
  for (const auto& c : std::vector<Cas>{
           {"chapitre", 41, "#/m/3/histoire/chapitre/41"},
           {"arc", 2, "#/m/3/histoire/arc/2"},
           {"partie", 1, "#/m/3/histoire/partie/1"},
           {"fiche", 9, "#/m/3/fiche/9"},
           {"idee", 5, std::nullopt},
           {"lieu", 5, std::nullopt},
           {"arc", std::nullopt, std::nullopt},
           {std::nullopt, 5, std::nullopt},
       }) {
    EXPECT_EQ(lien_source_fait(3, c.genre, c.id), c.attendu) << c.genre.value_or("<aucun>");
  }
}

// Each case gets its own database, and its expected text is compared whole, so line order, spacing
// and the final newline all count.
TEST(Bible, Section) {
  const std::string titre = "## La Bible : les faits établis par l'auteur (ne les contredis pas)\n";
  struct Cas {
    const char* nom;
    std::vector<NouveauFait> faits;
    std::size_t limite;
    std::string attendu;
  };
  const std::string cent = fois(10, "abcdefghij");  // 100 characters
  // Each of these facts makes a line of 111 characters: 10 for "- Monde : ", 100 for the text and
  // 1 for the newline.
  std::vector<NouveauFait> quarante(40, fait().de_texte(cent));
  std::string budget = titre;
  // With the 68-character heading, 26 lines reach 68 + 26 × 111 = 2954. A 27th would reach 3065
  // and pass the limit of 3000, so the other 14 facts are only counted.
  for (int i = 0; i < 26; ++i) budget += "- Monde : " + cent + "\n";
  budget += "(… et 14 autre(s) fait(s))\n";
  const std::string long_texte = fois(300, "é");

  const std::vector<Cas> cas{
      {"seulement des propositions", {fait().au_statut("propose"), fait().au_statut("propose")}, 3000, ""},
      {"contradiction jamais montrée", {fait().du_genre("contradiction")}, 3000, ""},
      {"par classe, règles en dernier",
       {fait().de_classe("regles").de_texte("R"), fait().de_classe("monde").de_texte("M1"),
        fait().de_classe("personnages").de_texte("P"),
        fait().de_classe("monde").de_texte("M2").du_genre("contradiction"),
        fait().de_classe("chronologie").de_texte("C"), fait().de_classe("pouvoirs").de_texte("Po"),
        fait().de_classe("monde").de_texte("M3")},
       3000,
       titre + "- Personnages : P\n- Monde : M1\n- Monde : M3\n- Pouvoirs : Po\n- Chronologie : C\n- Règles : R\n"},
      {"source rognée, source blanche ignorée",
       {fait().de_texte("  La magie a un prix.  ").de_source("  chapitre 12 "),
        fait().de_texte("Sans source").de_source("   ")},
       3000,
       titre + "- Monde : La magie a un prix. [chapitre 12]\n- Monde : Sans source\n"},
      {"texte coupé à 240", {fait().de_texte(long_texte)}, 3000, titre + "- Monde : " + fois(239, "é") + "…\n"},
      // Without room for the heading, a short line still fits: 59 characters and its newline.
      {"limite 60 sans titre", {fait().de_texte(fois(49, "x"))}, 60, "- Monde : " + fois(49, "x") + "\n"},
      {"titre tout juste", {fait().de_texte("x")}, 68, titre},
      // A shorter line further on still finds room; the count line then does not fit.
      {"la suite plus courte passe",
       {fait().de_texte(fois(50, "y")), fait().de_texte("z")},
       68 + 13,
       titre + "- Monde : z\n"},
      {"quarante faits dans 3000", quarante, 3000, budget},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseProjets b;
    const auto m = b.manga("Cendres");
    for (const auto& f : c.faits) ajouter_fait(b, m, f);
    const auto r = section(b, m, c.limite);
    ASSERT_TRUE(r) << debug_erreur(r.error());
    EXPECT_EQ(*r, c.attendu);
    // Counted in characters, not bytes: the accents and the ellipsis would make the byte length
    // larger.
    EXPECT_LE(utf8::nombre_caracteres(*r), c.limite);
  }
  // Checks the hand-made expectation itself: 2954 for heading and facts plus 27 for the count line
  // makes 2981, within 3000.
  EXPECT_EQ(utf8::nombre_caracteres(budget), 2954u + 27u);
}
