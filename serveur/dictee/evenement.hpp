#pragma once
// What a built-in dictation engine reports, as the event stream carries it, and the two small
// vocabularies around it: the engine's language codes and the error codes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::dictee {

enum class TypeEvenement : std::uint8_t { Pret, Partiel, Final, Niveau, Fin, Erreur };

std::string_view nom_type_evenement(TypeEvenement t);

struct EvenementDictee {
  std::uint64_t session = 0;
  TypeEvenement type = TypeEvenement::Pret;
  std::optional<std::string> texte;  // partiel, final
  std::optional<float> niveau;       // niveau, from 0 to 1
  std::optional<std::string> code;   // erreur
  std::optional<std::uint64_t> ms;   // final; fin when the engine measured it
  bool operator==(const EvenementDictee&) const = default;
};

// One line of JSON, keys in field order, absent fields left out; a level that is not finite is
// written null.
std::string json_evenement_dictee(const EvenementDictee& e);

// "fr", "en", "es", "pt", "de" or "it" from the interface's language: its first two bytes,
// ASCII-lower-cased; French for anything else, a text shorter than two bytes or one whose
// third byte continues a character.
std::string_view langue_moteur(std::string_view langue);

// The code of the vocabulary equal to the text byte for byte, else "echec".
std::string_view nom_code_erreur(std::string_view code);

inline constexpr std::string_view CODE_MOTEUR_ABSENT = "moteur_absent";
inline constexpr std::string_view CODE_ECHEC = "echec";

}  // namespace zarn::dictee
