/*
 * Turns one line of notes into a name, a description and an alias text, then cuts that alias text
 * into separate aliases. lire_ligne_fiche strips bullets and list numbers, splits at the
 * separator, takes the parentheses off the name and lets nom_valable decide last. alias_de_fiche
 * is a second step for the alias field. Neither keeps anything between calls.
 */
#include "import/decoupage/fiche.hpp"

#include "import/decoupage/decoupage.hpp"
#include "import/jetons/pliage.hpp"
#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn::manuscrit {

namespace {

// The text without the leading characters that `retire` accepts, then without leading white
// space.
template <class Retire>
std::string_view sans_debut(std::string_view texte, Retire retire) {
  std::size_t i = 0;
  while (i < texte.size()) {
    std::size_t j = i;
    // Decoding moves j, not i, so a refused character stays in the text.
    if (!retire(utf8::suivant(texte, j))) break;
    i = j;
  }
  while (i < texte.size()) {
    std::size_t j = i;
    if (!blanc(utf8::suivant(texte, j))) break;
    i = j;
  }
  return texte.substr(i);
}

bool puce(char32_t c) {
  return c == U'*' || c == U'-' || c == U'>' || c == U'\u2013' || c == U'\u2014' || c == U'\u2022' || c == U'\u00B7';
}

bool numero_de_liste(char32_t c) { return (c >= U'0' && c <= U'9') || c == U')' || c == U'.'; }

bool nom_valable(std::string_view nom) {
  // The empty test also protects the decoding of the first character below.
  if (nom.empty() || nombre_de_mots(nom) > 4 || longueur(nom) > 40) return false;
  for (std::size_t i = 0; i < nom.size();) {
    const char32_t c = utf8::suivant(nom, i);
    if (std::u32string_view(U"!\",./;?\u00AB\u00BB").find(c) != std::u32string_view::npos) return false;
  }
  std::size_t i = 0;
  const char32_t premier = utf8::suivant(nom, i);
  // Signs between Z and U+00C0, such as ¿, are refused without asking majuscule.
  return (premier >= U'A' && premier <= U'Z') || (premier >= 0xC0 && majuscule(premier));
}

}  // namespace

std::optional<LigneFiche> lire_ligne_fiche(std::string_view ligne) {
  std::string_view t = retirer_blancs_unicode(ligne);
  t = sans_debut(t, puce);
  t = sans_debut(t, numero_de_liste);
  // A colon anywhere wins over a dash. The width is in bytes: 1 for the colon, 5 for the em dash
  // with its two spaces.
  std::size_t separateur = t.find(':'), largeur = 1;
  for (std::string_view tiret : {" \u2014 ", " \u2013 "}) {
    if (separateur != std::string_view::npos) break;
    separateur = t.find(tiret);
    largeur = tiret.size();
  }
  if (separateur == std::string_view::npos) return std::nullopt;
  std::string_view nom = retirer_blancs_unicode(t.substr(0, separateur));
  nom = retirer_blancs_unicode(rogner_caractere(rogner_caractere(nom, U'*'), U'_'));
  const std::string_view description = retirer_blancs_unicode(t.substr(separateur + largeur));
  if (nom.empty() || description.empty()) return std::nullopt;
  std::string_view alias;
  if (const std::size_t p = nom.find('('); p != std::string_view::npos) {
    alias = nom.substr(p + 1);
    while (alias.ends_with(')')) alias.remove_suffix(1);
    alias = retirer_blancs_unicode(alias);
    nom = retirer_blancs_unicode(nom.substr(0, p));
  }
  // Checked once the parentheses are gone, so alias words do not count towards the four. "(x) : y"
  // leaves an empty name here and is refused.
  if (!nom_valable(nom)) return std::nullopt;
  return LigneFiche{std::string(nom), std::string(description), std::string(alias)};
}

std::vector<std::string> alias_de_fiche(std::string_view alias) {
  std::vector<std::string> sortie;
  std::size_t debut = 0;
  // With <= the piece after a final sign gets its turn too; fin + 1 then passes the size and ends
  // the loop.
  while (debut <= alias.size()) {
    const std::size_t fin = std::min(alias.find_first_of(",;/", debut), alias.size());
    std::string_view piece = retirer_blancs_unicode(alias.substr(debut, fin - debut));
    while (piece.starts_with("alias")) piece.remove_prefix(5);
    for (bool encore = true; encore;) {
      encore = false;
      // The space before the colon ordinary or no-break, as manuscripts have it.
      for (std::string_view deux_points : {" :", "\u00a0:", "\u202f:"})
        if (piece.starts_with(deux_points)) {
          piece.remove_prefix(deux_points.size());
          encore = true;
        }
    }
    piece = retirer_blancs_unicode(piece);
    if (!piece.empty() && longueur(piece) < 30) sortie.emplace_back(piece);
    debut = fin + 1;
  }
  return sortie;
}

}  // namespace zarn::manuscrit
