#include "types/image_svg.hpp"

#include <algorithm>
#include <array>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "types/arbre_svg.hpp"
#include "types/cout_svg.hpp"
#include "types/geometrie_svg.hpp"
#include "types/url.hpp"
#include "types/utf8.hpp"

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

// A link target that stays inside the picture: a fragment, or a raster picture carried in it
// whose size can be read (what the browser decodes is weighed by it).
bool cible_interne(std::string_view valeur) {
  const std::string v = minuscules_ascii(rogner_blancs(valeur));
  if (v.starts_with('#')) return true;
  for (std::string_view debut :
       {"data:image/png;base64,", "data:image/jpeg;base64,", "data:image/webp;base64,", "data:image/gif;base64,"})
    if (v.starts_with(debut)) return svg::pixels_image_incorporee(valeur).has_value();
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

// An XML reader takes only these characters, even written as references: any other makes the
// whole picture unreadable.
bool caractere_xml(char32_t c) { return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF); }

// A text or value with only such characters, ill-formed UTF-8 read as U+FFFD; nothing when it is
// one already.
std::optional<std::string> caracteres_xml(std::string_view v) {
  const bool controle = std::ranges::any_of(
      v, [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; });
  if (!controle && v.find("\xEF\xBF\xBE") == std::string_view::npos &&
      v.find("\xEF\xBF\xBF") == std::string_view::npos && utf8::premier_octet_invalide(v) == std::string_view::npos)
    return std::nullopt;
  const std::string valide = utf8::remplacer_invalides(v);
  std::string sortie;
  sortie.reserve(valide.size());
  for (std::size_t i = 0; i < valide.size();)
    if (const char32_t c = utf8::suivant(valide, i); caractere_xml(c)) utf8::ajouter(sortie, c);
  return sortie;
}

// Names as SVG spells them: ASCII letters, digits and . _ - : (the parser takes any byte above
// 0x7F as well, which no XML reader would).
bool nom_ascii(std::string_view nom) {
  return std::ranges::all_of(nom, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == ':';
  });
}

// Whether an attribute stays; `racine` for the document element, whose namespaces are set apart.
bool attribut_admis(std::string_view nom, std::string_view valeur) {
  if (!nom_ascii(nom)) return false;
  const std::string bas = minuscules_ascii(nom);
  if (bas.starts_with("on")) return false;
  if (nom == "xmlns") return valeur == NS_SVG;
  if (nom == "xmlns:xlink") return valeur == NS_XLINK;
  if (nom == "href" || nom == "xlink:href") return cible_interne(valeur);
  if (nom.find(':') != std::string_view::npos && nom != "xml:space" && nom != "xml:lang") return false;
  return style_interne(valeur);
}

// Reads a node in place: false when it must go, with everything below it. `xlink` is raised
// when an attribute of that namespace stays.
bool nettoyer_noeud(pugi::xml_node n, bool& xlink) {
  if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
    if (auto propre = caracteres_xml(n.value())) n.set_value(propre->c_str());
    return true;
  }
  if (n.type() != pugi::node_element) return true;
  if (!element_admis(n.name()) || animation_de_lien(n)) return false;
  // Another default namespace makes the element and its children something else than SVG.
  if (auto ns = n.attribute("xmlns"); ns && std::string_view(ns.value()) != NS_SVG) return false;
  // An attribute given twice makes the document ill-formed: the first one stays.
  std::unordered_set<std::string_view> vus;
  for (pugi::xml_attribute a = n.first_attribute(); a;) {
    pugi::xml_attribute suivant = a.next_attribute();
    if (auto propre = caracteres_xml(a.value())) a.set_value(propre->c_str());
    if (!attribut_admis(a.name(), a.value()) || !vus.insert(a.name()).second)
      n.remove_attribute(a);
    else if (std::string_view(a.name()).starts_with("xlink:"))
      xlink = true;
    a = suivant;
  }
  // The sheet is read whole: its text and CDATA pieces are written back side by side, with the
  // comments and instructions between them gone, so one piece may end what another begins.
  if (std::string_view(n.name()) == "style") {
    std::string feuille;
    for (pugi::xml_node texte = n.first_child(); texte; texte = texte.next_sibling()) {
      if (texte.type() != pugi::node_pcdata && texte.type() != pugi::node_cdata) return false;
      if (auto propre = caracteres_xml(texte.value())) texte.set_value(propre->c_str());
      feuille += texte.value();
    }
    if (!style_interne(feuille)) return false;
  }
  return true;
}

// The elements a UTF-8 document holds, counted from its start tags without building them, so that
// a file of millions is refused before the parser spends memory and seconds on it: every "<" that
// opens a name, outside comments, CDATA sections, processing instructions and declarations.
// Stops past `borne`. Exact for a well-formed document; other encodings count none here (their
// elements are counted once built).
std::uint64_t elements_tenus(std::string_view o, std::uint64_t borne) {
  const auto sauter = [&](std::size_t i, std::string_view fin) {
    const auto f = o.find(fin, i);
    return f == std::string_view::npos ? o.size() : f + fin.size();
  };
  std::uint64_t n = 0;
  for (std::size_t i = o.find('<'); i < o.size() && n <= borne; i = o.find('<', i)) {
    const std::string_view reste = o.substr(i);
    if (reste.starts_with("<!--")) {
      i = sauter(i + 4, "-->");
    } else if (reste.starts_with("<![CDATA[")) {
      i = sauter(i + 9, "]]>");
    } else if (reste.starts_with("<?")) {
      i = sauter(i + 2, "?>");
    } else if (reste.starts_with("<!")) {
      i = sauter(i + 2, ">");
    } else {
      const unsigned char c = reste.size() > 1 ? static_cast<unsigned char>(reste[1]) : 0;
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80) ++n;
      ++i;
    }
  }
  return n;
}

}  // namespace

