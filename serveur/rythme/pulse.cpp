#include "serveur/rythme/pulse.hpp"

#include <optional>

#include "serveur/plateforme/capture_pulse.hpp"

namespace zarn::rythme {

namespace {

// Fragments of 10 ms: a beat reaches the detector within a block or so.
constexpr std::uint32_t OCTETS_FRAGMENT = TAUX_ECHANTILLONS / 100 * CANAUX * sizeof(float);
constexpr std::size_t OCTETS_TRAME = CANAUX * sizeof(float);

tl::unexpected<Erreur> erreur(const EchecPulse& e) { return tl::unexpected(Erreur::interne(e.texte)); }

class SourcePulse final : public SourceAudio {
 public:
  explicit SourcePulse(std::unique_ptr<CapturePulse> capture) : capture_(std::move(capture)) {}

  Resultat<std::uint32_t> prochain() override {
    if (tenu_) return tenu_->nombre;
    auto morceau = capture_->regarder();
    if (!morceau) return erreur(morceau.error());
    if (morceau->octets == 0) return 0u;  // nothing ready
    const auto trames = static_cast<std::uint32_t>(morceau->octets / OCTETS_TRAME);
    if (trames == 0) {  // less than a frame: nothing to read, but it must leave the stream
      capture_->liberer();
      return 0u;
    }
    // A hole in the stream (no data but a length) is that much silence.
    tenu_ = PaquetAudio{static_cast<const float*>(morceau->donnees), trames, morceau->donnees == nullptr};
    return trames;
  }

  Resultat<PaquetAudio> prendre() override {
    if (!tenu_) return tl::unexpected(Erreur::interne("aucun paquet prêt"));
    return *tenu_;
  }

  Resultat<void> rendre(std::uint32_t) override {
    if (!tenu_) return {};
    tenu_.reset();
    capture_->liberer();
    return {};
  }

  void arreter() override {}

 private:
  std::unique_ptr<CapturePulse> capture_;
  std::optional<PaquetAudio> tenu_;
};

}  // namespace

Resultat<std::unique_ptr<SourceAudio>> ouvrir_moniteur_pulse() {
  OptionsCapturePulse o;
  o.appareil = "@DEFAULT_MONITOR@";
  o.nom = "Rythme";
  o.taux = TAUX_ECHANTILLONS;
  o.canaux = CANAUX;
  o.octets_fragment = OCTETS_FRAGMENT;
  auto capture = CapturePulse::ouvrir(o);
  if (!capture) return erreur(capture.error());
  return std::unique_ptr<SourceAudio>(std::make_unique<SourcePulse>(std::move(*capture)));
}

}  // namespace zarn::rythme
