/*
 * Keeps the dictation state behind small locks and processes what the engine reports before it is
 * broadcast. A start is noted with its instant, and the ready event takes it back to measure the
 * delay. Texts get their punctuation and blocking errors are remembered on the way, then the event
 * goes to the ring whatever its type.
 */
#include "serveur/dictee/hub.hpp"

#include <string>

#include "noyau/journal.hpp"
#include "types/ponctuation_dictee.hpp"

namespace zarn::dictee {

namespace {

constexpr std::string_view CIBLE = "zarn_serveur::dictee_native";

}  // namespace

void garder_mesure(std::vector<std::uint64_t>& liste, std::uint64_t ms) {
  // At 30 samples this erases from the front up to the last 29, so that the append brings the list
  // back to 30.
  if (liste.size() >= ECHANTILLONS_GARDES) liste.erase(liste.begin(), liste.end() - (ECHANTILLONS_GARDES - 1));
  liste.push_back(ms);
}

std::shared_ptr<HubDicteeNative> HubDicteeNative::creer(std::shared_ptr<MoteurNatif> moteur) {
  return std::shared_ptr<HubDicteeNative>(new HubDicteeNative(std::move(moteur)));
}

std::optional<std::string_view> HubDicteeNative::manque() const {
  std::lock_guard l(verrou_manque_);
  return manque_;
}

void HubDicteeNative::fixer_manque(std::optional<std::string_view> code) {
  std::lock_guard l(verrou_manque_);
  manque_ = code;
}

void HubDicteeNative::noter_appel(std::uint64_t session, std::chrono::steady_clock::time_point quand) {
  std::lock_guard l(verrou_appel_);
  appel_en_cours_ = {session, quand};
}

std::optional<std::pair<std::uint64_t, std::chrono::steady_clock::time_point>> HubDicteeNative::prendre_appel() {
  std::lock_guard l(verrou_appel_);
  // Reads and clears in one locked step, so a noted start yields one measure at most.
  return std::exchange(appel_en_cours_, std::nullopt);
}

std::string_view HubDicteeNative::langue_session() const {
  std::lock_guard l(verrou_langue_);
  return langue_session_;
}

void HubDicteeNative::fixer_langue_session(std::string_view langue) {
  std::lock_guard l(verrou_langue_);
  langue_session_ = langue;
}

RappelDictee HubDicteeNative::rappel() {
  // The engine may keep this callback, and the hub owns the engine: a shared pointer here could
  // form a cycle in which neither is freed.
  return [faible = weak_from_this()](EvenementDictee e) { relayer_evenement_natif(faible, std::move(e)); };
}

void relayer_evenement_natif(const std::weak_ptr<HubDicteeNative>& faible, EvenementDictee e) {
  auto hub = faible.lock();
  if (!hub) return;
  switch (e.type) {
    case TypeEvenement::Pret: {
      const auto appel = hub->prendre_appel();
      if (appel && appel->first == e.session) {
        const auto ecoule = std::chrono::steady_clock::now() - appel->second;
        const auto ms =
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ecoule).count());
        journal::info(CIBLE, "dictée intégrée : appel → écoute " + std::to_string(ms) + " ms (session " +
                                 std::to_string(e.session) + ")");
        hub->avec_mesures([&](Mesures& m) { garder_mesure(m.moteur_ecoute, ms); });
      }
      break;
    }
    case TypeEvenement::Final:
    case TypeEvenement::Fin:
      if (e.ms) {
        journal::info(CIBLE, "dictée intégrée : fin de parole → texte " + std::to_string(*e.ms) + " ms");
        hub->avec_mesures([&](Mesures& m) { garder_mesure(m.fin_texte, *e.ms); });
      }
      break;
    case TypeEvenement::Erreur:
      if (e.code) {
        journal::avert(CIBLE, "dictée intégrée : erreur " + *e.code);
        // These codes stay in `manque` after the event has passed; the others are logged and
        // relayed. nom_code_erreur supplies a view on a literal, since the event and its own
        // string are moved away below.
        if (*e.code == "moteur_absent" || *e.code == "langue_absente" || *e.code == "confidentialite")
          hub->fixer_manque(nom_code_erreur(*e.code));
      }
      break;
    case TypeEvenement::Partiel:
    case TypeEvenement::Niveau: break;
  }
  if ((e.type == TypeEvenement::Partiel || e.type == TypeEvenement::Final) && e.texte)
    e.texte = appliquer_ponctuation_dictee(*e.texte, hub->langue_session());
  hub->emetteur().envoyer(std::move(e));
}

}  // namespace zarn::dictee
