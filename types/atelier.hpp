#pragma once
// Where an idea of the workshop's box is filed, and the two readers that suggest a place: the
// local keyword classifier (characters, scenes, then fixed keyword tables in six languages) and
// the reading of the one keyword the coach's model answers.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "types/enumerations.hpp"
#include "types/json.hpp"

namespace zarn {

// Not the story map's place: a place of the writing workshop.
enum class VersPlace : std::uint8_t { Etape, Personnage, Symbole, Scene, Monde, Fiche };
template <>
struct TableCles<VersPlace> {
  static constexpr std::string_view nom = "vers";
  static constexpr std::array<std::string_view, 6> cles{"etape", "personnage", "symbole", "scene", "monde", "fiche"};
};

// The seven step keys a place "etape" takes, compared byte for byte.
inline constexpr std::array<std::string_view, 7> CLES_ETAPES{"etapes.faiblesse", "etapes.desir",  "etapes.adversaire",
                                                             "etapes.plan",      "etapes.combat", "etapes.revelation",
                                                             "etapes.equilibre"};
bool cle_etape_connue(std::string_view cle);

struct PlaceAtelier {
  VersPlace vers = VersPlace::Monde;
  std::string etape;       // Etape: the step key
  std::int64_t cible = 0;  // Personnage, Scene, Fiche: the sheet or scene id

  static PlaceAtelier vers_etape(std::string cle) { return {VersPlace::Etape, std::move(cle), 0}; }
  static PlaceAtelier vers_id(VersPlace v, std::int64_t id) { return {v, {}, id}; }
  static PlaceAtelier sans_cible(VersPlace v) { return {v, {}, 0}; }
  bool operator==(const PlaceAtelier&) const = default;
};

// {"vers": …, "cible": …}; no "cible" for symbole and monde. The same bytes in one pass
// (types/json_direct.hpp), written by hand: once per idea of the workshop's box, megabytes a page.
void to_json(json::JsonOrdonne& j, const PlaceAtelier& p);
void ecrire_json(std::string& s, const PlaceAtelier& p);
// The same shape read back: "vers" and "cible" in either order, other keys ignored, or the array
// [vers, cible]. Null is no place. The refusal is worded in French.
tl::expected<std::optional<PlaceAtelier>, std::string> place_atelier_depuis_json(const json::Json& valeur);

struct PropositionRangement {
  PlaceAtelier place;
  std::string indice;  // what the suggestion rests on; empty for the coach
  bool par_l_ia = false;
  bool operator==(const PropositionRangement&) const = default;
};
// {"place","indice","par_l_ia"}; written by hand in one pass as the place is: once per idea of the box.
void to_json(json::JsonOrdonne& j, const PropositionRangement& p);
void ecrire_json(std::string& s, const PropositionRangement& p);

// A character sheet or a scene as the classifiers take it: id and name (or title) as stored.
using IdNom = std::pair<std::int64_t, std::string>;

// Lower case (ASCII, then the full mapping from U+00C0 on), then the Latin-1 accents folded to
// their plain letter, ß to s and the right single quotation mark to an apostrophe.
std::string replier_accents(std::string_view texte);

// The keyword classifier over one project's characters (by sheet id) and scenes (by rang, then
// id). Names and titles are folded once, when it is built, so a whole box is classified at the
// cost of its ideas; it reads the lists it was given, which must outlive it.
class ClasseurRangement {
 public:
  ClasseurRangement(std::span<const IdNom> personnages, std::span<const IdNom> scenes);
  ~ClasseurRangement();
  ClasseurRangement(const ClasseurRangement&) = delete;
  ClasseurRangement& operator=(const ClasseurRangement&) = delete;

  // Characters, then scenes, then symbol, step and world words: the first that matches.
  std::optional<PropositionRangement> proposer(std::string_view idee) const;

 private:
  struct Index;
  std::span<const IdNom> personnages_;
  std::span<const IdNom> scenes_;
  std::unique_ptr<Index> index_;
};

std::optional<PropositionRangement> proposer_rangement(std::string_view idee, std::span<const IdNom> personnages,
                                                       std::span<const IdNom> scenes);

// The first useful line of the coach's answer as a place: a step key, "personnage:<name>",
// "scene:<title>", "symbole" or "monde"; names and titles compared whole once folded. A model
// that answers one JSON object anyway is read by the first text among its members.
std::optional<PlaceAtelier> lire_reponse_rangement(std::string_view reponse, std::span<const IdNom> personnages,
                                                   std::span<const IdNom> scenes);

}  // namespace zarn
