/*
 * Turns a loaded project into its title line and, below it, a bulleted reminder of the profile
 * answers. The choice lines are collected first, then the tones are joined into one line and
 * slipped in among them; the header is added only once at least one line is known to follow it.
 */
#include "serveur/memoire/profil_texte.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "types/profil.hpp"

namespace zarn {

namespace {

constexpr std::string_view ENTETE = "Idées principales choisies par l'auteur (tiens-en compte, sans les lui répéter) :";

std::optional<std::string_view> vue(const std::optional<std::string>& cle) {
  if (!cle) return std::nullopt;
  return std::string_view(*cle);
}

}  // namespace

std::string texte_profil_manga(const MangaLu& manga) {
  std::string texte = "Manga : " + manga.titre;
  if (!manga.profil) return texte;
  const ProfilManga& p = *manga.profil;

  std::vector<std::string> lignes;
  ligne_choix_profil(lignes, QUESTION_GENRE, CHOIX_GENRE, vue(p.genre));
  ligne_choix_profil(lignes, QUESTION_MONDE, CHOIX_MONDE, vue(p.monde));
  ligne_choix_profil(lignes, QUESTION_THEME, CHOIX_THEME, vue(p.theme));
  ligne_choix_profil(lignes, QUESTION_HEROS, CHOIX_HEROS, vue(p.heros));

  std::string tons;
  for (const std::string& ton : tons_lisibles(p.tons)) {
    if (!tons.empty()) tons += ", ";
    tons += ton;
  }
  // An empty list has no position 1, hence the test. With genre and world both answered, the tone
  // lands between them.
  if (!tons.empty()) lignes.insert(lignes.begin() + (lignes.empty() ? 0 : 1), "Le ton : " + tons);

  if (lignes.empty()) return texte;
  texte += '\n';
  texte += ENTETE;
  for (const auto& ligne : lignes) {
    texte += "\n- ";
    texte += ligne;
  }
  return texte;
}

}  // namespace zarn
