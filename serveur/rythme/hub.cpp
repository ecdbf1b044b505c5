#include "serveur/rythme/hub.hpp"

namespace zarn::rythme {

std::shared_ptr<HubRythme> HubRythme::creer(std::shared_ptr<MoteurRythme> moteur) {
  return std::shared_ptr<HubRythme>(new HubRythme(std::move(moteur)));
}

HubRythme::Abonnement HubRythme::abonner(std::uint8_t demander) {
  // Registered before the last state is read, so no state published in between is missed.
  auto recepteur = emetteur_.abonner();
  const std::string_view premier = dernier_etat();
  const bool relance = demander == 1 && (premier == ETAT_REFUSE || premier == ETAT_PERMISSION);
  if (moteur_) {
    std::lock_guard l(verrou_demarre_);
    if (!demarre_ || relance) {
      demarre_ = true;
      {
        std::lock_guard d(verrou_detecteur_);
        detecteur_.remettre_a_zero();
      }
      // The rappel holds the hub weakly: a hub gone answers "stop", and a capture thread never
      // keeps it alive beyond one signal.
      RappelRythme rappel = [faible = weak_from_this()](const SignalRythme& s) {
        auto hub = faible.lock();
        return hub ? hub->recevoir_signal(s) : false;
      };
      if (!moteur_->demarrer(demander == 1, std::move(rappel))) {
        // No thread to feed the hub: say so now, and let the next subscriber try again.
        demarre_ = false;
        publier(EvenementRythme::de_etat(ETAT_INDISPONIBLE));
      }
    }
  }
  return {std::move(recepteur), premier};
}

void HubRythme::publier(const EvenementRythme& e) {
  if (e.est_etat()) {
    std::lock_guard l(verrou_etat_);
    dernier_etat_ = e.etat;
  }
  emetteur_.envoyer(e);
}

bool HubRythme::garder_moteur() {
  if (emetteur_.abonnes() > 0) return true;
  demarre_ = false;
  return false;
}

bool HubRythme::recevoir_signal(const SignalRythme& s) {
  std::unique_lock l(verrou_demarre_);
  if (!demarre_) return false;
  if (const auto* fin = std::get_if<FinRythme>(&s)) {
    demarre_ = false;
    l.unlock();
    publier(EvenementRythme::de_etat(fin->etat));
    return false;
  }
  if (const auto* m = std::get_if<MesureRythme>(&s)) {
    DetectionRythme d;
    {
      std::lock_guard dl(verrou_detecteur_);
      d = detecteur_.mesurer(m->f0, m->f1, m->t);
    }
    if (d.etat) publier(*d.etat);
    if (d.bat) publier(*d.bat);
  }
  return garder_moteur();
}

std::string_view HubRythme::dernier_etat() const {
  std::lock_guard l(verrou_etat_);
  return dernier_etat_;
}

bool HubRythme::demarre() const {
  std::lock_guard l(verrou_demarre_);
  return demarre_;
}

}  // namespace zarn::rythme
