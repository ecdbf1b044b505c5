/*
 * Pins how a manga profile is cleaned, checked, read from JSON, written back and turned into
 * readable lines. Validation and JSON cases build their values with the same helper and compare
 * whole profiles, so a field altered by accident fails a row even when the message is right.
 * Reading only checks JSON types, while valider_profil decides which keys are known, so the two
 * groups of tests accept different values. The last tests look at the choice tables, whose exact
 * keys the other steps rely on. Tests share no changing state and can run in any order.
 */
#include "types/profil.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "types/casse.hpp"

namespace zarn {
namespace {

using Texte = std::optional<std::string>;

// Parameters follow the member order of ProfilManga, since the body fills the aggregate by
// position. Swapping monde and theme on one side would still compile, both being optional strings.
// An argument given as {} is an absent text, whereas "" is a present but blank one.
ProfilManga profil(Texte genre, std::vector<std::string> tons = {}, Texte monde = {}, Texte theme = {},
                   Texte heros = {}, bool fini = false) {
  return ProfilManga{std::move(genre), std::move(tons), std::move(monde), std::move(theme), std::move(heros), fini};
}

// The rows fix the order of the checks: blanks and duplicate tons go first, a wrong genre is
// reported before a wrong monde, a wrong héros before too many tons, and the count of tons before
// an unknown ton. Only the first refusal comes back.
TEST(ValiderProfil, NettoyageEtControlesDansLOrdre) {
  struct Cas {
    const char* nom;
    ProfilManga entree;
    // Empty when the profile is accepted; otherwise the exact message expected.
    Texte refus;
    // State of the profile after the call. It is compared on refusal too, where these rows expect
    // the values to stay as typed.
    ProfilManga nettoye;
  };
  // Six tons "leger", " ", "leger", "", "emouvant", "leger" lose two blanks, then two repeats, and
  // the two left fit the limit. A wholly blank value is cleared, no-break and ideographic spaces
  // included, but a value with blanks around it is not trimmed: " epique" is no duplicate of
  // "epique" and is refused as unknown.
  const Cas cas[] = {
      {"vide", ProfilManga{}, {}, ProfilManga{}},
      {"tout blanc", profil(" ", {"", " \t", "\u00a0"}, "\u3000", "\n", ""), {}, ProfilManga{}},
      {"complet",
       profil("shonen", {"epique", "sombre"}, "fantasy", "reve", "ado", true),
       {},
       profil("shonen", {"epique", "sombre"}, "fantasy", "reve", "ado", true)},
      {"fini non touché", profil({}, {}, {}, {}, {}, true), {}, profil({}, {}, {}, {}, {}, true)},
      {"genre avec blanc", profil(" shonen"), "Choix inconnu pour le genre.", profil(" shonen")},
      {"genre en capitale", profil("Shonen"), "Choix inconnu pour le genre.", profil("Shonen")},
      {"genre et monde faux", profil("x", {}, "y"), "Choix inconnu pour le genre.", profil("x", {}, "y")},
      {"monde faux", profil("seinen", {}, "Fantasy"), "Choix inconnu pour le monde.", profil("seinen", {}, "Fantasy")},
      {"thème faux", profil({}, {}, {}, "rêve"), "Choix inconnu pour le cœur de l'histoire.",
       profil({}, {}, {}, "rêve")},
      {"héros faux", profil({}, {}, {}, {}, "héros"), "Choix inconnu pour le héros.", profil({}, {}, {}, {}, "héros")},
      {"héros faux avant tons en trop", profil({}, {"a", "b", "c"}, {}, {}, "x"), "Choix inconnu pour le héros.",
       profil({}, {"a", "b", "c"}, {}, {}, "x")},
      {"doublon de ton", profil({}, {"epique", "epique", "sombre"}), {}, profil({}, {"epique", "sombre"})},
      {"trois tons", profil({}, {"epique", "sombre", "leger"}), "2 tons au plus.",
       profil({}, {"epique", "sombre", "leger"})},
      {"trois tons inconnus", profil({}, {"a", "b", "c"}), "2 tons au plus.", profil({}, {"a", "b", "c"})},
      {"ton vide écarté", profil({}, {"", "epique"}), {}, profil({}, {"epique"})},
      {"tons différents d'un blanc", profil({}, {"epique", " epique"}), "Choix inconnu pour le ton.",
       profil({}, {"epique", " epique"})},
      {"ton inconnu", profil({}, {"Sombre"}), "Choix inconnu pour le ton.", profil({}, {"Sombre"})},
      {"blancs et doublons avant le compte",
       profil({}, {"leger", " ", "leger", "", "emouvant", "leger"}),
       {},
       profil({}, {"leger", "emouvant"})},
      {"valeur gardée telle quelle", profil("kodomo", {}, " futur "), "Choix inconnu pour le monde.",
       profil("kodomo", {}, " futur ")},
  };
  for (const auto& c : cas) {
    // valider_profil edits its argument in place, and the rows are const, so it works on a copy.
    auto p = c.entree;
    EXPECT_EQ(valider_profil(p), c.refus) << c.nom;
    EXPECT_EQ(p, c.nettoye) << c.nom;
  }
}

// A missing key and a null both leave a text field absent, and unknown keys such as "id" are
// ignored. Values are not looked up in the tables: the ton "x" and the genre " Shonen " come
// through unchanged, left for valider_profil to refuse.
TEST(ProfilJson, LectureTolerante) {
  struct Cas {
    std::string texte;
    ProfilManga attendu;
  };
  const Cas cas[] = {
      {"{}", ProfilManga{}},
      {R"({"genre":null,"monde":null,"theme":null,"heros":null})", ProfilManga{}},
      {R"({"genre":"shonen","tons":["epique","x"],"monde":"futur","theme":"reve","heros":"anti","fini":true,"id":4})",
       profil("shonen", {"epique", "x"}, "futur", "reve", "anti", true)},
      {R"({"tons":[],"autre":{"a":[1]}})", ProfilManga{}},
      {R"({"genre":" Shonen "})", profil(" Shonen ")},
  };
  for (const auto& c : cas) {
    auto valeur = json::lire(c.texte);
    ASSERT_TRUE(valeur.has_value()) << c.texte;
    auto p = profil_depuis_json(*valeur);
    // The streamed message is only evaluated when the assertion fails, so error() is never asked
    // of a successful result.
    ASSERT_TRUE(p.has_value()) << c.texte << " : " << p.error();
    EXPECT_EQ(*p, c.attendu) << c.texte;
  }
}

// Null is accepted for the four text fields but not for tons or fini, nor inside the list of tons.
// Nothing is converted: 1 is not a boolean, and a lone string is not a list of one ton.
TEST(ProfilJson, FormesRefusees) {
  for (const std::string texte :
       {R"([])", R"("shonen")", R"(null)", R"({"genre":1})", R"({"monde":true})", R"({"theme":["reve"]})",
        R"({"heros":{}})", R"({"tons":"epique"})", R"({"tons":null})", R"({"tons":["epique",null]})", R"({"tons":[1]})",
        R"({"fini":"oui"})", R"({"fini":null})", R"({"fini":1})"}) {
    auto valeur = json::lire(texte);
    // The text must be valid JSON first, so that the refusal below comes from profil_depuis_json
    // and not from the parser.
    ASSERT_TRUE(valeur.has_value()) << texte;
    auto p = profil_depuis_json(*valeur);
    EXPECT_FALSE(p.has_value()) << texte;
    if (!p) {
      EXPECT_FALSE(p.error().empty());
    }
  }
}

// Comparing the written text, not the parsed value, makes key order and explicit nulls part of the
// contract. The reader would not notice a missing key, so only this test does.
TEST(ProfilJson, EcritureDesSixClesDansLOrdre) {
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(ProfilManga{})),
            R"({"genre":null,"tons":[],"monde":null,"theme":null,"heros":null,"fini":false})");
  const auto p = profil("shojo", {"leger", "emouvant"}, "historique", "amitie", "groupe", true);
  EXPECT_EQ(
      json::ecrire(json::JsonOrdonne(p)),
      R"({"genre":"shojo","tons":["leger","emouvant"],"monde":"historique","theme":"amitie","heros":"groupe","fini":true})");
  auto relu = json::lire(json::ecrire(json::JsonOrdonne(p)));
  ASSERT_TRUE(relu.has_value());
  // Comparing the result with a plain profile is true only if it holds a value, so no separate
  // check is needed.
  EXPECT_EQ(profil_depuis_json(*relu), p);
}

