/*
 * Cuts evidence passages out of the texts and derives links between characters from their
 * mentions. trouver_relations maps each mention to a character through its candidate's root, walks
 * the mentions in rank order and tallies nearby pairs, then tirer_relation turns a tally into a
 * relation or discards it. The merges must be done and the ids given beforehand. extrait_autour
 * supplies the passage of a pair's first meeting.
 */
#include "import/entites/relations.hpp"

#include <algorithm>
#include <numeric>

#include "import/jetons/listes.hpp"
#include "import/jetons/pliage.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::manuscrit {

namespace {

constexpr std::string_view POINTS = "\u2026";
constexpr std::size_t LONGUEUR_EXTRAIT = 240;
constexpr std::size_t AVANT_POSITION = 70;
constexpr std::uint32_t ECART_MAX = 25;
constexpr std::size_t RELATIONS_MAX = 80;

// The length of the sentence mark that starts at i (. ! ? line feed …), or 0.
std::size_t marque_a(std::string_view t, std::size_t i) {
  const char c = t[i];
  if (c == '.' || c == '!' || c == '?' || c == '\n') return 1;
  return t.substr(i, POINTS.size()) == POINTS ? POINTS.size() : 0;
}

std::size_t racine(const std::vector<Candidat>& candidats, std::size_t rangee) {
  while (candidats[rangee].parent != rangee) rangee = candidats[rangee].parent;
  return rangee;
}

}  // namespace

std::string extrait_autour(std::string_view texte, std::size_t position) {
  const std::size_t p = std::min(position, texte.size());
  // The last mark that ends at or before p: a character boundary never falls inside "…".
  std::size_t debut = 0;
  for (std::size_t i = p; i > 0; --i) {
    const char c = texte[i - 1];
    // A6 is the last byte of "…" in UTF-8 but can end other characters too, hence the comparison
    // of the whole mark. The size check keeps the subtraction from wrapping.
    if (c == '.' || c == '!' || c == '?' || c == '\n' ||
        (c == '\xA6' && i >= POINTS.size() && texte.substr(i - POINTS.size(), POINTS.size()) == POINTS)) {
      debut = i;
      break;
    }
  }
  // The scan forward starts at p itself, so a mark standing there closes the sentence and is kept
  // in it.
  std::size_t fin = texte.size();
  for (std::size_t i = p; i < texte.size(); ++i)
    if (const std::size_t n = marque_a(texte, i)) {
      fin = i + n;
      break;
    }
  const std::string_view phrase = texte.substr(debut, fin - debut);
  const std::string_view nette = retirer_blancs_unicode(phrase);
  // Measured before the white space is collapsed, so long runs of blanks count towards the limit.
  if (longueur(nette) <= LONGUEUR_EXTRAIT) return reduire_espaces(nette);
  // For a position 100 characters into a 300-character sentence without leading blanks, k is 100
  // and depart 30: the window takes 240 characters from there. With k = 50 it starts at the
  // sentence's beginning, without a leading "…".
  const std::size_t k = longueur(texte.substr(debut, p - debut));
  const std::size_t depart = k > AVANT_POSITION ? k - AVANT_POSITION : 0;
  const std::string_view apres = nette.substr(premiers_caracteres(nette, depart).size());
  std::string sortie = k > AVANT_POSITION ? std::string(POINTS) : std::string();
  sortie += reduire_espaces(premiers_caracteres(apres, LONGUEUR_EXTRAIT));
  sortie += POINTS;
  return sortie;
}

