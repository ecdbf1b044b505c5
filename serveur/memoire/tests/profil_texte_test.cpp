/*
 * Checks the text that texte_profil_manga builds for a manga: a title line, then, when at least
 * one profile answer is recognised, a heading and one bullet per kind of answer. A table pairs
 * each profile with its expected lines, and joindre glues them so that the whole text is compared
 * at once, order included.
 */
#include "serveur/memoire/profil_texte.hpp"
#include "types/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zarn;

namespace {

const std::string ENTETE = "Idées principales choisies par l'auteur (tiens-en compte, sans les lui répéter) :";
const std::string SHONEN = "- Pour qui : Shōnen (action, combats, se dépasser)";
const std::string TONS =
    "- Le ton : Épique (grand, fort, des moments qui marquent), Sombre (dur, inquiétant, sans pitié)";
const std::string FANTASY = "- Le monde : Fantasy (magie, royaumes, créatures)";
const std::string VENGEANCE = "- Le cœur de l'histoire : Vengeance (faire payer ce qui a été fait)";
const std::string ADO = "- Le héros : Un ado (il veut prouver ce qu'il vaut)";

ProfilManga cendres() {
  ProfilManga p;
  p.genre = "shonen";
  p.monde = "fantasy";
  p.theme = "vengeance";
  p.heros = "ado";
  p.tons = {"epique", "sombre"};
  p.fini = true;
  return p;
}

// A line feed goes between lines and none after the last, so the text under test must not end with
// one.
std::string joindre(const std::vector<std::string>& lignes) {
  std::string s;
  for (const auto& l : lignes) s += (s.empty() ? "" : "\n") + l;
  return s;
}

}  // namespace

TEST(ProfilTexte, OrdreDesLignes) {
  struct Cas {
    const char* nom;
    std::optional<ProfilManga> profil;
    std::vector<std::string> lignes;
  };
  auto sans_public = cendres();
  sans_public.genre.reset();
  const auto profil = [](auto remplir) {
    ProfilManga p;
    p.fini = true;
    remplir(p);
    return p;
  };
  auto tons_seuls = profil([](ProfilManga& p) { p.tons = {"leger"}; });
  // Answers are given, but none has a known label: the heading must vanish with the bullets
  // instead of standing alone.
  auto rien_de_connu = profil([](ProfilManga& p) {
    p.genre = "manhwa";
    p.tons = {"triste", ""};
    p.monde = "mars";
  });
  // The middle tone must drop out without a doubled separator: the expected line is the same TONS
  // as for epique and sombre alone.
  auto ton_inconnu_au_milieu = profil([](ProfilManga& p) {
    p.tons = {"epique", "inconnu", "sombre"};
    p.monde = "fantasy";
  });
  auto un_seul = profil([](ProfilManga& p) { p.heros = "ado"; });

  const std::vector<Cas> cas{
      {"profil non fini", std::nullopt, {"Manga : Cendres"}},
      {"profil complet", cendres(), {"Manga : Cendres", ENTETE, SHONEN, TONS, FANTASY, VENGEANCE, ADO}},
      {"sans public, le ton suit le monde", sans_public, {"Manga : Cendres", ENTETE, FANTASY, TONS, VENGEANCE, ADO}},
      {"seulement les tons", tons_seuls, {"Manga : Cendres", ENTETE, "- Le ton : Léger (drôle, vif, on sourit)"}},
      {"rien de connu", rien_de_connu, {"Manga : Cendres"}},
      {"ton inconnu sauté", ton_inconnu_au_milieu, {"Manga : Cendres", ENTETE, FANTASY, TONS}},
      {"une seule réponse, sans ton", un_seul, {"Manga : Cendres", ENTETE, ADO}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(texte_profil_manga(MangaLu{1, "Cendres", c.profil}), joindre(c.lignes));
  }
  // The header line with its line feed.
  EXPECT_EQ(utf8::nombre_caracteres(ENTETE) + 1, 82u);
}
