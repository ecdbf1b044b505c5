/*
 * Places an incoming version of a row against the held one, from stored history text before
 * clocks. The text is read into a HistoireLigne, parente judges the incoming version by it, and
 * tenue_l_emporte settles versions made beside each other; histoire_suivante or noter_vue then
 * gives the history to keep, as the new version replaces the held one or is set aside. No state is
 * held here: the functions work on their arguments alone.
 */
#include "noyau/synchro/histoire.hpp"

#include <algorithm>
#include <utility>

namespace zarn::synchro {

namespace {

constexpr std::string_view AUCUNE = "-";

// The placeholder keeps the first word the base: with no base and known versions A and B the text
// is "- A B", where "A B" would read back A as the base.
std::string_view ou_aucune(std::string_view t) { return t.empty() ? AUCUNE : t; }
std::string_view sauf_aucune(std::string_view t) { return t == AUCUNE ? std::string_view() : t; }

// Steps through the lot's versions of a row at most this many times: a lot never holds a longer
// line of one row, and a crafted one that loops stops there.
constexpr int PAS_DANS_LE_LOT = 10'000;

}  // namespace

bool HistoireLigne::connait(std::string_view hlc) const {
  if (hlc.empty()) return false;
  return base == hlc || std::ranges::find(vues, hlc) != vues.end();
}

std::string texte_histoire(const HistoireLigne& h) {
  std::string s;
  s.reserve(42 * (1 + h.vues.size()));
  s += ou_aucune(h.base);
  for (const auto& v : h.vues) {
    s += ' ';
    s += v;
  }
  return s;
}

HistoireLigne lire_texte_histoire(std::string_view texte) {
  HistoireLigne h;
  bool premier = true;
  while (!texte.empty()) {
    const auto fin = texte.find(' ');
    const std::string_view morceau = texte.substr(0, fin);
    texte.remove_prefix(fin == std::string_view::npos ? texte.size() : fin + 1);
    if (morceau.empty()) continue;
    if (std::exchange(premier, false)) {
      h.base = sauf_aucune(morceau);
      continue;
    }
    // A collection shifts the list in SQL and cuts it by bytes: a clock cut there stands for no
    // version (none has that text), and goes at the next shift.
    if (h.vues.size() < VUES_GARDEES && morceau != AUCUNE && !h.connait(morceau)) h.vues.emplace_back(morceau);
  }
  return h;
}

// Gives the base lire_texte_histoire would, as a view into `texte`, which must outlive it.
std::string_view base_du_texte(std::string_view texte) {
  const auto debut = texte.find_first_not_of(' ');
  if (debut == std::string_view::npos) return {};
  texte.remove_prefix(debut);
  return sauf_aucune(texte.substr(0, texte.find(' ')));
}

HistoireLigne histoire_suivante(std::string_view tenue, const HistoireLigne& h, std::string_view suivante,
                                std::string_view base) {
  HistoireLigne n;
  n.base = base;
  const auto ajouter = [&](std::string_view v) {
    if (v.empty() || v == suivante || v == base || n.vues.size() >= VUES_GARDEES) return;
    if (std::ranges::find(n.vues, v) == n.vues.end()) n.vues.emplace_back(v);
  };
  // Nearest first, so the cap drops the farthest. If C (base B, known A) is followed by D made
  // from C, the result has base C and known B, A; `rang` and `garde` are left at their defaults.
  ajouter(tenue);
  ajouter(h.base);
  for (const auto& v : h.vues) ajouter(v);
  return n;
}

bool noter_vue(HistoireLigne& h, std::string_view vue) {
  if (vue.empty() || h.connait(vue)) return false;
  h.vues.insert(h.vues.begin(), std::string(vue));
  if (h.vues.size() > VUES_GARDEES) h.vues.resize(VUES_GARDEES);
  return true;
}

std::string rang_de(std::string_view hlc, std::string_view autre, std::string_view encore) {
  if (autre.empty() && encore.empty()) return std::string(hlc);
  std::optional<Hlc> plus_haut = lire_hlc(hlc);
  for (std::string_view t : {autre, encore})
    if (auto h = t.empty() ? std::nullopt : lire_hlc(t); h && (!plus_haut || *h > *plus_haut)) plus_haut = std::move(h);
  return plus_haut ? texte_hlc(*plus_haut) : std::string(hlc);
}

std::string rang_a_porter(std::string_view hlc, std::string_view remplace, std::string_view rang) {
  const auto r = rang.empty() ? std::nullopt : lire_hlc(rang);
  if (!r) return {};
  const auto propre = lire_hlc(hlc);
  const auto nomme = remplace.empty() ? std::nullopt : lire_hlc(remplace);
  // rang_de takes the highest of clock, `remplace` and `rang`, so a rank of 8 beside clock 5 and
  // `remplace` 8 adds nothing, while 9 has to travel.
  if ((propre && *r <= *propre) || (nomme && *r <= *nomme)) return {};
  return texte_hlc(*r);
}

Parente parente(std::string_view tenue, const HistoireLigne& h, std::string_view entrant, std::string_view base,
                bool redatee, const BaseDansLeLot& lot) {
  if (entrant == tenue || h.connait(entrant)) return Parente::Connue;
  if (base.empty()) return Parente::SansBase;
  std::string suivie(base);
  for (int pas = 0; pas < PAS_DANS_LE_LOT; ++pas) {
    if (suivie == tenue) return Parente::Successeur;
    // Made from a version the held one follows: beside it; the same version again is no news.
    if (h.connait(suivie)) return redatee && pas == 0 ? Parente::Connue : Parente::Concurrente;
    // With A held, C made from B and the lot giving A as the base of B, the second pass meets A
    // and answers Successeur. A version in the lot without a base ends as BaseInconnue.
    auto avant = lot ? lot(suivie) : std::nullopt;
    if (!avant || avant->empty()) return Parente::BaseInconnue;
    suivie = std::move(*avant);
  }
  return Parente::BaseInconnue;
}

bool tenue_l_emporte(const Hlc& tenue, std::string_view rang_tenue, const Hlc& entrant, std::string_view rang_entrant) {
  const auto rang = [](const Hlc& propre, std::string_view autre) {
    auto r = autre.empty() ? std::nullopt : lire_hlc(autre);
    return r && *r > propre ? std::move(*r) : propre;
  };
  const Hlc rt = rang(tenue, rang_tenue), re = rang(entrant, rang_entrant);
  // A held version with clock 5 and rank 9 stands against clock 7 without rank. Equal ranks fall
  // to the clocks, and equal clocks leave the held one.
  if (rt != re) return rt > re;
  return tenue >= entrant;
}

}  // namespace zarn::synchro