// The key must match exactly within the table passed in. An absent key, another case, a trailing
// blank or a key from another table, such as "shojo" looked up in CHOIX_MONDE, adds nothing and
// raises no error.
TEST(LigneChoixProfil, AjouteAuPlusUneLigne) {
  struct Cas {
    std::string_view question;
    std::span<const ChoixProfil> table;
    std::optional<std::string_view> cle;
    std::vector<std::string> attendu;
  };
  const Cas cas[] = {
      {QUESTION_GENRE, CHOIX_GENRE, "shojo", {"Pour qui : Shōjo (émotions et relations)"}},
      {QUESTION_THEME, CHOIX_THEME, "survie", {"Le cœur de l'histoire : Survie (rester en vie, coûte que coûte)"}},
      {QUESTION_HEROS, CHOIX_HEROS, "anti", {"Le héros : Un anti-héros (pas vraiment un gentil)"}},
      {QUESTION_MONDE, CHOIX_MONDE, "futur", {"Le monde : Futur (science-fiction, machines, espace)"}},
      {QUESTION_GENRE, CHOIX_GENRE, std::nullopt, {}},
      {QUESTION_GENRE, CHOIX_GENRE, "inconnu", {}},
      {QUESTION_GENRE, CHOIX_GENRE, "Shojo", {}},
      {QUESTION_GENRE, CHOIX_GENRE, "shojo ", {}},
      {QUESTION_GENRE, CHOIX_MONDE, "shojo", {}},
  };
  for (const auto& c : cas) {
    std::vector<std::string> lignes;
    ligne_choix_profil(lignes, c.question, c.table, c.cle);
    EXPECT_EQ(lignes, c.attendu) << c.cle.value_or("(absente)");
  }
  // Starts from a list that already has a line, to show that the new one goes at the end and
  // nothing is cleared.
  std::vector<std::string> lignes{"déjà là"};
  ligne_choix_profil(lignes, "Pour qui", CHOIX_GENRE, "kodomo");
  EXPECT_EQ(lignes, (std::vector<std::string>{"déjà là", "Pour qui : Kodomo (pour les enfants)"}));
}

