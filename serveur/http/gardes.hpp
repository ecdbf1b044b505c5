#pragma once
// The four layers every request passes, outermost first: security headers, session token,
// local origin, language. They read only the head of the request (target and headers), so the
// server runs them before it reads any body.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serveur/http/jeton.hpp"
#include "serveur/http/methode.hpp"
#include "serveur/http/reponse.hpp"
#include "types/entetes.hpp"

namespace zarn::http {

using zarn::Entetes;

// Printable ASCII (space to tilde) and tabs only.
bool texte_lisible(std::string_view valeur);

// Exactly "127.0.0.1:<port>" or "localhost:<port>", byte for byte.
bool hote_attendu(std::uint16_t port, std::string_view texte);
// 127.0.0.1, localhost or [::1], with an optional ":<digits>" after it.
bool est_hote_local(std::string_view texte);

// Session guard: 403 for a foreign Host or Origin, 401 for an API request without the token,
// 303 with the cookie for the start address; nothing when the request passes. `session`: the
// matched route's rule (false for the routes that end a sign-in in a browser tab).
std::optional<ReponseHttp> verifier_jeton(const JetonSession& jeton, std::string_view cible, const Entetes& entetes,
                                          bool session = true);

// Local-origin guard: 403 in plain text; nothing when the request passes.
std::optional<ReponseHttp> garde_origine(Methode methode, const Entetes& entetes);

// The interface language of the request: x-zarn-langue as sent, "fr" when missing or unreadable.
std::string langue_requete(const Entetes& entetes);

// Adds the four security headers the reply does not carry yet.
void entetes_securite(ReponseHttp& reponse);

}  // namespace zarn::http