std::string_view phrase_refus_svg(RefusSvg refus) {
  static_assert(ELEMENTS_SVG_MAX == 50'000, "the sentences give the bound");
  switch (refus) {
    case RefusSvg::PasUnSvg: return "Ce fichier n'est pas une image PNG, JPEG, WebP ou SVG.";
    case RefusSvg::Entites: return "Cette image SVG déclare des entités XML, que Zarn ne lit pas.";
    case RefusSvg::TropDElements: return "Cette image SVG a trop d'éléments pour être affichée : 50 000 au plus.";
    case RefusSvg::TropLourde:
      return "Cette image SVG demanderait trop de mémoire au navigateur pour être dessinée : trop de formes, de "
             "tracés, de texte ou d'images incorporées.";
    case RefusSvg::TropDeRenvois:
      return "Cette image SVG ferait dessiner trop de copies par ses renvois « use » : le navigateur n'aurait pas "
             "assez de mémoire pour l'afficher.";
    case RefusSvg::TropDeMarqueurs:
      return "Cette image SVG placerait trop de marqueurs (« marker ») le long de ses tracés : le navigateur "
             "n'aurait pas assez de mémoire pour l'afficher.";
    case RefusSvg::TropDEffets:
      return "Cette image SVG appliquerait trop de fois ses découpes, masques, motifs ou filtres : le navigateur "
             "n'aurait pas assez de mémoire pour l'afficher.";
    case RefusSvg::RenvoiEnBoucle:
      return "Cette image SVG a un renvoi (« use », marqueur, découpe, masque, motif ou filtre) qui se contient "
             "lui-même : elle ne pourrait pas être dessinée.";
  }
  return "Ce fichier n'est pas une image PNG, JPEG, WebP ou SVG.";
}

std::optional<std::string> assainir_svg(std::string_view octets, std::uint64_t budget) {
  auto propre = assainir_svg_motive(octets, budget);
  if (!propre) return std::nullopt;
  return std::move(*propre);
}

tl::expected<std::string, RefusSvg> assainir_svg_motive(std::string_view octets, std::uint64_t budget) {
  if (elements_tenus(octets, ELEMENTS_SVG_MAX) > ELEMENTS_SVG_MAX) return tl::unexpected(RefusSvg::TropDElements);
  pugi::xml_document doc;
  // No document type, entity, processing instruction or comment survives the reading: only
  // elements, attributes and text are ever written back. White space is text in SVG. The
  // document type is read only to see whether it declares entities.
  const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute |
                           pugi::parse_ws_pcdata | pugi::parse_doctype;
  if (!doc.load_buffer(octets.data(), octets.size(), options)) return tl::unexpected(RefusSvg::PasUnSvg);
  // An entity is never expanded: what a reference to one spells would be lost, or kept as the
  // reference's own text.
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_doctype && std::string_view(n.value()).find("<!ENTITY") != std::string_view::npos)
      return tl::unexpected(RefusSvg::Entites);
  pugi::xml_node racine = doc.document_element();
  if (std::string_view(racine.name()) != "svg") return tl::unexpected(RefusSvg::PasUnSvg);
  for (pugi::xml_node n = racine.next_sibling(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return tl::unexpected(RefusSvg::PasUnSvg);
  // Anything beside the root element (white space before or after it) goes.
  for (pugi::xml_node n = doc.first_child(); n;) {
    pugi::xml_node suivant = n.next_sibling();
    if (n != racine) doc.remove_child(n);
    n = suivant;
  }
  bool xlink = false;
  if (!nettoyer_noeud(racine, xlink)) return tl::unexpected(RefusSvg::PasUnSvg);
  for (pugi::xml_node n = racine.first_child(); n;) {
    if (!nettoyer_noeud(n, xlink)) {
      pugi::xml_node suivant = svg::apres_sous_arbre(n, racine);
      n.parent().remove_child(n);
      n = suivant;
    } else if (pugi::xml_node enfant = n.first_child()) {
      n = enfant;
    } else {
      n = svg::apres_sous_arbre(n, racine);
    }
  }
  // The namespaces first on the root; the xlink one only where the picture declared or uses it,
  // so that a clean picture comes back as it was, not one byte longer.
  xlink = xlink || racine.attribute("xmlns:xlink");
  racine.remove_attribute("xmlns");
  racine.remove_attribute("xmlns:xlink");
  if (xlink) racine.prepend_attribute("xmlns:xlink").set_value(std::string(NS_XLINK).c_str());
  racine.prepend_attribute("xmlns").set_value(std::string(NS_SVG).c_str());
  if (auto cout = cout_du_dessin(racine, budget); !cout) return tl::unexpected(cout.error());
  std::ostringstream sortie;
  doc.save(sortie, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(sortie).str();
}

}  // namespace zarn
