/*
 * Reads the microphone from a PulseAudio capture and cuts its fragments to the size of the
 * caller's buffer. The function returned by ouvrir_micro_pulse opens a capture at each call and
 * wraps it as a voice source. Reading then looks at one fragment, copies from it, perhaps over
 * several calls, and releases it once used up.
 */
#include "serveur/dictee/micro_pulse.hpp"

#include <pulse/def.h>

#include <algorithm>
#include <cstring>

#include "serveur/plateforme/capture_pulse.hpp"

namespace zarn::dictee {

namespace {

// A twentieth of a second: 16000 / 20 = 800 samples, or 1600 bytes.
constexpr std::uint32_t OCTETS_FRAGMENT = TAUX_VOIX / 20 * sizeof(std::int16_t);

EchecMoteur echec(const EchecPulse& e) { return {code_erreur_pulse(e.code), "micro : " + e.texte}; }

class MicroPulse final : public SourceVoix {
 public:
  explicit MicroPulse(std::unique_ptr<CapturePulse> capture) : capture_(std::move(capture)) {}

  ResultatMoteur<std::size_t> lire(std::span<std::int16_t> tampon, std::chrono::milliseconds attente) override {
    const auto limite = std::chrono::steady_clock::now() + attente;
    std::size_t lus = 0;
    while (lus < tampon.size()) {
      auto m = capture_->regarder();
      if (!m) return tl::unexpected(echec(m.error()));
      if (m->octets == 0) {
        const auto reste = limite - std::chrono::steady_clock::now();
        // Waits only while nothing has been read; once some sound is in, a short result is
        // returned rather than held back.
        if (lus > 0 || reste <= std::chrono::steady_clock::duration::zero()) break;
        // Rounded up: a remainder below one millisecond would otherwise become a wait of 0 and the
        // loop would spin until the limit.
        capture_->attendre(std::chrono::ceil<std::chrono::milliseconds>(reste));
        continue;
      }
      // The fragment may be longer than the room left: take part of it, keep the rest held.
      const std::size_t dispo = (m->octets - deja_) / sizeof(std::int16_t);
      // With a 1600-byte fragment and room for 300 samples, 300 are copied and deja_ becomes 600,
      // which leaves 500 samples for the next pass.
      const std::size_t n = std::min(dispo, tampon.size() - lus);
      if (m->donnees)
        std::memcpy(tampon.data() + lus, static_cast<const char*>(m->donnees) + deja_, n * sizeof(std::int16_t));
      else
        std::fill_n(tampon.data() + lus, n, std::int16_t{0});  // a hole is silence
      lus += n;
      deja_ += n * sizeof(std::int16_t);
      if (m->octets - deja_ < sizeof(std::int16_t)) {
        deja_ = 0;
        capture_->liberer();
      }
    }
    return lus;
  }

 private:
  std::unique_ptr<CapturePulse> capture_;
  std::size_t deja_ = 0;  // bytes of the held fragment already read
};

}  // namespace

std::string_view code_erreur_pulse(int code) {
  switch (code) {
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY: return "micro_refuse";
    case PA_ERR_BUSY: return "micro_occupe";
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_NOENTITY:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_TIMEOUT:
    case PA_ERR_KILLED: return "micro_absent";
    default: return "echec";
  }
}

OuvrirSourceVoix ouvrir_micro_pulse(std::optional<std::string> serveur, std::filesystem::path programme) {
  return [serveur = std::move(serveur),
          programme = std::move(programme)]() -> ResultatMoteur<std::unique_ptr<SourceVoix>> {
    OptionsCapturePulse o;
    o.appareil = "@DEFAULT_SOURCE@";
    o.nom = "Dictée";
    o.flottant = false;
    o.taux = TAUX_VOIX;
    o.canaux = 1;
    o.octets_fragment = OCTETS_FRAGMENT;
    // Copied, not moved, so that the function can be called again for a later session.
    o.serveur = serveur;
    o.programme = programme;
    auto capture = CapturePulse::ouvrir(o);
    if (!capture) return tl::unexpected(echec(capture.error()));
    return std::unique_ptr<SourceVoix>(std::make_unique<MicroPulse>(std::move(*capture)));
  };
}

}  // namespace zarn::dictee
