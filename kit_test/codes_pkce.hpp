#pragma once
// The token endpoint's side of a PKCE sign-in, the same for every fake that hands out codes: each
// code remembers the S256 challenge of its sign-in link and what the fake ties to it, serves once,
// and is exchanged only with the verifier whose digest is that challenge. Also the OAuth token
// request's form and refusal, for the fakes that speak OAuth.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit_test/faux_serveur.hpp"
#include "noyau/secret.hpp"
#include "types/url.hpp"

namespace zarn::test {

// What a wrong verifier does to its code.
enum class RefusPkce {
  Consomme,  // the code goes, right or wrong
  Garde,     // the code stays for the right verifier (Google's endpoint)
};

template <class Donnees>
class CodesPkce {
 public:
  explicit CodesPkce(RefusPkce refus = RefusPkce::Consomme) : refus_(refus) {}

  // `defi` empty: any verifier passes (a code a test hands out without a sign-in link).
  void ajouter(std::string code, std::string defi, Donnees donnees) {
    codes_.push_back({std::move(code), std::move(defi), std::move(donnees)});
  }

  bool connu(std::string_view code) const { return std::ranges::find(codes_, code, &Entree::code) != codes_.end(); }

  // What the code stands for when the verifier matches its challenge; nothing for an unknown
  // code or a wrong verifier.
  std::optional<Donnees> echanger(std::string_view code, std::string_view verificateur) {
    const auto it = std::ranges::find(codes_, code, &Entree::code);
    if (it == codes_.end()) return std::nullopt;
    const bool bon = it->defi.empty() || egal_temps_constant(defi_pkce(verificateur), it->defi);
    if (!bon && refus_ == RefusPkce::Garde) return std::nullopt;
    Donnees donnees = std::move(it->donnees);
    codes_.erase(it);
    if (!bon) return std::nullopt;
    return donnees;
  }

 private:
  struct Entree {
    std::string code;
    std::string defi;
    Donnees donnees;
  };
  RefusPkce refus_;
  std::vector<Entree> codes_;
};

// {"error": erreur}, the OAuth refusal.
ReponseScriptee refus_oauth(std::string_view erreur, std::uint16_t statut = 400);

// The form of a token request; nothing unless it is application/x-www-form-urlencoded and reads.
std::optional<ParametresRequete> formulaire_oauth(const RequeteRecue& r);

// The value of the first pair named `nom`; empty when there is none.
std::string valeur_parametre(const ParametresRequete& parametres, std::string_view nom);

}  // namespace zarn::test
