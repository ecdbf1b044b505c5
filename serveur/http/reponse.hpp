#pragma once
// A finished HTTP reply, independent of the server library, so that handlers and error
// conversions can be tested without a socket; and the one mapping from Erreur to a reply.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/erreur.hpp"
#include "types/image.hpp"
#include "types/json.hpp"
#include "types/json_direct.hpp"

namespace zarn {

struct ReponseHttp;
// The JSON reply of an error: its status, code and French sentence. Logs "erreur serveur" on
// target zarn_noyau::erreur for 5xx.
ReponseHttp reponse_erreur(Erreur e);

struct ReponseHttp {
  std::uint16_t statut = 200;
  std::vector<std::pair<std::string, std::string>> entetes;
  std::string corps;

  ReponseHttp() = default;
  ReponseHttp(std::uint16_t s, std::vector<std::pair<std::string, std::string>> e, std::string c)
      : statut(s), entetes(std::move(e)), corps(std::move(c)) {}
  // What TRY returns from a handler: an extraction refusal as it is, an Erreur as its reply.
  ReponseHttp(tl::unexpected<ReponseHttp> refus) : ReponseHttp(std::move(refus.value())) {}
  ReponseHttp(tl::unexpected<Erreur> e) : ReponseHttp(reponse_erreur(std::move(e.value()))) {}

  // First value of a header, compared without regard to ASCII case; null when absent.
  const std::string* entete(std::string_view nom) const;
  void poser_entete(std::string nom, std::string valeur);
};

// A reply whose body is already JSON text.
ReponseHttp reponse_json_texte(std::string corps, std::uint16_t statut = 200);
// A reply whose body is the value written by the one JSON writer.
ReponseHttp repondre_json(const json::Json& valeur, std::uint16_t statut = 200);
ReponseHttp repondre_json(const json::JsonOrdonne& valeur, std::uint16_t statut = 200);

// A stored picture served as what its bytes are: PNG, JPEG or WebP, and SVG only where
// `svg_admis`; whatever type was stored beside it is never used. Anything else is not served
// (404): a crafted file must never become a page of the studio's origin.
ReponseHttp reponse_image(std::string octets, bool svg_admis = false);
// What every picture reply carries, 304 included: nosniff, and a policy under which the picture
// opened in a tab of its own runs no script and loads nothing.
void entetes_securite_image(ReponseHttp& r, GenreImage genre);

// Whether an If-None-Match value ("*" or a comma-separated list of tags, possibly weak W/"...")
// names the entity tag.
bool etiquette_correspond(std::string_view si_aucune, std::string_view tag);

// A stored picture whose row id may be reused after a removal: served as reponse_image does,
// tagged by a digest of its bytes and always revalidated (Cache-Control no-cache), 304 without
// body (picture headers kept) when the If-None-Match value (`si_aucune`, may be absent) names
// that tag.
ReponseHttp reponse_image_etiquetee(std::string octets, const std::string* si_aucune, bool svg_admis = false);

// The same body as reponse_erreur, for callers that choose their own status, code and message.
// Never logs.
ReponseHttp json_erreur(std::uint16_t statut, std::string code, std::string message);

// A domain result as a reply: the value through its JSON mapping (to_json), or the error.
template <class T>
ReponseHttp repondre(const Resultat<T>& r, std::uint16_t statut = 200) {
  if (!r) return reponse_erreur(r.error());
  if constexpr (std::is_same_v<T, std::string>)
    return reponse_json_texte(*r, statut);  // already written JSON text
  else
    return repondre_json(json::JsonOrdonne(*r), statut);
}
ReponseHttp repondre_nombre(const Resultat<std::uint64_t>& r);

// A view written in one pass through its ecrire_json (types/json_direct.hpp), or the error; the
// text is written after the lock is released.
template <class T>
ReponseHttp repondre_direct(const Resultat<T>& r) {
  if (!r) return reponse_erreur(r.error());
  return reponse_json_texte(texte_json(*r));
}

}  // namespace zarn
