#pragma once
// One manuscript file's text cut into parts, chapters and scenes, with the book title the file
// shows. Headings are found by keywords (Chapitre 3, Partie II, Prologue), by number signs,
// or as a bare number alone on its line; scenes end at separator lines (* * *), at three blank
// lines in a narrative, or at a screenplay heading (INT. CUISINE) in a script. A text without
// headings longer than 6000 words is cut into chunks of about 3000.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/lecture/veille.hpp"
#include "types/import.hpp"

namespace zarn::manuscrit {

struct SceneDecoupee {
  std::string titre;  // empty unless a screenplay heading opened the scene
  std::string texte;  // trimmed, never empty

  bool operator==(const SceneDecoupee&) const = default;
};

struct ChapitreDecoupe {
  std::string titre;
  std::vector<SceneDecoupee> scenes;  // never empty
  std::optional<std::string> arc;     // the part the chapter belongs to

  bool operator==(const ChapitreDecoupe&) const = default;
};

struct Decoupage {
  std::vector<ChapitreDecoupe> chapitres;
  std::optional<std::string> titre;  // the book title found in the file
};

// A notes file gives nothing: its lines are read one by one instead. The watch counts the
// lines' bytes; a stop gives a result of no use.
Decoupage decouper(std::string_view nom_fichier, std::string_view texte, GenreFichier genre, const Veille& veille = {});

// The title a file's name gives: up to its last ".", with "_" and "-" as spaces, trimmed.
std::string titre_de_fichier(std::string_view nom);

// The number of leading "#" when a space follows them (leading white space ignored), else 0.
std::size_t niveau_diese(std::string_view ligne);
// A heading line without its "#" and the "*" around it, trimmed.
std::string titre_de_ligne(std::string_view ligne);
// Digits of any length, or up to 6 of the letters I V X L C D M, once the characters that are
// not letters or digits are taken off both ends.
bool est_numero(std::string_view mot);
// A scene separator: "#", "§", or three or more of # * - = _ ~ · • (white space ignored).
bool est_separateur(std::string_view ligne);
// A comic page mark: "Page 3", "Planche XII : le duel" (at most 40 characters).
bool est_marque_page(std::string_view ligne);
// The runs of characters that are not white space.
std::size_t nombre_de_mots(std::string_view texte);
// Every `c` removed from both ends.
std::string_view rogner_caractere(std::string_view texte, char32_t c);

// The lines of a text: cut at each line feed, a carriage return before it dropped; a final empty
// piece after a last line feed counts as a line. Views into the text.
std::vector<std::string_view> lignes_du_texte(std::string_view texte);

}  // namespace zarn::manuscrit
