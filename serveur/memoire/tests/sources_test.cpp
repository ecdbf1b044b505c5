/*
 * Checks, on a test database, how a search hit becomes a described source: a wording of where it
 * comes from, a link, a target, a place in the story and the sheets it concerns. The story order
 * is loaded first, since decrire_source and libelle_element take it as an argument and name parts,
 * arcs and chapters from it. A hit carries a single rowid that holds both the element and its
 * kind, as 16 × id + kind, and the large table of cases goes through kinds 1 to 11. Dates and
 * lesson keys are checked without a database.
 */
#include "serveur/communs/sources.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "serveur/memoire/tests/memoire_outils.hpp"

using namespace zarn;
using test::BaseMemoire;

namespace {

// The ids matter, because the cases further down rebuild their rowids from them. Idea 1 has both
// an answer and a sheet, idea 3 a chapter and idea 6 an arc, while ideas 4 and 5 have only their
// status to tell where they belong. Fact 2 has a source made of three blanks, which has to count
// as no source. No statement here writes to cherche, so hit_de finds a row only if filling these
// tables also fills the index.
constexpr const char* SOURCES = R"sql(
INSERT INTO idee (id, manga_id, texte, origine, statut, fiche_id) VALUES
  (1, 1, 'Il veut la couronne', 'auteur', 'brouillon', 1),
  (2, 1, 'Kai ment', 'auteur', 'brouillon', 2),
  (3, 1, 'La chute', 'auteur', 'canon', NULL),
  (4, 1, 'Vite noté', 'auteur', 'carnet', NULL),
  (5, 1, 'Plus tard', 'auteur', 'reserve', NULL),
  (6, 1, 'Le siège', 'auteur', 'brouillon', NULL);
INSERT INTO histoire_reponse (manga_id, idee_id, etape) VALUES (1, 1, 'heros.desir');
INSERT INTO idee_place (idee_id, chapitre_id) VALUES (3, 2);
INSERT INTO idee_place (idee_id, arc_id) VALUES (6, 3);
INSERT INTO relation (id, manga_id, de, vers, nature, detail) VALUES (1, 1, 1, 2, 'rivaux', 'depuis toujours');
INSERT INTO relation_etat (id, relation_id, chapitre_id, nature) VALUES (1, 1, 3, 'alliés');
INSERT INTO resume (id, manga_id, fiche_id, arc_id, texte) VALUES (1, 1, 1, NULL, 'Rin en bref'), (2, 1, NULL, 1, 'Le début');
INSERT INTO carte (id, manga_id, nom, genre_image, image) VALUES (1, 1, 'Monde connu', 'image/png', x'00');
INSERT INTO epingle (id, carte_id, x, y, libelle, fiche_id) VALUES
  (1, 1, 0.5, 0.5, 'La grande forêt des murmures où dorment les anciens', 3);
INSERT INTO discussion (id, manga_id, genre, ecran, demande, reponse, cree_le) VALUES
  (1, 1, 'bible', 'Bible', 'Relis', 'Tout colle', '2025-01-05T10:00:00Z');
INSERT INTO fait (id, manga_id, classe, texte, origine, statut, source) VALUES
  (1, 1, 'regles', 'Pas de résurrection', 'auteur', 'canon', 'chapitre 12'),
  (2, 1, 'monde', 'Le ciel est vert', 'auteur', 'canon', '   ');
)sql";

// Reads the title and text that the index holds for a rowid, but makes up the excerpt and the
// rank, so the test can tell whether those two come through untouched. A rowid without a row gives
// an empty title and text, which the caller takes as absent from the index.
ResultatCherche hit_de(const BaseMemoire& b, std::int64_t rowid) {
  return b.valeur([&](Connexion& c) -> ResultatCherche {
    SQLite::Statement st(c, "SELECT titre, texte FROM cherche WHERE rowid = ?1");
    st.bind(1, rowid);
    if (!st.executeStep()) return {rowid, "", "", "", -1.0};
    // The literal is split after \x02 because a hex escape takes in all the hex digits that follow
    // it: joined up, the e of extrait would become part of the escape.
    return {rowid, st.getColumn(0).getString(), st.getColumn(1).getString(),
            "…\x02"
            "extrait\x03…",
            -2.5};
  });
}

}  // namespace

