#include "types/image_svg.hpp"

#include <algorithm>
#include <array>
#include <sstream>

#include <pugixml.hpp>

namespace zarn {

namespace {

constexpr std::string_view NS_SVG = "http://www.w3.org/2000/svg";
constexpr std::string_view NS_XLINK = "http://www.w3.org/1999/xlink";

// What draws, and nothing else: no script, no foreignObject, no iframe or other HTML, no font or
// cursor loaded from elsewhere. Sorted for the search.
constexpr auto ELEMENTS = std::to_array<std::string_view>({
    "a",
    "animate",
    "animateMotion",
    "animateTransform",
    "circle",
    "clipPath",
    "defs",
    "desc",
    "ellipse",
    "feBlend",
    "feColorMatrix",
    "feComponentTransfer",
    "feComposite",
    "feConvolveMatrix",
    "feDiffuseLighting",
    "feDisplacementMap",
    "feDistantLight",
    "feDropShadow",
    "feFlood",
    "feFuncA",
    "feFuncB",
    "feFuncG",
    "feFuncR",
    "feGaussianBlur",
    "feImage",
    "feMerge",
    "feMergeNode",
    "feMorphology",
    "feOffset",
    "fePointLight",
    "feSpecularLighting",
    "feSpotLight",
    "feTile",
    "feTurbulence",
    "filter",
    "g",
    "image",
    "line",
    "linearGradient",
    "marker",
    "mask",
    "metadata",
    "mpath",
    "path",
    "pattern",
    "polygon",
    "polyline",
    "radialGradient",
    "rect",
    "set",
    "stop",
    "style",
    "svg",
    "switch",
    "symbol",
    "text",
    "textPath",
    "title",
    "tspan",
    "use",
    "view",
});
static_assert(std::ranges::is_sorted(ELEMENTS));

std::string minuscules_ascii(std::string_view s) {
  std::string m(s);
  for (char& c : m)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return m;
}

std::string_view rogner_blancs(std::string_view s) {
  constexpr std::string_view BLANCS = " \t\n\r\f";
  const auto debut = s.find_first_not_of(BLANCS);
  if (debut == std::string_view::npos) return {};
  return s.substr(debut, s.find_last_not_of(BLANCS) - debut + 1);
}

// A link target that stays inside the picture: a fragment, or a raster picture carried in it.
bool cible_interne(std::string_view valeur) {
  const std::string v = minuscules_ascii(rogner_blancs(valeur));
  if (v.starts_with('#')) return true;
  for (std::string_view debut :
       {"data:image/png;base64,", "data:image/jpeg;base64,", "data:image/webp;base64,", "data:image/gif;base64,"})
    if (v.starts_with(debut)) return true;
  return false;
}

// Style text (an attribute's value or a style element's) that can load nothing: every url() names
// a fragment, no import, no function that takes an address as a string, and no escape, by which
// CSS spells any of these in other letters.
bool style_interne(std::string_view texte) {
  const std::string v = minuscules_ascii(texte);
  if (v.find('\\') != std::string::npos) return false;
  for (std::string_view interdit : {"@import", "image-set(", "image(", "src(", "cross-fade(", "expression("})
    if (v.find(interdit) != std::string::npos) return false;
  for (std::size_t p = v.find("url("); p != std::string::npos; p = v.find("url(", p + 4)) {
    std::string_view reste = std::string_view(v).substr(p + 4);
    reste = rogner_blancs(reste);
    if (!reste.empty() && (reste.front() == '"' || reste.front() == '\'')) reste.remove_prefix(1);
    if (!reste.starts_with('#')) return false;
  }
  return true;
}

bool element_admis(std::string_view nom) { return std::ranges::binary_search(ELEMENTS, nom); }

// An animation that would write a link or a handler.
bool animation_de_lien(const pugi::xml_node& n) {
  const std::string_view nom = n.name();
  if (nom != "animate" && nom != "set") return false;
  std::string cible = minuscules_ascii(rogner_blancs(n.attribute("attributeName").value()));
  if (auto deux_points = cible.find(':'); deux_points != std::string::npos) cible.erase(0, deux_points + 1);
  return cible == "href" || cible.starts_with("on");
}

// Whether an attribute stays; `racine` for the document element, whose namespaces are set apart.
bool attribut_admis(std::string_view nom, std::string_view valeur) {
  const std::string bas = minuscules_ascii(nom);
  if (bas.starts_with("on")) return false;
  if (nom == "xmlns") return valeur == NS_SVG;
  if (nom == "xmlns:xlink") return valeur == NS_XLINK;
  if (nom == "href" || nom == "xlink:href") return cible_interne(valeur);
  if (nom.find(':') != std::string_view::npos && nom != "xml:space" && nom != "xml:lang") return false;
  return style_interne(valeur);
}

// Reads an element in place: false when it must go, with everything below it.
bool nettoyer_element(pugi::xml_node n) {
  if (n.type() != pugi::node_element) return true;
  if (!element_admis(n.name()) || animation_de_lien(n)) return false;
  // Another default namespace makes the element and its children something else than SVG.
  if (auto ns = n.attribute("xmlns"); ns && std::string_view(ns.value()) != NS_SVG) return false;
  for (pugi::xml_attribute a = n.first_attribute(); a;) {
    pugi::xml_attribute suivant = a.next_attribute();
    if (!attribut_admis(a.name(), a.value())) n.remove_attribute(a);
    a = suivant;
  }
  // The sheet is read whole: its text and CDATA pieces are written back side by side, with the
  // comments and instructions between them gone, so one piece may end what another begins.
  if (std::string_view(n.name()) == "style") {
    std::string feuille;
    for (pugi::xml_node texte = n.first_child(); texte; texte = texte.next_sibling()) {
      if (texte.type() != pugi::node_pcdata && texte.type() != pugi::node_cdata) return false;
      feuille += texte.value();
    }
    if (!style_interne(feuille)) return false;
  }
  return true;
}

// The next node in document order after `n`'s subtree, staying below `racine`.
pugi::xml_node apres_sous_arbre(pugi::xml_node n, const pugi::xml_node& racine) {
  while (n && n != racine) {
    if (pugi::xml_node s = n.next_sibling()) return s;
    n = n.parent();
  }
  return {};
}

}  // namespace

std::optional<std::string> assainir_svg(std::string_view octets) {
  auto propre = assainir_svg_motive(octets);
  if (!propre) return std::nullopt;
  return std::move(*propre);
}

tl::expected<std::string, RefusSvg> assainir_svg_motive(std::string_view octets) {
  pugi::xml_document doc;
  // No document type, entity, processing instruction or comment survives the reading: only
  // elements, attributes and text are ever written back. White space is text in SVG. The
  // document type is read only to name the reason of a refusal, and goes with the rest.
  const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute |
                           pugi::parse_ws_pcdata | pugi::parse_doctype;
  if (!doc.load_buffer(octets.data(), octets.size(), options)) return tl::unexpected(RefusSvg::PasUnSvg);
  // An entity is never expanded: a reference to one stays as it is written, and where the
  // picture needs a name (the SVG namespace, the root itself) the picture is refused.
  bool entites = false;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_doctype && std::string_view(n.value()).find("<!ENTITY") != std::string_view::npos)
      entites = true;
  const auto refus = [&] { return tl::unexpected(entites ? RefusSvg::Entites : RefusSvg::PasUnSvg); };
  pugi::xml_node racine = doc.document_element();
  if (std::string_view(racine.name()) != "svg") return refus();
  for (pugi::xml_node n = racine.next_sibling(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return refus();
  // Anything beside the root element (white space before or after it) goes.
  for (pugi::xml_node n = doc.first_child(); n;) {
    pugi::xml_node suivant = n.next_sibling();
    if (n != racine) doc.remove_child(n);
    n = suivant;
  }
  if (!nettoyer_element(racine)) return refus();
  racine.remove_attribute("xmlns");
  racine.remove_attribute("xmlns:xlink");
  racine.prepend_attribute("xmlns:xlink").set_value(std::string(NS_XLINK).c_str());
  racine.prepend_attribute("xmlns").set_value(std::string(NS_SVG).c_str());
  for (pugi::xml_node n = racine.first_child(); n;) {
    if (!nettoyer_element(n)) {
      pugi::xml_node suivant = apres_sous_arbre(n, racine);
      n.parent().remove_child(n);
      n = suivant;
    } else if (pugi::xml_node enfant = n.first_child()) {
      n = enfant;
    } else {
      n = apres_sous_arbre(n, racine);
    }
  }
  std::ostringstream sortie;
  doc.save(sortie, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(sortie).str();
}

}  // namespace zarn
