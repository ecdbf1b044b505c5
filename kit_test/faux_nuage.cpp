/*
 * Plays a cloud account in memory: sign-in by ticket, renewable tokens, agent credits and a
 * numbered store of packets read page by page. Each HTTP request enters through repondre, which
 * may first wait on a test's hold, then takes verrou_ and goes to a control route or, through the
 * fault table, to traiter. The helpers behind it (controle, traiter, page_connexion,
 * echanger_ticket) rely on the caller holding verrou_. The hold has a separate lock so that one
 * stopped request does not block the others.
 */
#include "kit_test/faux_nuage.hpp"

#include <algorithm>

#include <boost/url/parse_query.hpp>

#include "noyau/secret.hpp"
#include "types/json.hpp"
#include "types/url.hpp"

namespace zarn::test {

namespace {

ReponseScriptee erreur(std::uint16_t statut, std::string_view texte) {
  return ReponseScriptee::json(json::ecrire(json::Json{{"erreur", texte}}), statut);
}

// The parameter's decoded value; empty when absent or malformed.
std::string parametre(std::string_view requete, std::string_view nom) {
  auto params = lire_requete(requete);
  if (!params) return {};
  for (const auto& [n, v] : *params)
    if (n == nom) return v;
  return {};
}

// The packet number to read after. An absent, malformed or overflowing value gives 0, so reading
// restarts from the lowest packet. stoull stops at the first non-digit: "12x" reads as 12.
std::uint64_t apres_de(std::string_view requete) {
  auto params = boost::urls::parse_query(requete);
  if (!params) return 0;
  for (const auto& p : *params)
    if (p.key == "apres") {
      try {
        return std::stoull(std::string(p.value));
      } catch (...) {
        return 0;
      }
    }
  return 0;
}

// A packet's bytes as a JSON text: base64 (as a device posts it) as it is, fast for hundreds of
// megabytes; anything a test put there by hand through the writer.
void ajouter_base64(std::string& corps, const std::string& donnees) {
  // No character of this alphabet needs escaping in JSON, so adding quotes is enough. The test
  // scans every byte, and one other character sends the whole text through the writer.
  const bool base64 = std::ranges::all_of(donnees, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
  });
  if (!base64) return json::ajouter_texte(corps, donnees);
  corps += '"';
  corps += donnees;
  corps += '"';
}

}  // namespace

FauxNuage::FauxNuage() {
  serveur_.par_defaut([this](const RequeteRecue& r) { return repondre(r); });
}

// A handler still waiting on the hold would otherwise never wake.
FauxNuage::~FauxNuage() { relacher(); }

// Tokens are not stored but derived from generation_, so raising it replaces both at once. This
// takes verrou_, so code already running under it builds the same string in place.
std::string FauxNuage::acces() const {
  std::lock_guard l(verrou_);
  return "acces-" + std::to_string(generation_);
}

std::string FauxNuage::renouvellement() const {
  std::lock_guard l(verrou_);
  return "renouvellement-" + std::to_string(generation_);
}

void FauxNuage::expirer_acces() {
  std::lock_guard l(verrou_);
  // generation_ does not move, so the current refresh token still works, and a successful renewal
  // clears the flag.
  acces_expire_ = true;
}

void FauxNuage::refuser_renouvellement(bool refuser) {
  std::lock_guard l(verrou_);
  refuser_renouvellement_ = refuser;
}

void FauxNuage::injecter(PanneNuage panne) {
  std::lock_guard l(verrou_);
  pannes_.injecter(std::move(panne));
}

void FauxNuage::effacer_pannes() {
  std::lock_guard l(verrou_);
  pannes_.effacer();
}

// octets is the size before base64, which turns 3 bytes into 4 characters. pages is compared with
// a running count that is not reset here: after 3 such pages served, a call with 5 yields 2 more.
void FauxNuage::pages_sans_fin(std::string appareil, std::size_t octets, std::size_t pages) {
  std::lock_guard l(verrou_);
  appareil_hostile_ = std::move(appareil);
  paquet_hostile_ = base64_standard(std::string(octets, '\x5a'));
  pages_hostiles_ = pages;
}

std::size_t FauxNuage::pages_hostiles_servies() const {
  std::lock_guard l(verrou_);
  return pages_hostiles_servies_;
}

void FauxNuage::taille_page(std::size_t n) {
  std::lock_guard l(verrou_);
  // With 0, a read would answer an empty page that still announces more, and a client would never
  // advance.
  taille_page_ = std::max<std::size_t>(n, 1);
}

