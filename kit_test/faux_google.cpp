/*
 * Plays the OAuth token endpoint and the Drive file API from state held in memory. A request
 * enters repondre, which takes verrou_ for its whole handling, then goes either to the /_faux/
 * controls or, through the injected faults, to jeton or drive. Tokens are only numbers: jeton
 * raises the generation counters and drive accepts a range of them, so expiring tokens means
 * moving the lower bound. The private methods expect verrou_ to be held already, while the public
 * ones that touch the state take it themselves.
 */
#include "kit_test/faux_google.hpp"

#include <algorithm>
#include <charconv>

#include "noyau/secret.hpp"
#include "noyau/synchro/google/client_drive.hpp"
#include "noyau/synchro/google/outils_drive.hpp"
#include "types/url.hpp"

namespace zarn::test {

namespace {

constexpr std::string_view FICHIERS = "/drive/v3/files";
constexpr std::string_view ENVOI = "/upload/drive/v3/files";

// Drive's error shape: the HTTP status is repeated as "code", with the reason inside "errors" and
// the state name in "status".
ReponseScriptee erreur_drive(std::uint16_t statut, std::string_view raison, std::string_view etat) {
  json::Json e{{"error", {{"code", statut}, {"errors", json::Json::array({{{"reason", raison}}})}, {"status", etat}}}};
  return ReponseScriptee::json(json::ecrire(e), statut);
}

// Tells an absent parameter from an empty one, which valeur_parametre gives back alike.
bool a_parametre(const ParametresRequete& p, std::string_view cle) {
  return std::ranges::any_of(p, [&](const auto& kv) { return kv.first == cle; });
}

// A '...' literal of a query, with \ escapes.
std::optional<std::string> litteral(std::string_view& s) {
  // On success the view is left just past the closing quote, so the caller goes on from there:
  // 'l\'or' and x gives l'or and leaves " and x". On failure the view is untouched.
  if (!s.starts_with('\'')) return std::nullopt;
  std::string texte;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      texte += s[++i];
    } else if (s[i] == '\'') {
      s.remove_prefix(i + 1);
      return texte;
    } else {
      texte += s[i];
    }
  }
  return std::nullopt;
}

// Moves the view only on a match, so that several continuations can be tried one after the other.
bool consommer(std::string_view& s, std::string_view debut) {
  if (!s.starts_with(debut)) return false;
  s.remove_prefix(debut.size());
  return true;
}

// The five forms the program sends; nothing for any other query.
struct Filtre {
  std::optional<std::string> nom, contient, apres, p;
  bool tous = false;
};

// Reads from the left, cutting off what it understood, and requires that nothing be left over. For
// "name = 'a' and createdTime > 'd'", nom becomes a, the joining words are consumed, apres becomes
// d and the view ends empty. Text after a complete form makes the whole query refused.
std::optional<Filtre> lire_filtre(std::string_view q) {
  Filtre f;
  if (q == "trashed = false") {
    f.tous = true;
    return f;
  }
  if (consommer(q, "name contains ")) {
    f.contient = litteral(q);
    return f.contient && q.empty() ? std::optional(f) : std::nullopt;
  }
  if (!consommer(q, "name = ") || !(f.nom = litteral(q))) return std::nullopt;
  if (q.empty()) return f;
  if (consommer(q, " and createdTime > ")) {
    f.apres = litteral(q);
    return f.apres && q.empty() ? std::optional(f) : std::nullopt;
  }
  if (consommer(q, " and appProperties has { key='p' and value=")) {
    f.p = litteral(q);
    // The literal ends before the closing brace, so exactly " }" must remain.
    return f.p && q == " }" ? std::optional(f) : std::nullopt;
  }
  return std::nullopt;
}

// Expects a filter from lire_filtre, where nom is set whenever tous and contient are not: it is
// read without a check.
bool retenu(const Filtre& f, const FichierFaux& x) {
  if (f.tous) return true;
  if (f.contient) return x.nom.find(*f.contient) != std::string::npos;
  if (x.nom != *f.nom) return false;
  if (f.apres) {
    // A date that can't be read keeps no file, and a file created at that very millisecond is left
    // out.
    const auto ms = google::date_drive_ms(*f.apres);
    return ms && x.cree_ms > *ms;
  }
  // The object check comes first, because value() throws on other JSON and a test may store any. A
  // missing p reads as null, which equals no string.
  if (f.p) return x.proprietes.is_object() && x.proprietes.value("p", json::Json()) == json::Json(*f.p);
  return true;
}

