#pragma once
// The rhythm hub: turns an engine's measurements into states and beats and broadcasts them to
// every open rhythm stream. The first subscriber starts the engine; the engine stops at the first
// signal that finds nobody listening, and the next subscriber starts a new one.
//
// Lock order: `demarre_` is outer; the detector, the last state and the ring's own lock are taken
// inside it or alone, never the other way round.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "serveur/communs/anneau_diffusion.hpp"
#include "serveur/rythme/detecteur.hpp"
#include "serveur/rythme/evenement.hpp"

namespace zarn::rythme {

inline constexpr std::size_t PLACES_RYTHME = 64;

class HubRythme : public std::enable_shared_from_this<HubRythme> {
 public:
  // Without an engine the hub still answers: its streams carry the last state and keep-alives.
  static std::shared_ptr<HubRythme> creer(std::shared_ptr<MoteurRythme> moteur);

  struct Abonnement {
    AnneauDiffusion<EvenementRythme>::Abonne recepteur;
    std::string_view premier_etat;  // the last state, which the stream sends first
  };
  // `demander` is the stream's query value: 1 asks an engine waiting for the user's consent to
  // ask again.
  Abonnement abonner(std::uint8_t demander);

  void publier(const EvenementRythme& e);
  // The engine's rappel: true to go on, false to stop.
  bool recevoir_signal(const SignalRythme& s);

  std::string_view dernier_etat() const;
  bool demarre() const;

 private:
  explicit HubRythme(std::shared_ptr<MoteurRythme> moteur) : moteur_(std::move(moteur)) {}
  bool garder_moteur();  // under demarre_

  AnneauDiffusion<EvenementRythme> emetteur_{PLACES_RYTHME};
  const std::shared_ptr<MoteurRythme> moteur_;
  mutable std::mutex verrou_etat_;
  std::string_view dernier_etat_ = ETAT_SILENCE;
  std::mutex verrou_detecteur_;
  DetecteurRythme detecteur_;
  mutable std::mutex verrou_demarre_;
  bool demarre_ = false;
};

}  // namespace zarn::rythme