std::vector<PaquetNuage> FauxNuage::paquets() const {
  std::lock_guard l(verrou_);
  return paquets_;
}

// The data is stored unchecked, unlike a packet posted over HTTP, so a test can plant text that is
// not base64.
std::uint64_t FauxNuage::deposer(std::string appareil, std::string donnees_base64) {
  std::lock_guard l(verrou_);
  const std::uint64_t numero = ++dernier_numero_;
  paquets_.push_back({numero, std::move(appareil), std::move(donnees_base64)});
  return numero;
}

void FauxNuage::refuser_connexion(bool refuser) {
  std::lock_guard l(verrou_);
  refuser_connexion_ = refuser;
}

void FauxNuage::texte_agent(std::string texte) {
  std::lock_guard l(verrou_);
  texte_agent_ = std::move(texte);
}

std::vector<std::string> FauxNuage::deconnexions() const {
  std::lock_guard l(verrou_);
  return deconnexions_;
}

std::optional<std::string> FauxNuage::consentir(std::string_view lien) {
  const auto q = lien.find('?');
  // The link is handled in memory, past the hold and the faults. Its host is not compared, only
  // the end of its path.
  if (q == std::string_view::npos || !lien.substr(0, q).ends_with("/compte/google/debut")) return std::nullopt;
  std::lock_guard l(verrou_);
  auto reponse = page_connexion(lien.substr(q + 1));
  if (reponse.statut != 302) return std::nullopt;
  for (const auto& [n, v] : reponse.entetes)
    if (n == "location") return v;
  return std::nullopt;
}

ReponseScriptee FauxNuage::page_connexion(std::string_view requete) {
  const std::string defi = parametre(requete, "defi");
  const std::string retour = parametre(requete, "retour");
  if (defi.size() != 43 || !retour.starts_with("http://127.0.0.1:") || !retour.ends_with("/api/compte/retour"))
    return erreur(400, "lien refusé");
  ReponseScriptee r;
  r.statut = 302;
  // Tested after the link itself, so a bad link gets 400 even while sign-in is being refused.
  if (refuser_connexion_) {
    r.entetes.emplace_back("location", retour + "?erreur=refuse");
    return r;
  }
  // The counter keeps tickets distinct even when the random part comes back empty.
  const std::string ticket =
      "ticket-" + std::to_string(++compteur_tickets_) + "-" + aleatoire_base64url(12).value_or("");
  tickets_.ajouter(ticket, defi, {});
  r.entetes.emplace_back("location", retour + "?ticket=" + encoder_url(ticket));
  return r;
}

ReponseScriptee FauxNuage::echanger_ticket(const RequeteRecue& r) {
  auto corps = json::lire(r.corps);
  // On a mutable object, [] adds a null for a missing key, so absence fails is_string instead of
  // throwing. is_object must come first, since [] throws on other types.
  if (!corps || !corps->is_object() || !(*corps)["ticket"].is_string() || !(*corps)["verificateur"].is_string())
    return erreur(400, "demande invalide");
  const std::string ticket = (*corps)["ticket"].get<std::string>();
  if (!tickets_.connu(ticket)) return erreur(400, "ticket_inconnu");
  // The service's side of the proof: only the verifier behind the link's challenge gets tokens.
  if (!tickets_.echanger(ticket, (*corps)["verificateur"].get<std::string>()))
    return erreur(400, "verificateur_refuse");
  // Signing in hands out the current generation's pair and does not start a new one; a renewal
  // does.
  return ReponseScriptee::json(
      json::ecrire(json::Json{{"acces", "acces-" + std::to_string(generation_)},
                              {"renouvellement", "renouvellement-" + std::to_string(generation_)}}));
}

