#pragma once
// A generated-PCM capture source on a clock of the test's own: packets become ready as the clock
// advances, so a capture of several seconds runs in a few milliseconds.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serveur/rythme/source_audio.hpp"

namespace zarn::rythme::test {

class HorlogeFictive final : public HorlogeCapture {
 public:
  std::chrono::steady_clock::time_point maintenant() override { return debut_ + ecoule; }
  void dormir(std::chrono::milliseconds d) override {
    ecoule += d;
    dormes.push_back(d);
  }
  std::chrono::milliseconds ecoule{0};
  std::vector<std::chrono::milliseconds> dormes;

 private:
  std::chrono::steady_clock::time_point debut_ = std::chrono::steady_clock::now();
};

// Clicks at a tempo: 40 ms of a decaying 80 Hz tone every 60000 / bpm ms, silence between.
inline std::function<float(std::uint64_t)> clics(double bpm, double jusqua_s) {
  return [=](std::uint64_t trame) -> float {
    const double s = static_cast<double>(trame) / TAUX_ECHANTILLONS;
    if (s >= jusqua_s) return 0.0f;
    const double periode = 60.0 / bpm;
    const double dans = std::fmod(s, periode);
    if (dans >= 0.04) return 0.0f;
    return static_cast<float>(0.8 * std::exp(-dans * 60) * std::sin(2 * M_PI * 80 * dans));
  };
}

// What the attempts of one run share: the signal (by absolute frame) and the script of failures.
struct ScriptSource {
  std::function<float(std::uint64_t)> signal = [](std::uint64_t) { return 0.0f; };
  std::uint32_t taille_paquet = 480;          // 10 ms
  bool silencieux = false;                    // every packet flagged silent
  std::uint64_t silencieux_des = UINT64_MAX;  // packets from this frame on flagged silent
  bool aucun_paquet = false;                  // nothing ever ready
  // Per attempt (by index): the set-up fails, or the source fails after so many polls.
  std::vector<bool> ouverture_ratee;
  std::vector<int> panne_apres;
  bool toujours_ratee = false;
  int ouvertures = 0;
  int arrets = 0;
  std::uint64_t livrees = 0;  // frames handed out, all attempts together
};

class SourceGeneree final : public SourceAudio {
 public:
  SourceGeneree(ScriptSource& s, HorlogeFictive& h, int panne) : s_(s), h_(h), debut_(h.ecoule), panne_(panne) {}

  Resultat<std::uint32_t> prochain() override {
    if (panne_ >= 0 && sondages_++ >= panne_) return tl::unexpected(Erreur::interne("périphérique disparu"));
    if (s_.aucun_paquet) return 0u;
    const auto dues = static_cast<std::uint64_t>((h_.ecoule - debut_).count()) * (TAUX_ECHANTILLONS / 1000);
    return dues >= locales_ + s_.taille_paquet ? s_.taille_paquet : 0u;
  }
  Resultat<PaquetAudio> prendre() override {
    const std::uint32_t n = s_.taille_paquet;
    tampon_.resize(std::size_t{n} * CANAUX);
    const bool silence = s_.silencieux || s_.livrees >= s_.silencieux_des;
    for (std::uint32_t i = 0; i < n; ++i) {
      const float v = silence ? 9.0f : s_.signal(s_.livrees + i);  // 9: never read when silent
      tampon_[2 * i] = tampon_[2 * i + 1] = v;
    }
    return PaquetAudio{tampon_.data(), n, silence};
  }
  Resultat<void> rendre(std::uint32_t n) override {
    s_.livrees += n;
    locales_ += n;
    return {};
  }
  void arreter() override { ++s_.arrets; }

 private:
  ScriptSource& s_;
  HorlogeFictive& h_;
  std::chrono::milliseconds debut_;
  int panne_;
  int sondages_ = 0;
  std::uint64_t locales_ = 0;
  std::vector<float> tampon_;
};

inline OuvrirSourceAudio ouvrir_generee(ScriptSource& s, HorlogeFictive& h) {
  return [&s, &h]() -> Resultat<std::unique_ptr<SourceAudio>> {
    const auto i = static_cast<std::size_t>(s.ouvertures++);
    if (s.toujours_ratee || (i < s.ouverture_ratee.size() && s.ouverture_ratee[i]))
      return tl::unexpected(Erreur::interne("aucune sortie par défaut"));
    const int panne = i < s.panne_apres.size() ? s.panne_apres[i] : -1;
    return std::unique_ptr<SourceAudio>(std::make_unique<SourceGeneree>(s, h, panne));
  };
}

}  // namespace zarn::rythme::test
