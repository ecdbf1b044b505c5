/*
 * Drives the built-in dictation engine held by the hub and keeps its timings. Each command that
 * calls the engine first handles its absence, and turns a std::exception into a code, an empty
 * value, false or silence. commencer_natif returns the session number that arreter_natif and
 * annuler_natif take. noter_mesure adds interface timings to the hub's lists, which lire_mesures
 * returns with their medians.
 */
#include "serveur/dictee/commandes.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "noyau/journal.hpp"

namespace zarn::dictee {

namespace {

constexpr std::string_view CIBLE = "zarn_serveur::dictee_native";

// The steady clock does not go back, so for a start already past the difference is not negative
// and the unsigned cast keeps its value.
std::uint64_t ms_depuis(std::chrono::steady_clock::time_point debut) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut).count());
}

}  // namespace

// An engine that throws is an engine that failed: the command still answers.
std::optional<std::string_view> prechauffer_natif(HubDicteeNative& hub, std::string_view langue) {
  const auto& moteur = hub.moteur();
  if (!moteur) return CODE_MOTEUR_ABSENT;
  const auto debut = std::chrono::steady_clock::now();
  std::optional<std::string_view> code;
  try {
    code = moteur->preparer(langue_moteur(langue));
  } catch (const std::exception&) {
    // This return comes before fixer_manque: after a throw, the hub keeps what it had noted.
    return CODE_ECHEC;
  }
  if (code) code = nom_code_erreur(*code);
  journal::info(CIBLE, "dictée intégrée (" + std::string(moteur->plateforme()) + ") préparée en " +
                           std::to_string(ms_depuis(debut)) + " ms : " + std::string(code ? *code : "prête"));
  // An empty code is passed on too: a successful preparation clears what an earlier one had noted.
  hub.fixer_manque(code);
  return code;
}

std::optional<std::uint64_t> commencer_natif(HubDicteeNative& hub, std::string_view langue) {
  const auto& moteur = hub.moteur();
  if (!moteur) return std::nullopt;
  const std::uint64_t session = hub.nouvelle_session();
  // The call time and the language are in the hub before the engine starts, so a callback arriving
  // during commencer finds them set.
  hub.noter_appel(session, std::chrono::steady_clock::now());
  const std::string_view code = langue_moteur(langue);
  hub.fixer_langue_session(code);
  try {
    moteur->commencer(session, code, hub.rappel());
  } catch (const std::exception&) {
    // The session number is spent all the same; the caller just gets none to stop or cancel.
    return std::nullopt;
  }
  return session;
}

// The caller learns nothing of the outcome: a missing engine and a throw both end quietly.
void arreter_natif(HubDicteeNative& hub, std::uint64_t session) {
  if (!hub.moteur()) return;
  try {
    hub.moteur()->arreter(session);
  } catch (const std::exception&) {
  }
}

void annuler_natif(HubDicteeNative& hub, std::uint64_t session) {
  if (!hub.moteur()) return;
  try {
    hub.moteur()->annuler(session);
  } catch (const std::exception&) {
  }
}

bool ouvrir_reglage_natif(HubDicteeNative& hub, std::string_view quoi) {
  if (!hub.moteur()) return false;
  try {
    return hub.moteur()->ouvrir_reglage(quoi);
  } catch (const std::exception&) {
    // False covers a missing engine, a throw and the engine's own refusal alike.
    return false;
  }
}

void noter_mesure(HubDicteeNative& hub, std::optional<std::uint64_t> appui_ecoute,
                  std::optional<std::uint64_t> fin_texte) {
  hub.avec_mesures([&](Mesures& m) {
    // The two timings are judged apart, so one may be kept without the other. A value at or above
    // the limit is ignored, not capped, and so does not weigh on the median.
    if (appui_ecoute && *appui_ecoute < MESURE_MAX_MS) {
      journal::info(CIBLE, "dictée intégrée : appui → écoute " + std::to_string(*appui_ecoute) + " ms (interface)");
      garder_mesure(m.appui_ecoute, *appui_ecoute);
    }
    if (fin_texte && *fin_texte < MESURE_MAX_MS) {
      journal::info(CIBLE, "dictée intégrée : « Terminer » → texte " + std::to_string(*fin_texte) + " ms (interface)");
      garder_mesure(m.fin_texte, *fin_texte);
    }
  });
}

// Taken by value, so sorting leaves the caller's order intact. An even count gives the upper
// middle value: 100, 200, 300, 400 gives index 2, so 300.
std::optional<std::uint64_t> mediane(std::vector<std::uint64_t> echantillons) {
  if (echantillons.empty()) return std::nullopt;
  std::sort(echantillons.begin(), echantillons.end());
  return echantillons[echantillons.size() / 2];
}

json::JsonOrdonne lire_mesures(HubDicteeNative& hub) {
  // The lambda returns a copy, so the details and the medians come from one snapshot, and the
  // sorting is done outside avec_mesures.
  const Mesures m = hub.avec_mesures([](const Mesures& m) { return m; });
  json::JsonOrdonne detail = {
      {"appui_ecoute", m.appui_ecoute}, {"fin_texte", m.fin_texte}, {"moteur_ecoute", m.moteur_ecoute}};
  return {
      {"appui_ecoute_mediane", mediane(m.appui_ecoute)},
      {"detail", std::move(detail)},
      {"fin_texte_mediane", mediane(m.fin_texte)},
      {"moteur_ecoute_mediane", mediane(m.moteur_ecoute)},
      {"plateforme", hub.moteur() ? std::string(hub.moteur()->plateforme()) : std::string()},
  };
}

}  // namespace zarn::dictee
