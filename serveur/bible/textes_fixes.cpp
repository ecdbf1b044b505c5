/*
 * Writes the fixed texts around a slot value, and reads a kept text back into its key and that
 * value. Recognition walks one table, keeps the rows of the asked kind and field, then peels the
 * words before the slot off the front and the words after it off the back. What remains must suit
 * the slot's type, or the next row is tried. No state is kept between calls.
 */
#include "serveur/bible/textes_fixes.hpp"

#include <algorithm>
#include <array>

namespace zarn {

namespace {

struct TexteDeGenre {
  std::string_view genre;
  ChampEchange champ;
  const TexteFixe* texte;
};

using namespace texte_fixe;
// Rows may share a kind and a field, as the bible's two answers do; they are tried in this order.
// A text declared in the header is recognised only if it has a row here.
constexpr std::array TEXTES{
    TexteDeGenre{"trous", ChampEchange::Ecran, &TROUS_ECRAN},
    TexteDeGenre{"trous", ChampEchange::Demande, &TROUS_DEMANDE},
    TexteDeGenre{"recap", ChampEchange::Ecran, &RECAP_ECRAN},
    TexteDeGenre{"recap", ChampEchange::Demande, &RECAP_DEMANDE},
    TexteDeGenre{"rebond", ChampEchange::Ecran, &REBOND_ECRAN},
    TexteDeGenre{"bible", ChampEchange::Ecran, &BIBLE_ECRAN},
    TexteDeGenre{"bible", ChampEchange::Demande, &BIBLE_DEMANDE},
    TexteDeGenre{"bible", ChampEchange::Reponse, &BIBLE_RIEN},
    TexteDeGenre{"bible", ChampEchange::Reponse, &BIBLE_VOICI},
    TexteDeGenre{"conseil", ChampEchange::Ecran, &CONSEIL_ECRAN},
    TexteDeGenre{"conseil", ChampEchange::Demande, &CONSEIL_DEMANDE},
    TexteDeGenre{"portrait", ChampEchange::Ecran, &PORTRAIT_ECRAN},
    TexteDeGenre{"portrait", ChampEchange::Demande, &PORTRAIT_DEMANDE},
    TexteDeGenre{"lien", ChampEchange::Ecran, &LIEN_ECRAN},
    TexteDeGenre{"lien", ChampEchange::Demande, &LIEN_DEMANDE},
    TexteDeGenre{"aide", ChampEchange::Reponse, &AIDE_QUOTA},
    TexteDeGenre{"aide", ChampEchange::Reponse, &AIDE_SANS_MODELE},
    TexteDeGenre{"aide", ChampEchange::Reponse, &AIDE_SANS_REPONSE},
};

// A space of a fixed text reads any of the three a kept row may hold: rows kept before the French
// texts took their no-break spaces (U+00A0, U+202F) hold ordinary ones.
constexpr std::array<std::string_view, 3> ESPACES{" ", "\u00A0", "\u202F"};

// How many bytes at the start of `texte` read as `motif`, if they do.
std::optional<std::size_t> debut_lu(std::string_view texte, std::string_view motif) {
  // The two positions advance separately because the spaces differ in length: a three-byte U+202F
  // in `motif` read against an ordinary space moves j by 3 and i by 1. The count returned is
  // therefore in bytes of `texte`, and may differ from `motif.size()`.
  std::size_t i = 0;
  for (std::size_t j = 0; j < motif.size();) {
    const auto espace =
        std::ranges::find_if(ESPACES, [&](std::string_view e) { return motif.substr(j).starts_with(e); });
    if (espace == ESPACES.end()) {
      if (i >= texte.size() || texte[i] != motif[j]) return std::nullopt;
      ++i;
      ++j;
      continue;
    }
    const auto lu = std::ranges::find_if(ESPACES, [&](std::string_view e) { return texte.substr(i).starts_with(e); });
    if (lu == ESPACES.end()) return std::nullopt;
    i += lu->size();
    j += espace->size();
  }
  return i;
}

// The same at the end of `texte`.
std::optional<std::size_t> fin_lue(std::string_view texte, std::string_view motif) {
  std::size_t i = texte.size();
  for (std::size_t j = motif.size(); j > 0;) {
    const std::string_view m = motif.substr(0, j);
    const auto espace = std::ranges::find_if(ESPACES, [&](std::string_view e) { return m.ends_with(e); });
    const std::string_view t = texte.substr(0, i);
    if (espace == ESPACES.end()) {
      // The empty test must come first, since back() on an empty view is undefined.
      if (i == 0 || t.back() != m.back()) return std::nullopt;
      --i;
      --j;
      continue;
    }
    const auto lu = std::ranges::find_if(ESPACES, [&](std::string_view e) { return t.ends_with(e); });
    if (lu == ESPACES.end()) return std::nullopt;
    i -= lu->size();
    j -= espace->size();
  }
  return texte.size() - i;
}

// Null means that the form does not fit, while an empty string is a match without a slot. With
// RECAP_DEMANDE, "12 idée(s) à ranger" loses nothing in front and its words at the end, which
// leaves "12".
std::optional<std::string> emplacement_de(const TexteFixe& t, std::string_view texte) {
  const auto avant = debut_lu(texte, t.avant);
  if (!avant) return std::nullopt;
  // The end is looked for only in what follows the beginning, so the two parts cannot overlap and
  // the length computed below cannot wrap around.
  const auto apres = fin_lue(texte.substr(*avant), t.apres);
  if (!apres) return std::nullopt;
  const std::string_view valeur = texte.substr(*avant, texte.size() - *avant - *apres);
  switch (t.emplacement) {
    case Emplacement::Aucun:
      if (!valeur.empty()) return std::nullopt;
      break;
    case Emplacement::Nombre:
      // all_of holds on an empty range, hence the separate test for a missing number.
      if (valeur.empty() || !std::ranges::all_of(valeur, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
      break;
    case Emplacement::Nom:
      if (valeur.empty()) return std::nullopt;
      break;
  }
  return std::string(valeur);
}

}  // namespace

std::string ecrire_texte_fixe(const TexteFixe& t, std::string_view valeur) {
  std::string s(t.avant);
  s += valeur;
  s += t.apres;
  return s;
}

void champs_json(EcrivainJson& e, const CleTexte& c) {
  e("cle", c.cle);
  e("valeur", c.valeur);
}

std::optional<CleTexte> reconnaitre_texte_fixe(std::string_view genre, ChampEchange champ, std::string_view texte) {
  for (const TexteDeGenre& t : TEXTES) {
    if (t.genre != genre || t.champ != champ) continue;
    // A row whose form does not fit does not end the search, and the first that fits wins.
    if (auto valeur = emplacement_de(*t.texte, texte)) return CleTexte{std::string(t.texte->cle), std::move(*valeur)};
  }
  return std::nullopt;
}

}  // namespace zarn
