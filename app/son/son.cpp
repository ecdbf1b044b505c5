// The sound module: the capture streams of the machine's sound server (PulseAudio, or PipeWire
// through the same protocol, through the client library's threaded main loop), opened by the
// capture child (serveur/plateforme/capture_enfant.hpp), and the offline recogniser
// (PocketSphinx), behind the plain C table of serveur/plateforme/appel_son.hpp.
#include <pocketsphinx.h>
#include <pulse/pulseaudio.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "serveur/plateforme/appel_son.hpp"

namespace {

// A server that does not answer must not hold the capturing thread.
constexpr auto DELAI_CONNEXION = std::chrono::seconds(5);

// PA_OK, or the sound server's error number and its text (a static string).
struct Echec {
  int code = PA_OK;
  const char* texte = "";
  explicit operator bool() const { return code != PA_OK; }
};

int remplir(ZarnEchecSon* sortie, const Echec& e) {
  sortie->code = e.code;
  const std::size_t n = std::min(std::strlen(e.texte), sizeof sortie->texte - 1);
  std::memcpy(sortie->texte, e.texte, n);
  sortie->texte[n] = '\0';
  return e.code;
}

}  // namespace

struct ZarnCapture {
  pa_threaded_mainloop* boucle = nullptr;
  pa_context* contexte = nullptr;
  pa_stream* flux = nullptr;
  // The last fragment, copied out of the stream.
  std::vector<char> copie;

  // Woken by the loop's thread on every change of state and every readable fragment.
  std::mutex m;
  std::condition_variable cv;
  std::uint64_t generation = 0;