json::Json vue(const FichierFaux& x) {
  json::Json v{{"id", x.id},
               {"name", x.nom},
               {"createdTime", google::texte_date_drive(x.cree_ms)},
               {"size", std::to_string(x.contenu.size())}};
  // Empty properties are left out of the reply instead of being sent as {}.
  if (!x.proprietes.empty()) v["appProperties"] = x.proprietes;
  return v;
}

// The upload body as the program lays it out; the metadata and the content.
std::optional<std::pair<json::Json, std::string>> lire_multipart(const RequeteRecue& r) {
  const std::string* type = r.entete("content-type");
  constexpr std::string_view PREFIXE = "multipart/related; boundary=";
  if (!type || !type->starts_with(PREFIXE)) return std::nullopt;
  const std::string frontiere = type->substr(PREFIXE.size());
  if (frontiere.empty()) return std::nullopt;
  // The part headers are compared as whole strings, so another order, case or spacing is refused.
  const std::string debut = "--" + frontiere + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n";
  const std::string milieu = "\r\n--" + frontiere + "\r\nContent-Type: application/octet-stream\r\n\r\n";
  const std::string fin = "\r\n--" + frontiere + "--";
  std::string_view corps = r.corps;
  if (!corps.starts_with(debut) || !corps.ends_with(fin)) return std::nullopt;
  corps = corps.substr(debut.size(), corps.size() - debut.size() - fin.size());
  // The first separator ends the metadata; the same bytes further on stay part of the content.
  const auto m = corps.find(milieu);
  if (m == std::string_view::npos) return std::nullopt;
  auto meta = json::lire(corps.substr(0, m));
  if (!meta || !meta->is_object()) return std::nullopt;
  return std::pair{std::move(*meta), std::string(corps.substr(m + milieu.size()))};
}

bool proprietes_textes(const json::Json& v) {
  return v.is_object() && std::ranges::all_of(v.items(), [](const auto& e) { return e.value().is_string(); });
}

}  // namespace

// The handler keeps a pointer to this object, which therefore can't be copied.
FauxGoogle::FauxGoogle() {
  serveur_.par_defaut([this](const RequeteRecue& r) { return repondre(r); });
}

std::string FauxGoogle::acces() const {
  std::lock_guard l(verrou_);
  return "acces-" + std::to_string(generation_);
}

std::string FauxGoogle::renouvellement() const {
  std::lock_guard l(verrou_);
  return "renouvellement-" + std::to_string(generation_renouvellement_);
}

// With generation_ at 3, tokens 1 to 3 are refused and the next one given, acces-4, is the first
// to pass. Until then acces() still names acces-3, now refused.
void FauxGoogle::expirer_acces() {
  std::lock_guard l(verrou_);
  premiere_valide_ = generation_ + 1;
}

void FauxGoogle::tourner_renouvellement(bool oui) {
  std::lock_guard l(verrou_);
  tourner_ = oui;
}

void FauxGoogle::duree_jeton(std::optional<std::int64_t> secondes) {
  std::lock_guard l(verrou_);
  duree_ = secondes;
}

// The challenge is stored beside the data as well, since echanger checks its own copy.
void FauxGoogle::ajouter_code(CodeGoogle code) {
  std::lock_guard l(verrou_);
  codes_.ajouter(code.code, code.defi, code);
}

void FauxGoogle::figer_horloge(std::int64_t ms) {
  std::lock_guard l(verrou_);
  horloge_figee_ = ms;
}

void FauxGoogle::liberer_horloge() {
  std::lock_guard l(verrou_);
  horloge_figee_.reset();
}

void FauxGoogle::injecter(PanneGoogle panne) {
  std::lock_guard l(verrou_);
  pannes_.injecter(std::move(panne));
}

void FauxGoogle::effacer_pannes() {
  std::lock_guard l(verrou_);
  pannes_.effacer();
}

// Waits without verrou_: repondre needs it to produce the very answer awaited.
bool FauxGoogle::attendre_reponse_retenue(std::chrono::milliseconds limite) const {
  return serveur_.attendre_reponses_retenues(1, limite);
}

void FauxGoogle::liberer_reponses() { serveur_.liberer_reponses(); }

std::vector<FichierFaux> FauxGoogle::fichiers() const {
  std::lock_guard l(verrou_);
  return fichiers_;
}

std::string FauxGoogle::deposer(std::string nom, json::Json proprietes, std::string contenu) {
  std::lock_guard l(verrou_);
  return ajouter(std::move(nom), std::move(proprietes), std::move(contenu));
}