TEST(Sources, OrdreDeLHistoire) {
  // Comes with manga 1 and its story already in place. Built with false, as further down, the base
  // starts without them and the test inserts its own.
  BaseMemoire b;
  const auto ordre = b.valeur([](Connexion& c) { return charger_ordre_histoire(c, 1); });
  const auto numero = [&](NiveauPlace n, std::int64_t id) { return position_dans_ordre(ordre, {n, id}); };
  EXPECT_EQ(numero(NiveauPlace::Chapitre, 1), 1u);
  EXPECT_EQ(numero(NiveauPlace::Chapitre, 2), 2u);
  EXPECT_EQ(numero(NiveauPlace::Chapitre, 3), 3u);
  EXPECT_EQ(numero(NiveauPlace::Arc, 1), 1u);
  // An arc without chapters shares its number with the next arc.
  EXPECT_EQ(numero(NiveauPlace::Arc, 2), 3u);
  EXPECT_EQ(numero(NiveauPlace::Arc, 3), 3u);
  EXPECT_EQ(numero(NiveauPlace::Partie, 1), 3u);
  // A part without arcs is in the index with no number.
  EXPECT_EQ(ordre.parties.at(2).numero, 0u);
  // The 0 kept in the index comes out as no position at all, the same answer as for a chapter that
  // does not exist, so a caller has a single case to handle.
  EXPECT_EQ(numero(NiveauPlace::Partie, 2), std::nullopt);
  EXPECT_EQ(numero(NiveauPlace::Chapitre, 99), std::nullopt);

  EXPECT_EQ(libelle_element(ordre, {NiveauPlace::Chapitre, 2}), "chapitre 2 — Chapitre deux");
  EXPECT_EQ(libelle_element(ordre, {NiveauPlace::Partie, 2}), "partie Partie vide");
  EXPECT_EQ(libelle_element(ordre, {NiveauPlace::Arc, 3}), "arc Arc trois");
  // An id that is not in the index still gets a wording, made from the level alone.
  EXPECT_EQ(libelle_element(ordre, {NiveauPlace::Chapitre, 99}), "un chapitre");
  EXPECT_EQ(libelle_element(ordre, {NiveauPlace::Arc, 99}), "un arc");
  EXPECT_EQ(libelle_element(ordre, {NiveauPlace::Partie, 99}), "une partie");

  // A title of 60 characters comes out as 49 plus the ellipsis, 50 in all, without counting the
  // word « arc ». The order is loaded again because libelle_element works from the loaded titles
  // and has no connection to read the new one.
  b.sql("UPDATE arc SET titre = '" + std::string(60, 'x') + "' WHERE id = 1");
  const auto long_titre = b.valeur([](Connexion& c) { return charger_ordre_histoire(c, 1); });
  EXPECT_EQ(libelle_element(long_titre, {NiveauPlace::Arc, 1}), "arc " + std::string(49, 'x') + "…");

  // No arc: the parts are still there, without numbers.
  BaseMemoire vide(false);
  vide.sql(
      "INSERT INTO manga (id, titre) VALUES (1, 'Vide'); INSERT INTO partie (manga_id, rang, titre) VALUES (1, 0, "
      "'Seule')");
  const auto sans_arc = vide.valeur([](Connexion& c) { return charger_ordre_histoire(c, 1); });
  EXPECT_TRUE(sans_arc.chapitres.empty());
  EXPECT_TRUE(sans_arc.arcs.empty());
  ASSERT_EQ(sans_arc.parties.size(), 1u);
  // The insert above sets no id for the part, so its key is taken from the index.
  EXPECT_EQ(libelle_element(sans_arc, {NiveauPlace::Partie, sans_arc.parties.begin()->first}), "partie Seule");
}

