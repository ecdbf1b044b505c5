// The idea lists on a real database: the fixed conditions, the sheet with its kept ideas, and
// the paged lists with their search, bounds and counts.
#include "serveur/idees/listes.hpp"

#include <gtest/gtest.h>

#include "serveur/idees/page.hpp"
#include "serveur/idees/tests/idees_outils.hpp"

using namespace zarn;
using test::BaseIdees;

namespace {

std::string ids(const std::vector<Idee>& idees) {
  std::string s;
  for (const auto& i : idees) s += (s.empty() ? "" : " ") + std::to_string(i.id);
  return s;
}

// Manga m: sheet Rin (1) with kept ideas 1 (brouillon), 2 (canon) and a reserve idea 3 that still
// names it; reserve 4; notebook 5 of session 1; idea 6 proposed, 7 discarded; sheet Port (2)
// with the canon idea 8. Manga autre: sheet 3 and its reserve idea 9.
struct Listes : BaseIdees {
  std::int64_t m = manga("Essai");
  std::int64_t autre = manga("Autre");
  std::int64_t rin = fiche(m, "Rin");
  std::int64_t port = fiche(m, "Port", "univers");
  std::int64_t loin = fiche(autre, "Loin");
  Listes() {
    idee(m, "un", "brouillon", rin);
    idee(m, "deux", "canon", rin);
    idee(m, "trois", "reserve", rin);
    idee(m, "quatre", "reserve");
    note(m, seance(m), "cinq");
    idee(m, "six", "propose");
    idee(m, "sept", "ecarte");
    idee(m, "huit", "canon", port);
    idee(autre, "neuf", "reserve");
  }
  std::string ou(IdeesOu condition, std::int64_t valeur) const {
    return ids(valeur_de(faire([&](Connexion& c) { return idees_ou(c, condition, valeur); })));
  }
  template <class T>
  static T valeur_de(Resultat<T> r) {
    return BaseIdees::valeur(std::move(r));
  }
};

TEST(IdeesOuTest, ConditionsFixes) {
  Listes b;
  EXPECT_EQ(b.ou(IdeesOu::CarnetDeSeance, 1), "5");
  EXPECT_EQ(b.ou(IdeesOu::ReserveDuManga, b.m), "3 4");
  EXPECT_EQ(b.ou(IdeesOu::RangeesDeFiche, b.rin), "1 2");
  EXPECT_EQ(b.ou(IdeesOu::RangeesDeFiche, b.port), "8");
  EXPECT_EQ(b.ou(IdeesOu::ReserveDuManga, 999), "");
  EXPECT_EQ(ids(b.valeur_de(b.faire([&](Connexion& c) { return idees_du_manga(c, b.m); }))), "1 2 3 4 5 6 7 8");
}

TEST(FicheEtIdeesTest, SeulementLesIdeesGardeesDeCeManga) {
  Listes b;
  auto rin = b.valeur_de(b.faire([&](Connexion& c) { return fiche_et_idees(c, b.m, b.rin); }));
  EXPECT_EQ(rin.fiche.nom, "Rin");
  EXPECT_EQ(ids(rin.idees), "1 2");
  EXPECT_EQ(b.faire([&](Connexion& c) { return fiche_et_idees(c, b.m, b.loin); }).error(), Erreur::introuvable());
  EXPECT_EQ(b.faire([&](Connexion& c) { return fiches_du_manga(c, 999); }).error(), Erreur::introuvable());
}

TEST(LireListe, Textes) {
  const struct {
    const char* texte;
    std::optional<std::int64_t> fiche;  // DeFiche and its id
    bool lue;
  } cas[] = {
      {"reserve", {}, true},    {"rangees", {}, true},    {"fiche:7", 7, true},
      {"fiche:+7", 7, true},    {"fiche:-7", -7, true},   {"fiche:9223372036854775807", 9223372036854775807, true},
      {"Reserve", {}, false},   {"reserve ", {}, false},  {"fiche:", {}, false},
      {"fiche:abc", {}, false}, {"fiche: 7", {}, false},  {"fiche:7 ", {}, false},
      {"fiche:+-7", {}, false}, {"fiche:++7", {}, false}, {"fiche:9223372036854775808", {}, false},
      {"Fiche:7", {}, false},   {"", {}, false},
  };
  for (const auto& c : cas) {
    const auto l = lire_liste(c.texte);
    EXPECT_EQ(l.has_value(), c.lue) << c.texte;
    if (l && c.fiche) {
      EXPECT_EQ(l->genre, ListeIdees::Genre::DeFiche) << c.texte;
      EXPECT_EQ(l->fiche_id, *c.fiche) << c.texte;
    }
  }
  EXPECT_EQ(lire_liste("reserve")->genre, ListeIdees::Genre::Reserve);
  EXPECT_EQ(lire_liste("rangees")->genre, ListeIdees::Genre::Rangees);
}

// 250 ideas in the reserve, idea n holding the text "idée n".
struct LongueReserve : BaseIdees {
  std::int64_t m = manga("Long");
  std::int64_t premier = 0;
  LongueReserve() {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
        "INSERT INTO idee (manga_id, texte, origine, statut) SELECT " +
        std::to_string(m) + ", 'idée ' || i, 'auteur', 'reserve' FROM n");
    premier = entier("SELECT min(id) FROM idee");
  }
  PageIdees page(std::uint64_t debut, std::uint64_t nombre, std::string_view cherche = {}) const {
    return valeur(faire([&](Connexion& c) {
      return page_idees(c, m, ListeIdees{ListeIdees::Genre::Reserve, 0}, cherche, debut, nombre);
    }));
  }
};

