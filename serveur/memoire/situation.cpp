/*
 * Builds the lines that tell the model where the story stands, from the story map and one part,
 * arc or chapter. The place is settled first: the requested one, else the map's current chapter,
 * else an early return with at most one line. It is then checked and loaded, and the lines go from
 * general to particular: counts, part and arc, the place itself, its neighbours or contents,
 * structure steps, ideas.
 */
#include "serveur/memoire/situation.hpp"

#include <algorithm>

#include "serveur/carte_histoire/monde.hpp"
#include "serveur/carte_histoire/niveau.hpp"
#include "serveur/communs/place.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr std::size_t COUPE_RESUME_NIVEAU = 600;
constexpr std::size_t COUPE_IDEE_NIVEAU = 200;
constexpr std::size_t VOISINS = 2;
constexpr std::size_t CONTENU_MAX = 12;
constexpr std::size_t IDEES_MONTREES = 8;

// Chapters leave the switch for the longer label below, such as "Chapitre 4 sur 12 (là où en est
// l'auteur)" when vue.courant is set.
std::string libelle_niveau(const VueNiveau& vue) {
  switch (vue.place.niveau) {
    case NiveauPlace::Partie: return "Partie regardée";
    case NiveauPlace::Arc: return "Arc regardé";
    case NiveauPlace::Chapitre: break;
  }
  return "Chapitre " + std::to_string(vue.numero.value_or(0)) + " sur " + std::to_string(vue.total) +
         (vue.courant ? " (là où en est l'auteur)" : "");
}

void ajouter_toutes(std::vector<std::string>& lignes, std::vector<std::string> autres) {
  for (auto& l : autres) lignes.push_back(std::move(l));
}

}  // namespace

Resultat<std::vector<std::string>> situation_histoire(Connexion& c, std::int64_t manga_id,
                                                      const std::optional<Place>& demandee) {
  const Monde monde = TRY(charger_monde(c, manga_id));
  std::optional<Place> place = demandee;
  if (!place) {
    if (monde.courant) {
      place = Place{NiveauPlace::Chapitre, *monde.courant};
    } else if (!monde.parties.empty() || !monde.arcs.empty()) {
      return std::vector<std::string>{"Chronologie : " + std::to_string(monde.parties.size()) + " partie(s), " +
                                      std::to_string(monde.arcs.size()) + " arc(s), aucun chapitre encore."};
    } else {
      return std::vector<std::string>{};
    }
  }
  // Has to come before charger_niveau, whose error TRY would hand to the caller: a place that
  // fails this check gives no lines, not an error.
  if (!verifier_niveau(c, manga_id, *place)) return std::vector<std::string>{};
  const VueNiveau vue = TRY(charger_niveau(c, manga_id, *place));

  std::vector<std::string> lignes;
  lignes.push_back("Chronologie : " + std::to_string(monde.parties.size()) + " partie(s), " +
                   std::to_string(monde.arcs.size()) + " arc(s), " + std::to_string(vue.total) + " chapitre(s).");
  if (vue.partie) lignes.push_back("Partie : " + vue.partie->titre);
  if (vue.arc) lignes.push_back("Arc : " + vue.arc->titre);
  lignes.push_back(libelle_niveau(vue) + " : " + vue.titre);
  // Blanks are stripped only to decide whether there is a summary; the line itself is cut from the
  // unstripped text.
  if (!retirer_blancs_unicode(vue.resume).empty())
    lignes.push_back("Ce qui s'y passe (auteur) : " + couper_texte(vue.resume, COUPE_RESUME_NIVEAU));

  if (place->niveau == NiveauPlace::Chapitre) {
    const auto it = std::find_if(monde.chapitres.begin(), monde.chapitres.end(),
                                 [&](const ChapitreMonde& ch) { return ch.chapitre_id == place->id; });
    const std::size_t e = it == monde.chapitres.end() ? 0 : static_cast<std::size_t>(it - monde.chapitres.begin());
    if (e > 0) {
      lignes.push_back("Juste avant :");
      // The bounds are 3 and 5 for e = 5, 0 and 1 for e = 1. The comparison guards the
      // subtraction: e is unsigned, so 1 - 2 would wrap to a huge number.
      ajouter_toutes(lignes, lignes_chapitres(monde.arcs, e > VOISINS ? e - VOISINS : 0, e));
    }
    auto apres = lignes_chapitres(monde.arcs, e + 1, e + 1 + VOISINS);
    if (!apres.empty()) {
      lignes.push_back("Juste après :");
      ajouter_toutes(lignes, std::move(apres));
    }
  } else {
    std::vector<std::string> contenu;
    // Arcs and chapters share one limit of 12. The break leaves only the inner loop, but contenu
    // stays full, so 15 arcs would show 12 of them and no chapter.
    for (const auto* liste : {&vue.arcs, &vue.chapitres}) {
      for (const auto& r : *liste) {
        if (contenu.size() == CONTENU_MAX) break;
        contenu.push_back(r.numero ? "- Chapitre " + std::to_string(*r.numero) + " : " + r.titre
                                   : "- Arc : " + r.titre);
      }
    }
    if (!contenu.empty()) {
      lignes.push_back("Ce qu'il contient :");
      ajouter_toutes(lignes, std::move(contenu));
    }
  }

  if (!vue.etoiles.empty()) {
    std::string etoiles = "Étapes de structure jouées ici : ";
    for (std::size_t i = 0; i < vue.etoiles.size(); ++i) {
      if (i > 0) etoiles += ", ";
      etoiles += vue.etoiles[i].titre;
    }
    lignes.push_back(std::move(etoiles));
  }
  if (!vue.idees.empty()) {
    lignes.push_back("Idées rangées ici par l'auteur :");
    // The list is read from its end backwards: ten ideas give indexes 9 down to 2.
    const std::size_t n = std::min(IDEES_MONTREES, vue.idees.size());
    for (std::size_t i = 0; i < n; ++i)
      lignes.push_back("- " + couper_texte(vue.idees[vue.idees.size() - 1 - i].idee.texte, COUPE_IDEE_NIVEAU));
  }
  return lignes;
}

}  // namespace zarn