TEST(Sources, DatesEtLecons) {
  // The first ten bytes are split, and the third piece goes before the second: 2025-03-12 gives
  // 12/03. A text without three pieces comes back as it was. In 2025-01-é5x, eight bytes come
  // before the é, which takes two, so the cut falls right after it and the 5 is dropped.
  for (const auto& [date, attendu] : std::vector<std::pair<std::string, std::string>>{
           {"2025-03-12T09:30:00Z", "12/03"},
           {"2025-01-05T10:00:00Z", "05/01"},
           {"2025-01-05", "05/01"},
           {"2025-01", "2025-01"},
           {"hier", "hier"},
           {"", ""},
           {"2025-01-é5x", "é/01"},
           {"2025-01-€5", "€5/01"},  // the tenth byte is inside a character: the whole text is split
       }) {
    EXPECT_EQ(jour_et_mois(date), attendu) << date;
  }
  // A key gives a pair, the lesson and its number, with numbers starting at 1. The match is exact:
  // a capital letter is enough to find nothing.
  EXPECT_EQ(lecon_numerotee("heros.faiblesse")->second, 1u);
  EXPECT_EQ(lecon_numerotee("decoupage.rythme")->second, 15u);
  EXPECT_EQ(lecon_numerotee("histoire.revelation")->first->cle, "histoire.revelation");
  EXPECT_EQ(lecon_numerotee("Heros.faiblesse"), std::nullopt);
  EXPECT_EQ(lecon_numerotee(""), std::nullopt);
}

