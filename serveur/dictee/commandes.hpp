#pragma once
// The commands of built-in dictation: warm-up, start, stop, cancel, the settings page, and the
// latency measures. None fails: every outcome is a reply that says what happened.
#include <cstdint>
#include <optional>
#include <string_view>

#include "serveur/dictee/hub.hpp"
#include "types/json.hpp"

namespace zarn::dictee {

inline constexpr std::uint64_t MESURE_MAX_MS = 60000;

// Nothing when ready, else the code that stops it ("moteur_absent" without an engine, which
// leaves `manque` alone); the result becomes `manque` otherwise.
std::optional<std::string_view> prechauffer_natif(HubDicteeNative& hub, std::string_view langue);
// The new session number; nothing without an engine (no number used up).
std::optional<std::uint64_t> commencer_natif(HubDicteeNative& hub, std::string_view langue);
void arreter_natif(HubDicteeNative& hub, std::uint64_t session);
void annuler_natif(HubDicteeNative& hub, std::uint64_t session);
bool ouvrir_reglage_natif(HubDicteeNative& hub, std::string_view quoi);
// The interface's own measures; 60 s or more is ignored.
void noter_mesure(HubDicteeNative& hub, std::optional<std::uint64_t> appui_ecoute,
                  std::optional<std::uint64_t> fin_texte);

// The upper middle sample once sorted; nothing for no sample.
std::optional<std::uint64_t> mediane(std::vector<std::uint64_t> echantillons);

// {"appui_ecoute_mediane","detail":{…},"fin_texte_mediane","moteur_ecoute_mediane","plateforme"}
json::JsonOrdonne lire_mesures(HubDicteeNative& hub);

}  // namespace zarn::dictee
