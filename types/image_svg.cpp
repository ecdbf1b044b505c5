#include "types/image_svg.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <unicode/ucnv.h>
#include <pugixml.hpp>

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

// The next node in document order after `n`'s subtree, staying below `racine`: the walks keep no
// stack of the document's depth.
pugi::xml_node apres_sous_arbre(pugi::xml_node n, const pugi::xml_node& racine) {
  while (n && n != racine) {
    if (pugi::xml_node s = n.next_sibling()) return s;
    n = n.parent();
  }
  return {};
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
    // A text left empty goes: written back it would make "<g></g>" of what reads again as "<g/>".
    return *n.value() != '\0';
  }
  if (n.type() != pugi::node_element) return true;
  if (!element_admis(n.name())) return false;
  // The values are read once their characters are clean: a control character inside a name
  // ("hre\x12f") must not hide what the cleaned picture then says.
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (auto propre = caracteres_xml(a.value())) a.set_value(propre->c_str());
  if (animation_de_lien(n)) return false;
  // Another default namespace makes the element and its children something else than SVG.
  if (auto ns = n.attribute("xmlns"); ns && std::string_view(ns.value()) != NS_SVG) return false;
  // An attribute given twice makes the document ill-formed: the first one stays.
  std::unordered_set<std::string_view> vus;
  for (pugi::xml_attribute a = n.first_attribute(); a;) {
    pugi::xml_attribute suivant = a.next_attribute();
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

struct Tenus {
  std::uint64_t elements = 0;
  std::uint64_t attributs = 0;
};

// The elements and attributes a UTF-8 document holds, counted from its tags without building
// them, so that a file of millions is refused before the parser spends memory on it: every "<"
// that opens a name, outside comments, CDATA sections, processing instructions and declarations,
// and every "=" of its tag outside quotes. Stops past the bounds. Never below what the parser
// builds of a well-formed document.
Tenus noeuds_tenus(std::string_view o) {
  const auto sauter = [&](std::size_t i, std::string_view fin) {
    const auto f = o.find(fin, i);
    return f == std::string_view::npos ? o.size() : f + fin.size();
  };
  Tenus n;
  for (std::size_t i = o.find('<'); i < o.size() && n.elements <= ELEMENTS_SVG_MAX && n.attributs <= ATTRIBUTS_SVG_MAX;
       i = o.find('<', i)) {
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
      ++i;
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80)) continue;
      ++n.elements;
      // The tag up to its ">", values in quotes skipped whole: a ">" or "=" inside one is text.
      for (char guillemet = 0; i < o.size(); ++i) {
        const char d = o[i];
        if (guillemet) {
          if (d == guillemet) guillemet = 0;
        } else if (d == '"' || d == '\'') {
          guillemet = d;
        } else if (d == '=') {
          ++n.attributs;
        } else if (d == '>' || d == '<') {
          break;
        }
      }
    }
  }
  return n;
}

// The encoding a document says it is in: a byte order mark, "<" as UTF-32 or UTF-16 spells it, or
// the encoding its declaration names; nothing for UTF-8.
std::optional<std::string> encodage_annonce(std::string_view o) {
  const auto debute = [&](std::string_view d) { return o.starts_with(d); };
  using namespace std::string_view_literals;
  if (debute("\x00\x00\xFE\xFF"sv) || debute("\x00\x00\x00<"sv)) return "UTF-32BE";
  if (debute("\xFF\xFE\x00\x00"sv) || debute("<\x00\x00\x00"sv)) return "UTF-32LE";
  if (debute("\xFE\xFF"sv) || debute("\x00<"sv)) return "UTF-16BE";
  if (debute("\xFF\xFE"sv) || debute("<\x00"sv)) return "UTF-16LE";
  if (!debute("<?xml")) return std::nullopt;
  const std::string_view declaration = o.substr(0, std::min(o.find("?>"), std::size_t{1024}));
  const auto cle = declaration.find("encoding");
  if (cle == std::string_view::npos) return std::nullopt;
  const auto debut = declaration.find_first_of("\"'", cle);
  if (debut == std::string_view::npos) return std::nullopt;
  const auto fin = declaration.find(declaration[debut], debut + 1);
  if (fin == std::string_view::npos) return std::nullopt;
  const std::string nom(declaration.substr(debut + 1, fin - debut - 1));
  const std::string bas = minuscules_ascii(nom);
  if (bas == "utf-8" || bas == "utf8" || bas.empty()) return std::nullopt;
  return nom;
}

