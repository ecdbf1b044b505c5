#pragma once
// A packet's opened text, `[change, change…]`, read into changes.
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/synchro/changement.hpp"

namespace zarn::synchro {

// Appends the packet's changes to `sortie`, or gives why the packet is refused (the text
// `paquet_illisible` reports) and leaves `sortie` as it was. The changes of a well-formed packet
// are filled while the text is parsed, without a document of the whole packet; anything else
// (a key this build does not write, a key given twice, a wrong type, bad UTF-8…) is read again by
// the general reader and `lire_changement`'s rules, so that the result and the refusal stay theirs.
tl::expected<void, std::string> lire_paquet(std::string_view texte, std::vector<Changement>& sortie);

}  // namespace zarn::synchro
