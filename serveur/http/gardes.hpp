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

// The request header that carries the session token on every API call. The token never rides in
// a cookie: browsers send cookies to every port of a host, so any server on 127.0.0.1 would get it.
inline constexpr std::string_view ENTETE_JETON = "x-zarn-jeton";

// What the session guard decided.
struct IssueJeton {
  // The guard's own reply (403, 401, or 303 for a start address with a wrong token); none when
  // the request goes on.
  std::optional<ReponseHttp> reponse;
  // The request showed the token: in the header of an API call, or in the start address.
  bool jeton_montre = false;
  // The start address with the right token: the page reads it from there, so the reply is
  // never stored.
  bool adresse_de_depart = false;
};

// Session guard: 403 for a foreign Host or Origin, 401 for an API request without the token in
// `x-zarn-jeton` (a cookie counts for nothing). Outside the API, a `k` in the query that is not
// the token answers 303 to "/" so that no page ever holds a wrong token; the right one lets the
// page through. `session`: the matched route's rule (false for the routes that end a sign-in in
// a browser tab).
IssueJeton verifier_jeton(const JetonSession& jeton, std::string_view cible, const Entetes& entetes,
                          bool session = true);

// Local-origin guard: 403 in plain text; nothing when the request passes.
std::optional<ReponseHttp> garde_origine(Methode methode, const Entetes& entetes);

// The interface language of the request: x-zarn-langue as sent, "fr" when missing or unreadable.
std::string langue_requete(const Entetes& entetes);

// Adds the four security headers the reply does not carry yet.
void entetes_securite(ReponseHttp& reponse);

}  // namespace zarn::http
