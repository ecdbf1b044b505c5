#pragma once
// UTF-8 checks shared by the JSON layer and the text helpers.
#include <cstddef>
#include <string>
#include <string_view>

namespace zarn::utf8 {

// Length (1 to 4) of the well-formed UTF-8 sequence that starts at position i, or 0 when the
// bytes there are not one (overlong forms, surrogates and values above U+10FFFF included).
std::size_t longueur_sequence(std::string_view texte, std::size_t i);

// Offset of the first byte that is not part of a well-formed sequence, or npos.
std::size_t premier_octet_invalide(std::string_view texte);

// The character that starts at position i, and i moved past it; a byte that is not part of a
// well-formed sequence gives U+FFFD and moves i by one. i must be inside the text.
char32_t suivant(std::string_view texte, std::size_t& i);

// The number of characters, counted as `suivant` reads them.
std::size_t nombre_caracteres(std::string_view texte);

// The characters of a text; each byte that is not part of a well-formed sequence gives U+FFFD.
std::u32string decoder(std::string_view texte);

// The text with each ill-formed part replaced by one U+FFFD, as lossy decoders do: a lead byte
// and the continuation bytes that could still have completed it count as one part. Well-formed
// text comes back unchanged.
std::string remplacer_invalides(std::string_view texte);

// Appends the UTF-8 bytes of one Unicode scalar value.
void ajouter(std::string& sortie, char32_t c);

}  // namespace zarn::utf8
