/*
 * Turns JSON request bodies into typed values for the story map. Each reader wraps the body in a
 * Champs, takes its fields by key, and ends with fin, which hands back the filled value or the
 * refusal. Places have their own reader, shared by the bodies that contain one, and a refusal from
 * it is passed up with the name of the field in front.
 */
#include "serveur/carte_histoire/corps.hpp"

#include "types/json_champs.hpp"

namespace zarn {

namespace {

// A place field: absent and null give none; anything else must read as a place, and its refusal
// names the field.
std::optional<Place> place_facultative(json::Champs& champs, std::string_view cle) {
  const json::Json* v = champs.facultatif(cle);
  if (v == nullptr || v->is_null()) return std::nullopt;
  auto place = place_depuis_json(*v);
  if (!place) {
    // The refusal is recorded in champs and not returned, so the empty result here does not mean
    // "no place". The caller must still go through fin to tell the two apart.
    champs.refuser("« " + std::string(cle) + " » : " + place.error());
    return std::nullopt;
  }
  return *place;
}

}  // namespace

CorpsLu<Place> place_depuis_json(const json::Json& valeur) {
  json::Champs champs(valeur);
  Place p;
  p.niveau = champs.cle_de<NiveauPlace>("niveau");
  p.id = champs.entier<std::int64_t>("id");
  return champs.fin(std::move(p));
}

CorpsLu<NouveauTitre> nouveau_titre_depuis_json(const json::Json& corps) {
  json::Champs champs(corps, {"titre"});
  NouveauTitre n{champs.texte("titre")};
  return champs.fin(std::move(n));
}

CorpsLu<ChapitreAuBout> chapitre_au_bout_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  ChapitreAuBout n;
  n.arc_id = champs.entier_optionnel<std::int64_t>("arc_id");
  n.titre = champs.texte("titre");
  return champs.fin(std::move(n));
}

CorpsLu<Deplacement> deplacement_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  Deplacement d;
  if (const json::Json* quoi = champs.objet("quoi")) {
    // The nested place is read by its own Champs, so its error has to be carried over by hand.
    // Otherwise a bad place would leave d.quoi at its initial value with nothing reported.
    if (auto place = place_depuis_json(*quoi))
      d.quoi = *place;
    else
      champs.refuser("« quoi » : " + place.error());
  }
  d.dans = place_facultative(champs, "dans");
  d.index = champs.entier<std::uint64_t>("index");
  return champs.fin(std::move(d));
}

CorpsLu<Curseur> curseur_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  Curseur c{champs.entier<std::int64_t>("chapitre_id")};
  return champs.fin(std::move(c));
}

CorpsLu<PoserEtoile> poser_etoile_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  PoserEtoile e;
  e.etape = champs.texte("etape");
  e.chapitre_id = champs.entier_optionnel<std::int64_t>("chapitre_id");
  return champs.fin(std::move(e));
}

CorpsLu<ChangerNiveau> changer_niveau_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  ChangerNiveau n;
  n.titre = champs.texte("titre");
  n.resume = champs.texte_ou("resume");
  n.version = champs.texte("version");
  return champs.fin(std::move(n));
}

CorpsLu<IdeeIci> idee_ici_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  IdeeIci n;
  n.texte = champs.texte("texte");
  n.fiche_id = champs.entier_optionnel<std::int64_t>("fiche_id");
  return champs.fin(std::move(n));
}

CorpsLu<MarqueChapitre> marque_chapitre_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  MarqueChapitre m;
  if (const json::Json* v = champs.facultatif("marque"); v != nullptr && !v->is_null()) {
    // Absent and null both leave the mark empty without a refusal. A number, or a text that is not
    // a known key, also leaves it empty, and the single test below then refuses both.
    if (v->is_string()) m.marque = valeur_de_cle<EtatChapitre>(v->get_ref<const std::string&>());
    if (!m.marque) champs.refuser("« marque » doit être \"fini\", \"en_cours\", \"a_venir\" ou null");
  }
  return champs.fin(std::move(m));
}

CorpsLu<PlacerIdee> placer_idee_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  PlacerIdee p{place_facultative(champs, "place")};
  return champs.fin(std::move(p));
}

}  // namespace zarn