TEST(PageIdeesTest, BornesEtOrdre) {
  LongueReserve b;
  const struct {
    std::uint64_t debut, nombre;
    std::size_t taille;
    std::int64_t premiere;  // the text number of the first idea of the page, 0 for an empty page
  } cas[] = {
      {0, 50, 50, 250},
      {0, 0, 1, 250},  // 0 asks for one
      {0, 1, 1, 250},
      {0, 200, 200, 250},
      {0, 1000, 200, 250},  // at most 200
      {10, 5, 5, 240},
      {240, 50, 10, 10},
      {250, 50, 0, 0},
      {251, 50, 0, 0},
      {9223372036854775807ull, 50, 0, 0},
      {9223372036854775808ull, 50, 0, 0},  // beyond what the database takes as an offset
      {18446744073709551615ull, 0, 0, 0},
  };
  for (const auto& c : cas) {
    const auto p = b.page(c.debut, c.nombre);
    SCOPED_TRACE(std::to_string(c.debut) + " " + std::to_string(c.nombre));
    EXPECT_EQ(p.debut, c.debut);
    EXPECT_EQ(p.total, 250u);
    ASSERT_EQ(p.idees.size(), c.taille);
    if (c.taille == 0) continue;
    EXPECT_EQ(p.idees.front().texte, "idée " + std::to_string(c.premiere));
    for (std::size_t i = 1; i < p.idees.size(); ++i) EXPECT_GT(p.idees[i - 1].id, p.idees[i].id);
  }
}

TEST(PageIdeesTest, RechercheLitterale) {
  BaseIdees b;
  const auto m = b.manga("Cherche");
  for (const char* texte :
       {"50% de chances", "500 pas", "a_b", "axb", R"(un \ seul)", "un seul", "Le grand ABC", "ÉTÉ chaud", "été doux"})
    b.idee(m, texte, "reserve");
  const struct {
    const char* cherche;
    const char* trouvees;  // the texts found, newest first, joined by "|"
  } cas[] = {
      {"50%", "50% de chances"},
      {"a_b", "a_b"},
      {"\\", R"(un \ seul)"},
      {"abc", "Le grand ABC"},  // ASCII letters regardless of case
      {"été", "été doux"},      // other letters only themselves
      {"  seul\t", R"(un seul|un \ seul)"},
      {"   ", ""},  // blank: no search
      {"%", "50% de chances"},
      {"_", "a_b"},
      {"introuvable", "-"},
  };
  for (const auto& c : cas) {
    auto p = BaseIdees::valeur(b.faire([&](Connexion& cx) {
      return page_idees(cx, m, ListeIdees{ListeIdees::Genre::Reserve, 0}, c.cherche, 0, 50);
    }));
    std::string trouvees;
    for (const auto& i : p.idees) trouvees += (trouvees.empty() ? "" : "|") + i.texte;
    if (std::string_view(c.cherche).find_first_not_of(' ') == std::string_view::npos) {
      EXPECT_EQ(p.idees.size(), 9u);
      EXPECT_EQ(p.total, 9u);
      continue;
    }
    EXPECT_EQ(trouvees.empty() ? "-" : trouvees, c.trouvees) << c.cherche;
    EXPECT_EQ(p.total, p.idees.size()) << c.cherche;
  }
}

// The total counts the whole list; each list its own ideas; a sheet must be this manga's.
TEST(PageIdeesTest, ListesEtTotal) {
  Listes b;
  const auto page = [&](ListeIdees l, std::uint64_t nombre = 50, std::string_view cherche = {}) {
    return b.faire([&](Connexion& c) { return page_idees(c, b.m, l, cherche, 0, nombre); });
  };
  using G = ListeIdees::Genre;
  auto rangees = BaseIdees::valeur(page({G::Rangees, 0}, 2));
  EXPECT_EQ(ids(rangees.idees), "8 2");
  EXPECT_EQ(rangees.total, 3u);
  EXPECT_EQ(ids(BaseIdees::valeur(page({G::Reserve, 0})).idees), "4 3");
  EXPECT_EQ(ids(BaseIdees::valeur(page({G::DeFiche, b.rin})).idees), "2 1");
  EXPECT_EQ(BaseIdees::valeur(page({G::Rangees, 0}, 1, "u")).total, 3u);  // "un", "deux", "huit"
  EXPECT_EQ(BaseIdees::valeur(page({G::Rangees, 0}, 1, "ui")).total, 1u);
  EXPECT_EQ(page({G::DeFiche, b.loin}).error(), Erreur::introuvable());
  EXPECT_EQ(b.faire([&](Connexion& c) {
               return page_idees(c, 999, {G::Reserve, 0}, "", 0, 50);
             }).error(),
            Erreur::introuvable());
}

}  // namespace
