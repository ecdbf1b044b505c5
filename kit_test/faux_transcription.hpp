#pragma once
// Stand-in for the cloud transcription service on 127.0.0.1: POST /v1/audio/transcriptions
// answers {"text": <the text set>} (or a scripted fault), every request is recorded. The same fake
// runs as the program `faux_transcription` for the browser tests, which drive it through its
// "/_faux/..." control routes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit_test/faux_serveur.hpp"

namespace zarn::test {

inline constexpr std::string_view CHEMIN_TRANSCRIPTION = "/v1/audio/transcriptions";

struct PartieMultipart {
  std::string nom, entetes, valeur;
};
// The parts of a multipart body in order.
std::vector<PartieMultipart> decouper_multipart(const std::string& corps, const std::string& limite);
// The same as (name, value) pairs.
std::vector<std::pair<std::string, std::string>> parties_multipart(const std::string& corps, const std::string& limite);

// What a recorded transcription request carried: its language, the file part's media type and
// size, and, for a WAV file, its sample rate, channels and bits.
struct TranscriptionRecue {
  std::string langue;
  std::string type;
  std::size_t octets = 0;
  std::optional<std::uint32_t> frequence;
  std::uint16_t canaux = 0, bits = 0;
  bool autorisee = false;  // a bearer key came with it
};
TranscriptionRecue lire_transcription(const RequeteRecue& requete);

class FauxTranscription {
 public:
  FauxTranscription();
  std::string adresse() const { return serveur_.adresse(); }

  // Every later transcription answers this text.
  void transcrire(const std::string& texte);
  // Every later transcription answers this (a fault: a status, a body, a delay, a cut).
  void repondre(ReponseScriptee reponse);
  // In turn; the last one keeps answering.
  void repondre_suite(std::vector<ReponseScriptee> suite);

  // The transcription requests only (the control routes are left out).
  std::vector<RequeteRecue> requetes() const;
  std::size_t nombre_requetes() const { return requetes().size(); }
  void effacer_requetes() { serveur_.effacer_requetes(); }
  bool attendre_requetes(std::size_t n) const { return serveur_.attendre_requetes(n); }

  // The service hangs: later requests are recorded and go unanswered until liberer().
  void retenir() { serveur_.retenir(); }
  void liberer() { serveur_.liberer(); }

 private:
  FauxServeur serveur_;
};

}  // namespace zarn::test
