// The fake update host as a program of its own, for the browser tests: prints one line
// "faux_hote_maj {"adresse":"http://127.0.0.1:<port>","cle":"<public key, base64>"}" and serves
// until SIGTERM or SIGINT, or until its standard input closes when that is a pipe (the test that
// started it ended, or died). Tests steer it with JSON bodies:
//   POST /_faux/publier  {"chemin", "corps", "signe"?}     a file (and its .sig when signed)
//   POST /_faux/paquet   {"chemin", "fichiers": {nom: texte}}  an interface package archive,
//                        signed; answers {"sha256", "sig"} for the manifest that announces it
//   POST /_faux/panne    {"chemin", "statut"?, "corps"?, "delai_ms"?, "premiere_seulement"?}
//   POST /_faux/retirer_panne {"chemin"}
//   GET  /_faux/demandes?chemin=/version.json          {"n": requests received for that path}
#include <sodium.h>

#include <iostream>

#include "kit_test/faux_hote_maj.hpp"
#include "kit_test/programme_faux.hpp"
#include "kit_test/zip.hpp"
#include "noyau/empreinte.hpp"
#include "types/json.hpp"
#include "types/url.hpp"

namespace {

using namespace zarn;
using namespace zarn::test;

std::string base64(const unsigned char* octets, std::size_t n) {
  std::string b64(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), octets, n, sodium_base64_VARIANT_ORIGINAL);
  b64.resize(b64.find('\0'));
  return b64;
}

ReponseScriptee refus(std::string texte) { return ReponseScriptee::texte(std::move(texte), 400); }

// The body as a JSON object with a text "chemin" starting with "/", or nothing.
std::optional<json::Json> lire_ordre(const RequeteRecue& q) {
  auto j = json::lire(q.corps);
  if (!j || !j->is_object() || !j->contains("chemin") || !(*j)["chemin"].is_string()) return std::nullopt;
  if (!(*j)["chemin"].get<std::string>().starts_with("/")) return std::nullopt;
  return std::move(*j);
}

void piloter(FauxHoteMaj& hote) {
  auto& s = hote.serveur();
  s.repondre_avec("POST", "/_faux/publier", [&hote](const RequeteRecue& q) {
    const auto j = lire_ordre(q);
    if (!j || !j->contains("corps") || !(*j)["corps"].is_string()) return refus("chemin et corps attendus");
    const auto chemin = (*j)["chemin"].get<std::string>();
    auto corps = (*j)["corps"].get<std::string>();
    if (j->value("signe", false))
      hote.publier_signe(chemin, std::move(corps));
    else
      hote.publier(chemin, std::move(corps));
    return ReponseScriptee::json("true");
  });
  s.repondre_avec("POST", "/_faux/paquet", [&hote](const RequeteRecue& q) {
    const auto j = lire_ordre(q);
    if (!j || !j->contains("fichiers") || !(*j)["fichiers"].is_object()) return refus("chemin et fichiers attendus");
    std::vector<std::pair<std::string, std::string>> entrees;
    for (const auto& [nom, texte] : (*j)["fichiers"].items()) {
      if (!texte.is_string()) return refus("fichiers : textes attendus");
      entrees.emplace_back(nom, texte.get<std::string>());
    }
    auto archive = zip_brut(entrees);
    json::JsonOrdonne r = {{"sha256", empreinte_hex(archive)}, {"sig", hote.signer(archive)}};
    hote.publier((*j)["chemin"].get<std::string>(), std::move(archive));
    return ReponseScriptee::json(json::ecrire(r));
  });
  s.repondre_avec("POST", "/_faux/panne", [&hote](const RequeteRecue& q) {
    const auto j = lire_ordre(q);
    if (!j) return refus("chemin attendu");
    PanneHote p;
    if (j->contains("statut")) p.statut = (*j)["statut"].get<std::uint16_t>();
    if (j->contains("corps")) p.corps = (*j)["corps"].get<std::string>();
    p.delai = std::chrono::milliseconds(j->value("delai_ms", 0));
    p.premiere_seulement = j->value("premiere_seulement", false);
    hote.panne((*j)["chemin"].get<std::string>(), p);
    return ReponseScriptee::json("true");
  });
  s.repondre_avec("POST", "/_faux/retirer_panne", [&hote](const RequeteRecue& q) {
    const auto j = lire_ordre(q);
    if (!j) return refus("chemin attendu");
    hote.retirer_panne((*j)["chemin"].get<std::string>());
    return ReponseScriptee::json("true");
  });
  s.repondre_avec("GET", "/_faux/demandes", [&hote](const RequeteRecue& q) {
    std::string chemin;
    if (auto lus = lire_requete(q.requete))
      for (const auto& [n, v] : *lus)
        if (n == "chemin") chemin = v;
    return ReponseScriptee::json(json::ecrire(json::JsonOrdonne{{"n", hote.demandes(chemin)}}));
  });
}

}  // namespace

int main() {
  const sigset_t arret = bloquer_arret();

  FauxHoteMaj hote;
  piloter(hote);
  const auto& cle = hote.cle_publique();
  json::JsonOrdonne ligne = {{"adresse", hote.adresse()}, {"cle", base64(cle.data(), cle.size())}};
  std::cout << "faux_hote_maj " << json::ecrire(ligne) << std::endl;

  attendre_arret(arret);
  return 0;
}
