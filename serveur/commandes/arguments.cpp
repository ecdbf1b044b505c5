/*
 * Reads the arguments of an agent command, whose keys may come in several spellings, and prepares
 * them for a tool. A canonical key is turned into its accepted keys through TABLE, and the first
 * of them that gives a text wins; lire_nom and argument_compose work from the same lists.
 * arguments_delegues goes the other way and writes values under the keys a tool reads, while
 * mots_significatifs cuts folded text into words to compare. The tables are constant and nothing
 * is kept between calls.
 */
#include "serveur/commandes/arguments.hpp"

#include <algorithm>
#include <array>

#include "serveur/outils_agent/arguments.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// Both members are views on constant data that lives as long as the program, so synonymes_argument
// can hand the span out without a copy.
struct Synonymes {
  std::string_view cle;
  std::span<const std::string_view> acceptees;
};

constexpr std::array<std::string_view, 5> NOM{"nom", "titre", "name", "title", "nouveau"};
// "dans" is listed for the arc, the part, the branch and the chapter, so one "dans" argument
// answers whichever of them the command asks for.
constexpr std::array<std::string_view, 2> ARC{"arc", "dans"};
constexpr std::array<std::string_view, 4> VALEUR{"valeur", "texte", "value", "contenu"};
constexpr std::array<std::string_view, 2> PARTIE{"partie", "dans"};
constexpr std::array<std::string_view, 5> PERSONNAGE{"personnage", "porteur", "utilisateur", "a", "character"};
constexpr std::array<std::string_view, 5> CIBLE{"cible", "quoi", "element", "target", "objet"};
constexpr std::array<std::string_view, 4> TEXTE{"texte", "text", "valeur", "idee"};
constexpr std::array<std::string_view, 3> SYSTEME{"systeme", "système", "system"};
constexpr std::array<std::string_view, 5> BRANCHE{"branche", "rubrique", "dans", "parent", "sous"};
constexpr std::array<std::string_view, 3> POUVOIR{"pouvoir", "fiche", "power"};
constexpr std::array<std::string_view, 4> PORTEUR{"porteur", "personnage", "utilisateur", "pour"};
constexpr std::array<std::string_view, 3> CHAPITRE{"chapitre", "dans", "chapter"};

constexpr std::array<Synonymes, 12> TABLE{{
    {"nom", NOM},
    {"arc", ARC},
    {"valeur", VALEUR},
    {"partie", PARTIE},
    {"personnage", PERSONNAGE},
    {"cible", CIBLE},
    {"texte", TEXTE},
    {"systeme", SYSTEME},
    {"branche", BRANCHE},
    {"pouvoir", POUVOIR},
    {"porteur", PORTEUR},
    {"chapitre", CHAPITRE},
}};

// Words under 3 bytes need no entry, since mots_significatifs already drops them by length.
constexpr std::array<std::string_view, 10> PETITS_MOTS{"les", "une", "des", "the",  "mon",
                                                       "mes", "sur", "aux", "dans", "pour"};

bool guillemet(char32_t c) { return c == U'"' || c == U'\'' || c == U'“' || c == U'”' || c == U'«' || c == U'»'; }

std::string_view sans_guillemets(std::string_view texte) {
  while (!texte.empty()) {
    std::size_t i = 0;
    if (!guillemet(utf8::suivant(texte, i))) break;
    texte.remove_prefix(i);
  }
  // Backwards, a character may span several bytes: the inner loop steps over UTF-8 continuation
  // bytes (10xxxxxx) to the first byte. For », stored as C2 BB, it goes from BB to C2 and both are
  // cut.
  while (!texte.empty()) {
    std::size_t debut = texte.size() - 1;
    while (debut > 0 && (static_cast<unsigned char>(texte[debut]) & 0xC0) == 0x80) --debut;
    std::size_t i = debut;
    if (!guillemet(utf8::suivant(texte, i))) break;
    texte.remove_suffix(texte.size() - debut);
  }
  return texte;
}

}  // namespace

std::span<const std::string_view> synonymes_argument(std::string_view cle) {
  for (const Synonymes& s : TABLE)
    if (s.cle == cle) return s.acceptees;
  return {};
}

std::optional<std::string> lire_argument(const json::Json& arguments, std::string_view cle) {
  auto liste = synonymes_argument(cle);
  // Declared outside the if because liste may point at it for the whole loop below.
  const std::array<std::string_view, 1> seule{cle};
  if (liste.empty()) liste = seule;
  // A blank value under one key does not hide a real one under the next (a blank "nom" beside
  // "titre": "Feu" reads Feu).
  for (std::string_view k : liste)
    if (auto texte = agent::argument_texte(arguments, std::span<const std::string_view>(&k, 1))) return texte;
  return std::nullopt;
}

std::optional<std::string> lire_nom(const json::Json& arguments) {
  auto nom = lire_argument(arguments, "nom");
  if (!nom) return std::nullopt;
  // Unicode blanks: French quotes hold a no-break space inside (« Kai »).
  return std::string(retirer_blancs_unicode(sans_guillemets(retirer_blancs_unicode(*nom))));
}

json::Json arguments_delegues(const json::Json& arguments, std::string_view outil,
                              std::initializer_list<std::pair<std::string_view, std::optional<std::string>>> paires) {
  // Anything but a filled object is replaced by an empty one, so that keys can be set on it.
  json::Json copie = arguments.is_object() && !arguments.empty() ? arguments : json::Json::object();
  copie["outil"] = std::string(outil);
  for (const auto& [cle, valeur] : paires)
    if (valeur) copie[std::string(cle)] = *valeur;
  return copie;
}

std::vector<std::string> mots_significatifs(std::string_view texte) {
  std::vector<std::string> mots;
  const std::string plie = plier_texte(texte);
  std::size_t debut = 0;
  // The bound is <= so that the last word, which no space follows, ends at size() and the next
  // debut, size() + 1, stops the loop. Empty words from double spaces fall to the length test.
  while (debut <= plie.size()) {
    std::size_t fin = plie.find(' ', debut);
    if (fin == std::string::npos) fin = plie.size();
    std::string_view mot(plie.data() + debut, fin - debut);
    if (mot.size() >= 3 && std::find(PETITS_MOTS.begin(), PETITS_MOTS.end(), mot) == PETITS_MOTS.end())
      mots.emplace_back(mot);
    debut = fin + 1;
  }
  return mots;
}

bool argument_compose(const json::Json& arguments, std::string_view cle) {
  if (!arguments.is_object()) return false;
  auto present = [&](std::string_view k) {
    auto it = arguments.find(k);
    if (it == arguments.end()) return false;
    // A boolean counts even when false: the question is whether a value was given, not what it
    // says.
    return it->is_boolean() || ((it->is_array() || it->is_object()) && !it->empty());
  };
  if (present(cle)) return true;
  for (std::string_view k : synonymes_argument(cle))
    if (present(k)) return true;
  return false;
}

}  // namespace zarn::commandes
