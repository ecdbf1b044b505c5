#pragma once
// The project's title and the author's profile answers as a few French lines for prompts, so
// that the model keeps the main choices in mind without repeating them back.
#include <string>

#include "noyau/base/lectures.hpp"

namespace zarn {

// "Manga : titre", then, when the finished profile gives at least one known answer, the header
// and one "- " line per answer; the tone line comes second (first when it is the only one).
std::string texte_profil_manga(const MangaLu& manga);

}  // namespace zarn
