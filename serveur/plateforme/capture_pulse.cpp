#include "serveur/plateforme/capture_pulse.hpp"

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <mutex>

namespace zarn {

namespace {

// A server that does not answer must not hold the capturing thread.
constexpr auto DELAI_CONNEXION = std::chrono::seconds(5);

}  // namespace

struct CapturePulse::Interne {
  pa_threaded_mainloop* boucle = nullptr;
  pa_context* contexte = nullptr;
  pa_stream* flux = nullptr;
  bool tenu = false;

  // Woken by the loop's thread on every change of state and every readable fragment.
  std::mutex m;
  std::condition_variable cv;
  std::uint64_t generation = 0;

  static void reveiller(void* soi) {
    auto* i = static_cast<Interne*>(soi);
    {
      std::lock_guard l(i->m);
      ++i->generation;
    }
    i->cv.notify_all();
  }
  static void sur_contexte(pa_context*, void* soi) { reveiller(soi); }
  static void sur_flux(pa_stream*, void* soi) { reveiller(soi); }
  static void sur_lecture(pa_stream*, std::size_t, void* soi) { reveiller(soi); }

  struct Verrou {
    explicit Verrou(pa_threaded_mainloop* b) : b(b) { pa_threaded_mainloop_lock(b); }
    ~Verrou() { pa_threaded_mainloop_unlock(b); }
    pa_threaded_mainloop* b;
  };

  std::uint64_t generation_actuelle() {
    std::lock_guard l(m);
    return generation;
  }
  void attendre_apres(std::uint64_t vue, std::chrono::steady_clock::time_point limite) {
    std::unique_lock l(m);
    cv.wait_until(l, limite, [&] { return generation != vue; });
  }

  // Waits, the loop's lock released, until `pret` holds or the time runs out.
  template <class Pret>
  bool attendre_que(Pret pret) {
    const auto limite = std::chrono::steady_clock::now() + DELAI_CONNEXION;
    for (;;) {
      const auto vue = generation_actuelle();
      {
        Verrou v(boucle);
        if (pret()) return true;
      }
      if (std::chrono::steady_clock::now() >= limite) return false;
      attendre_apres(vue, limite);
    }
  }

  tl::unexpected<EchecPulse> echec() const {
    const int code = contexte ? pa_context_errno(contexte) : PA_ERR_UNKNOWN;
    return tl::unexpected(EchecPulse{code, pa_strerror(code)});
  }
  static tl::unexpected<EchecPulse> echec(int code, std::string texte) {
    return tl::unexpected(EchecPulse{code, std::move(texte)});
  }

  tl::expected<void, EchecPulse> vivant() const {
    if (pa_context_get_state(contexte) != PA_CONTEXT_READY) {
      const int code = pa_context_errno(contexte);
      return echec(code == PA_OK ? PA_ERR_CONNECTIONTERMINATED : code,
                   pa_strerror(code == PA_OK ? PA_ERR_CONNECTIONTERMINATED : code));
    }
    if (pa_stream_get_state(flux) != PA_STREAM_READY) return echec();
    return {};
  }

  tl::expected<void, EchecPulse> ouvrir(const OptionsCapturePulse& o) {
    boucle = pa_threaded_mainloop_new();
    if (!boucle) return echec(PA_ERR_INTERNAL, "boucle audio non créée");
    contexte = pa_context_new(pa_threaded_mainloop_get_api(boucle), "Zarn");
    if (!contexte) return echec(PA_ERR_INTERNAL, "contexte audio non créé");
    pa_context_set_state_callback(contexte, &sur_contexte, this);
    const char* serveur = o.serveur ? o.serveur->c_str() : nullptr;
    if (pa_context_connect(contexte, serveur, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return echec();
    if (pa_threaded_mainloop_start(boucle) < 0) return echec(PA_ERR_INTERNAL, "boucle audio non lancée");
    if (!attendre_que([&] {
          const auto e = pa_context_get_state(contexte);
          return e == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(e);
        }))
      return echec(PA_ERR_TIMEOUT, "le serveur de son ne répond pas");
    {
      Verrou v(boucle);
      if (pa_context_get_state(contexte) != PA_CONTEXT_READY) return echec();
      const pa_sample_spec format{o.flottant ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE, o.taux, o.canaux};
      flux = pa_stream_new(contexte, o.nom.c_str(), &format, nullptr);
      if (!flux) return echec();
      pa_stream_set_state_callback(flux, &sur_flux, this);
      pa_stream_set_read_callback(flux, &sur_lecture, this);
      pa_buffer_attr attributs{};
      attributs.maxlength = static_cast<std::uint32_t>(-1);
      attributs.fragsize = o.octets_fragment ? o.octets_fragment : static_cast<std::uint32_t>(-1);
      const auto drapeaux =
          o.octets_fragment ? static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY) : PA_STREAM_NOFLAGS;
      if (pa_stream_connect_record(flux, o.appareil.c_str(), &attributs, drapeaux) < 0) return echec();
    }
    if (!attendre_que([&] {
          const auto e = pa_stream_get_state(flux);
          return e == PA_STREAM_READY || !PA_STREAM_IS_GOOD(e);
        }))
      return echec(PA_ERR_TIMEOUT, "le flux de capture ne démarre pas");
    Verrou v(boucle);
    if (pa_stream_get_state(flux) != PA_STREAM_READY) return echec();
    return {};
  }

  ~Interne() {
    if (boucle) pa_threaded_mainloop_stop(boucle);
    if (flux) {
      pa_stream_disconnect(flux);
      pa_stream_unref(flux);
    }
    if (contexte) {
      pa_context_disconnect(contexte);
      pa_context_unref(contexte);
    }
    if (boucle) pa_threaded_mainloop_free(boucle);
  }
};

CapturePulse::CapturePulse(std::unique_ptr<Interne> i) : i_(std::move(i)) {}
CapturePulse::~CapturePulse() = default;

tl::expected<std::unique_ptr<CapturePulse>, EchecPulse> CapturePulse::ouvrir(const OptionsCapturePulse& options) {
  auto i = std::make_unique<Interne>();
  if (auto ok = i->ouvrir(options); !ok) return tl::unexpected(ok.error());
  return std::unique_ptr<CapturePulse>(new CapturePulse(std::move(i)));
}

tl::expected<MorceauPulse, EchecPulse> CapturePulse::regarder() {
  Interne::Verrou v(i_->boucle);
  if (auto ok = i_->vivant(); !ok) return tl::unexpected(ok.error());
  MorceauPulse m;
  if (pa_stream_peek(i_->flux, &m.donnees, &m.octets) < 0) return i_->echec();
  i_->tenu = m.octets > 0;
  return m;
}

tl::expected<void, EchecPulse> CapturePulse::liberer() {
  Interne::Verrou v(i_->boucle);
  if (!i_->tenu) return {};
  i_->tenu = false;
  if (pa_stream_drop(i_->flux) < 0) return i_->echec();
  return {};
}

void CapturePulse::attendre(std::chrono::milliseconds delai) {
  const auto vue = i_->generation_actuelle();
  {
    Interne::Verrou v(i_->boucle);
    if (pa_stream_readable_size(i_->flux) > 0 || i_->vivant().has_value() == false) return;
  }
  i_->attendre_apres(vue, std::chrono::steady_clock::now() + delai);
}

}  // namespace zarn