// The document in UTF-8 (invalid sequences replaced), whatever encoding it says it is in; as it
// is when it says none, or one that is not known.
std::string en_utf8(std::string_view o) {
  if (o.starts_with("\xEF\xBB\xBF")) o.remove_prefix(3);
  const auto encodage = encodage_annonce(o);
  if (!encodage || o.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4)) return std::string(o);
  UErrorCode erreur = U_ZERO_ERROR;
  const int32_t taille =
      ucnv_convert("UTF-8", encodage->c_str(), nullptr, 0, o.data(), static_cast<int32_t>(o.size()), &erreur);
  if (erreur != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(erreur)) return std::string(o);
  std::string sortie(static_cast<std::size_t>(taille), '\0');
  erreur = U_ZERO_ERROR;
  ucnv_convert("UTF-8", encodage->c_str(), sortie.data(), taille, o.data(), static_cast<int32_t>(o.size()), &erreur);
  if (U_FAILURE(erreur)) return std::string(o);
  if (std::string_view(sortie).starts_with("\xEF\xBB\xBF")) sortie.erase(0, 3);
  return sortie;
}

}  // namespace

std::string_view phrase_refus_svg(RefusSvg refus) {
  static_assert(ELEMENTS_SVG_MAX == 200'000 && ATTRIBUTS_SVG_MAX == 1'000'000, "the sentences give the bounds");
  switch (refus) {
    case RefusSvg::PasUnSvg: return "Ce fichier n'est pas une image PNG, JPEG, WebP ou SVG.";
    case RefusSvg::Entites: return "Cette image SVG déclare des entités XML, que Zarn ne lit pas.";
    case RefusSvg::TropDElements:
      return "Cette image SVG a trop d'éléments pour être gardée : 200 000 éléments et 1 000 000 d'attributs au "
             "plus.";
  }
  return "Ce fichier n'est pas une image PNG, JPEG, WebP ou SVG.";
}

std::optional<std::string> assainir_svg(std::string_view octets) {
  auto propre = assainir_svg_motive(octets);
  if (!propre) return std::nullopt;
  return std::move(*propre);
}

tl::expected<std::string, RefusSvg> assainir_svg_motive(std::string_view octets) {
  const std::string texte = en_utf8(octets);
  if (const auto n = noeuds_tenus(texte); n.elements > ELEMENTS_SVG_MAX || n.attributs > ATTRIBUTS_SVG_MAX)
    return tl::unexpected(RefusSvg::TropDElements);
  pugi::xml_document doc;
  // No document type, entity, processing instruction or comment survives the reading: only
  // elements, attributes and text are ever written back. White space is text in SVG. The
  // document type is read only to see whether it declares entities.
  const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute |
                           pugi::parse_ws_pcdata | pugi::parse_doctype;
  if (!doc.load_buffer(texte.data(), texte.size(), options, pugi::encoding_utf8))
    return tl::unexpected(RefusSvg::PasUnSvg);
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
      pugi::xml_node suivant = apres_sous_arbre(n, racine);
      n.parent().remove_child(n);
      n = suivant;
    } else if (pugi::xml_node enfant = n.first_child()) {
      n = enfant;
    } else {
      n = apres_sous_arbre(n, racine);
    }
  }
  // The namespaces first on the root; the xlink one only where the picture declared or uses it,
  // so that a clean picture comes back as it was, not one byte longer.
  xlink = xlink || racine.attribute("xmlns:xlink");
  racine.remove_attribute("xmlns");
  racine.remove_attribute("xmlns:xlink");
  if (xlink) racine.prepend_attribute("xmlns:xlink").set_value(std::string(NS_XLINK).c_str());
  racine.prepend_attribute("xmlns").set_value(std::string(NS_SVG).c_str());
  std::ostringstream sortie;
  doc.save(sortie, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(sortie).str();
}

}  // namespace zarn