TEST(Sources, DescriptionParGenre) {
  BaseMemoire b;
  b.sql(SOURCES);
  // SOURCES adds no part, arc or chapter, so the places expected below use the ids that
  // BaseMemoire sets up.
  const auto ordre = b.valeur([](Connexion& c) { return charger_ordre_histoire(c, 1); });
  // What decrire_source has to give for one rowid. In the cases below, cible is set for ideas,
  // discussions and facts, and stays empty for the other kinds.
  struct Cas {
    std::int64_t rowid;
    std::string origine;
    std::string aller;  // after "#/m/1/"
    std::optional<std::string> cible;
    std::optional<Place> place;
    std::vector<std::int64_t> fiches;
    GenreTrouve genre;
    std::string texte;
  };
  const auto ch = [](std::int64_t id) { return Place{NiveauPlace::Chapitre, id}; };
  const auto arc = [](std::int64_t id) { return Place{NiveauPlace::Arc, id}; };
  // Rowids are written as a sum to keep both halves readable: 48 + 1 is 49, and 49 / 16 gives 3
  // with 1 left over, so idea 3. The first case shows that an answer decides the origin and the
  // link, while the sheet of the idea is still listed in fiches. The pin's label is cut to 39
  // characters and an ellipsis in the origin only; texte keeps all 51.
  const std::vector<Cas> cas{
      {16 + 1,
       "mode Histoire, Son désir",
       "histoire/3",
       "idee-1",
       std::nullopt,
       {1},
       GenreTrouve::Reponse,
       "Il veut la couronne"},
      {32 + 1, "fiche Kai", "fiche/2", "idee-2", std::nullopt, {2}, GenreTrouve::Idee, "Kai ment"},
      {48 + 1, "chapitre 2 — Chapitre deux", "histoire/chapitre/2", "idee-3", ch(2), {}, GenreTrouve::Idee, "La chute"},
      {64 + 1, "carnet de la séance", "idees/seance", "idee-4", std::nullopt, {}, GenreTrouve::Idee, "Vite noté"},
      {80 + 1, "réserve d'idées", "idees/reserve", "idee-5", std::nullopt, {}, GenreTrouve::Idee, "Plus tard"},
      {96 + 1, "arc Arc trois", "histoire/arc/3", "idee-6", arc(3), {}, GenreTrouve::Idee, "Le siège"},
      {16 + 2, "fiche Rin", "fiche/1", std::nullopt, std::nullopt, {1}, GenreTrouve::Fiche, "Rin"},
      {16 + 3,
       "lien Rin → Kai",
       "personnages",
       std::nullopt,
       std::nullopt,
       {1, 2},
       GenreTrouve::Lien,
       "rivaux depuis toujours"},
      {16 + 4,
       "lien Rin → Kai, chapitre 3 — Chapitre trois",
       "histoire/chapitre/3",
       std::nullopt,
       ch(3),
       {1, 2},
       GenreTrouve::Evolution,
       "alliés "},
      {16 + 5,
       "résumé de la fiche Rin",
       "fiche/1",
       std::nullopt,
       std::nullopt,
       {1},
       GenreTrouve::Resume,
       "Rin en bref"},
      {32 + 5, "résumé de l'arc Arc un", "histoire/arc/1", std::nullopt, arc(1), {}, GenreTrouve::Resume, "Le début"},
      {16 + 6,
       "carte Monde connu, repère La grande forêt des murmures où dorment…",
       "univers/carte",
       std::nullopt,
       std::nullopt,
       {3},
       GenreTrouve::Repere,
       "La grande forêt des murmures où dorment les anciens"},
      {16 + 7,
       "partie Partie une",
       "histoire/partie/1",
       std::nullopt,
       Place{NiveauPlace::Partie, 1},
       {},
       GenreTrouve::Partie,
       "Partie une"},
      {48 + 8, "arc Arc trois", "histoire/arc/3", std::nullopt, arc(3), {}, GenreTrouve::Arc, "Arc trois"},
      {16 + 9,
       "chapitre 1 — Chapitre un",
       "histoire/chapitre/1",
       std::nullopt,
       ch(1),
       {},
       GenreTrouve::Chapitre,
       "Chapitre un"},
      {16 + 10,
       "ce qu'on s'est dit le 05/01 (Relecture de la Bible), pas un fait établi",
       "discussions",
       "discussion-1",
       std::nullopt,
       {},
       GenreTrouve::Discussion,
       "Relis Tout colle"},
      {16 + 11,
       "Bible, Règles, d'après chapitre 12",
       "bible",
       "fait-1",
       std::nullopt,
       {},
       GenreTrouve::Fait,
       "Pas de résurrection"},
      {32 + 11, "Bible, Monde", "bible", "fait-2", std::nullopt, {}, GenreTrouve::Fait, "Le ciel est vert"},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.rowid);
    // The hit comes from the index and is not written by hand, so each case also covers the text
    // that was indexed.
    const auto hit = hit_de(b, k.rowid);
    ASSERT_FALSE(hit.titre.empty() && hit.texte.empty()) << "absent de l'index";
    const auto d = b.valeur([&](Connexion& c) { return decrire_source(c, 1, ordre, hit); });
    // Ends the test when there is no description, since the checks below dereference d.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->origine, k.origine);
    EXPECT_EQ(d->aller, "#/m/1/" + k.aller);
    EXPECT_EQ(d->cible, k.cible);
    EXPECT_EQ(d->place, k.place);
    EXPECT_EQ(d->fiches, k.fiches);
    EXPECT_EQ(d->genre, k.genre);
    EXPECT_EQ(d->texte, k.texte);
    EXPECT_EQ(d->extrait,
              "…\x02"
              "extrait\x03…");
    // Plain equality works here because -2.5 has an exact binary form.
    EXPECT_EQ(d->rang, -2.5);
  }
  EXPECT_EQ(texte_genre_trouve(GenreTrouve::Reponse), "reponse");
  EXPECT_EQ(texte_genre_trouve(GenreTrouve::Discussion), "discussion");

  // Kinds outside 1 to 11, elements gone, a summary that lost its sheet's name and has no arc.
  for (const std::int64_t rowid : {16 * 1 + 0, 16 * 1 + 12, 16 * 1 + 13, 16 * 1 + 14, 16 * 1 + 15, 16 * 99 + 1,
                                   16 * 99 + 3, 16 * 99 + 4, 16 * 99 + 5, 16 * 99 + 6, 16 * 99 + 10, 16 * 99 + 11}) {
    // Title and text are filled in, so the refusal has to come from the rowid: 16 * 1 + 12 is 28,
    // id 1 with kind 12, and 16 * 99 + 1 is 1585, idea 99, which was not inserted.
    const ResultatCherche hit{rowid, "t", "x", "", -1.0};
    EXPECT_EQ(b.valeur([&](Connexion& c) { return decrire_source(c, 1, ordre, hit); }), std::nullopt) << rowid;
  }
}
