#pragma once
// Character references of the manuscript readers: 17 named references, and decimal and
// hexadecimal ones. One pass: a written character is never read again, so "&amp;lt;" gives
// "&lt;". Anything unrecognised stays as written.
#include <string>
#include <string_view>

namespace zarn {

std::string decoder_entites(std::string_view texte);
// The same, appended to `sortie` (the readers' hot path, without an intermediate copy).
void ajouter_entites_decodees(std::string& sortie, std::string_view texte);

}  // namespace zarn
