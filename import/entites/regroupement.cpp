/*
 * Turns the candidate table into numbered entities, changing the candidates in place.
 * regrouper_entites first folds one-word candidates into longer ones, which leaves `parent` links
 * behind, then filters the remaining roots with gardee and scores them with retenir. The sorted
 * order of the results gives the ids, entite builds the output records, and the ids go on to
 * trouver_relations keyed by root row. The merge has to come first, because the filter, the scores
 * and the passages read the totals it gathers in the root.
 */
#include "import/entites/regroupement.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "import/entites/relations.hpp"
#include "import/jetons/listes.hpp"
#include "import/jetons/pliage.hpp"

namespace zarn::manuscrit {

namespace {

constexpr std::size_t ALIAS_MAX = 8;
// Indices into the votes and scores, whose slots follow the numeric values of GenreEntite; the
// casts in both directions below depend on that order.
constexpr std::size_t PERSONNAGE = 0, TERME = 4;

// Climbs the parent links to the row that is its own parent. It ends only if the links form no
// cycle, so a merge must hang a root under a different root.
std::size_t racine(const std::vector<Candidat>& candidats, std::size_t rangee) {
  while (candidats[rangee].parent != rangee) rangee = candidats[rangee].parent;
  return rangee;
}

// Merges candidate `c` into root `r`: its forms, aliases and counts go to the root.
void fusionner(std::vector<Candidat>& candidats, std::size_t c, std::size_t r) {
  Candidat& petit = candidats[c];
  Candidat& grand = candidats[r];
  petit.parent = r;
  // Chosen before the loop further down moves the strings out of `petit`. With >=, the later of
  // two equally frequent forms wins.
  std::optional<std::string> frequente;
  std::uint32_t plus_grand = 0;
  for (const auto& [forme, compte] : petit.graphies)
    if (!frequente || compte >= plus_grand) {
      frequente = forme;
      plus_grand = compte;
    }
  // Indexed, as both may hold a great many forms. Room is made first: the views into the root's
  // forms stay valid while the new ones are added.
  grand.graphies.reserve(grand.graphies.size() + petit.graphies.size());
  std::unordered_map<std::string_view, std::size_t> rangs;
  for (std::size_t i = 0; i < grand.graphies.size(); ++i) rangs.try_emplace(grand.graphies[i].first, i);
  for (auto& [forme, compte] : petit.graphies) {
    if (const auto meme = rangs.find(forme); meme != rangs.end()) {
      grand.graphies[meme->second].second += compte;
    } else {
      grand.graphies.emplace_back(std::move(forme), compte);
      rangs.emplace(grand.graphies.back().first, grand.graphies.size() - 1);
    }
  }
  grand.alias.merge(petit.alias);
  if (frequente) grand.alias.insert(std::move(*frequente));
  for (std::size_t v = 0; v < NOMBRE_SORTES; ++v) grand.votes[v] += petit.votes[v];
  grand.occurrences += petit.occurrences;
  grand.occurrences_debut += petit.occurrences_debut;
  grand.repliques += petit.repliques;
  grand.inscrit = grand.inscrit || petit.inscrit;
  if (!grand.sorte_imposee) grand.sorte_imposee = petit.sorte_imposee;
  if (grand.role.empty()) grand.role = std::move(petit.role);
  // Clears the flag that would make gardee drop an undeclared root outright, however often the
  // merged name occurs.
  grand.capitales_seules = false;
  // The source with the lower text index wins, and the root keeps its own on a tie. The
  // description then follows the source: with the root first seen in text 3 and `petit` in text 1,
  // both come from `petit`, unless it has no description to give.
  if (!grand.premiere_source || (petit.premiere_source && petit.premiere_source->texte < grand.premiere_source->texte))
    grand.premiere_source = petit.premiere_source;
  if (!grand.description)
    grand.description = std::move(petit.description);
  else if (grand.premiere_source == petit.premiere_source && petit.description)
    grand.description = std::move(petit.description);
  // The emptied row stays in the table with `mots` and `parent` intact: the word index in
  // fusionner_noms_courts holds views into `mots`, and mentions of this row still reach the root
  // through `parent`.
  petit.graphies.clear();
  petit.rang_graphies.clear();
  petit.alias.clear();
  petit.role.clear();
  petit.description.reset();
}

// One-word names folded into the only longer name that holds their word.
void fusionner_noms_courts(std::vector<Candidat>& candidats) {
  std::unordered_map<std::string_view, std::vector<std::size_t>> par_mot;
  for (std::size_t r = 0; r < candidats.size(); ++r)
    if (candidats[r].mots.size() >= 2)
      for (const std::string& mot : candidats[r].mots) par_mot[mot].push_back(r);
  if (par_mot.empty()) return;
  for (std::size_t r = 0; r < candidats.size(); ++r) {
    if (candidats[r].mots.size() != 1 || candidats[r].parent != r) continue;
    const auto it = par_mot.find(candidats[r].mots.front());
    if (it == par_mot.end()) continue;
    std::vector<std::size_t> racines;
    for (std::size_t x : it->second) racines.push_back(racine(candidats, x));
    // What counts is distinct roots. A name that holds the same word twice lists its row twice,
    // and without this step it would look like two rivals.
    std::sort(racines.begin(), racines.end());
    racines.erase(std::unique(racines.begin(), racines.end()), racines.end());
    // Two declared names are never merged.
    if (candidats[r].inscrit) std::erase_if(racines, [&](std::size_t x) { return candidats[x].inscrit; });
    // Counted after the declared roots are taken out, so a declared word facing one declared and
    // one undeclared longer name joins the undeclared one. That root becomes declared in turn,
    // which keeps the next declared word out of it. With no root left, the word stays as it is.
    if (racines.size() == 1)
      fusionner(candidats, r, racines.front());
    else if (racines.size() >= 2)
      candidats[r].alias_ambigu = true;
  }
}

bool gardee(const Candidat& c, const std::unordered_map<std::string, std::uint32_t>& minuscules) {
  if (c.inscrit) return true;
  if (c.capitales_seules) return false;
  const std::uint32_t m = c.occurrences, d = c.occurrences_debut;
  // Widened before the addition, so that two large 32-bit counts cannot wrap.
  const std::uint64_t t = std::uint64_t{m} + d;
  const std::size_t n = c.mots.size();
  std::uint32_t bas = 0;
  if (!c.mots.empty())
    if (const auto it = minuscules.find(c.mots.front()); it != minuscules.end()) bas = it->second;
  const std::int32_t p = c.votes[PERSONNAGE];
  // A longer name seen a single time passes only if that sighting was counted in `occurrences`,
  // not in `occurrences_debut`.
  if (n >= 2) return t >= 2 || (t == 1 && m == 1);
  // With m = 2, d = 1 and bas = 3, t is 3 and 3 < 3 fails, so the word needs more than 2 character
  // votes to stay; with bas = 2 it stays without them.
  if (m >= 2 || (m == 1 && t >= 2)) return bas < t || p > 2;
  // Reached with m = 0, or with m = 1 and d = 0. In the second case d >= 3 cannot hold, so only
  // the votes can keep the name.
  return p > 2 || (bas == 0 && d >= 3);
}

struct EntiteRetenue {
  std::size_t rangee = 0;
  GenreEntite sorte = GenreEntite::Personnage;
  std::uint8_t confiance = 0;
  // A view is enough, as retenir only stores string literals here; entite makes the owned copy.
  std::optional<std::string_view> doute;
  std::uint64_t total = 0;  // occurrences, strong and weak
  std::string nom;
};

// The role's words that vote for a kind: the first 4 for a character, the first 6 otherwise.
void bonus_du_role(std::string_view role, std::array<std::int32_t, NOMBRE_SORTES>& scores) {
  const std::string plie = aplatir_texte(role);
  std::vector<std::uint32_t> listes;
  std::size_t position = 0;
  while (listes.size() < 6)
    if (auto mot = mot_suivant(plie, position))
      listes.push_back(listes_du_mot(*mot));
    else
      break;
  const auto dans = [&](std::size_t premiers, std::uint32_t liste) {
    for (std::size_t i = 0; i < std::min(premiers, listes.size()); ++i)
      if (listes[i] & liste) return true;
    return false;
  };
  // A list gives its bonus once, however many words match. A character word in second place and a
  // place word in fifth add 6 and 5, so the character wins between equal votes.
  if (dans(4, MOT_PERSONNAGE)) scores[PERSONNAGE] += 6;
  for (const auto& [liste, sorte] :
       {std::pair{MOT_LIEU, GenreEntite::Lieu}, std::pair{MOT_OBJET, GenreEntite::Objet},
        std::pair{MOT_FACTION, GenreEntite::Faction}, std::pair{MOT_POUVOIR, GenreEntite::Pouvoir}})
    if (dans(6, liste)) scores[static_cast<std::size_t>(sorte)] += 5;
}

EntiteRetenue retenir(const Candidat& c, std::size_t rangee) {
  EntiteRetenue e;
  e.rangee = rangee;
  e.total = std::uint64_t{c.occurrences} + c.occurrences_debut;
  e.nom = meilleure_graphie(c.graphies);
  std::array<std::int32_t, NOMBRE_SORTES> scores = c.votes;
  const bool imposee = c.sorte_imposee.has_value();
  if (imposee)
    scores[static_cast<std::size_t>(*c.sorte_imposee)] += 20;
  else if (c.inscrit && !c.role.empty())
    bonus_du_role(c.role, scores);
  // The strict comparison gives a tie to the kind with the lower index.
  std::size_t gagnante = 0;
  for (std::size_t s = 1; s < NOMBRE_SORTES; ++s)
    if (scores[s] > scores[gagnante]) gagnante = s;
  const bool fort = e.total >= 3 || c.inscrit;
  // Three occurrences and a score of 4 give 85 without a doubt; two occurrences with the same
  // score, undeclared, give 70 and "rare".
  if (imposee || scores[gagnante] >= 4) {
    e.sorte = static_cast<GenreEntite>(gagnante);
    e.confiance = c.inscrit ? 90 : e.total >= 3 ? 85 : 70;
    if (!fort) e.doute = "rare";
  } else if (scores[gagnante] >= 2) {
    e.sorte = static_cast<GenreEntite>(gagnante);
    e.confiance = fort ? 65 : 50;
    if (!fort) e.doute = "rare";
  } else {
    // Too few points to trust the votes, so the shape decides: a single word seen three times or
    // more becomes a character, the rest a term. Both carry a doubt, even for a declared name.
    const bool personnage = c.mots.size() < 2 && e.total >= 3;
    e.sorte = personnage ? GenreEntite::Personnage : static_cast<GenreEntite>(TERME);
    e.confiance = personnage ? 40 : 35;
    e.doute = "genre_incertain";
  }
  return e;
}

// Kind in the kind order, then the most frequent, then the name's bytes.
bool comparer_entites(const EntiteRetenue& a, const EntiteRetenue& b) {
  if (a.sorte != b.sorte) return a.sorte < b.sorte;
  if (a.total != b.total) return a.total > b.total;
  return a.nom < b.nom;
}

// Only A to Z are folded, so "É" and "é" stay different. The size test must come first, because
// std::equal reads as many bytes from b as a holds.
bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto bas = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return bas(x) == bas(y);
         });
}