ReponseScriptee FauxNuage::controle(const RequeteRecue& r) {
  // Only what a process-level test cannot do in memory.
  auto corps = json::lire(r.corps.empty() ? "{}" : r.corps);
  if (!corps || !corps->is_object()) return erreur(400, "corps illisible");
  const auto& v = *corps;
  if (r.chemin == "/_faux/panne") {
    pannes_.injecter_json(v);
  } else if (r.chemin == "/_faux/effacer_pannes") {
    pannes_.effacer();
  } else if (r.chemin == "/_faux/expirer") {
    acces_expire_ = true;
  } else if (r.chemin == "/_faux/refuser_connexion") {
    refuser_connexion_ = v.value("refuser", true);
  } else if (r.chemin == "/_faux/agent") {
    // Without "texte" the current answer stays.
    texte_agent_ = v.value("texte", texte_agent_);
  } else if (r.chemin == "/_faux/page") {
    taille_page_ = std::max<std::size_t>(v.value("taille", std::size_t{100}), 1);
  } else if (r.chemin == "/_faux/retenir") {
    // The hold has its own lock, taken apart from verrou_ by a held fetch.
    if (v.value("retenir", true)) {
      retenir();
    } else {
      relacher();
    }
  } else if (r.chemin == "/_faux/liberer_reponses") {
    serveur_.liberer_reponses();
  } else if (r.chemin == "/_faux/deposer") {
    // A packet another device sent: the account then holds data.
    paquets_.push_back(
        {++dernier_numero_, v.value("appareil", std::string("autre")), v.value("donnees", std::string())});
  } else if (r.chemin != "/_faux/etat") {
    return erreur(404, "contrôle inconnu");
  }
  // Recognised control routes all end here and report the state after their change; /_faux/etat
  // changes nothing and just reads it.
  return ReponseScriptee::json(
      json::ecrire(json::Json{{"acces", "acces-" + std::to_string(generation_)},
                              {"renouvellement", "renouvellement-" + std::to_string(generation_)},
                              {"paquets", paquets_.size()}}));
}

bool FauxNuage::attendre_reponse_retenue(std::chrono::milliseconds limite) const {
  return serveur_.attendre_reponses_retenues(1, limite);
}

void FauxNuage::liberer_reponses() { serveur_.liberer_reponses(); }

void FauxNuage::retenir(std::string methode, std::string chemin) {
  // One method and path are held at a time, and a new call replaces them. A request already
  // waiting on the earlier route stays stopped until relacher.
  std::lock_guard l(verrou_retenue_);
  retenu_ = true;
  methode_retenue_ = std::move(methode);
  chemin_retenu_ = std::move(chemin);
}

void FauxNuage::relacher() {
  {
    std::lock_guard l(verrou_retenue_);
    retenu_ = false;
  }
  // Notified after the lock is released, so woken requests can take it straight away.
  retenue_cv_.notify_all();
}

ReponseScriptee FauxNuage::repondre(const RequeteRecue& r) {
  {
    // The wait must come before verrou_ is taken: otherwise a held request would block every other
    // one, including the control call that releases it. The block's end frees this lock before the
    // next is taken.
    std::unique_lock l(verrou_retenue_);
    if (retenu_ && r.methode == methode_retenue_ && r.chemin == chemin_retenu_)
      retenue_cv_.wait(l, [&] { return !retenu_; });
  }
  std::lock_guard l(verrou_);
  if (r.chemin.starts_with("/_faux/")) {
    // value() throws when a key has the wrong type; the caller then gets a 400.
    try {
      return controle(r);
    } catch (const json::Json::exception&) {
      return erreur(400, "contrôle mal formé");
    }
  }

  // Control routes have already returned, so injected faults do not touch them. The real answer is
  // passed as a callback, leaving the fault table to decide around it.
  return pannes_.repondre(r, [&] { return traiter(r); });
}

