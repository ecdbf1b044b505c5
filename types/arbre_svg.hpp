#pragma once
// Walking a parsed SVG picture without recursion, and following its links as the browser does.
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "types/texte.hpp"
#include "types/url.hpp"

namespace zarn::svg {

// The next node in document order after `n`'s subtree, staying below `racine`.
inline pugi::xml_node apres_sous_arbre(pugi::xml_node n, const pugi::xml_node& racine) {
  while (n && n != racine) {
    if (pugi::xml_node s = n.next_sibling()) return s;
    n = n.parent();
  }
  return {};
}

// The next element in document order, staying below `racine`.
inline pugi::xml_node element_suivant(pugi::xml_node n, const pugi::xml_node& racine) {
  for (pugi::xml_node e = n.first_child() ? n.first_child() : apres_sous_arbre(n, racine); e;
       e = e.first_child() ? e.first_child() : apres_sous_arbre(e, racine))
    if (e.type() == pugi::node_element) return e;
  return {};
}

// The id an element's link names, as the browser finds it: its href (which wins over
// xlink:href), a fragment, percent-decoded.
inline std::optional<std::string> fragment_lie(const pugi::xml_node& e) {
  pugi::xml_attribute lien = e.attribute("href");
  if (!lien) lien = e.attribute("xlink:href");
  const std::string_view valeur = rogner(lien.value(), " \t\n\r\f");
  if (!valeur.starts_with('#')) return std::nullopt;
  return decoder_pourcent(valeur.substr(1), false).value_or(std::string(valeur.substr(1)));
}

}  // namespace zarn::svg
