#pragma once
// Linking the music account: the client id, the PKCE sign-in in the browser, and the return
// to the local server that exchanges the code for tokens.
#include <optional>
#include <string>
#include <string_view>

#include "serveur/musique/etat.hpp"

namespace zarn::musique {

inline constexpr std::string_view PORTEE_SPOTIFY =
    "playlist-read-private playlist-read-collaborative user-read-playback-state user-modify-playback-state "
    "user-read-currently-playing";
// Codes this long or longer are refused before any request.
inline constexpr std::size_t TAILLE_CODE_MAX = 1024;

// 16 to 64 ASCII letters or digits.
bool identifiant_client_valide(std::string_view texte);

// Sets (blank: removes) the client id and its file, cancels a pending sign-in, notes the outcome
// in `erreur`: "identifiant_fixe", "identifiant_invalide", "interne" or none.
void fixer_identifiant_spotify(const EtatSpotify& etat, std::string_view client_id);

// Draws the verifier and the state, keeps the pending sign-in and opens the link; notes
// "pas_inscrit" or "interne" in `erreur`, or clears it.
void commencer_connexion_spotify(const EtatSpotify& etat);

// The return from the browser: true when the tokens were stored. A return without the pending
// sign-in's state changes nothing at all.
bool retour_connexion_spotify(const EtatSpotify& etat, const std::optional<std::string>& code,
                              const std::optional<std::string>& state, const std::optional<std::string>& error);

}  // namespace zarn::musique