ReponseScriptee FauxNuage::traiter(const RequeteRecue& r) {
  if (r.methode == "GET" && r.chemin == "/compte/google/debut") return page_connexion(r.requete);
  if (r.methode == "POST" && r.chemin == "/compte/jetons") return echanger_ticket(r);
  if (r.methode == "POST" && r.chemin == "/compte/deconnexion") {
    // The raw body is kept without parsing, and no bearer token is asked for.
    deconnexions_.push_back(r.corps);
    return ReponseScriptee::json("{}");
  }
  if (r.methode == "POST" && r.chemin == "/compte/renouveler") {
    auto corps = json::lire(r.corps);
    const bool bon = corps && corps->is_object() &&
                     corps->value("renouvellement", std::string()) == "renouvellement-" + std::to_string(generation_);
    if (!bon || refuser_renouvellement_) return erreur(401, "renouvellement refusé");
    // Both old tokens die here. At generation 3, "renouvellement-3" is accepted and answers
    // "acces-4" and "renouvellement-4"; sending "renouvellement-3" again gets a 401.
    ++generation_;
    acces_expire_ = false;
    return ReponseScriptee::json(
        json::ecrire(json::Json{{"acces", "acces-" + std::to_string(generation_)},
                                {"renouvellement", "renouvellement-" + std::to_string(generation_)}}));
  }

  // The sign-in, sign-out and renewal routes above answer without a bearer token; everything below
  // needs the current one.
  const std::string* autorisation = r.entete("authorization");
  if (!autorisation || acces_expire_ || *autorisation != "Bearer acces-" + std::to_string(generation_))
    return erreur(401, "jeton expiré");

  if (r.methode == "GET" && r.chemin == "/compte") {
    std::uint64_t octets = 0;
    // An estimate from the base64 length that counts padding as data: "QQ==" holds 1 byte but adds
    // 3.
    for (const auto& p : paquets_) octets += p.donnees.size() / 4 * 3;
    return ReponseScriptee::json(json::ecrire(json::Json{{"email", email}, {"octets", octets}, {"credits", credits}}));
  }
  if (r.methode == "POST" && r.chemin == "/agent") {
    auto corps = json::lire(r.corps);
    if (!corps || !corps->is_object() || !(*corps)["messages"].is_array()) return erreur(400, "demande invalide");
    // Checked after the body, so a malformed request gets 400 and costs no credit.
    if (credits <= 0) return erreur(402, "credits_epuises");
    --credits;
    return ReponseScriptee::json(json::ecrire(json::Json{{"texte", texte_agent_}, {"credits", credits}}));
  }
  if (r.chemin == "/synchro/paquets") {
    if (r.methode == "GET") {
      const std::uint64_t apres = apres_de(r.requete);
      // These pages come before the stored packets and ignore them. Each is numbered apres + 1 and
      // announces more, so a client that follows the numbers keeps advancing until the count runs
      // out.
      if (pages_hostiles_servies_ < pages_hostiles_) {
        ++pages_hostiles_servies_;
        std::string page = R"({"paquets":[{"numero":)" + std::to_string(apres + 1) + R"(,"donnees":")";
        page += paquet_hostile_;
        page += R"(","appareil":)" + json::ecrire(json::Json(appareil_hostile_)) + R"(}],"suite":true})";
        return ReponseScriptee::json(std::move(page));
      }
      // Written as text: a page of pictures runs to hundreds of megabytes, which a document would
      // hold twice more.
      std::vector<const PaquetNuage*> page;
      std::size_t octets = 0;
      bool suite = false;
      for (const auto& p : paquets_) {
        // Relies on paquets_ being in ascending order, which appending with a growing number
        // gives. More is announced only when a packet exists past a full page: with a page size of
        // 2 and packets 1 to 3, apres=0 gives 1 and 2 with suite true, apres=2 gives 3 with suite
        // false.
        if (p.numero <= apres) continue;
        if (page.size() == taille_page_) {
          suite = true;
          break;
        }
        // Pointers into paquets_ hold because verrou_ keeps the vector unchanged until the reply
        // is built.
        page.push_back(&p);
        octets += p.donnees.size() + p.appareil.size() + 64;
      }
      std::string corps;
      // Only a capacity guess: too small a value costs a regrowth, not a cut page.
      corps.reserve(octets + 32);
      corps += R"({"paquets":[)";
      for (const auto* p : page) {
        if (p != page.front()) corps += ',';
        corps += R"({"numero":)" + std::to_string(p->numero) + R"(,"donnees":)";
        ajouter_base64(corps, p->donnees);
        corps += R"(,"appareil":)";
        json::ajouter_texte(corps, p->appareil);
        corps += '}';
      }
      corps += suite ? "],\"suite\":true}" : "],\"suite\":false}";
      return ReponseScriptee::json(std::move(corps));
    }
    if (r.methode == "POST") {
      auto corps = json::lire(r.corps);
      if (!corps || !corps->is_object() || !(*corps)["appareil"].is_string() || !(*corps)["donnees"].is_string() ||
          !lire_base64_standard((*corps)["donnees"].get<std::string>()))
        return erreur(400, "paquet invalide");
      const std::uint64_t numero = ++dernier_numero_;
      paquets_.push_back({numero, (*corps)["appareil"].get<std::string>(), (*corps)["donnees"].get<std::string>()});
      return ReponseScriptee::json(json::ecrire(json::Json{{"numero", numero}}));
    }
    if (r.methode == "DELETE") {
      // dernier_numero_ is kept, so later packets still get numbers above what a client has
      // already read.
      paquets_.clear();
      return ReponseScriptee::json("{}");
    }
  }
  // Other methods on /synchro/paquets, such as PUT, fall through to here as well.
  return erreur(404, "inconnu");
}

}  // namespace zarn::test
