// The request bodies of the writing workshop.
#include "serveur/atelier/boite.hpp"
#include "serveur/atelier/ecritures.hpp"
#include "types/json_champs.hpp"

namespace zarn {

// The reads hand back plain values without a test after each one; whether the body is accepted
// comes out once, at c.fin.
tl::expected<ReglageAtelier, std::string> reglage_atelier_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"genre", "format", "version"});
  ReglageAtelier r;
  r.genre = c.texte("genre");
  r.format = c.cle_de<FormatAtelier>("format");
  // The screen's whole settings: the version it read is required.
  r.version = c.texte("version");
  return c.fin(std::move(r));
}

tl::expected<ReponseGenre, std::string> reponse_genre_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"genre", "question", "texte"});
  ReponseGenre r;
  r.genre = c.texte("genre");
  // Unsigned, so only the upper bound is left for the save to check.
  r.question = c.entier<std::uint64_t>("question");
  r.texte = c.texte("texte");
  return c.fin(std::move(r));
}

// An absent text becomes an empty one, so a key left out reaches the save as an emptied field, not
// as one to keep.
tl::expected<Coeur, std::string> coeur_depuis_json(const json::Json& corps) {
  json::Champs c(
      corps, {"fiche_id", "nom", "role", "desir", "besoin_psy", "besoin_moral", "faiblesse", "blessure", "changement"});
  Coeur k;
  k.fiche_id = c.entier_ou<std::int64_t>("fiche_id", 0);
  k.nom = c.texte_ou("nom");
  k.role = c.texte_ou("role");
  k.desir = c.texte_ou("desir");
  k.besoin_psy = c.texte_ou("besoin_psy");
  k.besoin_moral = c.texte_ou("besoin_moral");
  k.faiblesse = c.texte_ou("faiblesse");
  k.blessure = c.texte_ou("blessure");
  k.changement = c.texte_ou("changement");
  // The screen's whole heart: the version it read is required.
  k.version = c.texte("version");
  return c.fin(std::move(k));
}

// Emptiness is not judged here: jeter_idee_sans_etat refuses an idea that is empty once cleaned.
tl::expected<std::string, std::string> nouvelle_idee_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"texte"});
  std::string texte = c.texte("texte");
  return c.fin(std::move(texte));
}

tl::expected<std::optional<PlaceAtelier>, std::string> rangement_depuis_json(const json::Json& corps) {
  // Refused up front so that it cannot pass for an absent place, which would send the idea back
  // into the box.
  if (corps.is_array() && corps.empty()) return tl::unexpected(std::string("liste vide : la place est attendue"));
  json::Champs c(corps, {"place"});
  std::optional<PlaceAtelier> place;
  // Without a value, place stays empty and is a valid answer. A value that does not read is
  // refused, since taking it for no place would undo a filing.
  if (const json::Json* valeur = c.brut("place")) {
    auto lue = place_atelier_depuis_json(*valeur);
    if (lue)
      place = std::move(*lue);
    else
      c.refuser("place : " + lue.error());
  }
  return c.fin(std::move(place));
}

}  // namespace zarn
