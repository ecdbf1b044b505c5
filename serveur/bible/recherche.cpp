/*
 * Searches one project's passages and turns the raw hits into entries the interface can show and
 * open. The text becomes a strict expression first, then a loose one if that finds nothing, and
 * each hit is described using the story order.
 */
#include "serveur/bible/recherche.hpp"

#include <chrono>

#include "noyau/base/lectures.hpp"
#include "serveur/communs/passages.hpp"
#include "serveur/communs/sources.hpp"

namespace zarn {

void champs_json(EcrivainJson& e, const PassageTrouve& p) {
  e("genre", p.genre);
  e("origine", p.origine);
  e("extrait", p.extrait);
  e("aller", p.aller);
  e("cible", p.cible);
}

void champs_json(EcrivainJson& e, const ResultatsRecherche& r) {
  e("trouves", r.trouves);
  e("ms", r.ms);
}

Resultat<ResultatsRecherche> chercher_dans_manga(Connexion& c, std::int64_t manga_id, std::string_view texte) {
  const auto debut = std::chrono::steady_clock::now();
  TRY(lire_manga(c, manga_id));
  ResultatsRecherche r;
  const auto strict = requete_recherche(texte, true, true);
  // A text that gives no expression is an empty result, not an error, and its time stays at 0.
  if (!strict) return r;
  auto hits = TRY(chercher_passages(c, manga_id, *strict, PASSAGES_TROUVES_MAX));
  if (hits.empty()) {
    // The same words, any of them: never empty once the strict expression exists.
    if (const auto large = requete_recherche(texte, false, true))
      hits = TRY(chercher_passages(c, manga_id, *large, PASSAGES_TROUVES_MAX));
  }
  // Loaded once for the whole list, and after the search, since the descriptions need it but the
  // matching does not.
  const OrdreHistoire ordre = TRY(charger_ordre_histoire(c, manga_id));
  r.trouves.reserve(hits.size());
  for (auto& hit : hits) {
    auto decrit = TRY(decrire_source(c, manga_id, ordre, std::move(hit)));
    // A hit without a description is dropped, so the list can be shorter than the number of hits.
    if (!decrit) continue;
    r.trouves.push_back({std::string(texte_genre_trouve(decrit->genre)), std::move(decrit->origine),
                         std::move(decrit->extrait), std::move(decrit->aller), std::move(decrit->cible)});
  }
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
  return r;
}

}  // namespace zarn
