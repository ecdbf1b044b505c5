#pragma once
// The music tokens: their vault entry, and the token request to the accounts service that both
// the first code exchange and every refresh go through.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "serveur/musique/etat.hpp"

namespace zarn::musique {

struct Jetons {
  std::string acces;
  std::string renouveau;
  std::uint64_t expire = 0;  // Unix seconds
};

// None when the entry is missing or is not exactly {acces: text, renouveau: text, expire: n >= 0}
// (a key given twice, a fraction or trailing text included). Never logs, never repairs.
std::optional<Jetons> lire_jetons_spotify(const EtatSpotify& etat);
// Compact {"acces","renouveau","expire"}; whether the vault took it.
bool ecrire_jetons_spotify(const EtatSpotify& etat, const Jetons& jetons);
std::string texte_jetons(const Jetons& jetons);

// key=value pairs joined by "&", values percent-encoded; keys are fixed words.
std::string corps_formulaire(const std::vector<std::pair<std::string_view, std::string_view>>& paires);

// A token can go into a header: visible ASCII only, so no CR/LF or space can split or extend it.
bool jeton_transmissible(std::string_view jeton);

// Why a token request gave no tokens.
enum class EchecJetons {
  HorsLigne,      // unreachable, timed out, or the service said it cannot answer now (429, 5xx)
  Refusee,        // any other 4xx: the grant or the client is refused
  Inutilisable,   // another status, or a reply without usable tokens
  AdresseRefusee  // the accounts service's address was refused: nothing sent
};
// "hors_ligne" for HorsLigne, "adresse_refusee" for AdresseRefusee, "connexion_echouee" otherwise.
std::string_view code_echec_jetons(EchecJetons e);

// POST <base_comptes>/api/token with the form. `secours`: the refresh token kept when the
// reply brings none. Stores nothing.
tl::expected<Jetons, EchecJetons> demander_jetons(const EtatSpotify& etat, const std::string& formulaire,
                                                  const std::optional<std::string>& secours);

}  // namespace zarn::musique