  static void reveiller(void* soi) {
    auto* i = static_cast<ZarnCapture*>(soi);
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

  Echec echec() const {
    const int code = contexte ? pa_context_errno(contexte) : PA_ERR_UNKNOWN;
    return Echec{code, pa_strerror(code)};
  }
  static Echec echec(int code, const char* texte) { return Echec{code, texte}; }

  Echec vivant() const {
    if (pa_context_get_state(contexte) != PA_CONTEXT_READY) {
      const int code = pa_context_errno(contexte);
      return echec(code == PA_OK ? PA_ERR_CONNECTIONTERMINATED : code,
                   pa_strerror(code == PA_OK ? PA_ERR_CONNECTIONTERMINATED : code));
    }
    if (pa_stream_get_state(flux) != PA_STREAM_READY) return echec();
    return {};
  }

  Echec ouvrir(const ZarnOptionsCapture& o) {
    boucle = pa_threaded_mainloop_new();
    if (!boucle) return echec(PA_ERR_INTERNAL, "boucle audio non créée");
    contexte = pa_context_new(pa_threaded_mainloop_get_api(boucle), "Zarn");
    if (!contexte) return echec(PA_ERR_INTERNAL, "contexte audio non créé");
    pa_context_set_state_callback(contexte, &sur_contexte, this);
    const char* serveur = o.serveur;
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
      flux = pa_stream_new(contexte, o.nom, &format, nullptr);
      if (!flux) return echec();
      pa_stream_set_state_callback(flux, &sur_flux, this);
      pa_stream_set_read_callback(flux, &sur_lecture, this);
      pa_buffer_attr attributs{};
      attributs.maxlength = static_cast<std::uint32_t>(-1);
      attributs.fragsize = o.octets_fragment ? o.octets_fragment : static_cast<std::uint32_t>(-1);
      const auto drapeaux =
          o.octets_fragment ? static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY) : PA_STREAM_NOFLAGS;
      if (pa_stream_connect_record(flux, o.appareil, &attributs, drapeaux) < 0) return echec();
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

  ~ZarnCapture() {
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

namespace {

ZarnCapture* capture_ouvrir(const ZarnOptionsCapture* options, ZarnEchecSon* echec) {
  auto* c = new (std::nothrow) ZarnCapture();
  if (!c) {
    remplir(echec, Echec{PA_ERR_INTERNAL, "mémoire épuisée"});
    return nullptr;
  }
  if (const Echec e = c->ouvrir(*options)) {
    remplir(echec, e);
    delete c;
    return nullptr;
  }
  return c;
}

void capture_fermer(ZarnCapture* c) { delete c; }

int capture_regarder(ZarnCapture* c, const void** donnees, std::size_t* octets, ZarnEchecSon* echec) {
  *donnees = nullptr;
  *octets = 0;
  ZarnCapture::Verrou v(c->boucle);
  if (const Echec e = c->vivant()) return remplir(echec, e);
  const void* lu = nullptr;
  std::size_t n = 0;
  if (pa_stream_peek(c->flux, &lu, &n) < 0) return remplir(echec, c->echec());
  if (n == 0) return 0;
  // A peeked fragment is the server's shared memory: when the server goes, the loop frees it under
  // its lock and first waits for every holder to let go, so one held past the lock (by a reader
  // that needs the lock to drop it) would stop both for good. It is copied and dropped at once.
  if (lu) c->copie.assign(static_cast<const char*>(lu), static_cast<const char*>(lu) + n);
  if (pa_stream_drop(c->flux) < 0) return remplir(echec, c->echec());
  *donnees = lu ? c->copie.data() : nullptr;
  *octets = n;
  return 0;
}

void capture_attendre(ZarnCapture* c, std::int64_t millisecondes) {
  const auto vue = c->generation_actuelle();
  {
    ZarnCapture::Verrou v(c->boucle);
    if (pa_stream_readable_size(c->flux) > 0 || c->vivant()) return;
  }
  c->attendre_apres(vue, std::chrono::steady_clock::now() + std::chrono::milliseconds(millisecondes));
}

}  // namespace

struct ZarnDecodeur {
  ps_decoder_t* d = nullptr;
  bool ouvert = false;
  ~ZarnDecodeur() {
    if (ouvert) ps_end_utt(d);
    ps_free(d);
  }
};

namespace {

ZarnDecodeur* decodeur_creer(const char* acoustique, const char* langage, const char* dictionnaire) {
  // The library writes its progress to stderr unless told otherwise, process-wide.
  static std::once_flag silence;
  std::call_once(silence, [] { err_set_logfp(nullptr); });
  cmd_ln_t* config =
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustique, "-lm", langage, "-dict", dictionnaire, nullptr);
  if (!config) return nullptr;
  ps_decoder_t* d = ps_init(config);
  cmd_ln_free_r(config);  // the decoder holds its own reference
  if (!d) return nullptr;
  auto* r = new (std::nothrow) ZarnDecodeur();
  if (!r) {
    ps_free(d);
    return nullptr;
  }
  r->d = d;
  return r;
}

void decodeur_liberer(ZarnDecodeur* r) { delete r; }

int decodeur_commencer(ZarnDecodeur* r) {
  if (ps_start_utt(r->d) < 0) return -1;
  r->ouvert = true;
  return 0;
}

int decodeur_traiter(ZarnDecodeur* r, const std::int16_t* echantillons, std::size_t nombre, int* en_parole) {
  if (ps_process_raw(r->d, echantillons, nombre, FALSE, FALSE) < 0) return -1;
  *en_parole = ps_get_in_speech(r->d) != 0;
  return 0;
}

int decodeur_finir(ZarnDecodeur* r) {
  if (!r->ouvert) return 0;
  r->ouvert = false;
  return ps_end_utt(r->d) < 0 ? -1 : 0;
}

const char* decodeur_hypothese(ZarnDecodeur* r) {
  std::int32_t score = 0;
  return ps_get_hyp(r->d, &score);
}

constexpr ZarnModuleSon TABLE{.version = ZARN_SON_VERSION,
                              .capture_ouvrir = capture_ouvrir,
                              .capture_fermer = capture_fermer,
                              .capture_regarder = capture_regarder,
                              .capture_attendre = capture_attendre,
                              .decodeur_creer = decodeur_creer,
                              .decodeur_liberer = decodeur_liberer,
                              .decodeur_commencer = decodeur_commencer,
                              .decodeur_traiter = decodeur_traiter,
                              .decodeur_finir = decodeur_finir,
                              .decodeur_hypothese = decodeur_hypothese};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZarnModuleSon* zarn_module_son() { return &TABLE; }