// Only listings look at the mark: a masked file can still be downloaded, updated or deleted by its
// id. An unknown id changes nothing.
void FauxGoogle::masquer(const std::string& id, bool masque) {
  std::lock_guard l(verrou_);
  for (auto& f : fichiers_)
    if (f.id == id) f.masque = masque;
}

// When the clock has not moved past the last date, one millisecond is added: last 1000 and clock
// 1000 give 1001. A frozen time is remembered too, so dates given after the release stay above it.
std::int64_t FauxGoogle::horodater() {
  if (horloge_figee_) return dernier_ms_ = *horloge_figee_;
  return dernier_ms_ = std::max(google::horloge_systeme_ms(), dernier_ms_ + 1);
}

// Call with verrou_ held. Ids come from a counter and are not used again after a deletion.
std::string FauxGoogle::ajouter(std::string nom, json::Json proprietes, std::string contenu) {
  FichierFaux f{"f" + std::to_string(++dernier_id_),
                std::move(nom),
                horodater(),
                std::move(proprietes),
                std::move(contenu),
                false};
  fichiers_.push_back(std::move(f));
  return fichiers_.back().id;
}

// Each accepted command changes the state and then answers with the whole of it; /_faux/etat only
// answers.
ReponseScriptee FauxGoogle::controle(const RequeteRecue& r) {
  // An empty body stands for {}, so that commands without arguments need none.
  auto corps = json::lire(r.corps.empty() ? "{}" : r.corps);
  if (!corps || !corps->is_object()) return refus_oauth("corps illisible");
  const auto& v = *corps;
  if (r.chemin == "/_faux/panne") {
    pannes_.injecter_json(v);
  } else if (r.chemin == "/_faux/effacer_pannes") {
    pannes_.effacer();
  } else if (r.chemin == "/_faux/expirer") {
    // The fields are changed directly: expirer_acces would lock verrou_ a second time, and the
    // mutex is not recursive.
    premiere_valide_ = generation_ + 1;
  } else if (r.chemin == "/_faux/horloge") {
    // Without a whole number in "ms", the same command lets the clock run again.
    if (v.contains("ms") && v["ms"].is_number_integer())
      horloge_figee_ = v["ms"].get<std::int64_t>();
    else
      horloge_figee_.reset();
  } else if (r.chemin == "/_faux/code") {
    CodeGoogle c;
    c.code = v.value("code", std::string());
    c.defi = v.value("defi", std::string());
    // Fields left out keep the defaults of CodeGoogle.
    c.sub = v.value("sub", c.sub);
    c.email = v.value("email", c.email);
    codes_.ajouter(c.code, c.defi, c);
  } else if (r.chemin == "/_faux/liberer_reponses") {
    serveur_.liberer_reponses();
  } else if (r.chemin == "/_faux/deposer") {
    ajouter(v.value("nom", std::string()), v.value("proprietes", json::Json::object()),
            v.value("contenu", std::string()));
  } else if (r.chemin != "/_faux/etat") {
    return refus_oauth("contrôle inconnu", 404);
  }
  json::Json liste = json::Json::array();
  // Masked files are listed here too.
  for (const auto& f : fichiers_) liste.push_back(vue(f));
  return ReponseScriptee::json(
      json::ecrire(json::Json{{"acces", "acces-" + std::to_string(generation_)},
                              {"renouvellement", "renouvellement-" + std::to_string(generation_renouvellement_)},
                              {"revoque", revoque_},
                              {"fichiers", std::move(liste)}}));
}

