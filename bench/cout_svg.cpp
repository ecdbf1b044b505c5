// The cleaner's estimate of what an SVG picture costs the page that draws it, for the pictures
// ui/outils/cout_svg.mjs measures in Chromium: reads the picture on standard input and prints the
// estimate in bytes, or the sentence of its refusal. Usage: cout_svg [budget in bytes] < picture.svg
#include <cstdint>
#include <iostream>
#include <iterator>
#include <string>

#include <pugixml.hpp>

#include "types/cout_svg.hpp"
#include "types/image_svg.hpp"

int main(int argc, char** argv) {
  const std::uint64_t budget = argc > 1 ? std::stoull(argv[1]) : UINT64_C(1) << 60;
  const std::string octets{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  // The estimate of the picture as the cleaner keeps it.
  const auto propre = zarn::assainir_svg_motive(octets, UINT64_C(1) << 60);
  if (!propre) {
    std::cout << "refus " << zarn::phrase_refus_svg(propre.error()) << '\n';
    return 1;
  }
  pugi::xml_document doc;
  doc.load_buffer(propre->data(), propre->size());
  const auto cout = zarn::cout_du_dessin(doc.document_element(), budget);
  if (!cout) {
    std::cout << "refus " << zarn::phrase_refus_svg(cout.error()) << '\n';
    return 1;
  }
  std::cout << *cout << '\n';
  return 0;
}
