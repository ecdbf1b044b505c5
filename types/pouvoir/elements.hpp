#pragma once
// The elements of the older power model: branches, techniques, rules and the characters who use
// a system, with their stored form. The row's columns hold the ids; `donnees` holds the rest as
// compact JSON whose ids are written as 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "types/enregistrement.hpp"
#include "types/enumerations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

// What a rule says: what is impossible, a wanted exception, or how the system works.
enum class SorteRegle : std::uint8_t { Interdit, Exception, Loi };
template <>
struct TableCles<SorteRegle> {
  static constexpr std::string_view nom = "sorte_regle";
  static constexpr std::array<std::string_view, 3> cles{"interdit", "exception", "loi"};
};

struct Branche {
  std::int64_t id = 0;  // 0 in a request: a new branch (the same for every element)
  std::int64_t systeme_id = 0;
  std::string nom{};
  std::string description{};

  bool operator==(const Branche&) const = default;
};

struct Technique {
  std::int64_t id = 0;
  std::int64_t systeme_id = 0;
  std::optional<std::int64_t> branche_id{};
  std::string nom{};
  std::string effet{};
  std::string cout{};
  std::string limite{};
  std::uint32_t palier = 0;                 // the tier it requires
  std::optional<std::int64_t> vue_au{};     // the chapter in which the reader first sees it
  std::optional<std::int64_t> decide_au{};  // the chapter in which it wins a fight

  bool operator==(const Technique&) const = default;
};

struct Regle {
  std::int64_t id = 0;
  std::int64_t systeme_id = 0;
  std::string texte{};
  SorteRegle sorte = SorteRegle::Loi;

  bool operator==(const Regle&) const = default;
};

// A rise in power of a user.
struct Montee {
  std::optional<std::int64_t> chapitre{};
  std::uint32_t palier = 0;
  std::string raison{};

  bool operator==(const Montee&) const = default;
};

// A character sheet of the manga that uses a system.
struct Utilisateur {
  std::int64_t id = 0;
  std::int64_t systeme_id = 0;
  std::int64_t fiche_id = 0;
  std::optional<std::int64_t> branche_id{};
  std::uint32_t palier = 0;  // at the start
  std::vector<Montee> montees{};
  std::vector<std::int64_t> techniques{};

  bool operator==(const Utilisateur&) const = default;
};

// One element as a request names it: an object tagged by "genre".
using Element = std::variant<Branche, Technique, Utilisateur, Regle>;

json::Lu lire_valeur(const json::JsonOrdonne& valeur, Branche& branche);
json::Lu lire_valeur(const json::JsonOrdonne& valeur, Technique& technique);
json::Lu lire_valeur(const json::JsonOrdonne& valeur, Regle& regle);
json::Lu lire_valeur(const json::JsonOrdonne& valeur, Montee& montee);
json::Lu lire_valeur(const json::JsonOrdonne& valeur, Utilisateur& utilisateur);
json::Lu lire_valeur(const json::JsonOrdonne& valeur, Element& element);

// A row's record: what `donnees` reads as, or the empty record when it does not read (a rise
// that does not read empties the whole user); then the columns' ids in every case.
Branche branche_depuis_ligne(std::int64_t id, std::int64_t systeme_id, std::string_view donnees);
Technique technique_depuis_ligne(std::int64_t id, std::int64_t systeme_id, std::string_view donnees);
Regle regle_depuis_ligne(std::int64_t id, std::int64_t systeme_id, std::string_view donnees);
Utilisateur utilisateur_depuis_ligne(std::int64_t id, std::int64_t systeme_id, std::int64_t fiche_id,
                                     std::string_view donnees);

// The element's object with its ids as they are (the power-state body).
void champs_json(EcrivainJson& e, const Branche& b);
void champs_json(EcrivainJson& e, const Technique& t);
void champs_json(EcrivainJson& e, const Regle& r);
void champs_json(EcrivainJson& e, const Montee& m);
void champs_json(EcrivainJson& e, const Utilisateur& u);
// The stored `donnees`: the same object with id, systeme_id (and a user's fiche_id) at 0.
std::string donnees_element(const Element& element);

}  // namespace zarn
