#pragma once
// Word tokens of a manuscript's text, for the entity extraction: each word folded, with its
// place, its line, its case and whether it opens a sentence. French elisions (l', jusqu') are
// tokens of their own, the English possessive 's is dropped, a Japanese honorific after a
// capitalised name is dropped (Kenji-kun) and an inverted speech verb is split from its pronoun
// (demanda-t-elle gives demanda and elle).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::manuscrit {

struct JetonTexte {
  std::optional<std::uint64_t> nombre;  // a word of ASCII digits that fits in 64 bits
  std::string mot;                      // folded with aplatir_texte
  std::size_t debut = 0;                // byte offsets in the tokenised text
  std::size_t fin = 0;
  std::uint32_t ligne = 0;
  bool majuscule = false;     // starts with an upper-case letter (never an elision or a number)
  bool capitales = false;     // two letters or more, all upper case (never an elision)
  bool debut_phrase = false;  // opens a sentence
  bool elide = false;         // an elided head that ends with its apostrophe (l', jusqu')

  bool operator==(const JetonTexte&) const = default;
};

struct TexteDecoupe {
  std::vector<JetonTexte> jetons;  // in text order
  std::uint32_t ligne = 0;         // the line number reached at the end
};

// Lines start at `ligne_depart` and a line feed adds one only when `compter_lignes` holds.
TexteDecoupe decouper_jetons(std::string_view texte, std::uint32_t ligne_depart, bool compter_lignes);

}  // namespace zarn::manuscrit
