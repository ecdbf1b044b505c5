#pragma once
// A fake update host on 127.0.0.1: the stable and test manifests, their signatures, interface
// package archives and installers, each file with faults on demand (status, body, delay, first
// request only, no length, a cut body, a redirect). It signs with an Ed25519 key pair of its own,
// made when it starts, whose public half the engine under test is given.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kit_test/faux_serveur.hpp"

namespace zarn::test {

struct PanneHote {
  std::optional<std::uint16_t> statut = std::nullopt;  // another status, the file's body kept unless `corps`
  std::optional<std::string> corps = std::nullopt;
  std::chrono::milliseconds delai{0};
  bool premiere_seulement = false;                        // the fault answers the first request only
  bool sans_longueur = false;                             // chunked: no length announced
  std::optional<std::uint64_t> longueur = std::nullopt;   // this Content-Length (larger than the body: cut short)
  std::optional<std::string> redirection = std::nullopt;  // 302 to this address
};

class FauxHoteMaj {
 public:
  FauxHoteMaj();

  std::string adresse() const { return serveur_.adresse(); }
  // The stable manifest's address: <adresse>/version.json.
  std::string manifeste() const { return adresse() + "/version.json"; }

  void publier(const std::string& chemin, std::string corps);
  // The file and its detached signature at chemin + ".sig".
  void publier_signe(const std::string& chemin, std::string corps);
  void panne(const std::string& chemin, PanneHote panne);
  void retirer_panne(const std::string& chemin);

  const std::array<unsigned char, 32>& cle_publique() const { return publique_; }
  // Standard base64 of the detached Ed25519 signature.
  std::string signer(std::string_view octets) const;

  // Requests received for that path (query left out).
  std::size_t demandes(const std::string& chemin) const;
  FauxServeur& serveur() { return serveur_; }

 private:
  ReponseScriptee repondre(const RequeteRecue& q);

  std::array<unsigned char, 32> publique_{};
  std::array<unsigned char, 64> secrete_{};
  mutable std::mutex verrou_;
  std::map<std::string, std::string> fichiers_;
  std::map<std::string, PanneHote> pannes_;
  std::map<std::string, std::size_t> compte_;
  FauxServeur serveur_;
};

}  // namespace zarn::test