Entite entite(const Extracteur& ex, const EntiteRetenue& e, std::uint32_t id) {
  const Candidat& c = ex.candidats[e.rangee];
  Entite x;
  x.id = id;
  x.sorte = e.sorte;
  x.nom = e.nom;
  for (const std::string& a : c.alias) {
    // The limit applies to aliases written out; one that equals the shown name takes no place.
    if (x.alias.size() == ALIAS_MAX) break;
    if (!egal_sans_casse_ascii(a, x.nom)) x.alias.push_back(a);
  }
  x.description = c.role;
  x.occurrences = e.total;
  x.repliques = c.repliques;
  x.confiance = e.confiance;
  x.doute = c.alias_ambigu ? std::optional<std::string>("alias_ambigu")
            : e.doute      ? std::optional<std::string>(*e.doute)
                           : std::nullopt;
  if (const auto& s = c.premiere_source) {
    x.premiere = s->chapitre;
    x.source.chapitre = s->chapitre;
    if (s->texte < ex.textes.size()) x.source.fichier = ex.textes[s->texte].fichier;
    if (c.description)
      x.source.texte = *c.description;
    else if (s->texte < ex.textes.size())
      x.source.texte = extrait_autour(ex.textes[s->texte].texte, s->position);
  }
  // In retenir, confidences of 50 or less, and 70, come with a doubt, so 65, 85 and 90 are the
  // values that can pass, and an ambiguous alias still blocks them.
  x.garder = x.confiance >= 50 && !x.doute;
  return x;
}

}  // namespace

