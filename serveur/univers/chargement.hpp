#pragma once
// Loading the world of a manga on the caller's locked connection. Nothing here writes.
#include <cstdint>
#include <string>

#include "noyau/base/connexion.hpp"
#include "serveur/univers/incoherences.hpp"
#include "serveur/univers/univers.hpp"

namespace zarn::univers {

// The whole world with its consistency hints; Introuvable for a missing manga.
Resultat<Univers> charger_univers(Connexion& c, std::int64_t manga_id);

// The world without hints, and without checking the manga (an unknown id gives an empty world).
Resultat<Univers> charger_liens_eres_evenements(Connexion& c, std::int64_t manga_id);

// The story text the checker searches: ideas in draft or canon, then each part's, arc's and
// chapter's title and summary, one line each.
Resultat<std::string> corpus_mots_cles(Connexion& c, std::int64_t manga_id);
// The same lines fed to the checker's words as they are read, never held whole.
Resultat<MotsHistoire> mots_histoire(Connexion& c, std::int64_t manga_id);

// The questionnaire answers; empty when there is no row or its text is not an object of texts.
Resultat<Reponses> lire_reponses_monde(Connexion& c, std::int64_t manga_id);

}  // namespace zarn::univers