ReponseScriptee FauxGoogle::jeton(const RequeteRecue& r) {
  const auto form = formulaire_oauth(r);
  if (!form) return refus_oauth("invalid_request");
  if (r.chemin == "/revoke") {
    // Only the latest refresh token can be revoked; an earlier one is refused.
    if (valeur_parametre(*form, "token") != "renouvellement-" + std::to_string(generation_renouvellement_))
      return refus_oauth("invalid_token");
    revoque_ = true;
    return ReponseScriptee::json("{}");
  }
  json::Json reponse{{"token_type", "Bearer"}, {"scope", "https://www.googleapis.com/auth/drive.appdata"}};
  const std::string genre = valeur_parametre(*form, "grant_type");
  // This check and the one on redirect_uri come before the exchange, so a request refused by them
  // does not use up its code.
  if (valeur_parametre(*form, "client_id").empty()) return refus_oauth("invalid_client", 401);
  if (genre == "authorization_code") {
    if (valeur_parametre(*form, "redirect_uri").empty()) return refus_oauth("invalid_grant");
    const auto code = codes_.echanger(valeur_parametre(*form, "code"), valeur_parametre(*form, "code_verifier"));
    if (!code) return refus_oauth("invalid_grant");
    const json::Json charge{{"sub", code->sub}, {"email", code->email}};
    const std::string charge_texte = json::ecrire(charge);
    // Three parts joined by dots, as in a JWT, with the claims as base64url JSON in the middle.
    reponse["id_token"] =
        "x." + base64url(reinterpret_cast<const unsigned char*>(charge_texte.data()), charge_texte.size()) + ".y";
    // A new sign-in undoes a revocation and gives a new refresh token, after which the previous
    // one is refused.
    revoque_ = false;
    ++generation_renouvellement_;
    reponse["refresh_token"] = "renouvellement-" + std::to_string(generation_renouvellement_);
  } else if (genre == "refresh_token") {
    if (revoque_ ||
        valeur_parametre(*form, "refresh_token") != "renouvellement-" + std::to_string(generation_renouvellement_))
      return refus_oauth("invalid_grant");
    // With rotation on, a refresh made with renouvellement-1 answers renouvellement-2 and the
    // first stops working. Otherwise the reply has no refresh_token and the caller keeps its own.
    if (tourner_) reponse["refresh_token"] = "renouvellement-" + std::to_string(++generation_renouvellement_);
  } else {
    return refus_oauth("unsupported_grant_type");
  }
  // Reached only when the grant was accepted, so a refusal leaves the numbering as it was.
  ++generation_;
  reponse["access_token"] = "acces-" + std::to_string(generation_);
  if (duree_) reponse["expires_in"] = *duree_;
  return ReponseScriptee::json(json::ecrire(reponse));
}

bool FauxGoogle::acces_valide(std::string_view autorisation) const {
  constexpr std::string_view PREFIXE = "Bearer acces-";
  if (!autorisation.starts_with(PREFIXE)) return false;
  const auto numero = autorisation.substr(PREFIXE.size());
  unsigned n = 0;
  const auto [fin, ec] = std::from_chars(numero.data(), numero.data() + numero.size(), n);
  // The whole rest must be a number: "acces-" and "acces-2x" fail. Just after an expiry the lower
  // bound is above generation_, so no number passes.
  return ec == std::errc{} && fin == numero.data() + numero.size() && n >= premiere_valide_ && n <= generation_;
}

