/*
 * Builds the replies of the server: JSON bodies, errors and images. Errors go through
 * message_erreur and json_erreur to one JSON shape with a code and a message. Images are
 * recognised from their bytes, then given headers that keep them from running as documents, and
 * may carry a tag that spares sending them again.
 */
#include "serveur/http/reponse.hpp"

#include "noyau/empreinte.hpp"
#include "noyau/journal.hpp"
#include "types/entetes.hpp"
#include "types/texte.hpp"

namespace zarn {

const std::string* ReponseHttp::entete(std::string_view nom) const { return chercher_entete(entetes, nom); }

// Replaces the value in place, so that setting a header twice does not send it twice. The
// const_cast only undoes the const added by the lookup, as entetes is writable here.
void ReponseHttp::poser_entete(std::string nom, std::string valeur) {
  if (auto* v = const_cast<std::string*>(chercher_entete(entetes, nom))) {
    *v = std::move(valeur);
    return;
  }
  entetes.emplace_back(std::move(nom), std::move(valeur));
}

ReponseHttp reponse_json_texte(std::string corps, std::uint16_t statut) {
  return ReponseHttp(statut, {{"content-type", "application/json"}}, std::move(corps));
}

ReponseHttp repondre_json(const json::Json& valeur, std::uint16_t statut) {
  return reponse_json_texte(json::ecrire(valeur), statut);
}

ReponseHttp repondre_json(const json::JsonOrdonne& valeur, std::uint16_t statut) {
  return reponse_json_texte(json::ecrire(valeur), statut);
}

// An unknown format, or an SVG where none is admitted, gets the same reply as an image that does
// not exist.
ReponseHttp reponse_image(std::string octets, bool svg_admis) {
  const auto genre = reconnaitre_image(octets);
  if (!genre || (*genre == GenreImage::Svg && !svg_admis)) return reponse_erreur(Erreur::introuvable());
  ReponseHttp r(200, {{"content-type", std::string(type_media_image(*genre))}}, std::move(octets));
  entetes_securite_image(r, *genre);
  return r;
}

// As the policy is set here, entetes_securite later finds it present and does not put the page
// policy in its place.
void entetes_securite_image(ReponseHttp& r, GenreImage genre) {
  r.poser_entete("x-content-type-options", "nosniff");
  // An SVG drawn in the page may keep its own styles and embedded pictures; sandbox still
  // keeps it from ever running as a document.
  r.poser_entete("content-security-policy",
                 genre == GenreImage::Svg ? "default-src 'none'; style-src 'unsafe-inline'; img-src data:; sandbox"
                                          : "default-src 'none'; sandbox");
}

ReponseHttp json_erreur(std::uint16_t statut, std::string code, std::string message) {
  json::JsonOrdonne corps = {{"code", std::move(code)}, {"message", std::move(message)}};
  return repondre_json(corps, statut);
}

ReponseHttp reponse_erreur(Erreur e) {
  auto m = message_erreur(e);
  // Server errors alone are logged, with the text of affichage_erreur; the client gets the message
  // of message_erreur.
  if (m.statut >= 500 && m.statut <= 599)
    journal::erreur("zarn_noyau::erreur", "erreur serveur", {{"erreur", affichage_erreur(e)}});
  return json_erreur(m.statut, std::string(m.code), std::move(m.message));
}

ReponseHttp repondre_nombre(const Resultat<std::uint64_t>& r) {
  if (!r) return reponse_erreur(r.error());
  return reponse_json_texte(std::to_string(*r));
}

// Expects tag with its quotes. For the list "a", W/"b" and the tag "b", the second piece loses its
// W/ prefix and matches.
bool etiquette_correspond(std::string_view si_aucune, std::string_view tag) {
  while (!si_aucune.empty()) {
    const auto virgule = si_aucune.find(',');
    std::string_view morceau = si_aucune.substr(0, virgule);
    // The last piece must empty the text: npos + 1 wraps to 0 and would read the same piece
    // forever.
    si_aucune = virgule == std::string_view::npos ? std::string_view{} : si_aucune.substr(virgule + 1);
    morceau = rogner(morceau, " \t");
    if (morceau.starts_with("W/")) morceau.remove_prefix(2);
    if (morceau == "*" || morceau == tag) return true;
  }
  return false;
}

ReponseHttp reponse_image_etiquetee(std::string octets, const std::string* si_aucune, bool svg_admis) {
  // Computed before the bytes are moved away below.
  const auto tag = "\"" + empreinte_hex(octets) + "\"";
  ReponseHttp r = reponse_image(std::move(octets), svg_admis);
  // A refused image leaves without a tag or cache rule.
  if (r.statut != 200) return r;
  r.poser_entete("cache-control", "no-cache");
  r.poser_entete("etag", tag);
  // "no-cache" lets the browser keep the image but ask again before each use; a matching tag then
  // gets a 304 with the same headers and no body.
  if (si_aucune && etiquette_correspond(*si_aucune, tag)) {
    r.statut = 304;
    r.corps.clear();
  }
  return r;
}

}  // namespace zarn
