#pragma once
// The two readers behind lire_carte_monde_json: the one-pass reader first, the strict reader
// when the first is not sure. Apart for the tests that hold them to the same records.
#include <optional>
#include <string_view>

#include <tl/expected.hpp>

#include "serveur/carte_monde/document.hpp"

namespace zarn::carte_monde {

// Builds the value first, then reads the records: every refusal and its wording come from here.
tl::expected<CarteMonde, RefusCarte> lire_carte_stricte(std::string_view texte);

// One pass straight into the records, for a document the strict reader would accept. Nothing
// when it is not sure (any refusal, a key written with an escape, a deep skipped value, a number
// at the edge of the range): the strict reader then answers.
std::optional<CarteMonde> lire_carte_directe(std::string_view texte);

}  // namespace zarn::carte_monde
