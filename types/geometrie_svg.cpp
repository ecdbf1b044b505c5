/*
 * Scans SVG attribute text by hand and turns it into figures that bound the cost of drawing. The
 * path, list, transform, viewBox and length readers share one number scanner, which moves an index
 * past what it read and leaves it in place when no number starts there. The picture reader takes
 * another way, from link to base64 to leading bytes to a size. No state outlives a call.
 */
#include "types/geometrie_svg.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "types/base64.hpp"
#include "types/entete_image.hpp"
#include "types/image.hpp"
#include "types/texte.hpp"
#include "types/url.hpp"

namespace zarn::svg {

namespace {

constexpr double INFINI = std::numeric_limits<double>::infinity();

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void sauter_separateurs(std::string_view t, std::size_t& i) {
  while (i < t.size() && (blanc(t[i]) || t[i] == ',')) ++i;
}

// One number as SVG writes it ("-1.5e3", ".5", "1." ); nothing when none starts at `i`.
std::optional<double> nombre(std::string_view t, std::size_t& i) {
  // Scans on a copy of the cursor, so a failed read leaves `i` untouched.
  std::size_t j = i;
  if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
  const std::size_t chiffres = j;
  while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
  bool entier = j > chiffres;
  if (j < t.size() && t[j] == '.') {
    const std::size_t apres = ++j;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
    entier = entier || j > apres;
  }
  if (!entier) return std::nullopt;
  // The exponent is taken only when digits follow the "e": "2em" reads as 2 and leaves "em" for
  // longueur to judge as a unit.
  if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    const std::size_t exposant = k;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k;
    if (k > exposant) j = k;
  }
  // std::from_chars takes a leading minus but no plus, so the plus is stepped over.
  const std::size_t debut = t[i] == '+' ? i + 1 : i;
  double v = 0;
  std::from_chars(t.data() + debut, t.data() + j, v);
  i = j;
  return v;
}

// Each number left, as the browser might read them once it has given up on the grammar.
std::uint64_t nombres_restants(std::string_view t, std::size_t i) {
  std::uint64_t n = 0;
  while (i < t.size()) {
    // A failed read does not move `i`; the single step below is what lets the loop end. "4 x-5"
    // counts 2.
    if (nombre(t, i))
      ++n;
    else
      ++i;
  }
  return n;
}

// How many arguments one segment of a command takes.
int arguments(char commande) {
  // Bit 0x20 folds upper case onto lower, as absolute and relative forms take the same count.
  // Closepath also gives -1, so sommets_chemin handles it before asking.
  switch (commande | 0x20) {
    case 'm':
    case 'l':
    case 't': return 2;
    case 'h':
    case 'v': return 1;
    case 'c': return 6;
    case 's':
    case 'q': return 4;
    case 'a': return 7;
    default: return -1;
  }
}

// An arc's flag: one character, 0 or 1, which may stand right against the next number.
bool drapeau(std::string_view t, std::size_t& i) {
  sauter_separateurs(t, i);
  // In "a5 5 0 0110 10" the flags are 0 and 1 and the next number is 10; the number scanner would
  // take "0110" whole.
  if (i < t.size() && (t[i] == '0' || t[i] == '1')) {
    ++i;
    return true;
  }
  return false;
}

}  // namespace

std::uint64_t sommets_chemin(std::string_view d) {
  // "M0 0L10 5z" starts at 1, then adds one each for the moveto, the lineto and the closepath: 4.
  std::uint64_t sommets = 1;
  char commande = 0;
  std::size_t i = 0;
  for (;;) {
    sauter_separateurs(d, i);
    if (i >= d.size()) return sommets;
    const char c = d[i];
    if ((c | 0x20) == 'z') {
      commande = c;
      ++sommets;
      ++i;
      continue;
    }
    if (arguments(c) > 0) {
      commande = c;
      ++i;
    } else if (commande == 0 || (commande | 0x20) == 'z') {
      // Without a command to repeat, at the start or after a closepath, the grammar is lost.
      return sommets + nombres_restants(d, i);
    }
    // One segment of the current command.
    const int n = arguments(commande);
    const std::size_t debut = i;
    bool lu = true;
    for (int k = 0; k < n && lu; ++k) {
      if ((commande | 0x20) == 'a' && (k == 3 || k == 4)) {
        lu = drapeau(d, i);
        continue;
      }
      sauter_separateurs(d, i);
      lu = nombre(d, i).has_value();
    }
    // Counts again from the start of the broken segment, so the numbers it did read are not
    // dropped: "M0 0L10" gives 1 + 1 + 1 = 3.
    if (!lu) return sommets + nombres_restants(d, debut);
    ++sommets;
    // After a moveto, further pairs are linetos.
    if ((commande | 0x20) == 'm') commande = commande == 'm' ? 'l' : 'L';
  }
}

std::uint64_t nombres(std::string_view texte) { return nombres_restants(texte, 0); }

