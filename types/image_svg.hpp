#pragma once
// SVG pictures as Zarn keeps them: a picture that the page shows through a same-origin address
// can also be opened as a document, so what is stored must be unable to run anything or reach
// anything outside itself.
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace zarn {

// Why bytes are no picture Zarn keeps as SVG.
enum class RefusSvg {
  PasUnSvg,  // no well-formed XML document whose root is an svg element
  Entites,   // refused, and it declares entities: they are never expanded, so what they spell is lost
};

// The picture written again from its parsed tree, keeping only drawing: SVG elements (no script,
// no foreign content, no element of another namespace), no event attribute, no link or style that
// leads outside the document (only "#fragment" and embedded raster pictures), no document type,
// entity, processing instruction or comment. Nothing when the bytes are no well-formed XML
// document whose root is an svg element. Bounded by the input: the walk keeps no stack.
std::optional<std::string> assainir_svg(std::string_view octets);
// The same, with the reason of a refusal.
tl::expected<std::string, RefusSvg> assainir_svg_motive(std::string_view octets);

}  // namespace zarn
