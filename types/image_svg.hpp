#pragma once
// SVG pictures as Zarn keeps them: a picture that the page shows through a same-origin address
// can also be opened as a document, so what is stored must be unable to run anything or reach
// anything outside itself, and must stay something a browser can draw without drowning the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace zarn {

// The most elements one picture may make the browser build: those it holds, plus the copy of its
// target's whole subtree that every `use` makes (the uses inside that copy making their own).
// Chromium keeps 2 to 3.5 kB for each one it draws and needs about a second per 10,000 to build
// them, so this keeps one picture under some 700 MB. A drawn map, however detailed (a traced
// coastline, a few thousand places and labels, a forest of relief symbols repeated through use),
// makes tens of thousands; a small hostile file spells millions, or billions through nested uses.
inline constexpr std::uint64_t ELEMENTS_SVG_MAX = 200'000;

// Why bytes are no picture Zarn keeps as SVG.
enum class RefusSvg {
  PasUnSvg,        // no well-formed XML document whose root is an svg element
  Entites,         // its document type declares entities: they are never expanded
  TropDElements,   // it holds more than ELEMENTS_SVG_MAX elements, before or after cleaning
  TropDeRenvois,   // its uses would make the browser build more than ELEMENTS_SVG_MAX elements
  RenvoiEnBoucle,  // a use draws an element that holds it
};

// The empty drawing: what stands in for a picture that cannot be kept or shown.
inline constexpr std::string_view SVG_VIDE =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"/>)";

// What the author reads when a picture is refused, in French as every refusal of the server.
std::string_view phrase_refus_svg(RefusSvg refus);

// The picture written again from its parsed tree, keeping only drawing: SVG elements (no script,
// no foreign content, no element of another namespace), no event attribute, no link or style that
// leads outside the document (only "#fragment" and embedded raster pictures), no document type,
// entity, processing instruction or comment, and only characters an XML reader takes. Nothing
// when the bytes are no well-formed XML document whose root is an svg element, when they declare
// entities, or when the browser would build too much of them. Bounded by the input: the walks keep
// no stack of the document's depth.
std::optional<std::string> assainir_svg(std::string_view octets);
// The same, with the reason of a refusal.
tl::expected<std::string, RefusSvg> assainir_svg_motive(std::string_view octets);

}  // namespace zarn
