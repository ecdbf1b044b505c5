#pragma once
// The fold that lets a recovery phrase be typed without its accents: applied to a lower-cased
// word, it drops the combining marks U+0300 to U+036F and turns à â ä, ç, è é ê ë, î ï, ô ö and
// ù û ü into their plain letter; every other character stays. No two words of the French list
// fold alike (the build step that takes the list checks it).
#include <string>
#include <string_view>

namespace zarn::synchro {

std::string plier_mot_secours(std::string_view mot_minuscule);

}  // namespace zarn::synchro
