#include "serveur/memoire/memoire_agent.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "noyau/base/lectures.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "serveur/memoire/tests/memoire_outils.hpp"
#include "types/utf8.hpp"

using namespace zarn;
using test::BaseMemoire;

namespace {

const std::string TITRE_MEMOS = "## Ce que tu as retenu (mémoire du projet, à respecter)\n";
const std::string TITRE_POUVOIRS = "## Les systèmes de pouvoir (mode Système de pouvoir)";

std::string memoire(const BaseMemoire& b, std::string_view lieu, std::string_view demande = "",
                    std::optional<Place> place = std::nullopt) {
  return b.valeur([&](Connexion& c) { return memoire_agent(c, 1, lieu, demande, place); });
}

void memo(const BaseMemoire& b, const std::string& texte) {
  b.sql("INSERT INTO agent_memo (manga_id, texte) VALUES (1, '" + texte + "')");
}

std::size_t occurrences(std::string_view texte, std::string_view motif) {
  std::size_t n = 0;
  for (auto p = texte.find(motif); p != std::string_view::npos; p = texte.find(motif, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(MemoireAgent, NomsCites) {
  std::vector<Fiche> fiches;
  const auto fiche = [&](std::int64_t id, std::string nom) {
    fiches.push_back(Fiche{id, 1, GenreFiche::Personnage, std::move(nom), StatutIdee::Brouillon});
  };
  fiche(1, "Lu");
  fiche(2, "Lumi");
  fiche(3, "K");
  fiche(4, " Al ");
  fiche(5, "Élise");
  struct Cas {
    const char* texte;
    std::vector<std::int64_t> citees;
  };
  const std::vector<Cas> cas{
      {"Lumi arrive", {2}},       // Lumi's occurrence is gone before Lu is sought
      {"Lumi et Lucas", {2, 1}},  // no word boundary: lu is found in lucas
      {"la lumière", {2}},        // inside a longer word
      {"K et k", {}},             // one letter never counts
      {"Alors ÉLISE ?", {5, 4}},  // lower-cased, accents kept; " Al " is matched as "al"
      {"elise", {}},              // accents are not folded
      {"", {}},
  };
  for (const auto& c : cas) EXPECT_EQ(reperer_noms_cites(Regard{}, fiches, c.texte).fiches_citees, c.citees) << c.texte;
  // Across calls: the first finding keeps its place, each sheet once.
  const auto deux =
      reperer_noms_cites(reperer_noms_cites(Regard{std::nullopt, {}, "x"}, fiches, "Élise"), fiches, "Lumi et Élise");
  EXPECT_EQ(deux.fiches_citees, (std::vector<std::int64_t>{5, 2}));
  EXPECT_EQ(deux.demande, "x");
  EXPECT_TRUE(reperer_noms_cites(Regard{}, {}, "Lumi").fiches_citees.empty());
}

TEST(MemoireAgent, Memos) {
  BaseMemoire b;
  EXPECT_EQ(memoire(b, "Accueil").find("## Ce que tu as retenu"), std::string::npos);
  EXPECT_TRUE(b.valeur([](Connexion& c) { return lire_memos(c, 1); }).empty());

  memo(b, "court");
  memo(b, std::string(800, 'b'));
  memo(b, std::string(800, 'a'));
  EXPECT_EQ(b.valeur([](Connexion& c) { return lire_memos(c, 1); }),
            (std::vector<std::string>{std::string(800, 'a'), std::string(800, 'b'), "court"}));
  // 803 characters kept; the second would make 1606: it ends the list, and the short one goes too.
  EXPECT_TRUE(memoire(b, "Accueil").starts_with(TITRE_MEMOS + "- " + std::string(800, 'a') + "\n\n"));

  BaseMemoire long_memo;
  memo(long_memo, std::string(1498, 'z'));
  EXPECT_EQ(memoire(long_memo, "Accueil").find("## Ce que tu as retenu"), std::string::npos);
  EXPECT_EQ(long_memo.lire([](Connexion& c) { return memoire_agent(c, 42, "", "", std::nullopt); }).error().genre,
            Erreur::Genre::Introuvable);
}

TEST(MemoireAgent, PouvoirsSelonLeLieu) {
  BaseMemoire b;
  b.sql("INSERT INTO pouvoir_systeme (manga_id, nom) VALUES (1, 'Souffle');");
  // The section comes once at the end of the screen context; "pouvoir" in the place adds it first too.
  EXPECT_EQ(occurrences(memoire(b, "Accueil"), TITRE_POUVOIRS), 1u);
  for (const char* lieu : {"Mode Système de pouvoir", "Mes POUVOIRS"}) {
    const auto texte = memoire(b, lieu);
    EXPECT_TRUE(texte.starts_with(TITRE_POUVOIRS)) << lieu;
    EXPECT_EQ(occurrences(texte, TITRE_POUVOIRS), 2u) << lieu;
  }
  EXPECT_EQ(occurrences(memoire(b, "Mes pouvoírs"), TITRE_POUVOIRS), 1u);
}

TEST(MemoireAgent, FichesDuLieuEtDeLaDemande) {
  BaseMemoire b;
  const std::string loin = std::string(120, '.') + " Kai";
  EXPECT_EQ(memoire(b, loin).find("## Ce que l'auteur regarde"), std::string::npos);
  const auto texte = memoire(b, loin, "Et Kai ?");
  EXPECT_NE(texte.find("### Kai"), std::string::npos);
  // The place's sheets come before the request's.
  const auto deux = memoire(b, "Fiche de Rin", "Et Kai ?");
  EXPECT_LT(deux.find("### Rin"), deux.find("### Kai"));
}

// What an agent prompt starts with on a fixture project: the chosen skills in order, then a
// memory within its budget.
TEST(MemoireAgent, ConsigneEtMemoireDUnProjet) {
  BaseMemoire b;
  std::string sql =
      "INSERT INTO manga_profil (manga_id, genre, tons, monde, theme, heros, parcours_fait) "
      "VALUES (1, 'shonen', 'epique', 'fantasy', 'vengeance', 'ado', 1);"
      "INSERT INTO pouvoir_systeme (manga_id, nom) VALUES (1, 'Souffle');";
  for (int i = 0; i < 300; ++i)
    sql +=
        "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (1, 'Rin apprend la technique du "
        "souffle, leçon " +
        std::to_string(i) +
        ", et en paie le prix', 'auteur', 'brouillon', 1);"
        "INSERT INTO fait (manga_id, classe, texte, origine, statut) VALUES (1, 'pouvoirs', 'Le souffle coûte "
        "une année de vie, règle " +
        std::to_string(i) + "', 'auteur', 'canon');";
  for (int i = 0; i < 40; ++i)
    sql += "INSERT INTO agent_memo (manga_id, texte) VALUES (1, 'Ne jamais tuer Kai " + std::to_string(i) + "');";
  b.sql(sql);

  const auto manga = b.valeur([](Connexion& c) { return lire_manga(c, 1); });
  const std::string demande = "Rin peut-il utiliser son pouvoir sans limite ?";
  const ContexteSkills contexte{{SorteMoment::Libre},
                                Ecran{.page = PageEcran::Pouvoir},
                                demande,
                                manga.profil && manga.profil->genre.has_value(),
                                true};
  const auto consigne = composer_consigne_agent(contexte, "# Ta réponse, maintenant\nRéponds en JSON.");
  const std::string_view ouverture = "===== skill : ";
  std::vector<std::string> blocs;
  for (auto p = consigne.content.find(ouverture); p != std::string::npos; p = consigne.content.find(ouverture, p + 1))
    blocs.push_back(
        consigne.content.substr(p + ouverture.size(), consigne.content.find(" =====", p) - p - ouverture.size()));
  // Pouvoir: +5 and two keywords (pouvoir, limite); Rin is no keyword, the profile adds no genre
  // skill without a structure or character score of 3.
  EXPECT_EQ(blocs, (std::vector<std::string>{"respect-de-l-auteur", "pedagogie-debutant", "systeme-de-pouvoirs"}));
  EXPECT_LE(consigne.content.size(), 55u * 1024);

  const auto texte = memoire(b, "Mode Système de pouvoir", demande);
  // Memos within 1500, the power text within 3000, the screen context within the rest of 12000.
  EXPECT_LE(utf8::nombre_caracteres(texte), 12000u + TITRE_MEMOS.size() + 3);
  EXPECT_NE(texte.find("### Rin"), std::string::npos);
  EXPECT_NE(texte.find("## Passages retrouvés"), std::string::npos);
  EXPECT_NE(texte.find("## La Bible"), std::string::npos);
}
