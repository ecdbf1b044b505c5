#pragma once
// What is playing, the four playback commands and the author's playlists, all through
// appel_spotify. Every failure is a code inside the reply, never an error body.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "serveur/musique/etat.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::musique {

using zarn::ecrire_json;
using zarn::to_json;

// Texts from the service are cut to this many characters.
inline constexpr std::size_t TAILLE_TEXTE_MUSIQUE = 100;

struct EtatLecteur {
  bool en_lecture = false;
  std::optional<std::string> titre;
  std::optional<std::string> artiste;
  std::optional<std::string> appareil;
  std::optional<std::string> erreur;
};
void champs_json(EcrivainJson& ecr, const EtatLecteur& e);

struct CommandeSpotify {
  std::string action;
  std::optional<std::string> playlist;
};
// {"action": text, "playlist"?: text or null}; other keys ignored.
tl::expected<CommandeSpotify, std::string> lire_commande_spotify(const json::Json& corps);

struct PlaylistSpotify {
  std::string id;
  std::string nom;
  std::optional<std::string> image;
  std::uint32_t morceaux = 0;
};
struct ListePlaylists {
  std::vector<PlaylistSpotify> playlists;
  std::optional<std::string> erreur;
};
void champs_json(EcrivainJson& e, const PlaylistSpotify& p);
void champs_json(EcrivainJson& e, const ListePlaylists& l);

// 401 "connexion_perdue", 403 "premium", 404 "aucun_appareil", 429 "trop_vite", else "serveur".
std::string_view code_statut_spotify(long statut);

// The player without `erreur`, or a code.
tl::expected<EtatLecteur, std::string_view> lire_lecteur(const EtatSpotify& etat);
// Nothing when the element is skipped (no id of 1 to 64 letters or digits).
std::optional<PlaylistSpotify> lire_playlist(const json::Json& element);

EtatLecteur etat_lecteur(const EtatSpotify& etat);
EtatLecteur commander_spotify(const EtatSpotify& etat, const CommandeSpotify& commande);
ListePlaylists lister_playlists(const EtatSpotify& etat);

}  // namespace zarn::musique
