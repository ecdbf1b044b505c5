/*
 * Runs speech recognition on one detached worker thread fed by a queue of commands. Starting,
 * stopping and cancelling post a command and return, while preparing waits on a promise for the
 * worker's answer. The worker serves waiting commands first and, while a session listens, reads
 * short pieces of sound, hands them to the recogniser and reports changes through the session's
 * callback. Recogniser, microphone and session state belong to the worker, so the lock covers just
 * the queue and its flags. Destroying the engine closes the queue, which the worker empties before
 * it ends.
 */
#include "serveur/dictee/moteur_linux.hpp"

#include <pthread.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <variant>

#include "noyau/journal.hpp"
#include "types/casse.hpp"

namespace zarn::dictee {

namespace {

constexpr std::string_view CIBLE = "zarn_serveur::dictee_linux";
constexpr std::string_view CODE_LANGUE_ABSENTE = "langue_absente";
constexpr std::string_view CODE_MICRO_ABSENT = "micro_absent";
// What the microphone already holds when a stop comes is still heard, up to this much.
constexpr std::size_t VIDAGE_MAX = 2 * TAUX_VOIX;

using Horloge = std::chrono::steady_clock;
using Reponse = std::promise<std::optional<std::string_view>>;

// The language views carried by commands come from etiquette_langue, which returns literals, so
// they stay valid on the worker's thread after the caller has returned.
struct Preparer {
  std::string_view langue;
  std::shared_ptr<Reponse> reponse;
};
struct Commencer {
  std::uint64_t session;
  std::string_view langue;
  RappelDictee rappel;
};
struct Arreter {
  std::uint64_t session;
};
struct Annuler {
  std::uint64_t session;
};
using Commande = std::variant<Preparer, Commencer, Arreter, Annuler>;

std::uint64_t ms_depuis(Horloge::time_point t) {
  const auto d = Horloge::now() - t;
  if (d.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

EvenementDictee evenement(std::uint64_t session, TypeEvenement type) {
  EvenementDictee e;
  e.session = session;
  e.type = type;
  return e;
}

char minuscule(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool egaux_sans_casse(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (minuscule(a[i]) != minuscule(b[i])) return false;
  return true;
}

}  // namespace

// Shared by the engine object and the worker, so that it outlives whichever of the two goes first.
// The engine sets `ferme`, the worker sets `fini`, both under `m`.
struct MoteurLinux::Canal {
  std::mutex m;
  std::condition_variable cv;
  std::deque<Commande> file;
  bool ferme = false;  // no sender any more
  bool fini = false;   // the worker has ended

  bool envoyer(Commande c) {
    {
      std::lock_guard l(m);
      if (ferme || fini) return false;
      file.push_back(std::move(c));
    }
    cv.notify_one();
    return true;
  }

  // The next command; with `bloquer`, waits for one. None with `termine` set: closed and empty.
  std::optional<Commande> prendre(bool bloquer, bool& termine) {
    std::unique_lock l(m);
    if (bloquer) cv.wait(l, [&] { return ferme || !file.empty(); });
    termine = false;
    if (!file.empty()) {
      auto c = std::move(file.front());
      file.pop_front();
      return c;
    }
    // Reached with an empty queue only, so commands posted before the closing are still carried
    // out.
    termine = ferme;
    return std::nullopt;
  }

  void finir() {
    std::lock_guard l(m);
    // Set under the same lock as the clearing, so no command can slip into a queue that nobody
    // will read again.
    fini = true;
    file.clear();  // a waiting `preparer` sees its reply channel closed
  }
};

namespace {

// The listening state: which session is reported, and the two instants its measures start from.
// Only the worker touches it (the recogniser reports on the worker's own thread), so no lock.
struct EtatEcoute {
  // Empty once the session has ended or been cancelled; the number below stays, and a late stop
  // for it then finds no one to report to.
  RappelDictee rappel;
  std::uint64_t session = 0;
  std::optional<Horloge::time_point> arret;
  std::optional<Horloge::time_point> derniere_hypothese;
};

struct ReconnaisseurPret {
  // The tag that was asked for, not the model chosen for it, so that the next request for the same
  // tag is recognised as ready.
  std::string langue;
  std::unique_ptr<Reconnaisseur> reconnaisseur;
};

// Exists just while the microphone is open: whether `ecoute_` holds a value is how the worker
// knows that it is listening.
struct Ecoute {
  std::unique_ptr<SourceVoix> source;
  Horloge::time_point derniere_parole;
  Horloge::time_point dernier_son;
  std::string hypothese;         // the latest reported, to report only changes
  std::size_t echantillons = 0;  // in the current utterance
  bool en_parole = false;
  // True between the recogniser's commencer_enonce and its finir_enonce, so that closing knows
  // whether an utterance still has to be finished.
  bool enonce_ouvert = true;
};

class Travailleur {
 public:
  Travailleur(std::shared_ptr<MoteurLinux::Canal> canal, std::shared_ptr<Reconnaisseurs> reconnaisseurs,
              OuvrirSourceVoix micro, ReglagesMoteurLinux reglages)
      : canal_(std::move(canal)),
        reconnaisseurs_(std::move(reconnaisseurs)),
        micro_(std::move(micro)),
        reglages_(reglages) {}

  void tourner() {
    for (;;) {
      bool termine = false;
      // Blocks only when idle. While listening it merely looks, and the loop then goes on to read
      // sound, so a new command waits for about one read and its recognition.
      auto c = canal_->prendre(!ecoute_, termine);
      if (c) {
        std::visit([this](auto& commande) { executer(commande); }, *c);
        continue;
      }
      if (termine) break;
      if (ecoute_) ecouter();
    }
    // Released without a word: nobody is left to report to.
    fermer_ecoute();
    // After fermer_ecoute, which may still need the recogniser to finish an open utterance.
    pret_.reset();
    canal_->finir();
  }

 private:
  void executer(Preparer& c) { c.reponse->set_value(preparer_reconnaisseur(c.langue)); }

  void executer(Commencer& c) {
    if (ecoute_) terminer_session(std::nullopt);  // the earlier session ends first
    // The callback is copied because `c.rappel` is used again below, for the ready event or the
    // error.
    etat_ = {c.rappel, c.session, std::nullopt, std::nullopt};
    auto echec = demarrer(c.langue);
    if (!echec) {
      c.rappel(evenement(c.session, TypeEvenement::Pret));
      return;
    }
    // Cleared before the error goes out: the session is over, and a stop that comes later for it
    // reports nothing.
    if (etat_.session == c.session) etat_.rappel = nullptr;
    auto e = evenement(c.session, TypeEvenement::Erreur);
    e.code = std::string(*echec);
    c.rappel(std::move(e));
  }

  void executer(const Arreter& c) {
    if (etat_.session != c.session || !etat_.rappel) return;
    etat_.arret = Horloge::now();
    if (!ecoute_) {  // nothing to stop: the end, unmeasured
      etat_.rappel(evenement(etat_.session, TypeEvenement::Fin));
      etat_.rappel = nullptr;
      return;
    }
    // The sound already captured is still heard, then the last final text and the end.
    std::array<std::int16_t, 1600> tampon{};
    std::size_t vide = 0;
    // Reads without waiting until the source is empty. The bound, 32000 samples or two seconds of
    // sound, keeps a source that fills as fast as it is read from delaying the stop without end.
    while (vide < VIDAGE_MAX) {
      auto n = ecoute_->source->lire(tampon, std::chrono::milliseconds(0));
      if (!n) return terminer_session(n.error());
      if (*n == 0) break;
      vide += *n;
      // On false the session has already been ended and `ecoute_` is empty, so nothing here may
      // touch it again.
      if (!nourrir(std::span(tampon.data(), *n))) return;
    }
    // Opens no new utterance, as the session ends next; the last final text thus precedes the
    // `fin` event.
    if (!finir_enonce(false)) return;
    terminer_session(std::nullopt);
  }

  void executer(const Annuler& c) {
    if (etat_.session != c.session) return;
    etat_.rappel = nullptr;  // nothing at all is reported for a cancelled session
    fermer_ecoute();
  }

  std::optional<std::string_view> preparer_reconnaisseur(std::string_view langue) {
    if (pret_ && pret_->langue == langue) return std::nullopt;
    if (pret_) {
      // The running session uses the recogniser about to be destroyed, so it has to end first.
      if (ecoute_) terminer_session(std::nullopt);
      pret_.reset();
    }
    const auto langues = reconnaisseurs_->langues();
    const auto choix = choisir_langue(langues, langue);
    if (!choix) {
      journal::avert(CIBLE, "dictée Linux : pas de modèle pour " + std::string(langue));
      return CODE_LANGUE_ABSENTE;
    }
    auto r = reconnaisseurs_->creer(langues[*choix]);
    if (!r) {
      journal::avert(CIBLE, "dictée Linux : reconnaisseur impossible (" + r.error().detail + ")");
      return r.error().code;
    }
    pret_ = ReconnaisseurPret{std::string(langue), std::move(*r)};
    return std::nullopt;
  }

  // Nothing on success, else the error code. `ecoute_` is filled only after recogniser, microphone
  // and utterance are all ready; on an earlier failure the local source is destroyed on return and
  // no session is left listening.
  std::optional<std::string_view> demarrer(std::string_view langue) {
    if (auto code = preparer_reconnaisseur(langue)) return code;
    auto source = micro_();
    if (!source) {
      journal::avert(CIBLE, "dictée Linux : " + source.error().detail);
      return source.error().code;
    }
    if (auto ok = pret_->reconnaisseur->commencer_enonce(); !ok) {
      journal::avert(CIBLE, "dictée Linux : " + ok.error().detail);
      return ok.error().code;
    }
    const auto maintenant = Horloge::now();
    ecoute_.emplace();
    ecoute_->source = std::move(*source);
    // Both clocks start now. Left at their default instant they could look like a very long
    // silence and end the session at the first read.
    ecoute_->derniere_parole = maintenant;
    ecoute_->dernier_son = maintenant;
    return std::nullopt;
  }

  void ecouter() {
    auto n = ecoute_->source->lire(tampon_, reglages_.attente_lecture);
    if (!n) return terminer_session(n.error());
    const auto maintenant = Horloge::now();
    if (*n == 0) {
      // No samples at all for too long is a failure of the microphone; samples without speech are
      // a silence, handled below as a normal end.
      if (maintenant - ecoute_->dernier_son > reglages_.muet_max)
        terminer_session(EchecMoteur{CODE_MICRO_ABSENT, "le micro ne donne plus de son"});
      return;
    }
    ecoute_->dernier_son = maintenant;
    if (!nourrir(std::span(tampon_.data(), *n))) return;
    // `maintenant` was taken before the recogniser ran, so speech just heard may be later than it;
    // the difference is then negative and the session goes on.
    if (!ecoute_->en_parole && maintenant - ecoute_->derniere_parole > reglages_.silence_max)
      terminer_session(std::nullopt);
  }

  // Hands sound to the recogniser and reports what changed; false when the session ended.
  bool nourrir(std::span<const std::int16_t> echantillons) {
    auto etape = pret_->reconnaisseur->traiter(echantillons);
    if (!etape) {
      terminer_session(etape.error());
      return false;
    }
    ecoute_->echantillons += echantillons.size();
    if (etape->hypothese != ecoute_->hypothese) {
      ecoute_->hypothese = etape->hypothese;
      sur_hypothese(etape->hypothese);
    }
    // Compared before the flag is updated: the utterance ends on the change from speech to no
    // speech, not on silence before the first word.
    const bool fin_de_parole = ecoute_->en_parole && !etape->en_parole;
    if (etape->en_parole) {
      ecoute_->en_parole = true;
      ecoute_->derniere_parole = Horloge::now();
    }
    // Milliseconds to samples, multiplied first to lose nothing: 1500 gives 1500 * 16000 / 1000 =
    // 24000. Speech without a pause is cut there into one final text, and a new utterance follows.
    const auto limite = static_cast<std::size_t>(reglages_.enonce_max.count()) * TAUX_VOIX / 1000;
    if (fin_de_parole || ecoute_->echantillons >= limite) return finir_enonce(true);
    return true;
  }

  bool finir_enonce(bool recommencer) {
    // Lowered before the call, so that if it fails, fermer_ecoute does not finish the same
    // utterance a second time.
    ecoute_->enonce_ouvert = false;
    auto texte = pret_->reconnaisseur->finir_enonce();
    if (!texte) {
      terminer_session(texte.error());
      return false;
    }
    sur_resultat(*texte);
    // Without this, a next utterance that begins with the same words would not count as a change
    // and would go unreported.
    ecoute_->hypothese.clear();
    ecoute_->en_parole = false;
    ecoute_->echantillons = 0;
    if (!recommencer) return true;
    if (auto ok = pret_->reconnaisseur->commencer_enonce(); !ok) {
      terminer_session(ok.error());
      return false;
    }
    ecoute_->enonce_ouvert = true;
    return true;
  }

  void sur_hypothese(const std::string& texte) {
    etat_.derniere_hypothese = Horloge::now();
    if (!etat_.rappel) return;
    auto e = evenement(etat_.session, TypeEvenement::Partiel);
    e.texte = texte;
    etat_.rappel(std::move(e));
  }

  void sur_resultat(const std::string& texte) {
    // Taken and cleared even when the text is then dropped, so that the next utterance never
    // measures from an old hypothesis. The delay runs from the last change of hypothesis to the
    // final text, and is 0 when there was none.
    const auto depuis = std::exchange(etat_.derniere_hypothese, std::nullopt);
    const std::uint64_t ms = depuis ? ms_depuis(*depuis) : 0;
    if (que_des_blancs(texte) || !etat_.rappel) return;
    auto e = evenement(etat_.session, TypeEvenement::Final);
    e.texte = texte;
    e.ms = ms;
    etat_.rappel(std::move(e));
  }

  // The listening ends: normally (`fin`, measured from the stop when there was one) or on a
  // failure (`erreur` with its code). Nothing more is reported for the session.
  void terminer_session(std::optional<EchecMoteur> echec) {
    fermer_ecoute();
    if (echec) {
      journal::avert(CIBLE, "dictée Linux : écoute interrompue (" + echec->detail + ")");
      if (etat_.rappel) {
        auto e = evenement(etat_.session, TypeEvenement::Erreur);
        e.code = std::string(echec->code);
        etat_.rappel(std::move(e));
      }
    } else if (etat_.rappel) {
      auto e = evenement(etat_.session, TypeEvenement::Fin);
      if (etat_.arret) e.ms = ms_depuis(*etat_.arret);
      etat_.rappel(std::move(e));
    }
    etat_.rappel = nullptr;
  }

  void fermer_ecoute() {
    if (!ecoute_) return;
    // Read before the reset, which destroys the flag.
    const bool ouvert = ecoute_->enonce_ouvert;
    ecoute_.reset();  // closes the microphone
    // The text is thrown away; the call is there to close the utterance, because the recogniser is
    // kept for the next session in the same language.
    if (ouvert && pret_) (void)pret_->reconnaisseur->finir_enonce();
  }

  std::shared_ptr<MoteurLinux::Canal> canal_;
  std::shared_ptr<Reconnaisseurs> reconnaisseurs_;
  OuvrirSourceVoix micro_;
  ReglagesMoteurLinux reglages_;
  EtatEcoute etat_;
  std::optional<ReconnaisseurPret> pret_;
  std::optional<Ecoute> ecoute_;
  std::array<std::int16_t, 1600> tampon_{};  // 100 ms
};

}  // namespace

std::string_view etiquette_langue(std::string_view langue) {
  if (langue == "en") return "en-US";
  if (langue == "es") return "es-ES";
  if (langue == "pt") return "pt-PT";
  if (langue == "de") return "de-DE";
  if (langue == "it") return "it-IT";
  return "fr-FR";
}

// Looks for the whole tag across the full list first, then for the same two first letters. With
// "en-GB" and "en-US" listed, "en-US" gives 1; with "en-GB" alone it gives 0.
std::optional<std::size_t> choisir_langue(const std::vector<std::string>& langues, std::string_view etiquette) {
  for (std::size_t i = 0; i < langues.size(); ++i)
    if (egaux_sans_casse(langues[i], etiquette)) return i;
  if (etiquette.size() < 2) return std::nullopt;
  // True when the first two bytes can be cut off without splitting a UTF-8 character, so that
  // substr compares whole letters.
  const auto frontiere = [](std::string_view t) {
    return t.size() == 2 || (t.size() > 2 && (static_cast<unsigned char>(t[2]) & 0xC0) != 0x80);
  };
  if (!frontiere(etiquette)) return std::nullopt;
  for (std::size_t i = 0; i < langues.size(); ++i)
    if (frontiere(langues[i]) && egaux_sans_casse(std::string_view(langues[i]).substr(0, 2), etiquette.substr(0, 2)))
      return i;
  return std::nullopt;
}

MoteurLinux::MoteurLinux(std::shared_ptr<Canal> canal) : canal_(std::move(canal)) {}

// Gives null when the system refuses a thread. The thread is never joined: it holds its own share
// of the channel and may run on after the engine object is gone.
std::shared_ptr<MoteurLinux> MoteurLinux::lancer(std::shared_ptr<Reconnaisseurs> reconnaisseurs, OuvrirSourceVoix micro,
                                                 ReglagesMoteurLinux reglages) {
  auto canal = std::make_shared<Canal>();
  try {
    std::thread([canal, reconnaisseurs = std::move(reconnaisseurs), micro = std::move(micro), reglages] {
      pthread_setname_np(pthread_self(), "zarn-dictee");
      Travailleur(canal, reconnaisseurs, micro, reglages).tourner();
    }).detach();
  } catch (const std::system_error& e) {
    journal::avert(CIBLE, "dictée Linux : fil non lancé", {{"erreur", e.what()}});
    return nullptr;
  }
  return std::make_shared<MoteurLinux>(std::move(canal));
}

// Does not wait for the worker, which still serves the queued commands and then closes the
// microphone. The flag is set under the lock so that a worker about to wait cannot miss it.
MoteurLinux::~MoteurLinux() {
  {
    std::lock_guard l(canal_->m);
    canal_->ferme = true;
  }
  canal_->cv.notify_all();
}

std::optional<std::string_view> MoteurLinux::preparer(std::string_view langue) {
  auto reponse = std::make_shared<Reponse>();
  auto attendue = reponse->get_future();
  // The command becomes the sole owner of the promise. If the worker ends and clears the queue,
  // the promise is destroyed unanswered and get() throws instead of waiting for ever.
  if (!canal_->envoyer(Preparer{etiquette_langue(langue), std::move(reponse)})) return CODE_ECHEC;
  try {
    return attendue.get();
  } catch (const std::future_error&) {  // the worker ended without replying
    return CODE_ECHEC;
  }
}

// The callback travels inside the command and runs on the worker's thread, so events may arrive
// before this call has returned.
void MoteurLinux::commencer(std::uint64_t session, std::string_view langue, RappelDictee rappel) {
  canal_->envoyer(Commencer{session, etiquette_langue(langue), std::move(rappel)});
}

void MoteurLinux::arreter(std::uint64_t session) { canal_->envoyer(Arreter{session}); }

void MoteurLinux::annuler(std::uint64_t session) { canal_->envoyer(Annuler{session}); }

bool MoteurLinux::ouvrir_reglage(std::string_view) { return false; }

}  // namespace zarn::dictee
