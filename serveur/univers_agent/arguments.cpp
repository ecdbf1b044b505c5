/*
 * Reads the loosely written text arguments of a tool call as numbers, fractions and map symbols,
 * and finds a lore sheet from an approximate name. The numeric readers go through argument_texte
 * and give nullopt for a missing value as for an unreadable one, so the caller picks the refusal
 * or the default. The sheet search folds both names the same way and tries a looser match only
 * once the stricter ones have failed on the whole list.
 */
#include "serveur/univers_agent/arguments.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "serveur/univers/texte_lore.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn::univers_agent {

namespace {

constexpr std::size_t DISTANCE_MAX = 2;
// Counted in bytes of the folded query; with fewer, two edits would be enough to reach many
// unrelated short names.
constexpr std::size_t REQUETE_PROCHE_MIN = 4;

}  // namespace

Resultat<std::string> argument_monde_requis(const json::Json& arguments, Cles cles, std::string_view description) {
  if (auto texte = argument_texte(arguments, cles)) return *texte;
  return Echec(Erreur::refuse("Il manque " + std::string(description) + "."));
}

std::optional<std::int64_t> nombre_argument(const json::Json& arguments, Cles cles) {
  auto texte = argument_texte(arguments, cles);
  if (!texte) return std::nullopt;
  return univers::premier_nombre(*texte);
}

std::optional<double> pourcentage_argument(const json::Json& arguments, std::string_view cle) {
  auto texte = argument_texte(arguments, {cle});
  if (!texte) return std::nullopt;
  std::string_view t = *texte;
  while (t.ends_with('%')) t.remove_suffix(1);
  // "40 %" is "40 " by now, and the blank must go because from_chars has to reach the end of the
  // text.
  t = rogner(t);
  if (t.starts_with('+')) t.remove_prefix(1);
  double valeur = 0;
  const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), valeur);
  // The whole text must be a number, so "12 km" gives nothing. from_chars also reads "nan", which
  // clamp would let through.
  if (t.empty() || ec != std::errc() || fin != t.data() + t.size() || !std::isfinite(valeur)) return std::nullopt;
  return std::clamp(valeur, 0.0, 100.0) / 100.0;
}

std::string forme_de_nom(std::string_view texte) { return univers::cle_normalisee(texte); }

Resultat<univers::FicheLore> trouver_fiche_lore(const std::vector<univers::FicheLore>& fiches, std::string_view nom) {
  const std::string q = forme_de_nom(nom);
  // Folded names, at the same index as their sheets. The loop looks at the whole list first, so an
  // exact name far down wins over a prefix match nearer the top.
  std::vector<std::string> formes;
  formes.reserve(fiches.size());
  for (const auto& f : fiches) {
    formes.push_back(forme_de_nom(f.nom));
    if (formes.back() == q) return f;
  }
  // An empty query is a prefix of every name and would return the first sheet.
  if (!q.empty()) {
    for (std::size_t i = 0; i < fiches.size(); ++i)
      if (formes[i].starts_with(q)) return fiches[i];
    for (std::size_t i = 0; i < fiches.size(); ++i)
      if (formes[i].find(q) != std::string::npos) return fiches[i];
  }
  if (q.size() >= REQUETE_PROCHE_MIN) {
    const std::u32string requete = utf8::decoder(q);
    std::optional<std::size_t> meilleure;
    // Starts one past the limit, so only distances 0 to 2 are kept; the strict comparison leaves
    // the earlier sheet on a tie.
    std::size_t distance_min = DISTANCE_MAX + 1;
    for (std::size_t i = 0; i < fiches.size(); ++i) {
      const std::size_t d = univers::distance_bornee(utf8::decoder(formes[i]), requete, DISTANCE_MAX);
      if (d < distance_min) {
        distance_min = d;
        meilleure = i;
      }
    }
    if (meilleure) return fiches[*meilleure];
  }
  return Echec(
      Erreur::refuse("Je ne trouve pas la fiche « " + std::string(retirer_blancs_unicode(nom)) + " » dans l'univers."));
}

std::optional<univers::FicheLore> fiche_lore_facultative(const std::vector<univers::FicheLore>& fiches,
                                                         std::string_view nom) {
  auto trouvee = trouver_fiche_lore(fiches, nom);
  if (!trouvee) return std::nullopt;
  return std::move(*trouvee);
}

carte_monde::SymboleRepere symbole_depuis_mot(std::string_view mot) {
  using S = carte_monde::SymboleRepere;
  struct Synonyme {
    std::string_view mot;
    S symbole;
  };
  static constexpr std::array<Synonyme, 11> SYNONYMES{{{"cite", S::Ville},
                                                       {"citadelle", S::Ville},
                                                       {"autel", S::Temple},
                                                       {"sanctuaire", S::Temple},
                                                       {"pic", S::Montagne},
                                                       {"volcan", S::Montagne},
                                                       {"sommet", S::Montagne},
                                                       {"bois", S::Foret},
                                                       {"mine", S::Grotte},
                                                       {"donjon", S::Grotte},
                                                       {"caverne", S::Grotte}}};
  const std::string plie(rogner(normaliser_recherche(mot)));
  for (const auto& s : SYNONYMES)
    if (s.mot == plie) return s.symbole;
  // The index becomes the enum value, so cles must list its keys in the order of SymboleRepere.
  const auto& cles = carte_monde::Vocabulaire<S>::cles;
  for (std::size_t i = 0; i < cles.size(); ++i)
    if (cles[i] == plie) return static_cast<S>(i);
  return S::Interet;
}

carte_monde::Point point_moyen(const carte_monde::ListePoints& points) {
  if (points.empty()) return {};
  carte_monde::Point somme;
  for (const carte_monde::Point& p : points) {
    somme.x += p.x;
    somme.y += p.y;
  }
  const auto n = static_cast<double>(points.size());
  return {somme.x / n, somme.y / n};
}

}  // namespace zarn::univers_agent