double agrandissement(std::string_view t) {
  // Factors multiply, since nested transforms compound: "scale(2) scale(3)" gives 6.
  double total = 1;
  std::size_t i = 0;
  for (;;) {
    sauter_separateurs(t, i);
    if (i >= t.size()) return total;
    const std::size_t debut = i;
    while (i < t.size() && ((t[i] >= 'a' && t[i] <= 'z') || (t[i] >= 'A' && t[i] <= 'Z'))) ++i;
    const std::string_view fonction = t.substr(debut, i - debut);
    while (i < t.size() && blanc(t[i])) ++i;
    if (fonction.empty() || i >= t.size() || t[i] != '(') return INFINI;
    ++i;
    std::vector<double> a;
    for (;;) {
      sauter_separateurs(t, i);
      if (i < t.size() && t[i] == ')') break;
      const auto v = nombre(t, i);
      // An unclosed list ends here too, as no number starts at the end of the text. A seventh
      // number is refused before it is stored.
      if (!v || a.size() == 6) return INFINI;
      a.push_back(*v);
    }
    ++i;
    const std::size_t n = a.size();
    if (fonction == "matrix" && n == 6) {
      // The root of the summed squares is never below the matrix's true largest stretch, but may
      // exceed it: the identity gives about 1.41. The two offsets, a[4] and a[5], only move.
      total *= std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]);
    } else if (fonction == "scale" && (n == 1 || n == 2)) {
      // With one argument a[n - 1] is a[0] again; "scale(2 -3)" gives 3.
      total *= std::max(std::abs(a[0]), std::abs(a[n - 1]));
    } else if ((fonction == "skewX" || fonction == "skewY") && n == 1) {
      const double tangente = std::tan(a[0] * std::numbers::pi / 180);
      // The same bound for a skew, whose matrix holds two ones, a zero and the tangent.
      total *= std::sqrt(2 + tangente * tangente);
    } else if (!((fonction == "translate" && (n == 1 || n == 2)) || (fonction == "rotate" && (n == 1 || n == 3)))) {
      return INFINI;
    }
    if (!std::isfinite(total)) return INFINI;
  }
}

std::optional<std::uint64_t> pixels_image_incorporee(std::string_view lien) {
  const std::string_view l = rogner(lien, " \t\n\r\f");
  if (l.size() < 11 || !std::ranges::equal(l.substr(0, 11), std::string_view("data:image/"),
                                           [](char a, char b) { return (a | 0x20) == b || a == b; }))
    return std::nullopt;
  const auto virgule = l.find(',');
  if (virgule == std::string_view::npos) return std::nullopt;
  // The browser's reading: escapes decoded, white space dropped, padding optional, stray bits
  // ignored. Only the first bytes matter: the last group of four, where stray bits would stand,
  // is left out.
  const std::string_view brute = l.substr(virgule + 1);
  std::string b64 = decoder_pourcent(brute, false).value_or(std::string(brute));
  std::erase_if(b64, [](char c) { return blanc(c); });
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  std::size_t entiers = b64.size() / 4 * 4;
  // Each full group gives three bytes. A length of 10 keeps 8 characters; a length of 8 keeps 4,
  // its last group being dropped even when complete.
  if (entiers == b64.size() && entiers >= 4) entiers -= 4;
  const auto octets = lire_base64_standard(std::string_view(b64).substr(0, entiers));
  if (!octets) return std::nullopt;
  // reconnaitre_image knows no GIF, so its signature is tested first.
  if (octets->starts_with("GIF87a") || octets->starts_with("GIF89a")) {
    if (octets->size() < 10) return 0;
    const auto o = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>((*octets)[i])); };
    // Width and height are 16-bit, low byte first: 0x90 0x01 is 400.
    return (o(6) | o(7) << 8) * (o(8) | o(9) << 8);
  }
  // A raster picture too short to say its size is one the browser cannot decode either.
  const auto genre = reconnaitre_image(*octets);
  if (!genre || *genre == GenreImage::Svg) return std::nullopt;
  const auto entete = lire_entete_image(*octets);
  // The cast comes before the product, so it is computed in 64 bits.
  return entete ? static_cast<std::uint64_t>(entete->largeur) * entete->hauteur : 0;
}

std::optional<std::array<double, 4>> boite_de_vue(std::string_view texte) {
  std::array<double, 4> b{};
  std::size_t i = 0;
  for (double& v : b) {
    sauter_separateurs(texte, i);
    const auto n = nombre(texte, i);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    v = *n;
  }
  sauter_separateurs(texte, i);
  // Leftover text refuses the whole box, as in "0 0 400 300 5".
  if (i != texte.size() || !(b[2] > 0) || !(b[3] > 0)) return std::nullopt;
  return b;
}

std::optional<Longueur> longueur(std::string_view texte) {
  const std::string_view t = rogner(texte, " \t\n\r\f");
  std::size_t i = 0;
  const auto v = nombre(t, i);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  // The unit must touch the number and match in case: "12 px" and "12PX" give nothing. Negative
  // values pass, so callers must expect them.
  const std::string_view unite = t.substr(i);
  if (unite.empty() || unite == "px") return Longueur{*v, false};
  if (unite == "%") return Longueur{*v, true};
  return std::nullopt;
}

}  // namespace zarn::svg
