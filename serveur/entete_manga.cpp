/*
 * Serialises a manga and its profile by appending JSON pieces to a string the caller owns, so
 * whatever the string already holds stays in front. repondre_manga turns a lookup result into a
 * reply through ecrire_manga_entete, which nests the object of ecrire_profil inside its own. The
 * punctuation is written by hand: each key literal carries the comma that parts it from the value
 * before.
 */
#include "serveur/entete_manga.hpp"

#include "serveur/http/requete.hpp"
#include "types/json.hpp"

namespace zarn {

namespace {

void ecrire_texte_ou_null(std::string& sortie, const std::optional<std::string>& texte) {
  if (texte)
    sortie += json::ecrire_texte(*texte);
  else
    sortie += "null";
}

}  // namespace

void ecrire_profil(std::string& sortie, const ProfilManga& p) {
  sortie += "{\"genre\":";
  ecrire_texte_ou_null(sortie, p.genre);
  sortie += ",\"tons\":[";
  for (std::size_t i = 0; i < p.tons.size(); ++i) {
    // The comma goes before each tone but the first, so an empty list gives [].
    if (i > 0) sortie += ',';
    sortie += json::ecrire_texte(p.tons[i]);
  }
  sortie += "],\"monde\":";
  ecrire_texte_ou_null(sortie, p.monde);
  sortie += ",\"theme\":";
  ecrire_texte_ou_null(sortie, p.theme);
  sortie += ",\"heros\":";
  ecrire_texte_ou_null(sortie, p.heros);
  // Both branches also close the object, so a new field has to be written above this line.
  sortie += p.fini ? ",\"fini\":true}" : ",\"fini\":false}";
}

void ecrire_manga_entete(std::string& sortie, const MangaLu& m) {
  sortie += "{\"id\":";
  sortie += std::to_string(m.id);
  sortie += ",\"titre\":";
  sortie += json::ecrire_texte(m.titre);
  sortie += ",\"profil\":";
  if (m.profil)
    ecrire_profil(sortie, *m.profil);
  else
    sortie += "null";
  sortie += '}';
}

ReponseHttp repondre_manga(const Resultat<MangaLu>& resultat) {
  if (!resultat) return reponse_erreur(resultat.error());
  std::string corps;
  corps.reserve(128);
  ecrire_manga_entete(corps, *resultat);
  return reponse_json_texte(std::move(corps));
}

ReponseHttp refus_forme_json(std::string_view detail) {
  return http::refus_texte(422, "Failed to deserialize the JSON body into the target type: " + std::string(detail));
}

}  // namespace zarn
