// The world section of the agent's context on a real database: its lines, their order, and
// how the budget drops them.
#include "serveur/memoire/univers.hpp"

#include <gtest/gtest.h>

#include "serveur/univers/tests/univers_outils.hpp"
#include "types/utf8.hpp"

using namespace zarn;

namespace {

struct Monde : test::BaseUnivers {
  // Throws when the call fails, so an error cannot pass for an empty world. A manga_id of 0 stands
  // for the fixture's own manga.
  std::vector<std::string> section(std::size_t budget, std::int64_t manga_id = 0) const {
    auto r = faire([&](Connexion& c) { return section_univers(c, manga_id ? manga_id : m, budget); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
  void ere(const std::string& nom, std::int64_t debut, std::optional<std::int64_t> fin = {},
           const std::string& resume = {}) const {
    // In SQLite a CAST of NULL stays NULL, so an era without an end is stored as open.
    inserer(
        "INSERT INTO lore_ere (manga_id, nom, debut, fin, resume) VALUES (?1, ?2, CAST(?3 AS INTEGER), "
        "CAST(?4 AS INTEGER), ?5)",
        {n(m), nom, n(debut), n(fin), resume});
  }
  void evenement(const std::string& titre, std::int64_t annee, const std::string& recit = {},
                 const std::string& verite = {}) const {
    inserer(
        "INSERT INTO lore_evenement (manga_id, annee, titre, recit, verite) VALUES (?1, CAST(?2 AS INTEGER), ?3, ?4, "
        "?5)",
        {n(m), n(annee), titre, recit, verite});
  }
};

// Counts the way the budget does: characters, not bytes, plus one for each line.
std::size_t cout_de(const std::vector<std::string>& lignes) {
  std::size_t s = 0;
  for (const auto& l : lignes) s += utf8::nombre_caracteres(l) + 1;
  return s;
}

TEST(SectionUnivers, LignesDansLOrdre) {
  Monde w;
  // The stored order of the answers does not show in the result, where coeur.1 comes before
  // secrets.2. The keys coeur.fini and autre.1 match no question that is read, and terre.2 is
  // blank, so these three give no line.
  w.sql(
      "INSERT INTO lore_monde (manga_id, reponses) VALUES (1, "
      R"('{"secrets.2":"La fin","coeur.1":"  Un   monde\nsans soleil ","coeur.fini":"oui","autre.1":"x","terre.2":" "}'))");
  const auto port = w.lore("Port-Brume", "lieu", R"({"apparence":"Gris","but":"hors du genre"})");
  w.sql("UPDATE lore_fiche SET resume = 'Un port', secret = 'Le maire est mort' WHERE id = " + std::to_string(port));
  const auto ordre = w.lore("Ordre", "faction");
  w.lien_lore(ordre, port, "controle");
  // The update touches every link in the table, so it has to run before the next one is inserted:
  // the first link gets dates and the second is printed without a period.
  w.sql("UPDATE lore_lien SET debut = -10, fin = 20");
  w.lien_lore(port, ordre, "inconnu");
  // This end belongs to another manga, so it is not among the sheets of this world and the link
  // gives no line.
  w.lien_lore(port, w.lore("Perdue", "lieu", "[]", 0, w.manga("Autre")), "allie");
  // Eras and events are inserted latest first, so their order in the result comes from the sort.
  w.ere("Âge d'or", 10);
  w.ere("Âge sombre", -5, 9, "Nuit");
  w.evenement("Crue", 12, "Un déluge", "Un barrage");
  w.evenement("Peste", -1);
  // The zone without a name counts among the two regions but is missing from the list of names.
  w.carte_stockee(R"({"zones":[{"nom":"Nord","points":[[0,0],[5,0],[5,5]]},{"nom":"","points":[[0,0],[5,0],[5,5]]}],)"
                  R"("reperes":[{"nom":"Phare","x":1,"y":1}],"brouillard":[[[0,0],[1,0],[1,1]]]})");
  // Repeats the secret of Port-Brume, which brings out the single point to check.
  w.idee(w.m, "Le maire est mort, dit-on.");
  EXPECT_EQ(w.section(100000),
            (std::vector<std::string>{
                "## L'univers (lore de l'auteur, à respecter)",
                "- Qu'est-ce qui rend ton monde unique, en une phrase ? Un monde sans soleil",
                "- Quelle vérité ton lecteur découvrira-t-il à la fin ? La fin",
                "- Ordre (faction)",
                "- Port-Brume (lieu) : Un port | À quoi ressemble ce lieu au premier regard ? Gris | SECRET de "
                "l'auteur, à ne pas dévoiler trop tôt : Le maire est mort",
                "- Ordre contrôle Port-Brume (de -10 à 20)",
                "- Port-Brume est lié à Ordre",
                "Les ères du monde :",
                "- Âge sombre : de -5 à 9. Nuit",
                "- Âge d'or : de 10 à aujourd'hui. ",
                "Chronologie du monde :",
                "- an -1 : Peste",
                "- an 12 : Crue | on raconte : Un déluge | VÉRITÉ secrète de l'auteur : Un barrage",
                "Carte du monde : 2 région(s), 1 repère(s), 0 chemin(s) ; régions : Nord ; lieux : Phare",
                "Points à vérifier dans le lore (à signaler, jamais à corriger seul) :",
                "- le secret de « Port-Brume » semble déjà écrit dans l'histoire",
            }));
}

TEST(SectionUnivers, MondesSansRien) {
  Monde w;
  EXPECT_TRUE(w.section(1000).empty());
  // Fog and notes alone leave the map empty in the eyes of the section.
  w.carte_stockee(R"({"brouillard":[[[0,0],[1,0],[1,1]]],"notes":[{"texte":"n","x":1,"y":1}]})");
  EXPECT_TRUE(w.section(1000).empty());
  EXPECT_TRUE(w.section(1000, 999).empty());
  w.sql("INSERT INTO lore_monde (manga_id, reponses) VALUES (1, '{\"coeur.1\":\" \"}')");
  EXPECT_TRUE(w.section(1000).empty());
}

TEST(SectionUnivers, Budgets) {
  Monde w;
  w.ere("Une ère", 100);
  EXPECT_TRUE(w.section(0).empty());
  // The heading has 44 characters, so with its line break it fills the 45 exactly.
  EXPECT_EQ(w.section(45), std::vector<std::string>{"## L'univers (lore de l'auteur, à respecter)"});
  // The heading does not fit; the era heading does; no era line fits in what is left.
  EXPECT_EQ(w.section(30), std::vector<std::string>{"Les ères du monde :"});

  // Answers cut at 200 characters, white space collapsed first.
  const std::string deux_cents(200, 'a');
  w.sql("INSERT INTO lore_monde (manga_id, reponses) VALUES (1, '{\"coeur.1\":\"" + deux_cents + "\",\"coeur.2\":\"" +
        deux_cents + "b\"}')");
  const auto lignes = w.section(100000);
  // A text of exactly 200 characters is left whole. With one more, 200 are kept and the ellipsis
  // comes on top of them.
  EXPECT_TRUE(lignes[1].ends_with(" " + deux_cents));
  EXPECT_TRUE(lignes[2].ends_with(" " + deux_cents + "…"));
}

TEST(SectionUnivers, PointsAVerifier) {
  Monde w;
  for (int i = 0; i < 9; ++i) w.evenement("Fin " + std::to_string(i), i);
  w.ere("Plus tard", 1000);  // every event falls in no era: nine hints
  const auto tout = w.section(100000);
  // Thirteen section lines (the main heading, two other headings, one era, nine events), then the
  // heading of the points and eight of the nine points.
  ASSERT_EQ(tout.size(), 1u + 11u + 1u + 1u + 8u);
  EXPECT_EQ(tout.back(), "- « Fin 7 » (an 7) ne tombe dans aucune ère");

  // Exactly 80 left after the sections: no point; 81: the heading alone.
  const auto sections = cout_de(std::vector<std::string>(tout.begin(), tout.begin() + 13));
  EXPECT_EQ(w.section(sections + 80).size(), 13u);
  const auto avec_titre = w.section(sections + 81);
  ASSERT_EQ(avec_titre.size(), 14u);
  EXPECT_EQ(avec_titre.back(), "Points à vérifier dans le lore (à signaler, jamais à corriger seul) :");
  // With 200 left, the heading of the points takes 70 and two points of 44 take 88 of the
  // remaining 130, so the last 42 are too few for a third.
  for (std::size_t budget : {std::size_t{50}, sections, sections + 200}) EXPECT_LE(cout_de(w.section(budget)), budget);
}

}  // namespace
