#pragma once
// A power system of a manga, its tiers, and the author's overall view of the manga's powers:
// the records and their stored JSON form (the `donnees` of pouvoir_systeme and pouvoir_vision).
// Stored texts are written compact with the keys in declaration order, and read leniently: a
// text that does not read as the record gives the default record. Every field of the power
// records has its default, so a record can be built naming only some fields.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/embleme.hpp"
#include "types/enregistrement.hpp"
#include "types/enumerations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

// The enumerations of a system. The last key of each is what any other text reads as.
enum class NatureSysteme : std::uint8_t { Magie, Discipline, Don, Technologie, Pacte, Autre };
template <>
struct TableCles<NatureSysteme> {
  static constexpr std::string_view nom = "nature_systeme";
  static constexpr std::array<std::string_view, 6> cles{"magie", "discipline", "don", "technologie", "pacte", "autre"};
};

enum class Durete : std::uint8_t { Dure, Douce, Melange };
template <>
struct TableCles<Durete> {
  static constexpr std::string_view nom = "durete";
  static constexpr std::array<std::string_view, 3> cles{"dure", "douce", "melange"};
};

enum class Acces : std::uint8_t { Appris, Objet, Contrat, Heredite, Inne };
template <>
struct TableCles<Acces> {
  static constexpr std::string_view nom = "acces";
  static constexpr std::array<std::string_view, 5> cles{"appris", "objet", "contrat", "heredite", "inne"};
};

enum class RelationPouvoirs : std::uint8_t { Meme, Distincts, Plusieurs, PasEncore };
template <>
struct TableCles<RelationPouvoirs> {
  static constexpr std::string_view nom = "relation_pouvoirs";
  static constexpr std::array<std::string_view, 4> cles{"meme", "distincts", "plusieurs", "pas_encore"};
};

struct Palier {
  std::string nom{};
  std::string condition{};  // what it takes to reach the tier

  bool operator==(const Palier&) const = default;
};

struct Systeme {
  std::int64_t id = 0;
  std::string nom{};
  NatureSysteme nature = NatureSysteme::Autre;
  Durete durete = Durete::Melange;
  std::vector<Acces> acces{};  // order kept, repeats allowed
  std::uint8_t couleur = 0;    // 0 to 5 once loaded from a row
  SchemaSysteme schema = SchemaSysteme::Flux;
  std::string resume{};
  std::string source{};
  std::string canal{};
  std::string effet{};
  std::string cout{};
  std::string limites{};
  std::string contre{};
  std::string progression{};
  std::string impact{};
  bool guide_fini = false;
  std::vector<Palier> paliers{};
  std::optional<std::int64_t> lore_id{};
  Embleme embleme{};

  bool operator==(const Systeme&) const = default;
};

struct Vision {
  RelationPouvoirs relation = RelationPouvoirs::PasEncore;
  std::string role{};
  std::string theme{};
  std::string ton{};
  bool fini = false;

  bool operator==(const Vision&) const = default;
};

json::Lu lire_valeur(const json::JsonOrdonne& valeur, Palier& palier);
json::Lu lire_valeur(const json::JsonOrdonne& valeur, Systeme& systeme);
json::Lu lire_valeur(const json::JsonOrdonne& valeur, Vision& vision);

// The record of a JSON text, or the reason it does not read.
tl::expected<Systeme, std::string> lire_systeme_json(std::string_view texte);
// A pouvoir_systeme row: the text's record, or the default one when it does not read; the
// columns' id and name win, and the colour is taken modulo 6.
Systeme systeme_depuis_ligne(std::int64_t id, std::string_view nom, std::string_view donnees);
// A stored vision; the default one when the text does not read.
Vision vision_depuis_texte(std::string_view donnees);

// The stored text, which is also the system's object in the power-state body.
void champs_json(EcrivainJson& e, const Systeme& systeme);
void champs_json(EcrivainJson& e, const Palier& palier);
void champs_json(EcrivainJson& e, const Vision& vision);
std::string ecrire_systeme_json(const Systeme& systeme);
std::string ecrire_vision_json(const Vision& vision);

// A stored system written again as a save writes it, when cleaning changes its emblem's picture
// (one an older version kept as it came); nothing when the picture stays, or the text does not read
// (nothing shows it then).
std::optional<std::string> systeme_stocke_nettoye(std::string_view donnees);

// The columns that hold emblems: a system's record, a branch's and a power sheet's emblem.
struct ColonneEmbleme {
  std::string_view table;
  std::string_view colonne;
};
inline constexpr std::array<ColonneEmbleme, 3> COLONNES_EMBLEMES{
    {{"pouvoir_systeme", "donnees"}, {"pouvoir_rubrique", "embleme"}, {"pouvoir_fiche", "embleme"}}};
// The stored text of one of these columns with its emblem's picture cleaned; nothing when it stays
// as it is, or for any other column. What every way in of stored rows (a receive, a project file,
// the start's cleaning of older rows) applies.
std::optional<std::string> texte_embleme_nettoye(std::string_view table, std::string_view colonne,
                                                 std::string_view texte);

// A nature from a text: a key, else autre.
NatureSysteme lire_nature(std::string_view texte);
// A frame or an outline from a text: exact keys only; the refusal lists the keys.
tl::expected<CadreEmbleme, std::string> lire_cadre(std::string_view texte);
tl::expected<ContourEmbleme, std::string> lire_contour(std::string_view texte);

}  // namespace zarn
