/*
 * Reduces the sound of an audio source to energy measurements handed to a callback, on a detached
 * thread. demarrer launches the thread, boucle_capture repeats the attempts, and essai opens one
 * source and polls it for packets. Each packet is copied into the buffer of Capture and given back
 * to the source before traiter filters and sums it. A false answer from the callback ends the run,
 * whereas a source error only ends the attempt.
 */
#include "serveur/rythme/capture.hpp"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <vector>

#include "noyau/journal.hpp"

namespace zarn::rythme {

namespace {

constexpr std::string_view CIBLE = "zarn_serveur::rythme";

class HorlogeSysteme final : public HorlogeCapture {
 public:
  std::chrono::steady_clock::time_point maintenant() override { return std::chrono::steady_clock::now(); }
  void dormir(std::chrono::milliseconds duree) override { std::this_thread::sleep_for(duree); }
};

// An earlier t gives 0, as a negative difference would become a huge unsigned number.
std::uint64_t millisecondes_depuis(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t) {
  if (t < t0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t - t0).count());
}

enum class Fin { Arret, Echec };

// One Capture serves all the attempts of a run: t0 stays, while essai resets the buffer, the
// filter and the sums. The callback and the clock are only referenced and must outlive it.
struct Capture {
  const RappelRythme& rappel;
  HorlogeCapture& horloge;
  std::chrono::steady_clock::time_point t0;
  std::vector<float> tampon;
  float lp1 = 0, lp2 = 0, s0 = 0, s1 = 0;
  std::uint32_t compte = 0;
  bool bloc_fini = false;

  // False: the rappel asked to stop.
  bool traiter(std::uint32_t trames, std::uint64_t t) {
    const float a = COEFFICIENT_FILTRE;
    for (std::uint32_t i = 0; i < trames; ++i) {
      // Samples are interleaved in pairs, so the indexing holds only for two channels, averaged
      // here to mono.
      const float x = (tampon[2 * i] + tampon[2 * i + 1]) * 0.5f;
      // Two one-pole low-pass filters in a row. s0 sums the energy of their output, s1 that of the
      // unfiltered sound.
      lp1 = lp1 + a * (x - lp1);
      lp2 = lp2 + a * (lp1 - lp2);
      s0 = s0 + lp2 * lp2;
      s1 = s1 + x * x;
      // Blocks ignore packet borders. With packets of 480 frames, the third closes a block at 1116
      // and leaves 324 frames for the next one. Blocks closed by the same packet share its time.
      if (++compte == TRAMES_BLOC) {
        if (!rappel(MesureRythme{s0 / TRAMES_BLOC, s1 / TRAMES_BLOC, t})) return false;
        // Only the sums restart; the filter runs on across blocks, as the sound does.
        s0 = s1 = 0;
        compte = 0;
        bloc_fini = true;
      }
    }
    return true;
  }
};

// One set-up attempt and its capture. The error's text on a failure.
Fin essai(const OuvrirSourceAudio& ouvrir, Capture& c, std::string& erreur) {
  auto source = ouvrir();
  if (!source) {
    erreur = source.error().texte;
    return Fin::Echec;
  }
  SourceAudio& s = **source;
  const auto echec = [&](const Erreur& e) {
    erreur = e.texte;
    return Fin::Echec;
  };
  const auto arret = [&] {
    s.arreter();
    return Fin::Arret;
  };
  // A failed attempt may have stopped in mid-block, and its remains must not leak into this one.
  c.tampon.assign(std::size_t{TRAMES_TAMPON} * CANAUX, 0.0f);
  c.lp1 = c.lp2 = c.s0 = c.s1 = 0;
  c.compte = 0;
  c.bloc_fini = false;
  auto ti = c.horloge.maintenant();
  c.horloge.dormir(PAUSE_SONDAGE);
  for (;;) {
    auto pret = s.prochain();
    if (!pret) return echec(pret.error());
    if (*pret > 0) {
      auto paquet = s.prendre();
      if (!paquet) return echec(paquet.error());
      const std::uint32_t n = paquet->nombre;
      // Checked before the copy, which would otherwise run past the end of tampon.
      if (n > TRAMES_TAMPON) {
        (void)s.rendre(n);
        return echec(Erreur::interne("paquet de " + std::to_string(n) + " trames"));
      }
      // A silent packet's samples are not read, but its zeros still count as frames, so blocks
      // keep closing.
      if (paquet->silencieux)
        std::fill_n(c.tampon.begin(), std::size_t{n} * CANAUX, 0.0f);
      else
        std::copy_n(paquet->trames, std::size_t{n} * CANAUX, c.tampon.begin());
      // Given back before the processing, so a slow callback does not hold the source's packet.
      if (auto r = s.rendre(n); !r) return echec(r.error());
      if (n == 0) continue;
      if (!c.traiter(n, millisecondes_depuis(c.t0, c.horloge.maintenant()))) return arret();
      continue;
    }
    const auto maintenant = c.horloge.maintenant();
    // Reached only when no packet is ready. A block finished since the last such poll restarts the
    // 23 ms wait. Otherwise, with polls every 10 ms, the zero measurement goes out at the third
    // one, near 30 ms.
    if (c.bloc_fini) {
      ti = maintenant;
    } else if (maintenant - ti >= ATTENTE_MESURE_VIDE) {
      // Nothing plays: a zero measurement lets the state fall to "silence" and a listener that
      // left be noticed.
      ti = maintenant;
      if (!c.rappel(MesureRythme{0, 0, millisecondes_depuis(c.t0, maintenant)})) return arret();
    }
    c.bloc_fini = false;
    c.horloge.dormir(PAUSE_SONDAGE);
  }
}

}  // namespace

HorlogeCapture& horloge_systeme() {
  // Never destroyed: detached capture threads may still use it while the process exits.
  static auto* h = new HorlogeSysteme;
  return *h;
}

void boucle_capture(const OuvrirSourceAudio& ouvrir, HorlogeCapture& horloge, const RappelRythme& rappel) {
  Capture c{rappel, horloge, horloge.maintenant(), {}};
  for (int echecs = 0;; ++echecs) {
    std::string erreur;
    if (essai(ouvrir, c, erreur) == Fin::Arret) return;
    journal::debug(CIBLE, "rythme : capture interrompue (" + erreur + ")");
    // The count is never reset, even after a capture that ran for long. The sixth failure, with
    // echecs at 5, reports the end without another pause.
    if (echecs + 1 >= ESSAIS_MAX) {
      rappel(FinRythme{ETAT_INDISPONIBLE});
      return;
    }
    horloge.dormir(PAUSE_REPRISE);
    // No measurement is sent between attempts, so this call is how a departed listener is noticed.
    if (!rappel(EncoreRythme{})) return;
  }
}

bool MoteurCapture::demarrer(bool, RappelRythme rappel) {
  try {
    // The thread owns its copy of the opener and the callback, because once detached it may
    // outlive this object.
    std::thread([ouvrir = ouvrir_, rappel = std::move(rappel)] {
      pthread_setname_np(pthread_self(), "zarn-rythme");
      boucle_capture(ouvrir, horloge_systeme(), rappel);
    }).detach();
    // True only means that the thread started; later failures arrive through the callback.
    return true;
  } catch (const std::system_error& e) {
    journal::avert(CIBLE, "rythme : fil de capture non lancé", {{"erreur", e.what()}});
    return false;
  }
}

}  // namespace zarn::rythme
