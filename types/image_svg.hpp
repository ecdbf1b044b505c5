#pragma once
// SVG pictures as Zarn keeps them: a picture served through a same-origin address can also be
// opened as a document, so what is stored must be unable to run anything or reach anything
// outside itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace zarn {

// The most elements and attributes one picture may hold, counted from its bytes before they are
// parsed: what the cleaner builds of a picture stays within a few times its bytes (a detailed map
// holds tens of thousands of elements). What drawing it costs is bounded elsewhere: the screens
// show only what a bounded renderer made of it (serveur/plateforme/rendu_svg.hpp).
inline constexpr std::uint64_t ELEMENTS_SVG_MAX = 200'000;
inline constexpr std::uint64_t ATTRIBUTS_SVG_MAX = 1'000'000;

// Why bytes are no picture Zarn keeps as SVG.
enum class RefusSvg {
  PasUnSvg,       // no well-formed XML document whose root is an svg element
  Entites,        // its document type declares entities: they are never expanded
  TropDElements,  // more than ELEMENTS_SVG_MAX elements or ATTRIBUTS_SVG_MAX attributes
};

// The empty drawing: what stands in for a picture that cannot be kept or shown.
inline constexpr std::string_view SVG_VIDE =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"/>)";

// What the author reads when a picture is refused, in French as every refusal of the server.
std::string_view phrase_refus_svg(RefusSvg refus);

// The picture written again from its parsed tree, keeping only drawing: SVG elements (no script,
// no foreign content, no element of another namespace), no event attribute, no link or style that
// leads outside the document (only "#fragment" and PNG, JPEG, WebP or GIF pictures carried in a
// data address), no document type, entity, processing instruction or comment, and only
// characters an XML reader takes, in UTF-8. Nothing when the bytes are no well-formed XML
// document whose root is an svg element, when they declare entities, or when they hold too much
// to build. Bounded by the input: the walks keep no stack of the document's depth.
std::optional<std::string> assainir_svg(std::string_view octets);
// The same, with the reason of a refusal.
tl::expected<std::string, RefusSvg> assainir_svg_motive(std::string_view octets);

}  // namespace zarn
