#pragma once
// A private PulseAudio daemon for the audio tests (kit_test/son_prive.sh): its own runtime folder
// and socket, one null sink as the default output, stopped when the object goes. Give
// `environnement()` to the program under test; play sound into it with `jouer`.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"

namespace zarn::test {

class SonPrive {
 public:
  // Throws when the daemon does not answer: a test that needs sound fails, it never skips.
  SonPrive();
  ~SonPrive();
  SonPrive(const SonPrive&) = delete;
  SonPrive& operator=(const SonPrive&) = delete;

  // "unix:<socket>"
  const std::string& serveur() const { return serveur_; }
  // PULSE_SERVER, for a client of this daemon only.
  std::map<std::string, std::string> environnement() const { return {{"PULSE_SERVER", serveur_}}; }
  // paplay of a WAV file into the default output; the running player (wait for its end).
  std::unique_ptr<Processus> jouer(const std::filesystem::path& wav) const;
  const std::filesystem::path& dossier() const { return dossier_.chemin(); }

 private:
  RepertoireTemporaire dossier_;
  std::unique_ptr<Processus> demon_;
  std::string serveur_;
};

// kit_test/son_prive.sh in the source tree.
std::filesystem::path script_son_prive();

// A sine tone at half the full scale: interleaved stereo frames at 48 kHz.
std::vector<float> ton(double secondes, double frequence = 440);

// A 16-bit PCM WAV file of interleaved stereo frames in [-1, 1] at `taux` Hz.
void ecrire_wav(const std::filesystem::path& chemin, const std::vector<float>& trames, unsigned taux = 48000);

}  // namespace zarn::test
