#pragma once
// The tolerant markup scan that every manuscript reader shares. It never fails and never
// checks well-formedness: a strict XML parser would refuse, or read differently, the broken
// pages and documents that authors actually have.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "import/lecture/veille.hpp"
#include "types/casse.hpp"  // blanc_unicode, which the readers use with the scan

namespace zarn {

// One piece of a scanned page; the views point into the scanned text.
struct MorceauHtml {
  enum class Genre : std::uint8_t {
    Ouverture,  // <nom attributs>
    Fermeture,  // </nom>
    Autonome,   // <nom attributs/>
    Texte,      // character data, references not yet decoded
  };
  Genre genre = Genre::Texte;
  std::string_view nom;
  std::string_view attributs;
  std::string_view texte;
};

// Cuts the text into pieces, in order, and hands each one over at once. Comments, processing
// instructions and declarations give nothing; a CDATA section gives its content as text. A
// construct left open at the end drops the rest of the text. False when the watch stopped it.
bool parcourir_balisage(std::string_view texte, const std::function<void(const MorceauHtml&)>& recevoir,
                        const Veille& veille = {});

// True when the tag name, without any prefix up to its last ":", is one of the names, ASCII
// letters compared without regard to case.
bool balise_parmi(std::string_view nom, std::span<const std::string_view> noms);

// The raw value of one attribute in a tag's attribute text (what follows the tag name), or
// nothing. References and percent escapes are left as written.
std::optional<std::string_view> lire_attribut(std::string_view attributs, std::string_view nom);

}  // namespace zarn
