#pragma once
// What the Linux dictation engine drives: the platform's recognisers (one per installed language
// model) and a voice source of 16 kHz mono 16-bit samples. The engine's logic sees only these, so
// tests run it with a scripted recogniser and a recording.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace zarn::dictee {

// A failure of the platform: a code of the error vocabulary, and what the log line says.
struct EchecMoteur {
  std::string_view code;
  std::string detail;
};

template <class T>
using ResultatMoteur = tl::expected<T, EchecMoteur>;

inline constexpr std::uint32_t TAUX_VOIX = 16000;

class SourceVoix {
 public:
  virtual ~SourceVoix() = default;
  // Up to `tampon.size()` samples, waiting at most `attente` for the first; 0 when none came.
  virtual ResultatMoteur<std::size_t> lire(std::span<std::int16_t> tampon, std::chrono::milliseconds attente) = 0;
};

// Opens the microphone for one session.
using OuvrirSourceVoix = std::function<ResultatMoteur<std::unique_ptr<SourceVoix>>()>;

// What the recogniser says after a piece of sound.
struct EtapeReconnaissance {
  bool en_parole = false;  // the voice detector hears speech
  std::string hypothese;   // the words of the current utterance so far
};

// One language's recogniser. An utterance runs from `commencer_enonce` to `finir_enonce`.
class Reconnaisseur {
 public:
  virtual ~Reconnaisseur() = default;
  virtual ResultatMoteur<void> commencer_enonce() = 0;
  virtual ResultatMoteur<EtapeReconnaissance> traiter(std::span<const std::int16_t> echantillons) = 0;
  // The utterance's final text (possibly empty).
  virtual ResultatMoteur<std::string> finir_enonce() = 0;
};

class Reconnaisseurs {
 public:
  virtual ~Reconnaisseurs() = default;
  // The language tags of the installed models, in the platform's order; read anew each time.
  virtual std::vector<std::string> langues() = 0;
  // A recogniser for one tag of `langues()`. Loading a model is slow: called on the worker only.
  virtual ResultatMoteur<std::unique_ptr<Reconnaisseur>> creer(std::string_view langue) = 0;
};

}  // namespace zarn::dictee
