#include "kit_test/faux_nuage.hpp"

#include <algorithm>

#include <boost/url/parse_query.hpp>

#include "noyau/secret.hpp"
#include "types/json.hpp"

namespace zarn::test {

namespace {

ReponseScriptee erreur(std::uint16_t statut, std::string_view texte) {
  return ReponseScriptee::json(json::ecrire(json::Json{{"erreur", texte}}), statut);
}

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

}  // namespace

FauxNuage::FauxNuage() {
  serveur_.par_defaut([this](const RequeteRecue& r) { return repondre(r); });
}

FauxNuage::~FauxNuage() { relacher(); }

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
  acces_expire_ = true;
}

void FauxNuage::refuser_renouvellement(bool refuser) {
  std::lock_guard l(verrou_);
  refuser_renouvellement_ = refuser;
}

void FauxNuage::injecter(PanneNuage panne) {
  std::lock_guard l(verrou_);
  pannes_.push_back(std::move(panne));
}

void FauxNuage::effacer_pannes() {
  std::lock_guard l(verrou_);
  pannes_.clear();
}

void FauxNuage::taille_page(std::size_t n) {
  std::lock_guard l(verrou_);
  taille_page_ = std::max<std::size_t>(n, 1);
}

std::vector<PaquetNuage> FauxNuage::paquets() const {
  std::lock_guard l(verrou_);
  return paquets_;
}

std::uint64_t FauxNuage::deposer(std::string appareil, std::string donnees_base64) {
  std::lock_guard l(verrou_);
  const std::uint64_t numero = ++dernier_numero_;
  paquets_.push_back({numero, std::move(appareil), std::move(donnees_base64)});
  return numero;
}

ReponseScriptee FauxNuage::controle(const RequeteRecue& r) {
  // Only what a process-level test cannot do in memory.
  auto corps = json::lire(r.corps.empty() ? "{}" : r.corps);
  if (!corps || !corps->is_object()) return erreur(400, "corps illisible");
  const auto& v = *corps;
  if (r.chemin == "/_faux/panne") {
    PanneNuage p;
    p.methode = v.value("methode", std::string("GET"));
    p.chemin = v.value("chemin", std::string("/synchro/paquets"));
    p.statut = static_cast<std::uint16_t>(v.value("statut", 500));
    p.corps = v.value("corps", p.corps);
    p.delai = std::chrono::milliseconds(v.value("delai_ms", 0));
    p.fermer = v.value("fermer", false);
    p.premier_seulement = v.value("premier_seulement", true);
    pannes_.push_back(std::move(p));
  } else if (r.chemin == "/_faux/effacer_pannes") {
    pannes_.clear();
  } else if (r.chemin == "/_faux/expirer") {
    acces_expire_ = true;
  } else if (r.chemin == "/_faux/page") {
    taille_page_ = std::max<std::size_t>(v.value("taille", std::size_t{100}), 1);
  } else if (r.chemin != "/_faux/etat") {
    return erreur(404, "contrôle inconnu");
  }
  return ReponseScriptee::json(
      json::ecrire(json::Json{{"acces", "acces-" + std::to_string(generation_)},
                              {"renouvellement", "renouvellement-" + std::to_string(generation_)},
                              {"paquets", paquets_.size()}}));
}

void FauxNuage::retenir() {
  std::lock_guard l(verrou_retenue_);
  retenu_ = true;
}

void FauxNuage::relacher() {
  {
    std::lock_guard l(verrou_retenue_);
    retenu_ = false;
  }
  retenue_cv_.notify_all();
}

ReponseScriptee FauxNuage::repondre(const RequeteRecue& r) {
  if (r.methode == "GET" && r.chemin == "/synchro/paquets") {
    std::unique_lock l(verrou_retenue_);
    retenue_cv_.wait(l, [&] { return !retenu_; });
  }
  std::lock_guard l(verrou_);
  if (r.chemin.starts_with("/_faux/")) {
    try {
      return controle(r);
    } catch (const json::Json::exception&) {
      return erreur(400, "contrôle mal formé");
    }
  }

  if (auto it = std::ranges::find_if(
          pannes_, [&](const PanneNuage& p) { return p.methode == r.methode && p.chemin == r.chemin; });
      it != pannes_.end()) {
    ReponseScriptee reponse = ReponseScriptee::json(it->corps, it->statut);
    reponse.delai = it->delai;
    reponse.fermer_sans_repondre = it->fermer;
    if (it->premier_seulement) pannes_.erase(it);
    return reponse;
  }

  if (r.methode == "POST" && r.chemin == "/compte/renouveler") {
    auto corps = json::lire(r.corps);
    const bool bon = corps && corps->is_object() &&
                     corps->value("renouvellement", std::string()) == "renouvellement-" + std::to_string(generation_);
    if (!bon || refuser_renouvellement_) return erreur(401, "renouvellement refusé");
    ++generation_;
    acces_expire_ = false;
    return ReponseScriptee::json(
        json::ecrire(json::Json{{"acces", "acces-" + std::to_string(generation_)},
                                {"renouvellement", "renouvellement-" + std::to_string(generation_)}}));
  }

  const std::string* autorisation = r.entete("authorization");
  if (!autorisation || acces_expire_ || *autorisation != "Bearer acces-" + std::to_string(generation_))
    return erreur(401, "jeton expiré");

  if (r.methode == "GET" && r.chemin == "/compte") {
    std::uint64_t octets = 0;
    for (const auto& p : paquets_) octets += p.donnees.size() / 4 * 3;
    return ReponseScriptee::json(json::ecrire(json::Json{{"email", email}, {"octets", octets}, {"credits", credits}}));
  }
  if (r.chemin == "/synchro/paquets") {
    if (r.methode == "GET") {
      const std::uint64_t apres = apres_de(r.requete);
      json::Json page = json::Json::array();
      std::size_t restants = 0;
      for (const auto& p : paquets_) {
        if (p.numero <= apres) continue;
        if (page.size() < taille_page_)
          page.push_back(json::Json{{"numero", p.numero}, {"donnees", p.donnees}, {"appareil", p.appareil}});
        else
          ++restants;
      }
      return ReponseScriptee::json(json::ecrire(json::Json{{"paquets", std::move(page)}, {"suite", restants > 0}}));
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
      paquets_.clear();
      return ReponseScriptee::json("{}");
    }
  }
  return erreur(404, "inconnu");
}

}  // namespace zarn::test