std::optional<RelationTrouvee> tirer_relation(std::uint32_t de, std::uint32_t vers, const PaireVue& paire) {
  // NOMBRE_LIENS stands for "no relation word met" and must be tested before it is used as an
  // index. Between equal totals the earlier class wins.
  std::size_t meilleure = NOMBRE_LIENS;
  for (std::size_t k = 0; k < NOMBRE_LIENS; ++k)
    if (paire.totaux[k] > 0 && (meilleure == NOMBRE_LIENS || paire.totaux[k] > paire.totaux[meilleure])) meilleure = k;
  const ClasseLien& classe = meilleure == NOMBRE_LIENS ? LIEN_NEUTRE : CLASSES_LIENS[meilleure];
  const bool neutre = meilleure == NOMBRE_LIENS;
  if (paire.fois <= 1 && neutre) return std::nullopt;
  RelationTrouvee r;
  // Two meetings need a relation word to be kept by default, three do not. A single meeting with
  // such a word is still returned, with `garder` false.
  r.garder = paire.fois >= 3 || (paire.fois == 2 && !neutre);
  r.de = de;
  r.vers = vers;
  r.ton = classe.ton;
  r.nature = classe.nature;
  r.fois = paire.fois;
  r.debut = paire.chapitre;
  r.source = Passage{paire.fichier, paire.chapitre, paire.texte};
  return r;
}

std::vector<RelationTrouvee> trouver_relations(const std::vector<Mention>& mentions,
                                               const std::vector<TexteExtrait>& textes,
                                               const std::vector<Candidat>& candidats, const TableIdsEntites& ids) {
  // The character each candidate counts as, through its root.
  std::vector<std::optional<std::uint32_t>> personnage(candidats.size());
  for (std::size_t r = 0; r < candidats.size(); ++r) {
    const auto it = ids.find(racine(candidats, r));
    if (it != ids.end() && it->second.sorte == GenreEntite::Personnage) personnage[r] = it->second.id;
  }
  std::vector<std::size_t> ordre(mentions.size());
  std::iota(ordre.begin(), ordre.end(), std::size_t{0});
  // The inner loop relies on this order: the unsigned gap below cannot wrap, and once it is too
  // wide it stays so, which makes the break correct.
  std::stable_sort(ordre.begin(), ordre.end(),
                   [&](std::size_t a, std::size_t b) { return mentions[a].rang < mentions[b].rang; });

  std::unordered_map<std::uint64_t, PaireVue> paires;
  for (std::size_t x = 0; x < ordre.size(); ++x) {
    const Mention& a = mentions[ordre[x]];
    const auto id_a = personnage[a.candidat];
    if (!id_a) continue;
    for (std::size_t y = x + 1; y < ordre.size(); ++y) {
      const Mention& b = mentions[ordre[y]];
      if (b.rang - a.rang > ECART_MAX || b.ligne != a.ligne) break;
      const auto id_b = personnage[b.candidat];
      if (!id_b || *id_b == *id_a) continue;
      // Ordering the ids gives both directions of a pair the same key, with the smaller id in the
      // high 32 bits.
      const std::uint32_t de = std::min(*id_a, *id_b), vers = std::max(*id_a, *id_b);
      const auto [it, nouvelle] = paires.try_emplace((std::uint64_t{de} << 32) | vers);
      PaireVue& p = it->second;
      if (nouvelle) {
        p.chapitre = a.chapitre;
        if (a.texte < textes.size()) {
          p.fichier = textes[a.texte].fichier;
          p.texte = extrait_autour(textes[a.texte].texte, a.position);
        }
      }
      // Counts pairs of mentions, not passages: A B A B close together on one line gives 4. The
      // relation words of a mention are likewise added again for each pair it forms.
      ++p.fois;
      for (std::size_t k = 0; k < NOMBRE_LIENS; ++k) p.totaux[k] += a.indices[k] + b.indices[k];
    }
  }

  std::vector<RelationTrouvee> relations;
  for (const auto& [cle, p] : paires)
    if (auto r = tirer_relation(static_cast<std::uint32_t>(cle >> 32), static_cast<std::uint32_t>(cle), p))
      relations.push_back(std::move(*r));
  // The map's order is unspecified; as a pair occurs once, these three keys fix the order fully,
  // and the cut below drops the least frequent.
  std::sort(relations.begin(), relations.end(), [](const RelationTrouvee& a, const RelationTrouvee& b) {
    if (a.fois != b.fois) return a.fois > b.fois;
    if (a.de != b.de) return a.de < b.de;
    return a.vers < b.vers;
  });
  if (relations.size() > RELATIONS_MAX) relations.resize(RELATIONS_MAX);
  return relations;
}

}  // namespace zarn::manuscrit
