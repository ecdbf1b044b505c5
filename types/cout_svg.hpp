#pragma once
// What a cleaned SVG picture costs the page that draws it, estimated in one walk over its tree
// and the references between its elements, in bytes of the page's memory (see cout_svg.cpp for
// the weights and where they come from).
#include <cstdint>

#include <pugixml.hpp>
#include <tl/expected.hpp>

#include "types/image_svg.hpp"

namespace zarn {

// The estimate, or why the picture cannot be drawn within `budget`: a reference that holds itself,
// or the kind of drawing that weighs most once the budget is passed. Bounded by the tree: no walk
// keeps a stack of the document's depth, and every count stops past the budget.
tl::expected<std::uint64_t, RefusSvg> cout_du_dessin(const pugi::xml_node& racine, std::uint64_t budget);

}  // namespace zarn
