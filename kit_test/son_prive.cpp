/*
 * Starts a script as a child process, reads the sound server's address from a line it prints, and
 * hands that address to each paplay it launches. Construction blocks until the line comes, so a
 * finished object can play at once. Separate functions compute a tone and write samples as a WAV
 * file for it.
 */
#include "kit_test/son_prive.hpp"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace zarn::test {

namespace fs = std::filesystem;

fs::path script_son_prive() { return fs::path(ZARN_KIT_TEST_DIR) / "son_prive.sh"; }

SonPrive::SonPrive() {
  demon_ = std::make_unique<Processus>(script_son_prive(), std::vector<std::string>{dossier_.chemin().string()},
                                       std::map<std::string, std::string>{});
  auto ligne = demon_->attendre_ligne("PULSE_SERVER=", std::chrono::seconds(30));
  if (!ligne) throw std::runtime_error("serveur de son privé non démarré : " + demon_->erreurs());
  serveur_ = ligne->substr(ligne->find('=') + 1);
}

SonPrive::~SonPrive() {
  // SIGTERM lets the script stop its daemon; the destructor's SIGKILL would orphan it.
  demon_->signaler(SIGTERM);
  // Members go in reverse order: the process first, then the folder it was given.
  demon_->attendre_fin(std::chrono::seconds(10));
}

std::unique_ptr<Processus> SonPrive::jouer(const fs::path& wav) const {
  return std::make_unique<Processus>("/usr/bin/paplay", std::vector<std::string>{"--server=" + serveur_, wav.string()},
                                     std::map<std::string, std::string>{});
}

namespace {

// Writes the low bytes of `v`, least significant first, whatever the host's order: 0x1234 on 2
// bytes gives 34 12.
void mot(std::ofstream& f, std::uint32_t v, int octets) {
  for (int i = 0; i < octets; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::vector<float> ton(double secondes, double frequence) {
  std::vector<float> trames(static_cast<std::size_t>(secondes * 48000) * 2);
  for (std::size_t i = 0; i < trames.size() / 2; ++i)
    trames[2 * i] = trames[2 * i + 1] =
        static_cast<float>(0.5 * std::sin(2 * M_PI * frequence * static_cast<double>(i) / 48000));
  return trames;
}

void ecrire_wav(const fs::path& chemin, const std::vector<float>& trames, unsigned taux) {
  std::ofstream f(chemin, std::ios::binary);
  const auto octets = static_cast<std::uint32_t>(trames.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own 8 bytes: 44 of header less 8 is 36.
  mot(f, 36 + octets, 4);
  f.write("WAVEfmt ", 8);
  mot(f, 16, 4);
  mot(f, 1, 2);  // PCM
  mot(f, 2, 2);  // stereo
  mot(f, taux, 4);
  mot(f, taux * 4, 4);
  mot(f, 4, 2);
  mot(f, 16, 2);
  f.write("data", 4);
  mot(f, octets, 4);
  for (float v : trames) {
    // Clamped because converting a float beyond int16_t's range is undefined; 1 becomes 32767 and
    // -1 becomes -32767.
    const float c = v > 1 ? 1 : (v < -1 ? -1 : v);
    mot(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(c * 32767)), 2);
  }
  if (!f) throw std::runtime_error("écriture de " + chemin.string());
}

}  // namespace zarn::test
