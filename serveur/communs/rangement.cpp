/*
 * Turns a filing choice from JSON into a Rangement, writes it back out, and finds or creates the
 * sheet that a typed name stands for. lire_rangement first brings the array form to the object
 * form through depuis_tableau, so one set of field reads serves both. The two readers for a
 * record's member pass a refusal on to that record's Champs and hand back a default value, so the
 * caller's reading can go on to its other fields.
 */
#include "serveur/communs/rangement.hpp"

#include "types/casse.hpp"
#include "types/essai.hpp"
#include "types/json_champs.hpp"

namespace zarn {

namespace {

using Lu = tl::expected<Rangement, std::string>;

// The array form: the tag, then the variant's members in order.
tl::expected<json::Json, std::string> depuis_tableau(const json::Json& valeur) {
  if (valeur.empty() || !valeur.front().is_string())
    return tl::unexpected(std::string("« vers » attendu en première valeur"));
  const auto vers = valeur_de_cle<Vers>(valeur.front().get_ref<const std::string&>());
  if (!vers) return tl::unexpected(json::refus_valeur_inconnue("vers", TableCles<Vers>::cles));
  json::Json reste(json::Json::value_t::array);
  for (std::size_t i = 1; i < valeur.size(); ++i) reste.push_back(valeur[i]);
  json::Json objet = json::Json::object();
  if (vers == Vers::Fiche)
    objet = TRY(json::objet_ou_positions(reste, {"fiche_id"}));
  else if (vers == Vers::NouvelleFiche)
    objet = TRY(json::objet_ou_positions(reste, {"genre", "nom"}));
  else if (!reste.empty())
    return tl::unexpected(std::string("aucune valeur attendue après « vers »"));
  // Set last, because the branches above replace the whole of objet: ["fiche", 7] first becomes
  // {"fiche_id": 7}, then gains its "vers".
  objet["vers"] = valeur.front();
  return objet;
}

}  // namespace

tl::expected<GenreFiche, std::string> lire_genre_fiche(const json::Json& valeur) {
  const std::string* cle_lue = nullptr;
  if (valeur.is_string()) {
    cle_lue = &valeur.get_ref<const std::string&>();
  } else if (valeur.is_object() && valeur.size() == 1) {
    // The one-member form of a choice without data: {"univers": null}, or {} in place of null.
    const auto& donnee = valeur.begin().value();
    // A choice that carries data, such as {"univers": 3}, leaves cle_lue null and ends in the
    // refusal below.
    if (donnee.is_null() || (donnee.is_object() && donnee.empty())) cle_lue = &valeur.begin().key();
  }
  if (cle_lue)
    if (auto g = genre_depuis_texte(*cle_lue)) return *g;
  return tl::unexpected(std::string("« genre » doit être personnage ou univers"));
}

Lu lire_rangement(const json::Json& valeur) {
  if (!valeur.is_object() && !valeur.is_array()) return tl::unexpected(std::string("le rangement doit être un objet"));
  const json::Json objet = valeur.is_array() ? TRY(depuis_tableau(valeur)) : valeur;
  json::Champs champs(objet);
  Rangement r;
  r.vers = champs.cle_de<Vers>("vers");
  // Only the chosen variant's members are read, so for "reserve" a stray fiche_id is not even
  // looked at and r keeps its default.
  if (r.vers == Vers::Fiche) r.fiche_id = champs.entier<std::int64_t>("fiche_id");
  if (r.vers == Vers::NouvelleFiche) {
    r.genre = genre_membre(champs, "genre");
    r.nom = champs.texte("nom");
  }
  return champs.fin(std::move(r));
}

Rangement rangement_membre(json::Champs& champs, std::string_view cle) {
  const json::Json* valeur = champs.requis(cle);
  if (!valeur) return {};
  auto lu = lire_rangement(*valeur);
  if (!lu) champs.refuser("« " + std::string(cle) + " » : " + lu.error());
  return lu.value_or(Rangement{});
}

GenreFiche genre_membre(json::Champs& champs, std::string_view cle) {
  const json::Json* valeur = champs.requis(cle);
  if (!valeur) return {};
  auto lu = lire_genre_fiche(*valeur);
  if (!lu) champs.refuser(lu.error());
  return lu.value_or(GenreFiche::Personnage);
}

void champs_json(EcrivainJson& e, const Rangement& r) {
  e("vers", r.vers);
  if (r.vers == Vers::Fiche) e("fiche_id", r.fiche_id);
  if (r.vers == Vers::NouvelleFiche) {
    e("genre", r.genre);
    e("nom", r.nom);
  }
}

Resultat<Fiche> fiche_par_nom(Connexion& c, std::int64_t manga_id, GenreFiche genre, std::string_view nom) {
  // Trimming and folding serve the comparison only: " Élan " finds a stored "élan", but when
  // nothing matches, ajouter_fiche receives nom as it was given.
  const std::string cle_nom = minuscules_unicode(retirer_blancs_unicode(nom));
  for (auto& fiche : TRY(lister_fiches(c, manga_id)))
    if (fiche.genre == genre && minuscules_unicode(fiche.nom) == cle_nom) return std::move(fiche);
  return ajouter_fiche(c, manga_id, genre, nom);
}

}  // namespace zarn