ReponseScriptee FauxGoogle::drive(const RequeteRecue& r) {
  const std::string* autorisation = r.entete("authorization");
  if (!autorisation || !acces_valide(*autorisation)) return erreur_drive(401, "authError", "UNAUTHENTICATED");
  const auto params = lire_requete(r.requete);
  if (!params) return erreur_drive(400, "invalidParameter", "INVALID_ARGUMENT");
  const auto trouver = [&](std::string_view id) {
    // The iterator points into fichiers_ and must not be used once a file has been added or
    // erased.
    return std::ranges::find(fichiers_, std::string(id), &FichierFaux::id);
  };

  if (r.methode == "GET" && r.chemin == FICHIERS) {
    if (valeur_parametre(*params, "spaces") != "appDataFolder")
      return erreur_drive(400, "invalidParameter", "INVALID_ARGUMENT");
    const auto filtre = lire_filtre(valeur_parametre(*params, "q"));
    if (!filtre) return erreur_drive(400, "invalidQuery", "INVALID_ARGUMENT");
    // Pointers into fichiers_ hold here because the lock is kept and the listing adds nothing.
    std::vector<const FichierFaux*> choisis;
    for (const auto& f : fichiers_)
      if (!f.masque && retenu(*filtre, f)) choisis.push_back(&f);
    // The sort is stable: files sharing a millisecond, as under a frozen clock, stay in the order
    // they were added.
    if (valeur_parametre(*params, "orderBy") == "createdTime")
      std::ranges::stable_sort(choisis, {}, [](const FichierFaux* f) { return f->cree_ms; });
    else
      std::ranges::reverse(choisis);  // no order asked: callers must not rely on one
    std::size_t taille = 100, debut = 0;
    try {
      // stoul throws on empty text, so pageSize is required; 0 becomes 1 and 500 becomes 100.
      taille = std::clamp<std::size_t>(std::stoul(valeur_parametre(*params, "pageSize")), 1, 100);
      // The token is the index of the page's first file in the filtered list, which is built anew
      // for each request.
      if (a_parametre(*params, "pageToken")) debut = std::stoul(valeur_parametre(*params, "pageToken"));
    } catch (...) {
      return erreur_drive(400, "invalidParameter", "INVALID_ARGUMENT");
    }
    json::Json liste = json::Json::array();
    for (std::size_t i = debut; i < choisis.size() && i < debut + taille; ++i) liste.push_back(vue(*choisis[i]));
    json::Json page{{"files", std::move(liste)}};
    // With 5 files and a pageSize of 2, the pages carry the tokens "2" and "4", and the third has
    // none, which ends the paging.
    if (debut + taille < choisis.size()) page["nextPageToken"] = std::to_string(debut + taille);
    return ReponseScriptee::json(json::ecrire(page));
  }
  // A known id with another method, or a GET without alt=media, falls through to the 404 at the
  // end.
  if (r.chemin.starts_with(std::string(FICHIERS) + "/")) {
    const auto it = trouver(std::string_view(r.chemin).substr(FICHIERS.size() + 1));
    if (it == fichiers_.end()) return erreur_drive(404, "notFound", "NOT_FOUND");
    if (r.methode == "GET" && valeur_parametre(*params, "alt") == "media") {
      ReponseScriptee rep;
      rep.entetes = {{"content-type", "application/octet-stream"}};
      rep.corps = it->contenu;
      return rep;
    }
    if (r.methode == "DELETE") {
      fichiers_.erase(it);
      ReponseScriptee rep;
      rep.statut = 204;
      return rep;
    }
  }
  const bool creation = r.methode == "POST" && r.chemin == ENVOI;
  const bool mise_a_jour = r.methode == "PATCH" && r.chemin.starts_with(std::string(ENVOI) + "/");
  if (creation || mise_a_jour) {
    if (valeur_parametre(*params, "uploadType") != "multipart")
      return erreur_drive(400, "invalidParameter", "INVALID_ARGUMENT");
    auto lu = lire_multipart(r);
    if (!lu) return erreur_drive(400, "badContent", "INVALID_ARGUMENT");
    auto& [meta, contenu] = *lu;
    // The name is required for an update as well as for a creation.
    if (!meta.contains("name") || !meta["name"].is_string() ||
        (meta.contains("appProperties") && !proprietes_textes(meta["appProperties"])))
      return erreur_drive(400, "invalidMetadata", "INVALID_ARGUMENT");
    if (creation) {
      // The parents must be exactly this one-element list; leaving them out is refused too.
      if (meta.value("parents", json::Json()) != json::Json::array({"appDataFolder"}))
        return erreur_drive(400, "invalidParent", "INVALID_ARGUMENT");
      const auto id = ajouter(meta["name"].get<std::string>(), meta.value("appProperties", json::Json::object()),
                              std::move(contenu));
      // Looked up again by id, since adding may have moved the files in memory.
      return ReponseScriptee::json(json::ecrire(vue(*trouver(id))));
    }
    if (meta.contains("parents")) return erreur_drive(403, "fieldNotWritable", "PERMISSION_DENIED");
    const auto it = trouver(std::string_view(r.chemin).substr(ENVOI.size() + 1));
    if (it == fichiers_.end()) return erreur_drive(404, "notFound", "NOT_FOUND");
    // Changes start only once each check has passed, so a refused update leaves the file whole.
    // The id and the creation time stay.
    it->nom = meta["name"].get<std::string>();
    // The properties are replaced as a block, not merged; without the key they stay as they were.
    if (meta.contains("appProperties")) it->proprietes = meta["appProperties"];
    it->contenu = std::move(contenu);
    return ReponseScriptee::json(json::ecrire(vue(*it)));
  }
  return erreur_drive(404, "notFound", "NOT_FOUND");
}

ReponseScriptee FauxGoogle::repondre(const RequeteRecue& r) {
  std::lock_guard l(verrou_);
  // The controls go round the injected faults, so a test can still clear a fault that hits each
  // request.
  if (r.chemin.starts_with("/_faux/")) {
    try {
      return controle(r);
    } catch (const json::Json::exception&) {
      // A field of the wrong type, such as a number for "code", makes the JSON library throw; the
      // caller gets a 400.
      return refus_oauth("contrôle mal formé");
    }
  }
  // The normal handling is passed as a function, so that the fault decides whether and when it
  // runs. It runs with verrou_ still held.
  return pannes_.repondre(r, [&] {
    if (r.methode == "POST" && (r.chemin == "/token" || r.chemin == "/revoke")) return jeton(r);
    return drive(r);
  });
}

}  // namespace zarn::test
