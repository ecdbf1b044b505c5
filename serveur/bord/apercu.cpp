/*
 * Gathers one manga's summary through a single connection, one read after another, and writes it
 * as JSON. The first read that fails ends the load, so a caller gets a complete summary or an
 * error, never a part of one. Four of the counters are SQL counts bound to the manga's id alone;
 * the fifth is derived from the guided path.
 */
#include "serveur/bord/apercu.hpp"

#include "serveur/campagne/etat.hpp"
#include "serveur/idees/listes.hpp"
#include "serveur/parcours/vue.hpp"
#include "serveur/projets/json.hpp"
#include "types/json_direct.hpp"

namespace zarn::bord {

namespace {

constexpr const char* SQL_A_RANGER = "SELECT count(*) FROM idee WHERE manga_id = ?1 AND statut = 'carnet'";
// A mission answered on several questions counts once; a blank answer is no answer.
constexpr const char* SQL_ETAPES_ECRITES =
    "SELECT count(DISTINCT mission) FROM campagne_reponse\n"
    "          WHERE manga_id = ?1 AND mission LIKE 'etapes.%' AND trim(texte) <> ''";
// A chapter is tied to its manga only through its arc, hence the join.
constexpr const char* SQL_CHAPITRES =
    "SELECT count(*) FROM chapitre ch JOIN arc a ON a.id = ch.arc_id WHERE a.manga_id = ?1";
constexpr const char* SQL_A_VERIFIER = "SELECT count(*) FROM fait WHERE manga_id = ?1 AND statut = 'propose'";

}  // namespace

void champs_json(EcrivainJson& e, const ApercuManga& a) {
  e("manga", a.manga);
  e("seance", a.seance);
  e("fiches", a.fiches);
  e("reserve", a.reserve);
  e("chapitres_histoire", a.chapitres_histoire);
  e("a_ranger", a.a_ranger);
  e("etapes_ecrites", a.etapes_ecrites);
  e("chapitres", a.chapitres);
  e("a_verifier", a.a_verifier);
}

Resultat<ApercuManga> charger_apercu(Connexion& c, std::int64_t manga_id) {
  ApercuManga a;
  a.manga = TRY(lire_manga(c, manga_id));
  if (auto ouverte = TRY(lire_seance_ouverte(c, manga_id))) {
    // The notebook is read before the session is moved into the summary, because the query needs
    // its id. Without an open session, `seance` stays empty.
    auto idees = TRY(idees_ou(c, IdeesOu::CarnetDeSeance, ouverte->id));
    a.seance = SeanceEtCarnet{std::move(*ouverte), std::move(idees)};
  }
  a.fiches = TRY(lister_fiches(c, manga_id));
  a.reserve = TRY(idees_ou(c, IdeesOu::ReserveDuManga, manga_id));
  a.chapitres_histoire = chapitres_faits(TRY(chapitres_parcours(c, manga_id)));
  a.a_ranger = TRY(compter_lignes(c, SQL_A_RANGER, manga_id));
  a.etapes_ecrites = TRY(compter_lignes(c, SQL_ETAPES_ECRITES, manga_id));
  a.chapitres = TRY(compter_lignes(c, SQL_CHAPITRES, manga_id));
  a.a_verifier = TRY(compter_lignes(c, SQL_A_VERIFIER, manga_id));
  return a;
}

}  // namespace zarn::bord
