/*
 * Judges a request by its Host, Origin and session token, and supplies the security headers of a
 * reply. verifier_jeton ties Host and Origin to the bound port and then looks for the token, while
 * garde_origine accepts a local name on any port. Both hand back a finished reply to refuse and an
 * empty one to let the request go on. Nothing here keeps state between calls: the functions share
 * constants alone. A page that needs the policy of politique_contenu_page must have it set before
 * entetes_securite runs, since that function leaves a header already present as it is.
 */
#include "serveur/http/gardes.hpp"
#include "serveur/http/politique_page.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include <boost/algorithm/string/predicate.hpp>

#include "noyau/empreinte.hpp"
#include "noyau/erreur.hpp"
#include "noyau/secret.hpp"
#include "types/texte.hpp"

namespace zarn::http {

namespace {

constexpr std::string_view MESSAGE_ORIGINE = "demande refusée (origine non locale)";

// The window loads http://127.0.0.1:<port> directly: it has no custom scheme and no internal
// host name, so the lists of its own origins and host names are empty here.
constexpr std::array<std::string_view, 0> ORIGINES_FENETRE{};
constexpr std::array<std::string_view, 3> HOTES_LOCAUX{"127.0.0.1", "localhost", "[::1]"};

// Returns the value of the first pair named exactly "k": "a=1&k=abc" gives "abc". Nothing is
// percent-decoded, which suits a base64url token. The result points into the caller's text.
std::optional<std::string_view> jeton_requete(std::string_view requete) {
  while (true) {
    auto fin = requete.find('&');
    std::string_view paire = requete.substr(0, fin);
    auto egal = paire.find('=');
    if (egal != std::string_view::npos && paire.substr(0, egal) == "k") return paire.substr(egal + 1);
    if (fin == std::string_view::npos) return std::nullopt;
    // The return above must come first: with fin at npos, fin + 1 wraps to 0 and the loop would
    // never end.
    requete.remove_prefix(fin + 1);
  }
}

// Leaves reponse empty, so the request goes on with its token marked as shown.
IssueJeton montre(bool adresse_de_depart) {
  IssueJeton i;
  i.jeton_montre = true;
  i.adresse_de_depart = adresse_de_depart;
  return i;
}

}  // namespace

// A byte above 0x7e fails whether char is signed (it is negative) or unsigned. Empty text passes.
bool texte_lisible(std::string_view v) {
  return std::all_of(v.begin(), v.end(), [](char c) { return (c >= 0x20 && c <= 0x7e) || c == '\t'; });
}

bool hote_attendu(std::uint16_t port, std::string_view texte) {
  auto deux_points = texte.rfind(':');
  if (deux_points == std::string_view::npos) return false;
  // A 16-bit port has at most five digits, so to_chars cannot run out of room. Comparing text
  // rather than numbers also refuses a form such as "08080" for port 8080.
  char chiffres[8];
  auto [fin, ec] = std::to_chars(std::begin(chiffres), std::end(chiffres), port);
  if (texte.substr(deux_points + 1) != std::string_view(chiffres, fin - chiffres)) return false;
  std::string_view hote = texte.substr(0, deux_points);
  return hote == "127.0.0.1" || hote == "localhost";
}

bool est_hote_local(std::string_view texte) {
  auto deux_points = texte.rfind(':');
  // Cuts the end off only when it is made of digits: "localhost:3000" becomes "localhost", while a
  // bare "[::1]" splits into "[:" and "1]", fails the digit test and stays whole for the lookup.
  if (deux_points != std::string_view::npos) {
    std::string_view port = texte.substr(deux_points + 1);
    if (std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      texte = texte.substr(0, deux_points);
  }
  return std::find(HOTES_LOCAUX.begin(), HOTES_LOCAUX.end(), texte) != HOTES_LOCAUX.end();
}

IssueJeton verifier_jeton(const JetonSession& jeton, std::string_view cible, const Entetes& entetes, bool session) {
  const std::string* hote = chercher_entete(entetes, "host");
  // Host is judged first and Origin can only turn ok to false, never back to true. A missing Host
  // is refused.
  bool ok = hote && texte_lisible(*hote) && hote_attendu(jeton.port, *hote);

  if (const std::string* origine = chercher_entete(entetes, "origin"); origine && texte_lisible(*origine)) {
    std::string_view o = *origine;
    if (std::find(ORIGINES_FENETRE.begin(), ORIGINES_FENETRE.end(), o) != ORIGINES_FENETRE.end()) {
      // the window's own origin: judged by Host alone
    } else if (o.starts_with("http://")) {
      ok = ok && hote_attendu(jeton.port, o.substr(7));
    } else {
      ok = false;
    }
  }

  auto point_interrogation = cible.find('?');
  std::string_view chemin = cible.substr(0, point_interrogation);
  // The query is cut off first, so it cannot change which rule applies. "/api" and "/api/x" count,
  // "/apix" does not. With session false, neither token check below runs and Host and Origin alone
  // decide.
  bool api = (chemin == "/api" || chemin.starts_with("/api/")) && session;

  if (!ok) return {json_erreur(403, "origine_refusee", std::string(MESSAGE_ORIGINE))};

  if (api) {
    const std::string* candidat = chercher_entete(entetes, ENTETE_JETON);
    if (candidat && texte_lisible(*candidat) && egal_temps_constant(*candidat, jeton.jeton)) return montre(false);
    return {json_erreur(401, "session", "Ouvre Zarn par sa fenêtre : cette page n'a pas de session.")};
  }

  if (point_interrogation != std::string_view::npos && session) {
    // Reached outside the API only, so a token in the query never opens an API call.
    auto candidat = jeton_requete(cible.substr(point_interrogation + 1));
    if (candidat && egal_temps_constant(*candidat, jeton.jeton)) return montre(true);
    if (candidat) {
      ReponseHttp r;
      r.statut = 303;
      r.entetes.emplace_back("location", "/");
      r.entetes.emplace_back("cache-control", "no-store");
      return {std::move(r)};
    }
  }
  return {};
}

std::optional<ReponseHttp> garde_origine(Methode methode, const Entetes& entetes) {
  const std::string* hote = chercher_entete(entetes, "host");
  bool hote_ok = !hote || !texte_lisible(*hote) || est_hote_local(*hote);
  bool passe = hote_ok;
  // Methods that should change nothing are judged by Host alone; the others also need a local
  // Origin when a readable one is sent.
  if (methode != Methode::Get && methode != Methode::Head && methode != Methode::Options) {
    const std::string* origine = chercher_entete(entetes, "origin");
    if (origine && texte_lisible(*origine)) {
      std::string_view o = *origine;
      if (auto schema = o.find("://"); schema != std::string_view::npos) o.remove_prefix(schema + 3);
      while (!o.empty() && o.back() == '/') o.remove_suffix(1);
      passe = hote_ok && est_hote_local(o);
    }
  }
  if (passe) return std::nullopt;
  ReponseHttp r;
  r.statut = 403;
  r.entetes.emplace_back("content-type", "text/plain; charset=utf-8");
  r.corps = std::string(MESSAGE_ORIGINE);
  return r;
}

// The value is not compared with a list of languages, so a caller may get any printable text, even
// an empty one.
std::string langue_requete(const Entetes& entetes) {
  const std::string* v = chercher_entete(entetes, "x-zarn-langue");
  if (!v || !texte_lisible(*v)) return "fr";
  return *v;
}

// A document made from a picture or any other blob inherits this policy: it runs nothing (scripts
// only from the studio's own files) and reaches nothing outside (everything else from the studio
// by default). Pictures also from the page's object and data addresses and the music service's
// cover hosts (ui/src/musique/spotify.tsx); the page reads its own object addresses back (a map
// export carries its picture); frames only from the hosts of the music panel's embedded players
// (built from a checked kind and id, never from the pasted text).
constexpr std::string_view SCRIPTS = "script-src 'self'";
constexpr std::string_view POLITIQUE_CONTENU =
    "script-src 'self'; default-src 'self'; "
    "img-src 'self' blob: data: https://i.scdn.co https://mosaic.scdn.co https://*.spotifycdn.com; "
    "connect-src 'self' blob:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'self'; "
    "frame-src https://www.youtube-nocookie.com https://open.spotify.com https://widget.deezer.com";
// politique_contenu_page inserts its digest right after this prefix. With another directive in
// front, the digest would land in the middle of the wrong text.
static_assert(POLITIQUE_CONTENU.starts_with(SCRIPTS));

void entetes_securite(ReponseHttp& reponse) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> ENTETES{{
      {"x-content-type-options", "nosniff"},
      {"x-frame-options", "DENY"},
      {"referrer-policy", "no-referrer"},
      {"content-security-policy", POLITIQUE_CONTENU},
  }};
  for (const auto& [nom, valeur] : ENTETES)
    if (!reponse.entete(nom)) reponse.entetes.emplace_back(std::string(nom), std::string(valeur));
}

std::string politique_contenu_page(std::string_view page) {
  constexpr std::string_view DEBUT = "<script type=\"importmap\">";
  std::string politique(POLITIQUE_CONTENU);
  if (const auto debut = page.find(DEBUT); debut != std::string_view::npos) {
    const auto carte = page.substr(debut + DEBUT.size());
    if (const auto fin = carte.find("</script>"); fin != std::string_view::npos) {
      // The digest covers the exact bytes between the tags, spaces and line breaks included, so
      // the page must be sent just as it was given here. A page without a complete import map gets
      // the common policy unchanged.
      const auto empreinte = sha256(carte.substr(0, fin));
      politique.insert(
          SCRIPTS.size(),
          " 'sha256-" + base64_standard({reinterpret_cast<const char*>(empreinte.data()), empreinte.size()}) + "'");
    }
  }
  return politique;
}

}  // namespace zarn::http
