#pragma once
// What the style of an SVG picture makes one element draw besides itself: the clip paths, masks,
// filters, patterns and markers its properties name by url(#id), and what else style may enlarge
// (transforms, sizes, path data), read from a declaration list (a style attribute) or from the
// picture's style sheets. A sheet is read as a superset of what the
// browser applies: a rule counts for every element its last compound may match (its id, else a
// class, else its element name, else every element), whatever the rest of its selector says.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarn::svg {

// The properties whose value can name another element to draw. `marker` sets the three markers.
enum class Propriete : std::uint8_t { ClipPath, Mask, Filter, Fill, Stroke, MarkerStart, MarkerMid, MarkerEnd };
inline constexpr std::size_t NB_PROPRIETES = 8;
// The most elements one property may name; past them a value is no drawing's.
inline constexpr std::size_t CIBLES_MAX = 64;

struct Reglage {
  bool mentionne = false;           // given, whatever the value
  bool pose = false;                // given a value of its own ("none" included; not "inherit")
  bool contexte = false;            // "context-fill" or "context-stroke": the user's paint
  std::vector<std::string> cibles;  // the fragments its url() name, percent-decoded
};

struct Reglages {
  std::array<Reglage, NB_PROPRIETES> proprietes;
  bool transforme = false;  // a CSS transform, scale, rotate, translate or zoom is given
  bool geometrie = false;   // a size or place (width, r, x...) is given, which may enlarge a shape
  // Path data given as the d property: its most vertices, and its most bytes.
  std::uint64_t sommets_trace = 0;
  std::uint64_t octets_trace = 0;
  bool deborde = false;  // some property names more than CIBLES_MAX elements (the rest left out)

  Reglage& operator[](Propriete p) { return proprietes[static_cast<std::size_t>(p)]; }
  const Reglage& operator[](Propriete p) const { return proprietes[static_cast<std::size_t>(p)]; }
  void ajouter(const Reglages& autres);
};

// The property a name (an attribute's or a declaration's, in any letter case) sets, if any; for
// "marker", MarkerStart (it sets the three).
std::optional<Propriete> propriete_nommee(std::string_view nom);
// Records `valeur` given to the property named `nom`.
void poser(Reglages& r, std::string_view nom, std::string_view valeur);
// A declaration list: "fill: url(#a); marker: url(#m)".
Reglages lire_declarations(std::string_view texte);

// The rules of the picture's sheets, gathered by what their last compound matches on.
struct Feuilles {
  std::unordered_map<std::string, Reglages> par_id;
  std::unordered_map<std::string, Reglages> par_classe;
  std::unordered_map<std::string, Reglages> par_nom;  // element names in lower case
  Reglages partout;

  void lire(std::string_view feuille);
  // What the rules may set on an element of that name, id and class attribute.
  Reglages pour(std::string_view nom, std::string_view id, std::string_view classes) const;
};

}  // namespace zarn::svg
