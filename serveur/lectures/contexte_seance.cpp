/*
 * Gathers what the model is told about an open session, then lays it out as one text. The loader
 * runs its reads inside one avec_base call, and the first failure ends it. The notebook and the
 * context share one allowance: the longer the ideas, the less context is asked for.
 */
#include "serveur/lectures/contexte_seance.hpp"

#include "serveur/idees/listes.hpp"
#include "serveur/memoire/contexte_ecran.hpp"
#include "serveur/memoire/memoire_agent.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr std::size_t BUDGET_CONTEXTE = 12000;
constexpr std::size_t PLANCHER_CONTEXTE = 3000;
// What each idea's line costs beside its text.
constexpr std::size_t DECOR_IDEE = 30;

}  // namespace

std::size_t budget_contexte_seance(const std::vector<Idee>& carnet) {
  std::size_t somme = 0;
  for (const Idee& i : carnet) somme += utf8::nombre_caracteres(i.texte) + DECOR_IDEE;
  // The comparison comes before the subtraction because size_t would wrap below zero. Two ideas of
  // 100 characters cost 260 and leave 11740; a sum of 9500 would leave 2500, so the floor gives
  // 3000.
  return std::max(somme < BUDGET_CONTEXTE ? BUDGET_CONTEXTE - somme : 0, PLANCHER_CONTEXTE);
}

Resultat<std::string> texte_contexte_seance(Connexion& c, std::int64_t manga_id, const std::vector<Fiche>& fiches,
                                            const std::vector<Idee>& carnet) {
  std::string textes;
  // The newline keeps the last word of one idea from joining the first of the next, which could
  // hide or forge a name.
  for (std::size_t i = 0; i < carnet.size(); ++i) textes += (i > 0 ? "\n" : "") + carnet[i].texte;
  const Regard regard = reperer_noms_cites(Regard{}, fiches, textes);
  return contexte_ecran(c, manga_id, regard, budget_contexte_seance(carnet));
}

Resultat<ContexteSeance> charger_contexte_seance(const BasePartagee& base, std::int64_t manga_id,
                                                 std::int64_t seance_id) {
  return avec_base(base, [&](Connexion& c) -> Resultat<ContexteSeance> {
    ContexteSeance x;
    x.seance = TRY(exiger_seance_ouverte(c, manga_id, seance_id));
    x.carnet = TRY(idees_ou(c, IdeesOu::CarnetDeSeance, seance_id));
    x.fiches = TRY(lister_fiches(c, manga_id));
    // Needs the sheets and the notebook already loaded: one supplies the names to find, the other
    // the text searched and the budget.
    x.contexte = TRY(texte_contexte_seance(c, manga_id, x.fiches, x.carnet));
    x.manga = TRY(lire_manga(c, manga_id));
    return x;
  });
}

std::string texte_carnet(const MangaLu& manga, const std::string& contexte, const std::vector<Idee>& carnet) {
  std::string s = texte_profil_manga(manga);
  s += "\n\nCe que tu sais du manga (le plus utile d'abord) :\n";
  s += contexte;
  s += "\nCarnet de la séance, dans l'ordre :\n";
  for (std::size_t i = 0; i < carnet.size(); ++i) {
    s += std::to_string(i + 1) + ". [";
    s += carnet[i].origine == Origine::Auteur ? "auteur" : "piste de toi, gardée par l'auteur";
    s += "] " + carnet[i].texte + "\n";
  }
  return s;
}

}  // namespace zarn
