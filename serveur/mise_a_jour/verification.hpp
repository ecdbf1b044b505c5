#pragma once
// The update check: the stable manifest (and the test one on the test channel), signed with a
// platform, turned into the state the interface reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "serveur/mise_a_jour/moteur.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::maj {

using zarn::ecrire_json;
using zarn::to_json;

// The package a manifest offers to install.
struct PaquetTrouve {
  std::string version;
  std::uint32_t numero = 0;
  std::optional<std::string> notes;
  bool pret = false;  // already installed as the next package
  bool operator==(const PaquetTrouve&) const = default;
};

struct EtatMiseAJour {
  std::string actuelle;
  bool configuree = false;
  std::optional<Annonce> nouvelle;
  bool echec = false;
  bool installable = false;
  bool prete = false;
  std::optional<PaquetTrouve> paquet;
  bool passage_release = false;
  std::optional<std::string> adresse_refusee;  // the refused variable: no check goes anywhere
};

inline constexpr std::size_t TAILLE_MAX_MANIFESTE = 65536;
inline constexpr std::size_t TAILLE_MAX_SIGNATURE = 200;

// Strict Ed25519 over the bytes, the signature as canonical standard base64 of 64 bytes (trimmed
// first); false without a key.
bool verifier_signature(const MiseAJour& maj, std::string_view octets, std::string_view signature);

// One manifest fetched, signed with a platform, read and checked; else the failure text.
tl::expected<Annonce, std::string> verifier_manifeste(const MiseAJour& maj, const std::string& adresse);

// The whole check; never fails (a failure is `echec`).
EtatMiseAJour verifier_mises_a_jour(MiseAJour& maj);
// The state from a fetched (or stored) announcement, which the engine keeps.
EtatMiseAJour conclure_verification(MiseAJour& maj, const std::optional<Annonce>& annonce);

// A number above actif and prochain, and never refused.
bool peut_installer(const Registre& r, std::uint32_t numero);
// The announcement's package when the running version fits it and the store may take it.
std::optional<PaquetTrouve> offre_paquet(const MiseAJour& maj, const Annonce& annonce);

void champs_json(EcrivainJson& e, const PaquetTrouve& p);
void champs_json(EcrivainJson& ecr, const EtatMiseAJour& e);

}  // namespace zarn::maj
