/*
 * Runs the queries that gather context for a manga against a small database from BaseMemoire, to
 * which each test adds its own rows. The first test follows ideas and summaries: counts per fiche,
 * summaries read and then indexed by subject, and recent ideas. The second covers the order of
 * arcs with their chapter counts, then the chapter titles written into a TexteBorne under two
 * separate length limits.
 */
#include "serveur/communs/requetes_contexte.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serveur/memoire/tests/memoire_outils.hpp"

using namespace zarn;
using test::BaseMemoire;

namespace {

std::vector<std::string> titres(const std::vector<ArcCompte>& arcs) {
  std::vector<std::string> t;
  for (const auto& a : arcs) t.push_back(a.titre + ":" + std::to_string(a.chapitres));
  return t;
}

}  // namespace

TEST(RequetesContexte, IdeesEtResumes) {
  BaseMemoire b;
  b.sql(R"sql(
INSERT INTO idee (id, manga_id, texte, origine, statut, fiche_id) VALUES
  (1, 1, 'un', 'auteur', 'brouillon', 1), (2, 1, 'deux', 'auteur', 'canon', 1), (3, 1, 'trois', 'auteur', 'brouillon', 1),
  (4, 1, 'carnet', 'auteur', 'carnet', 2), (5, 1, 'reserve', 'auteur', 'reserve', 2),
  (6, 1, 'ecarte', 'auteur', 'ecarte', 2), (7, 1, 'propose', 'agent', 'propose', 2),
  (8, 1, 'sans fiche', 'auteur', 'brouillon', NULL);
INSERT INTO resume (id, manga_id, fiche_id, arc_id, texte, idees, idee_max) VALUES
  (1, 1, NULL, 3, 'Arc trois en bref', 4, 0), (2, 1, 1, NULL, 'Rin en bref', -3, 2);
)sql");
  // Fiche 1 has two brouillon ideas and one canon idea, which gives 3. Idea 8 has no fiche and
  // adds to no count.
  const auto comptes = b.valeur([](Connexion& c) { return compter_idees_par_fiche(c, 1); });
  // Kai's ideas are none of them filed: Kai is absent.
  EXPECT_EQ(comptes, (std::unordered_map<std::int64_t, std::size_t>{{1, 3}}));

  const auto resumes = b.valeur([](Connexion& c) { return lire_resumes(c, 1); });
  ASSERT_EQ(resumes.size(), 2u);
  EXPECT_EQ(resumes[0].sujet, (SujetResume{GenreSujetResume::Arc, 3}));
  EXPECT_EQ(resumes[0].idees, 4u);
  EXPECT_EQ(resumes[1].sujet, (SujetResume{GenreSujetResume::Fiche, 1}));
  EXPECT_EQ(resumes[1].idees, 0u);  // stored negative
  EXPECT_EQ(resumes[1].idee_max, 2);
  EXPECT_FALSE(resumes[1].fait_le.empty());
  const auto index = indexer_resumes(resumes);
  EXPECT_EQ(index.de_fiche(1)->texte, "Rin en bref");
  EXPECT_EQ(index.de_arc(3)->texte, "Arc trois en bref");
  // Fiche 1 and arc 3 have summaries; asking for the same number in the other kind must give null.
  EXPECT_EQ(index.de_arc(1), nullptr);
  EXPECT_EQ(index.de_fiche(3), nullptr);

  struct Cas {
    std::int64_t fiche, apres, nombre;
    std::vector<std::string> textes;
  };
  // Ideas come in descending id and apres is an exclusive lower bound: after 2 only idea 3 is
  // left, after 3 nothing. A nombre of 1 keeps the highest id.
  for (const auto& k : std::vector<Cas>{{1, 0, 200, {"trois", "deux", "un"}},
                                        {1, 0, 1, {"trois"}},
                                        {1, 2, 200, {"trois"}},
                                        {1, 3, 200, {}},
                                        {2, 0, 200, {}}}) {
    EXPECT_EQ(b.valeur([&](Connexion& c) { return idees_recentes(c, k.fiche, k.apres, k.nombre); }), k.textes)
        << k.fiche << " " << k.apres << " " << k.nombre;
  }
}

TEST(RequetesContexte, ArcsEtTitresDeChapitres) {
  BaseMemoire b;
  // An arc outside parts at the rang of part 1 comes before the part's arcs.
  b.sql("INSERT INTO arc (id, manga_id, rang, titre) VALUES (4, 1, 2, 'Arc libre');");
  EXPECT_EQ(titres(b.valeur([](Connexion& c) { return arcs_avec_chapitres(c, 1); })),
            (std::vector<std::string>{"Arc un:2", "Arc libre:0", "Arc deux:0", "Arc trois:1"}));
  EXPECT_TRUE(b.valeur([](Connexion& c) { return arcs_avec_chapitres(c, 42); }).empty());

  b.sql("UPDATE chapitre SET titre = '" + std::string(130, 't') + "' WHERE id = 2");
  // Starts from deja characters already written and returns just what the call appended. limite is
  // the bound carried by the text itself, plafond the ceiling passed to the query.
  const auto ecrire = [&](std::size_t limite, std::size_t plafond, std::size_t deja) {
    TexteBorne borne{std::string(deja, '.'), deja, limite};
    b.valeur([&](Connexion& c) { return titres_chapitres_arc(c, 1, borne, plafond); });
    return borne.texte.substr(deja);
  };
  // A title of 130 characters is cut to 119 plus the ellipsis, 120 in all.
  const std::string long_titre = "- " + std::string(119, 't') + "…\n";
  EXPECT_EQ(ecrire(1000, 1000, 0), "- Chapitre un\n" + long_titre);
  // The ceiling stops the list at the first line that passes it; nothing says so.
  EXPECT_EQ(ecrire(1000, 14 + 50, 0), "- Chapitre un\n");
  // The first line is 14 characters long, line feed included, and the second needs 123, so a bound
  // of 64 leaves room for the first alone, whether it comes from limite or plafond.
  EXPECT_EQ(ecrire(14 + 50, 1000, 0), "- Chapitre un\n");
  EXPECT_EQ(ecrire(1000, 10, 10), "");  // a ceiling equal to the count reached: nothing
}
