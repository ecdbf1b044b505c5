#pragma once
// Cloud dictation: a recorded clip to text through the engine in force, the open manga's names
// sent as hints and restored in the text, and the author's own key in the vault.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/base/base.hpp"
#include "serveur/communs/etat_dictee.hpp"
#include "serveur/dictee/hub.hpp"
#include "types/json.hpp"

namespace zarn::dictee {

inline constexpr std::size_t CLIP_MIN = 800;
inline constexpr std::size_t NOM_MAX_CARACTERES = 60;
inline constexpr std::size_t CLE_MIN = 16;
inline constexpr std::size_t CLE_MAX = 200;

// A refusal of the cloud dictation routes: its status and code ({"code": c, "message": c}).
struct RefusDictee {
  std::uint16_t statut;
  std::string_view code;
  bool operator==(const RefusDictee&) const = default;
};

// The manga's sheet names (by kind, then name), then its power systems, tree headings, tree
// sheets and techniques; blank, longer than 60 characters and repeated (case and surrounding
// spaces aside) names left out; at most 100, as stored.
Resultat<std::vector<std::string>> noms_du_manga(Connexion& c, std::int64_t manga_id);

// Each name given its stored written form where the text has it folded otherwise ("kaito," →
// "Kaïto,"); punctuation around it stays.
std::string caler_noms(std::string texte, const std::vector<std::string>& noms);

struct DemandeDictee {
  std::string audio;
  const std::string* type_contenu = nullptr;  // the Content-Type header, when sent
  std::string langue;                         // the query's, empty when absent
  std::optional<std::int64_t> manga;
};

// The whole clip-to-text path: engine, size, media type, language, names (a failure to gather
// them sends none), transcription, spoken punctuation, names, trim.
tl::expected<std::string, RefusDictee> dicter(const EtatDictee& etat, const BasePartagee& base, DemandeDictee demande);

// The author's key: trimmed, checked, made into an engine, stored, then in force.
tl::expected<void, RefusDictee> enregistrer_cle_dictee(EtatDictee& etat, std::string_view cle);
void effacer_cle_dictee(EtatDictee& etat);

// {"adresse_refusee","disponible","integre":{"manque","plateforme","present"},"source"}
json::JsonOrdonne etat_dictee(const EtatDictee& etat, const HubDicteeNative& hub);

}  // namespace zarn::dictee
