#pragma once
// Recorded speech as the Linux engine's microphone: Debian's test recording "go forward ten
// meters" (16 kHz mono 16-bit, pocketsphinx-testdata), then a second of silence, then nothing
// (each read waits its full time, as a quiet sound server would). Fed at once, or at the pace of
// a real microphone. Any samples may stand for the recording, silence included.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "serveur/dictee/reconnaisseur.hpp"

namespace zarn::dictee::essai {

inline const std::filesystem::path ENREGISTREMENT_PAROLE = "/usr/share/pocketsphinx/test/data/goforward.raw";
inline constexpr std::string_view TEXTE_ENREGISTRE = "go forward ten meters";

// The recording's samples; throws when the package is missing, so the test fails.
inline std::vector<std::int16_t> lire_enregistrement(const std::filesystem::path& chemin = ENREGISTREMENT_PAROLE) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) throw std::runtime_error("enregistrement absent : " + chemin.string() + " (paquet pocketsphinx-testdata)");
  std::vector<char> octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> r(octets.size() / 2);
  for (std::size_t i = 0; i < r.size(); ++i)
    r[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(octets[2 * i]) |
                                     (static_cast<std::uint8_t>(octets[2 * i + 1]) << 8));
  return r;
}

class SourceEnregistrement final : public SourceVoix {
 public:
  SourceEnregistrement(std::vector<std::int16_t> parole, bool temps_reel, std::size_t secondes_de_silence = 1)
      : echantillons_(std::move(parole)), temps_reel_(temps_reel), debut_(std::chrono::steady_clock::now()) {
    echantillons_.resize(echantillons_.size() + secondes_de_silence * TAUX_VOIX, 0);
  }

  ResultatMoteur<std::size_t> lire(std::span<std::int16_t> tampon, std::chrono::milliseconds attente) override {
    std::size_t fin = echantillons_.size();
    if (temps_reel_) {
      auto ecoule = std::chrono::steady_clock::now() - debut_;
      if (pos_ >= fin || disponibles(ecoule) <= pos_) {
        std::this_thread::sleep_for(attente);  // what a microphone does between fragments
        ecoule = std::chrono::steady_clock::now() - debut_;
      }
      fin = std::min(fin, disponibles(ecoule));
    } else if (pos_ >= fin) {
      std::this_thread::sleep_for(attente);
    }
    const std::size_t n = pos_ < fin ? std::min(tampon.size(), fin - pos_) : 0;
    std::copy_n(echantillons_.begin() + static_cast<std::ptrdiff_t>(pos_), n, tampon.begin());
    pos_ += n;
    return n;
  }

 private:
  static std::size_t disponibles(std::chrono::steady_clock::duration ecoule) {
    return static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::microseconds>(ecoule).count()) * TAUX_VOIX /
           1000000;
  }
  std::vector<std::int16_t> echantillons_;
  bool temps_reel_;
  std::chrono::steady_clock::time_point debut_;
  std::size_t pos_ = 0;
};

// A microphone that plays the recording anew at each session.
inline OuvrirSourceVoix micro_enregistre(bool temps_reel) {
  return [parole = lire_enregistrement(), temps_reel]() -> ResultatMoteur<std::unique_ptr<SourceVoix>> {
    return std::unique_ptr<SourceVoix>(std::make_unique<SourceEnregistrement>(parole, temps_reel));
  };
}

}  // namespace zarn::dictee::essai
