#pragma once
// The summary of one manga: the manga with its profile, the open session with its notebook, the
// sheets, the reserve and five counters of progress, read under one holding of the lock so that
// the counters agree with the lists.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/idees/seance.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::bord {

using zarn::ecrire_json;
using zarn::to_json;

struct ApercuManga {
  MangaLu manga;
  std::optional<SeanceEtCarnet> seance;  // the open session, if any
  std::vector<Fiche> fiches;             // by kind, then name
  std::vector<Idee> reserve;             // by id
  std::uint64_t chapitres_histoire = 0;  // chapters of the guided path that are done
  std::uint64_t a_ranger = 0;            // notebook ideas of any session
  std::uint64_t etapes_ecrites = 0;      // step missions of the campaign with a written answer
  std::uint64_t chapitres = 0;           // chapters of the skeleton
  std::uint64_t a_verifier = 0;          // bible entries still proposed
};

// {"manga","seance","fiches","reserve","chapitres_histoire","a_ranger","etapes_ecrites","chapitres","a_verifier"}
void champs_json(EcrivainJson& e, const ApercuManga& a);

// Only reads; Introuvable for a manga that does not exist.
Resultat<ApercuManga> charger_apercu(Connexion& c, std::int64_t manga_id);

}  // namespace zarn::bord