// Texts come out in the order of the keys given. Unknown keys are skipped and repeats are kept,
// since removing duplicates belongs to valider_profil.
TEST(TonsLisibles, TextesDesClesConnues) {
  // Copies the range into a vector so that it can be compared with ==.
  auto lire = [](const std::vector<std::string>& tons) {
    std::vector<std::string> textes;
    for (auto&& t : tons_lisibles(tons)) textes.push_back(t);
    return textes;
  };
  EXPECT_EQ(lire({"sombre", "rouge", "leger"}),
            (std::vector<std::string>{"Sombre (dur, inquiétant, sans pitié)", "Léger (drôle, vif, on sourit)"}));
  EXPECT_EQ(lire({}), std::vector<std::string>{});
  EXPECT_EQ(lire({"emouvant", "emouvant", " emouvant"}),
            (std::vector<std::string>{"Émouvant (ça serre le cœur)", "Émouvant (ça serre le cœur)"}));
  EXPECT_EQ(lire({"epique"}), std::vector<std::string>{"Épique (grand, fort, des moments qui marquent)"});

  // The same function must also take string_view elements, not only std::string.
  const std::vector<std::string_view> vues{"mysterieux"};
  std::vector<std::string> textes;
  for (auto&& t : tons_lisibles(vues)) textes.push_back(t);
  EXPECT_EQ(textes, std::vector<std::string>{"Mystérieux (des secrets, des questions)"});
}

// The capital check compares two bytes because É and é share their first UTF-8 byte and differ
// only in the second.
TEST(TablesProfil, ClesStablesEtAccroches) {
  const std::span<const ChoixProfil> tables[] = {CHOIX_GENRE, CHOIX_MONDE, CHOIX_THEME, CHOIX_HEROS, CHOIX_TONS};
  // Same order as the tables above, paired by index; adding a choice means raising its size here.
  const std::size_t tailles[] = {5, 5, 7, 5, 5};
  for (std::size_t t = 0; t < std::size(tables); ++t) {
    EXPECT_EQ(tables[t].size(), tailles[t]);
    // A fresh set for each table: a key must be unique within its table, not across them.
    std::set<std::string_view> cles;
    for (const auto& choix : tables[t]) {
      EXPECT_TRUE(cles.insert(choix.cle).second) << choix.cle;
      for (char c : choix.cle) EXPECT_TRUE(c >= 'a' && c <= 'z') << choix.cle;
      EXPECT_FALSE(choix.libelle.empty());
      // Starts with a capital: lower-casing changes its first character.
      EXPECT_NE(minuscules_unicode(choix.accroche).substr(0, 2), choix.accroche.substr(0, 2)) << choix.accroche;
      // The curly apostrophe is kept out of these texts.
      EXPECT_EQ(choix.accroche.find("\u2019"), std::string_view::npos);
    }
  }
  // The message "2 tons au plus." expected above spells out this number, so both change together.
  EXPECT_EQ(TONS_MAX, 2u);
}

}  // namespace
}  // namespace zarn
