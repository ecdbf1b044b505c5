/*
 * Plays a music service in memory: one fake signs users in and hands out tokens, the other answers
 * player and playlist calls. Both try a request against the control routes first, then the
 * injected faults, then their real routes. The API fake asks the accounts fake whether a bearer
 * token is still valid, so expiring tokens there shows up here as a 401. Each fake guards its
 * state with its own mutex, and the fault table has a third one.
 */
#include "kit_test/faux_musique.hpp"

#include "noyau/secret.hpp"
#include "types/url.hpp"

namespace zarn::test {

namespace {

// The table key, such as "POST /api/token"; adding and taking a fault must build it the same way.
std::string cle(std::string_view methode, std::string_view chemin) {
  return std::string(methode) + ' ' + std::string(chemin);
}

std::map<std::string, std::string> parametres(std::string_view texte) {
  std::map<std::string, std::string> p;
  // A malformed query gives an empty map, and emplace keeps the first value of a repeated name.
  if (auto lus = lire_requete(texte))
    for (auto& [n, v] : *lus) p.emplace(std::move(n), std::move(v));
  return p;
}

// Absent and empty read the same, so callers need a single empty() test for both.
std::string valeur(const std::map<std::string, std::string>& p, const std::string& nom) {
  auto it = p.find(nom);
  return it == p.end() ? std::string() : it->second;
}

ReponseScriptee vide(std::uint16_t statut) {
  ReponseScriptee r;
  r.statut = statut;
  return r;
}

// The control routes' JSON body, or nothing.
std::optional<json::Json> corps_controle(const RequeteRecue& q) {
  auto v = json::lire(q.corps, json::Doublons::GarderDernier);
  if (!v) return std::nullopt;
  return std::move(*v);
}

}  // namespace

void PannesMusique::ajouter(std::string methode, std::string chemin, PanneMusique panne) {
  std::lock_guard g(verrou_);
  // One fault per method and path: a second one replaces the first.
  pannes_[cle(methode, chemin)] = std::move(panne);
}

void PannesMusique::lever() {
  std::lock_guard g(verrou_);
  pannes_.clear();
}

std::optional<ReponseScriptee> PannesMusique::prendre(const RequeteRecue& requete) {
  std::lock_guard g(verrou_);
  auto it = pannes_.find(cle(requete.methode, requete.chemin));
  if (it == pannes_.end()) return std::nullopt;
  // Copied, since the erase below would leave a reference dangling.
  const PanneMusique p = it->second;
  if (p.premiere_fois) pannes_.erase(it);
  ReponseScriptee r = ReponseScriptee::json(p.corps, p.statut);
  r.delai = p.delai;
  r.fermer_sans_repondre = p.fermer;
  return r;
}

std::optional<ReponseScriptee> PannesMusique::controler(const RequeteRecue& q) {
  // An empty result means "not a shared control route", which lets each fake go on to its own,
  // such as /_faux/expirer.
  if (q.methode != "POST") return std::nullopt;
  if (q.chemin == "/_faux/panne") {
    auto c = corps_controle(q);
    return vide(c && ajouter_json(*c) ? 204 : 400);
  }
  if (q.chemin == "/_faux/lever") {
    // lever takes the lock itself, so controler must not hold it: the mutex is not recursive.
    lever();
    return vide(204);
  }
  return std::nullopt;
}

bool PannesMusique::ajouter_json(const json::Json& c) {
  if (!c.is_object() || !c.contains("methode") || !c.contains("chemin")) return false;
  // A key of the wrong type makes value() or get() throw. The fault is stored last, after every
  // read, so a refused body leaves the table as it was.
  try {
    PanneMusique p;
    p.statut = c.value("statut", std::uint16_t{500});
    p.corps = c.value("corps", std::string());
    p.delai = std::chrono::milliseconds(c.value("delai_ms", std::int64_t{0}));
    p.premiere_fois = c.value("premiere_fois", false);
    p.fermer = c.value("fermer", false);
    ajouter(c["methode"].get<std::string>(), c["chemin"].get<std::string>(), std::move(p));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

FauxComptesMusique::FauxComptesMusique() {
  serveur_.par_defaut([this](const RequeteRecue& q) { return repondre(q); });
}

void FauxComptesMusique::duree(std::optional<std::int64_t> secondes) {
  std::lock_guard g(verrou_);
  duree_ = secondes;
}

void FauxComptesMusique::sans_renouveau(bool oui) {
  std::lock_guard g(verrou_);
  sans_renouveau_ = oui;
}

void FauxComptesMusique::expirer_acces() {
  std::lock_guard g(verrou_);
  // Refresh tokens stay valid, so a client can still renew. The cleared tokens also stay in
  // secrets_, which keeps what was handed out for later log checks.
  acces_.clear();
}

void FauxComptesMusique::revoquer() {
  std::lock_guard g(verrou_);
  renouveaux_.clear();
}

bool FauxComptesMusique::acces_valide(std::string_view jeton) const {
  std::lock_guard g(verrou_);
  return acces_.contains(std::string(jeton));
}

std::vector<std::string> FauxComptesMusique::secrets() const {
  std::lock_guard g(verrou_);
  return {secrets_.begin(), secrets_.end()};
}

std::optional<std::string> FauxComptesMusique::consentir(std::string_view lien) {
  // Calls autoriser directly, so neither the HTTP server nor the injected faults take part, and
  // the link's host and path are not compared. A link without a query is refused there for its
  // missing client_id.
  const auto q = lien.find('?');
  RequeteRecue r;
  r.methode = "GET";
  r.chemin = "/authorize";
  if (q != std::string_view::npos) r.requete = std::string(lien.substr(q + 1));
  auto reponse = autoriser(r);
  if (reponse.statut != 302) return std::nullopt;
  for (const auto& [n, v] : reponse.entetes)
    if (n == "location") return v;
  return std::nullopt;
}

ReponseScriptee FauxComptesMusique::repondre(const RequeteRecue& q) {
  // Control routes come before faults, so a fault set on "POST /_faux/lever" cannot stop the
  // faults from being lifted.
  if (auto r = pannes_.controler(q)) return *r;
  if (q.methode == "POST" && q.chemin == "/_faux/expirer") {
    expirer_acces();
    return vide(204);
  }
  if (auto panne = pannes_.prendre(q)) return *panne;
  if (q.methode == "GET" && q.chemin == "/authorize") return autoriser(q);
  if (q.methode == "POST" && q.chemin == "/api/token") return jetons(q);
  return vide(404);
}

ReponseScriptee FauxComptesMusique::autoriser(const RequeteRecue& q) {
  const auto p = parametres(q.requete);
  const std::string retour = valeur(p, "redirect_uri");
  // An S256 challenge is a 32-byte SHA-256 digest in unpadded base64url, which is always 43
  // characters. The redirect must point to the loopback address with a port.
  if (valeur(p, "client_id").empty() || valeur(p, "response_type") != "code" ||
      valeur(p, "code_challenge_method") != "S256" || valeur(p, "code_challenge").size() != 43 ||
      !retour.starts_with("http://127.0.0.1:"))
    return ReponseScriptee::texte("lien refusé", 400);
  std::string code;
  {
    std::lock_guard g(verrou_);
    // The counter keeps codes distinct even when the random part comes back empty.
    code = "code" + std::to_string(++compteur_) + aleatoire_base64url(12).value_or("");
    codes_.ajouter(code, valeur(p, "code_challenge"), Code{retour, valeur(p, "client_id")});
    secrets_.insert(code);
  }
  ReponseScriptee r;
  r.statut = 302;
  r.entetes.emplace_back("location",
                         retour + "?code=" + encoder_url(code) + "&state=" + encoder_url(valeur(p, "state")));
  return r;
}

ReponseScriptee FauxComptesMusique::jetons(const RequeteRecue& q) {
  const auto p = formulaire_oauth(q);
  if (!p) return refus_oauth("invalid_request");
  const std::string genre = valeur_parametre(*p, "grant_type");
  // Held to the end, so checking a grant and recording its new tokens is one step for other
  // threads.
  std::lock_guard g(verrou_);
  bool renouveau = true;
  if (genre == "authorization_code") {
    const std::string verificateur = valeur_parametre(*p, "code_verifier");
    // Recorded before the exchange, so the verifier of a refused request is listed in secrets()
    // too.
    if (!verificateur.empty()) secrets_.insert(verificateur);
    const auto code = codes_.echanger(valeur_parametre(*p, "code"), verificateur);
    if (!code || valeur_parametre(*p, "redirect_uri") != code->retour ||
        valeur_parametre(*p, "client_id") != code->client)
      return refus_oauth("invalid_grant");
  } else if (genre == "refresh_token") {
    // The token presented is not removed: it can be used again until revoquer clears the set.
    if (!renouveaux_.contains(valeur_parametre(*p, "refresh_token"))) return refus_oauth("invalid_grant");
    // Applies to renewals alone; a code exchange still returns a refresh token.
    renouveau = !sans_renouveau_;
  } else {
    return refus_oauth("unsupported_grant_type");
  }
  // The counter is shared with the codes. In a fresh fake the first sign-in uses 1 for its code,
  // then 2 for both tokens: "code1...", "acc2...", "ref2...".
  const std::string n = std::to_string(++compteur_);
  const std::string acces = "acc" + n + aleatoire_base64url(24).value_or("");
  acces_.insert(acces);
  secrets_.insert(acces);
  json::JsonOrdonne r = {{"access_token", acces}, {"token_type", "Bearer"}};
  // Only announced to the client: no clock runs here, and the token is accepted until
  // expirer_acces is called.
  if (duree_) r["expires_in"] = *duree_;
  if (renouveau) {
    const std::string nouveau = "ref" + n + aleatoire_base64url(24).value_or("");
    renouveaux_.insert(nouveau);
    secrets_.insert(nouveau);
    r["refresh_token"] = nouveau;
  }
  return ReponseScriptee::json(json::ecrire(r));
}

// The accounts fake is held by plain pointer and read on each authenticated call, so it must
// outlive this object. The initial state gives one active device, a paused track and one playlist.
FauxApiMusique::FauxApiMusique(const FauxComptesMusique* comptes) : comptes_(comptes) {
  lecteur_ = {{"is_playing", false},
              {"device", {{"id", "appareil1"}, {"name", "Bureau"}}},
              {"item", {{"name", "Marée basse"}, {"artists", {{{"name", "Les Vagues"}}}}}}};
  appareils_ = json::Json::array({{{"id", "appareil1"}, {"name", "Bureau"}, {"is_active", true}}});
  playlists_ = {{"items",
                 {{{"id", "3cEYpjA9oz9GiPac4AsH4n"},
                   {"name", "Pour écrire"},
                   {"images", {{{"url", "https://images.invalid/pour-ecrire.jpg"}}}},
                   {"tracks", {{"total", 42}}}}}}};
  serveur_.par_defaut([this](const RequeteRecue& q) { return repondre(q); });
}

void FauxApiMusique::lecteur(json::Json valeur) {
  std::lock_guard g(verrou_);
  lecteur_ = std::move(valeur);
}

void FauxApiMusique::appareils(json::Json liste) {
  std::lock_guard g(verrou_);
  appareils_ = std::move(liste);
}

void FauxApiMusique::appareil_actif(bool actif) {
  std::lock_guard g(verrou_);
  actif_ = actif;
}

void FauxApiMusique::playlists(json::Json reponse) {
  std::lock_guard g(verrou_);
  playlists_ = std::move(reponse);
}

ReponseScriptee FauxApiMusique::repondre(const RequeteRecue& q) {
  if (auto r = pannes_.controler(q)) return *r;
  if (q.methode == "POST" && q.chemin == "/_faux/etat") {
    auto c = corps_controle(q);
    if (!c || !c->is_object()) return vide(400);
    // Keys left out keep their current state, and an "actif" that is not a boolean is ignored
    // while the reply remains 204.
    std::lock_guard g(verrou_);
    if (c->contains("lecteur")) lecteur_ = (*c)["lecteur"];
    if (c->contains("appareils")) appareils_ = (*c)["appareils"];
    if (c->contains("playlists")) playlists_ = (*c)["playlists"];
    if (auto a = c->find("actif"); a != c->end() && a->is_boolean()) actif_ = a->get<bool>();
    return vide(204);
  }
  if (auto panne = pannes_.prendre(q)) return *panne;
  const std::string* autorisation = q.entete("authorization");
  // "Bearer " is 7 characters, hence substr(7). The accounts fake takes its own lock in
  // acces_valide, and verrou_ is only taken afterwards, so the two are not held together.
  if (!autorisation || !autorisation->starts_with("Bearer ") ||
      (comptes_ && !comptes_->acces_valide(autorisation->substr(7))))
    return ReponseScriptee::json(R"({"error":{"status":401,"message":"The access token expired"}})", 401);
  std::lock_guard g(verrou_);
  if (q.methode == "GET" && q.chemin == "/v1/me/player") {
    if (lecteur_.is_null()) return vide(204);
    json::Json l = lecteur_;
    return ReponseScriptee::json(json::ecrire(l));
  }
  if (q.methode == "GET" && q.chemin == "/v1/me/player/devices")
    return ReponseScriptee::json(json::ecrire(json::Json{{"devices", appareils_}}));
  if (q.methode == "GET" && q.chemin == "/v1/me/playlists") return ReponseScriptee::json(json::ecrire(playlists_));
  // The exact GET routes are matched above, so what arrives here is a command or a wrong method:
  // POST on /v1/me/player/devices ends as a 405.
  if (q.chemin.starts_with("/v1/me/player/")) return commande(q);
  return vide(404);
}

// The caller holds verrou_.
ReponseScriptee FauxApiMusique::commande(const RequeteRecue& q) {
  // "/v1/me/player/pause" leaves "pause".
  const std::string action = q.chemin.substr(std::string_view("/v1/me/player/").size());
  const bool attendu = ((action == "play" || action == "pause") && q.methode == "PUT") ||
                       ((action == "next" || action == "previous") && q.methode == "POST");
  if (!attendu) return vide(405);
  const std::string appareil = valeur(parametres(q.requete), "device_id");
  // Naming a listed device wakes the player before the check below, and it stays active
  // afterwards. With actif_ false, play with device_id=appareil1 answers 204, and a later pause
  // without a device succeeds too.
  if (!appareil.empty()) {
    bool connu = false;
    if (appareils_.is_array())
      for (const auto& a : appareils_)
        if (a.is_object() && a.value("id", std::string()) == appareil) connu = true;
    if (!connu) return ReponseScriptee::json(R"({"error":{"status":404,"message":"Device not found"}})", 404);
    actif_ = true;
  }
  if (!actif_)
    return ReponseScriptee::json(
        R"({"error":{"status":404,"message":"Player command failed: No active device found"}})", 404);
  // next and previous leave the stored player alone, and a null player stays null.
  if (lecteur_.is_object() && (action == "play" || action == "pause")) lecteur_["is_playing"] = action == "play";
  return vide(204);
}

}  // namespace zarn::test
