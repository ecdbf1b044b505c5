/*
 * Reads the player, sends playback commands and lists playlists, all through appel_spotify. A
 * result is checked in a set order: first whether the call gave an answer, then its status, then
 * the JSON fields. The field helpers give null for a missing or wrongly typed member, so a
 * malformed field is left out instead of failing the whole reply. lire_lecteur keeps failure apart
 * from the player state, which lets etat_lecteur report it and commander_spotify ignore it once a
 * command has worked.
 */
#include "serveur/musique/lecteur.hpp"

#include <limits>

#include "serveur/musique/appel.hpp"
#include "types/json_champs.hpp"
#include "types/texte.hpp"

namespace zarn::musique {

namespace {

std::string coupe(std::string_view texte) { return std::string(premiers_caracteres(texte, TAILLE_TEXTE_MUSIQUE)); }

// Ids passing this test go unescaped into a playlist URI or a query string, so no ":", "/" or "&"
// may get through. The ranges are spelled out so that the locale plays no part.
bool alphanumerique_ascii(std::string_view texte, std::size_t max) {
  if (texte.empty() || texte.size() > max) return false;
  for (unsigned char c : texte)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// The member `cle` of an object when it is a string.
const std::string* texte_membre(const json::Json& objet, std::string_view cle) {
  // The pointer returned refers to text inside `objet` and is valid only while that JSON value
  // lives unchanged.
  if (!objet.is_object()) return nullptr;
  auto it = objet.find(cle);
  if (it == objet.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

const json::Json* membre(const json::Json& objet, std::string_view cle) {
  if (!objet.is_object()) return nullptr;
  auto it = objet.find(cle);
  return it == objet.end() ? nullptr : &*it;
}

// Nothing means there is no usable count, which lets lire_playlist try another key; a total of 0
// is a real answer.
std::optional<std::uint32_t> total(const json::Json& objet, std::string_view cle) {
  const json::Json* conteneur = membre(objet, cle);
  if (!conteneur || !conteneur->is_object()) return std::nullopt;
  const json::Json* t = membre(*conteneur, "total");
  if (!t) return std::nullopt;
  std::uint64_t n = 0;
  if (t->is_number_unsigned())
    n = t->get<std::uint64_t>();
  else if (t->is_number_integer() && t->get<std::int64_t>() >= 0)
    n = static_cast<std::uint64_t>(t->get<std::int64_t>());
  else
    return std::nullopt;
  // Clamped rather than cast directly: 5000000000 gives 4294967295, not the wrapped 705032704.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

EtatLecteur en_erreur(std::string_view code) {
  EtatLecteur e;
  e.erreur = std::string(code);
  return e;
}

bool succes(long statut) { return statut >= 200 && statut <= 299; }

// Both views point at string literals in commander_spotify, so they do not dangle.
struct Appel {
  std::string_view methode;
  std::string_view chemin;
};

}  // namespace

void champs_json(EcrivainJson& ecr, const EtatLecteur& e) {
  ecr("en_lecture", e.en_lecture);
  ecr("titre", e.titre);
  ecr("artiste", e.artiste);
  ecr("appareil", e.appareil);
  ecr("erreur", e.erreur);
}

void champs_json(EcrivainJson& e, const PlaylistSpotify& p) {
  e("id", p.id);
  e("nom", p.nom);
  e("image", p.image);
  e("morceaux", p.morceaux);
}

void champs_json(EcrivainJson& e, const ListePlaylists& l) {
  e("playlists", l.playlists);
  e("erreur", l.erreur);
}

// The action's wording is not checked here: an unknown one gets "commande_inconnue" from
// commander_spotify.
tl::expected<CommandeSpotify, std::string> lire_commande_spotify(const json::Json& corps) {
  json::Champs champs(corps);
  CommandeSpotify c;
  c.action = champs.texte("action");
  // A null playlist is the same as none.
  if (const json::Json* p = champs.facultatif("playlist"); p && !p->is_null()) {
    if (p->is_string())
      c.playlist = p->get<std::string>();
    else
      champs.refuser("« playlist » doit être un texte ou null");
  }
  return champs.fin(std::move(c));
}

std::string_view code_statut_spotify(long statut) {
  switch (statut) {
    case 401: return "connexion_perdue";
    case 403: return "premium";
    case 404: return "aucun_appareil";
    case 429: return "trop_vite";
    default: return "serveur";
  }
}

tl::expected<EtatLecteur, std::string_view> lire_lecteur(const EtatSpotify& etat) {
  auto r = appel_spotify(etat, "GET", "/me/player");
  if (!r) return tl::unexpected(r.error());
  // 204 carries no content: a blank player with no error, which is a success.
  if (r->statut == 204) return EtatLecteur{};
  if (!succes(r->statut)) return tl::unexpected(code_statut_spotify(r->statut));
  const json::Json& v = r->valeur;
  EtatLecteur e;
  // `item` can be present but null; the helpers refuse a non-object, so title and artist then stay
  // absent.
  if (const json::Json* item = membre(v, "item")) {
    if (const std::string* nom = texte_membre(*item, "name")) e.titre = coupe(*nom);
    if (const json::Json* artistes = membre(*item, "artists"); artistes && artistes->is_array()) {
      // These views point into the strings of `r`, which outlives them; joindre's result is then
      // copied by coupe.
      std::vector<std::string_view> noms;
      for (const auto& a : *artistes)
        if (const std::string* nom = texte_membre(a, "name")) noms.push_back(*nom);
      // The cut applies to the joined text, so all the artists share the 100 characters. With no
      // usable name the field stays absent rather than empty.
      if (!noms.empty()) e.artiste = coupe(joindre(noms, ", "));
    }
  }
  if (const json::Json* lecture = membre(v, "is_playing"); lecture && lecture->is_boolean())
    e.en_lecture = lecture->get<bool>();
  if (const json::Json* appareil = membre(v, "device"))
    if (const std::string* nom = texte_membre(*appareil, "name")) e.appareil = coupe(*nom);
  return e;
}

std::optional<PlaylistSpotify> lire_playlist(const json::Json& element) {
  const std::string* id = texte_membre(element, "id");
  if (!id || !alphanumerique_ascii(*id, 64)) return std::nullopt;
  PlaylistSpotify p;
  p.id = *id;
  if (const std::string* nom = texte_membre(element, "name")) p.nom = coupe(*nom);
  // Only the last image is considered; if its address is not https, the playlist has no image and
  // earlier ones are not tried.
  if (const json::Json* images = membre(element, "images"); images && images->is_array() && !images->empty())
    if (const std::string* url = texte_membre(images->back(), "url"); url && url->starts_with("https://"))
      p.image = *url;
  // "items" wins over "tracks" even when its total is 0; with neither usable the count is 0.
  p.morceaux = total(element, "items").value_or(total(element, "tracks").value_or(0));
  return p;
}

EtatLecteur etat_lecteur(const EtatSpotify& etat) {
  auto e = lire_lecteur(etat);
  return e ? *e : en_erreur(e.error());
}

EtatLecteur commander_spotify(const EtatSpotify& etat, const CommandeSpotify& commande) {
  // Checked for every action, so even a pause with a malformed playlist is refused before anything
  // is sent.
  if (commande.playlist && !alphanumerique_ascii(*commande.playlist, 64)) return en_erreur("playlist_invalide");
  Appel appel;
  if (commande.action == "jouer")
    appel = {"PUT", "/me/player/play"};
  else if (commande.action == "pause")
    appel = {"PUT", "/me/player/pause"};
  else if (commande.action == "suivant")
    appel = {"POST", "/me/player/next"};
  else if (commande.action == "precedent")
    appel = {"POST", "/me/player/previous"};
  else
    return en_erreur("commande_inconnue");
  const bool jouer = commande.action == "jouer";
  std::optional<json::Json> corps;
  // Only "jouer" uses the playlist. The id "abc" gives {"context_uri":"spotify:playlist:abc"};
  // without one, play is sent with no body.
  if (jouer && commande.playlist) corps = json::Json{{"context_uri", "spotify:playlist:" + *commande.playlist}};

  auto r = appel_spotify(etat, appel.methode, appel.chemin, corps);
  if (!r) return en_erreur(r.error());
  if (!succes(r->statut)) {
    // A 404 leads to a second try for "jouer" only; for the other actions it is reported at once
    // as "aucun_appareil".
    if (!(jouer && r->statut == 404)) return en_erreur(code_statut_spotify(r->statut));
    // No active device: start on the first one the account has.
    auto appareils = appel_spotify(etat, "GET", "/me/player/devices");
    if (!appareils) return en_erreur(appareils.error());
    // A refused device list is reported as no device, whatever its status, since the play command
    // had already failed for that reason.
    if (!succes(appareils->statut)) return en_erreur("aucun_appareil");
    const json::Json* liste = membre(appareils->valeur, "devices");
    if (!liste || !liste->is_array()) return en_erreur("aucun_appareil");
    // Each pass overwrites `id`, so after the loop it is null unless the loop stopped on a device
    // with a text id.
    const std::string* id = nullptr;
    for (const auto& a : *liste)
      if ((id = texte_membre(a, "id"))) break;
    if (!id || !alphanumerique_ascii(*id, 128)) return en_erreur("aucun_appareil");
    const std::string chemin = std::string(appel.chemin) + "?device_id=" + *id;
    // The same command is repeated with the device named in the query. Where the first call had no
    // body, this one sends an empty object. It is the last try: a second 404 goes back as
    // "aucun_appareil".
    auto second = appel_spotify(etat, appel.methode, chemin, corps ? *corps : json::Json::object());
    if (!second) return en_erreur(second.error());
    if (!succes(second->statut)) return en_erreur(code_statut_spotify(second->statut));
  }
  // The command worked; a state that cannot be read now is simply not reported.
  auto e = lire_lecteur(etat);
  return e ? *e : EtatLecteur{};
}

ListePlaylists lister_playlists(const EtatSpotify& etat) {
  ListePlaylists l;
  // One page is asked for and no further page is fetched, so playlists beyond the first 50 do not
  // appear.
  auto r = appel_spotify(etat, "GET", "/me/playlists?limit=50");
  if (!r) {
    l.erreur = std::string(r.error());
    return l;
  }
  if (!succes(r->statut)) {
    l.erreur = std::string(code_statut_spotify(r->statut));
    return l;
  }
  // An unusable element is skipped on its own, so the list can be shorter than the page. A reply
  // without an "items" array gives an empty list and no error.
  if (const json::Json* items = membre(r->valeur, "items"); items && items->is_array())
    for (const auto& element : *items)
      if (auto p = lire_playlist(element)) l.playlists.push_back(std::move(*p));
  return l;
}

}  // namespace zarn::musique
