#include "serveur/rythme/pulse.hpp"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace zarn::rythme {

namespace {

// A server that does not answer must not hold the capture thread.
constexpr auto DELAI_CONNEXION = std::chrono::seconds(5);
// Fragments of 10 ms: a beat reaches the detector within a block or so.
constexpr std::uint32_t OCTETS_FRAGMENT = TAUX_ECHANTILLONS / 100 * CANAUX * sizeof(float);
constexpr std::size_t OCTETS_TRAME = CANAUX * sizeof(float);

class SourcePulse final : public SourceAudio {
 public:
  ~SourcePulse() override {
    if (boucle_) pa_threaded_mainloop_stop(boucle_);
    if (flux_) {
      pa_stream_disconnect(flux_);
      pa_stream_unref(flux_);
    }
    if (contexte_) {
      pa_context_disconnect(contexte_);
      pa_context_unref(contexte_);
    }
    if (boucle_) pa_threaded_mainloop_free(boucle_);
  }

  Resultat<void> ouvrir() {
    boucle_ = pa_threaded_mainloop_new();
    if (!boucle_) return tl::unexpected(Erreur::interne("boucle audio non créée"));
    contexte_ = pa_context_new(pa_threaded_mainloop_get_api(boucle_), "Zarn");
    if (!contexte_) return tl::unexpected(Erreur::interne("contexte audio non créé"));
    if (pa_context_connect(contexte_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return erreur_contexte();
    if (pa_threaded_mainloop_start(boucle_) < 0) return tl::unexpected(Erreur::interne("boucle audio non lancée"));
    Verrou v(boucle_);
    if (!attendre([&] {
          const auto e = pa_context_get_state(contexte_);
          return e == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(e);
        }))
      return tl::unexpected(Erreur::interne("le serveur de son ne répond pas"));
    if (pa_context_get_state(contexte_) != PA_CONTEXT_READY) return erreur_contexte();

    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, TAUX_ECHANTILLONS, CANAUX};
    flux_ = pa_stream_new(contexte_, "Rythme", &format, nullptr);
    if (!flux_) return erreur_contexte();
    pa_buffer_attr attributs{};
    attributs.maxlength = static_cast<std::uint32_t>(-1);
    attributs.fragsize = OCTETS_FRAGMENT;
    const auto drapeaux = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(flux_, "@DEFAULT_MONITOR@", &attributs, drapeaux) < 0) return erreur_contexte();
    if (!attendre([&] {
          const auto e = pa_stream_get_state(flux_);
          return e == PA_STREAM_READY || !PA_STREAM_IS_GOOD(e);
        }))
      return tl::unexpected(Erreur::interne("le flux de capture ne démarre pas"));
    if (pa_stream_get_state(flux_) != PA_STREAM_READY) return erreur_contexte();
    return {};
  }

  Resultat<std::uint32_t> prochain() override {
    Verrou v(boucle_);
    TRY(vivant());
    if (tenu_) return tenu_->nombre;
    const void* donnees = nullptr;
    std::size_t octets = 0;
    if (pa_stream_peek(flux_, &donnees, &octets) < 0) return erreur_contexte();
    if (octets == 0) return 0u;  // nothing ready
    const auto trames = static_cast<std::uint32_t>(octets / OCTETS_TRAME);
    if (trames == 0) {  // less than a frame: nothing to read, but it must leave the stream
      if (pa_stream_drop(flux_) < 0) return erreur_contexte();
      return 0u;
    }
    // A hole in the stream (no data but a length) is that much silence.
    tenu_ = PaquetAudio{static_cast<const float*>(donnees), trames, donnees == nullptr};
    return trames;
  }

  Resultat<PaquetAudio> prendre() override {
    if (!tenu_) return tl::unexpected(Erreur::interne("aucun paquet prêt"));
    return *tenu_;
  }

  Resultat<void> rendre(std::uint32_t) override {
    Verrou v(boucle_);
    if (!tenu_) return {};
    tenu_.reset();
    if (pa_stream_drop(flux_) < 0) return erreur_contexte();
    return {};
  }

  void arreter() override {}

 private:
  struct Verrou {
    explicit Verrou(pa_threaded_mainloop* b) : b(b) { pa_threaded_mainloop_lock(b); }
    ~Verrou() { pa_threaded_mainloop_unlock(b); }
    pa_threaded_mainloop* b;
  };

  // Polls under the lock, letting the loop run between looks; false when the time runs out.
  template <class Pret>
  bool attendre(Pret pret) {
    const auto fin = std::chrono::steady_clock::now() + DELAI_CONNEXION;
    while (!pret()) {
      if (std::chrono::steady_clock::now() >= fin) return false;
      pa_threaded_mainloop_unlock(boucle_);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      pa_threaded_mainloop_lock(boucle_);
    }
    return true;
  }

  Resultat<void> vivant() {
    if (pa_context_get_state(contexte_) != PA_CONTEXT_READY || pa_stream_get_state(flux_) != PA_STREAM_READY)
      return erreur_contexte();
    return {};
  }

  tl::unexpected<Erreur> erreur_contexte() const {
    const int code = contexte_ ? pa_context_errno(contexte_) : PA_ERR_UNKNOWN;
    return tl::unexpected(Erreur::interne(pa_strerror(code)));
  }

  pa_threaded_mainloop* boucle_ = nullptr;
  pa_context* contexte_ = nullptr;
  pa_stream* flux_ = nullptr;
  std::optional<PaquetAudio> tenu_;
};

}  // namespace

Resultat<std::unique_ptr<SourceAudio>> ouvrir_moniteur_pulse() {
  auto source = std::make_unique<SourcePulse>();
  TRY(source->ouvrir());
  return std::unique_ptr<SourceAudio>(std::move(source));
}

}  // namespace zarn::rythme
