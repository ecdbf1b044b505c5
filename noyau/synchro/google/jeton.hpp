#pragma once
// Google's OAuth 2.0 token endpoint: the sign-in's code exchange (with the PKCE verifier), the
// refresh of a Drive client's access token, and the subject and address of an identity token.
// Failures are Erreur::Synchro with texts whose words the Google status recognises:
// "hors ligne : <why>", "google <status> : <the reply's error, or inconnu>", "réponse illisible".
// Blocking: calls run on the blocking pool. Tokens never go to the log or into an error.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/erreur.hpp"
#include "noyau/synchro/google/client_drive.hpp"

namespace zarn::google {

// A token reply without expires_in lasts 50 minutes.
inline constexpr std::int64_t DUREE_JETON_DEFAUT_MS = 3'000'000;

// Ordered (key, value) pairs; the body writes key=value with the value percent-encoded
// (encoder_url), joined by '&', in order. Keys are fixed ASCII words, written as they are.
using Formulaire = std::vector<std::pair<std::string, std::string>>;
std::string corps_formulaire(const Formulaire& formulaire);

// grant_type, code, client_id, redirect_uri, code_verifier[, client_secret].
Formulaire formulaire_echange(std::string_view client_id, const std::optional<std::string>& client_secret,
                              std::string_view code, std::string_view verificateur, std::string_view redirection);
// grant_type, refresh_token, client_id[, client_secret].
Formulaire formulaire_renouvellement(std::string_view renouvellement, std::string_view client_id,
                                     const std::optional<std::string>& client_secret);

// One form POST to a token endpoint, on an agent of its own (no redirects, every status back).
// expire_ms counts from the clock's time when the reply arrived.
Resultat<AccesGoogle> demander_jeton(std::string_view adresse, std::string corps,
                                     std::chrono::milliseconds delai = DELAI_JETON,
                                     const Horloge& horloge = horloge_systeme_ms, const Abandon* abandon = nullptr);

// The sign-in return's exchange of the authorisation code.
Resultat<AccesGoogle> echanger_code(std::string_view adresse_jeton, std::string_view client_id,
                                    const std::optional<std::string>& client_secret, std::string_view code,
                                    std::string_view verificateur, std::string_view redirection,
                                    std::chrono::milliseconds delai = DELAI_JETON,
                                    const Horloge& horloge = horloge_systeme_ms, const Abandon* abandon = nullptr);

// Refreshes the client's access token in place. A new refresh token in the reply replaces the
// held one and sets renouvellement_change; a failure leaves the client as it was.
Resultat<void> renouveler_acces(ClientDrive& client);

struct IdentiteGoogle {
  std::string sub;
  std::string email;  // empty when the payload has none
  bool operator==(const IdentiteGoogle&) const = default;
};

// The payload of an identity token (its signature is not checked: the token comes straight from
// the token endpoint over TLS). Nothing unless the second segment is strict unpadded base64url of
// a JSON object whose `sub` is a text.
std::optional<IdentiteGoogle> lire_id_token(std::string_view jeton);

}  // namespace zarn::google