std::string meilleure_graphie(const std::vector<std::pair<std::string, std::uint32_t>>& graphies) {
  const std::pair<std::string, std::uint32_t>* meilleure = nullptr;
  bool capitales_meilleure = false;
  for (const auto& g : graphies) {
    const bool capitales = tout_en_capitales(g.first);
    // For JEAN 9, Jean 2, Jehan 2, the first is taken, then replaced by Jean despite its lower
    // count, and Jehan fails because 2 > 2 is false.
    if (!meilleure || (capitales_meilleure && !capitales) ||
        (capitales == capitales_meilleure && g.second > meilleure->second)) {
      meilleure = &g;
      capitales_meilleure = capitales;
    }
  }
  return meilleure ? meilleure->first : std::string();
}

EntitesTrouvees regrouper_entites(Extracteur& ex) {
  std::vector<Candidat>& candidats = ex.candidats;
  fusionner_noms_courts(candidats);
  std::vector<EntiteRetenue> retenues;
  for (std::size_t r = 0; r < candidats.size(); ++r)
    if (candidats[r].parent == r && gardee(candidats[r], ex.minuscules)) retenues.push_back(retenir(candidats[r], r));
  std::stable_sort(retenues.begin(), retenues.end(), comparer_entites);

  EntitesTrouvees sortie;
  TableIdsEntites ids;
  sortie.entites.reserve(retenues.size());
  for (std::size_t i = 0; i < retenues.size(); ++i) {
    const auto id = static_cast<std::uint32_t>(i + 1);
    sortie.entites.push_back(entite(ex, retenues[i], id));
    // Only retained roots get an entry, so mentions of dropped candidates find no id and take no
    // part in the relations.
    ids.emplace(retenues[i].rangee, IdEntite{id, retenues[i].sorte});
  }
  sortie.relations = trouver_relations(ex.mentions, ex.textes, candidats, ids);
  return sortie;
}

}  // namespace zarn::manuscrit
