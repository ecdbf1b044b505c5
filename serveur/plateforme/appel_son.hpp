#pragma once
// The boundary between the program and the sound module (zarn_son.so), which alone links the
// sound server's client library and the offline speech recogniser: a start that never captures
// sound nor dictates maps neither. Plain C types only, so that the module shares no library
// state with the program.
#include <cstddef>
#include <cstdint>

extern "C" {

// Raised whenever the layout below changes; the loader refuses a module of another version.
inline constexpr int ZARN_SON_VERSION = 2;

struct ZarnOptionsCapture {
  const char* appareil;  // "@DEFAULT_SOURCE@", "@DEFAULT_MONITOR@"…
  const char* nom;       // the stream's name
  int flottant;          // float32le, else signed 16-bit little-endian
  std::uint32_t taux;
  std::uint8_t canaux;
  std::uint32_t octets_fragment;  // 0 leaves it to the server
  const char* serveur;            // null: the one the environment names
};

// A failure of the sound server: its error number (PA_ERR_…) and its text.
struct ZarnEchecSon {
  int code;
  char texte[256];
};

struct ZarnCapture;
struct ZarnDecodeur;

struct ZarnModuleSon {
  int version;

  // Null on failure, `echec` filled.
  ZarnCapture* (*capture_ouvrir)(const ZarnOptionsCapture* options, ZarnEchecSon* echec);
  void (*capture_fermer)(ZarnCapture* capture);
  // 0 with the next fragment, taken from the stream (0 bytes when none is ready; no data with a
  // length is a hole) and valid until the next call, or the error number with `echec` filled.
  int (*capture_regarder)(ZarnCapture* capture, const void** donnees, std::size_t* octets, ZarnEchecSon* echec);
  void (*capture_attendre)(ZarnCapture* capture, std::int64_t millisecondes);

  // One recogniser over a model's three files; null when the model does not load.
  ZarnDecodeur* (*decodeur_creer)(const char* acoustique, const char* langage, const char* dictionnaire);
  void (*decodeur_liberer)(ZarnDecodeur* decodeur);
  // Each gives a negative number on failure.
  int (*decodeur_commencer)(ZarnDecodeur* decodeur);
  int (*decodeur_traiter)(ZarnDecodeur* decodeur, const std::int16_t* echantillons, std::size_t nombre, int* en_parole);
  int (*decodeur_finir)(ZarnDecodeur* decodeur);
  // The current hypothesis, valid until the next call on the recogniser; may be null.
  const char* (*decodeur_hypothese)(ZarnDecodeur* decodeur);
};

using ZarnTableSon = const ZarnModuleSon* (*)();
inline constexpr const char* ZARN_SYMBOLE_SON = "zarn_module_son";
inline constexpr const char* ZARN_NOM_MODULE_SON = "zarn_son.so";
}
