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

// The most a picture may cost the page that draws it, in bytes of the page's memory as
// types/cout_svg.cpp estimates them: what it holds, what its uses copy, the markers it places,
// the clip paths, masks, patterns and filters it applies, each as many times as it is drawn, and
// the pictures it carries. The map's page holds some 235 MB before its picture and 17 MB of tiles
// for any picture: with one at this bound it stays under the 400 MiB the browser tests hold a page
// to. A drawn map, however detailed (a traced coastline, thousands of places and labels, a forest
// of a few thousand relief symbols repeated through use), costs tens of megabytes; a small hostile
// file spells gigabytes.
inline constexpr std::uint64_t COUT_SVG_MAX = 112ull << 20;
// An emblem is a badge drawn at 48 pixels, and a power screen shows a dozen or more at once.
inline constexpr std::uint64_t COUT_SVG_EMBLEME_MAX = 8ull << 20;
// The most elements one picture may hold, counted from its bytes before they are parsed: as many
// as the cost bound allows the lightest ones.
inline constexpr std::uint64_t ELEMENTS_SVG_MAX = 50'000;

// Why bytes are no picture Zarn keeps as SVG.
enum class RefusSvg {
  PasUnSvg,         // no well-formed XML document whose root is an svg element
  Entites,          // its document type declares entities: they are never expanded
  TropDElements,    // it holds more than ELEMENTS_SVG_MAX elements, before or after cleaning
  TropLourde,       // past the cost bound by what it holds itself (shapes, paths, text, pictures)
  TropDeRenvois,    // past the cost bound by what its uses copy
  TropDeMarqueurs,  // past the cost bound by the markers it places
  TropDEffets,      // past the cost bound by its clip paths, masks, patterns and filters
  RenvoiEnBoucle,   // a use or one of those effects draws an element that holds it
};

// The empty drawing: what stands in for a picture that cannot be kept or shown.
inline constexpr std::string_view SVG_VIDE =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"/>)";

// What the author reads when a picture is refused, in French as every refusal of the server.
std::string_view phrase_refus_svg(RefusSvg refus);

// The picture written again from its parsed tree, keeping only drawing: SVG elements (no script,
// no foreign content, no element of another namespace), no event attribute, no link or style that
// leads outside the document (only "#fragment" and raster pictures carried inside whose size can
// be read), no document type, entity, processing instruction or comment, and only characters an
// XML reader takes. Nothing
// when the bytes are no well-formed XML document whose root is an svg element, when they declare
// entities, or when drawing them would cost the page more than `budget`. Bounded by the input: the
// walks keep no stack of the document's depth.
std::optional<std::string> assainir_svg(std::string_view octets, std::uint64_t budget = COUT_SVG_MAX);
// The same, with the reason of a refusal.
tl::expected<std::string, RefusSvg> assainir_svg_motive(std::string_view octets, std::uint64_t budget = COUT_SVG_MAX);

}  // namespace zarn
