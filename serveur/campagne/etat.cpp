/*
 * Works out a manga's campaign state at each call from stored answers, marks, project counts and
 * writing days; nothing is written back. charger_etat_campagne loads the stored rows into maps,
 * then walks the catalogue in order, because each world's opening depends on the ones before it.
 * Counted missions go through compter_contenu_projet. calculer_jour_campagne then adds the day's
 * goal, with the streak computed by calculer_serie from the set of days that reached it. The
 * champs_json functions give the JSON form.
 */
#include "serveur/campagne/etat.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include <sqlite3.h>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/scenes/octets_texte.hpp"
#include "serveur/scenes/texte.hpp"
#include "types/casse.hpp"
#include "types/jour.hpp"
#include "types/mots.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_REPONSES = "SELECT mission, question, texte FROM campagne_reponse WHERE manga_id = ?1";
constexpr const char* SQL_MARQUES = "SELECT mission, etat FROM campagne_mission WHERE manga_id = ?1";
constexpr const char* SQL_ETAPES = "SELECT DISTINCT etape FROM histoire_reponse WHERE manga_id = ?1";
constexpr const char* SQL_BUT = "SELECT but_genre, but_valeur FROM campagne_reglage WHERE manga_id = ?1";
constexpr const char* SQL_MOTS_DU_JOUR = "SELECT mots FROM ecriture_jour WHERE manga_id = ?1 AND jour = ?2";
constexpr const char* SQL_MISSIONS_DU_JOUR =
    "SELECT COUNT(*) FROM campagne_mission WHERE manga_id = ?1 AND jour = ?2 AND etat = 'faite'";
// This query and the next take the goal's value as ?2, so the caller can bind either one the same
// way.
constexpr const char* SQL_JOURS_MOTS = "SELECT jour FROM ecriture_jour WHERE manga_id = ?1 AND mots >= ?2";
constexpr const char* SQL_JOURS_MISSIONS =
    "SELECT jour FROM campagne_mission WHERE manga_id = ?1 AND etat = 'faite'\n"
    "GROUP BY jour HAVING COUNT(*) >= ?2";

constexpr const char* SQL_PERSONNAGES = "SELECT COUNT(*) FROM fiche WHERE manga_id = ?1 AND genre = 'personnage'";
constexpr const char* SQL_RELATIONS = "SELECT COUNT(*) FROM relation WHERE manga_id = ?1";
// ?1 appears twice but is one parameter, so the single bind of compter_lignes serves both counts.
constexpr const char* SQL_UNIVERS =
    "SELECT (SELECT COUNT(*) FROM lore_fiche WHERE manga_id = ?1)\n"
    "+ (SELECT COUNT(*) FROM fiche WHERE manga_id = ?1 AND genre = 'univers')";
constexpr const char* SQL_DECOUPAGE =
    "SELECT (SELECT COUNT(*) FROM partie WHERE manga_id = ?1)\n"
    "+ (SELECT COUNT(*) FROM arc WHERE manga_id = ?1)";
constexpr const char* SQL_CHAPITRES =
    "SELECT COUNT(*) FROM chapitre ch JOIN arc a ON a.id = ch.arc_id WHERE a.manga_id = ?1";
// The scenes' fields a counted mission looks at, read one scene at a time until enough are found.
constexpr const char* SQL_SCENES_DETAILS = "SELECT but, conflit, changement FROM scene WHERE manga_id = ?1";
constexpr const char* SQL_SCENES_MOTS = "SELECT texte, objectif_mots FROM scene WHERE manga_id = ?1";

// Fewest days between two forgiven days, and also how recent a forgiven day must be to be
// reported.
constexpr std::int64_t ECART_PARDON = 7;

// A stored integer that must fit 32 bits, else the fallback.
std::uint32_t u32_ou(std::int64_t v, std::uint32_t repli) {
  return v < 0 || v > std::numeric_limits<std::uint32_t>::max() ? repli : static_cast<std::uint32_t>(v);
}

bool non_blanc(std::string_view texte) { return !retirer_blancs_unicode(texte).empty(); }

// The goal days: rows whose day reads as a date, others skipped.
Resultat<std::set<std::int64_t>> lire_jours_atteints(SQLite::Statement& st) {
  // Days go into an ordered set: calculer_serie relies on its first element being the earliest.
  // Each text view is converted before the next step, while its row is still current.
  const RemiseAZero raz(st);
  std::set<std::int64_t> jours;
  while (st.executeStep())
    if (auto d = jour_depuis_date(TRY(lire_ligne_seule<std::string_view>(st)))) jours.insert(*d);
  return jours;
}

}  // namespace

// The query must take the manga as ?1 and give one integer. A missing row is reported as an error,
// not as zero, and a negative number becomes 0.
Resultat<std::uint64_t> compter_lignes(Connexion& c, const char* sql, std::int64_t manga_id) {
  auto& st = c.preparer(sql);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  if (!st.executeStep()) return Echec(Erreur::base("compte sans ligne", SQLITE_DONE));
  const std::int64_t n = TRY(lire_ligne_seule<std::int64_t>(st));
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

// The result never goes above plafond, so it tells whether a target is reached, not how much the
// project holds. That lets the two scene measures stop reading early.
Resultat<std::uint64_t> compter_contenu_projet(Connexion& c, std::int64_t manga_id, VerificationMission mesure,
                                               std::uint64_t plafond) {
  using V = VerificationMission;
  const auto scenes_ou = [&](const char* sql, auto&& compte) -> Resultat<std::uint64_t> {
    std::uint64_t n = 0;
    auto& st = c.preparer(sql);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    // The ceiling is tested before the step: once enough scenes are found no further row is read,
    // and a ceiling of 0 reads none.
    while (n < plafond && st.executeStep())
      if (TRY(compte(st))) ++n;
    return n;
  };
  switch (mesure) {
    case V::Personnages: return std::min(TRY(compter_lignes(c, SQL_PERSONNAGES, manga_id)), plafond);
    case V::Relations: return std::min(TRY(compter_lignes(c, SQL_RELATIONS, manga_id)), plafond);
    case V::FichesUnivers: return std::min(TRY(compter_lignes(c, SQL_UNIVERS, manga_id)), plafond);
    case V::PartiesArcs: return std::min(TRY(compter_lignes(c, SQL_DECOUPAGE, manga_id)), plafond);
    case V::Chapitres: return std::min(TRY(compter_lignes(c, SQL_CHAPITRES, manga_id)), plafond);
    case V::Scenes: return std::min<std::uint64_t>(TRY(nombre_scenes(c, manga_id)), plafond);
    case V::ScenesDetaillees:
      return scenes_ou(SQL_SCENES_DETAILS, [](const SQLite::Statement& st) -> Resultat<bool> {
        const auto [but, conflit, changement] = TRY((lire_ligne<OctetsTexte, OctetsTexte, OctetsTexte>(st)));
        return non_blanc(but.octets) && non_blanc(conflit.octets) && non_blanc(changement.octets);
      });
    case V::ScenesEcrites:
      return scenes_ou(SQL_SCENES_MOTS, [](const SQLite::Statement& st) -> Resultat<bool> {
        const auto [texte, objectif_mots] = TRY((lire_ligne<OctetsTexte, std::int64_t>(st)));
        const std::uint64_t mots = compter_mots(texte.octets);
        // With a goal of 300, 299 words do not count and 300 do; with a goal of 0 at least one
        // word is needed. The comparison is signed because a negative goal turned unsigned would
        // become huge.
        return mots != 0 && static_cast<std::int64_t>(mots) >= objectif_mots;
      });
  }
  return std::uint64_t{0};
}

// Walks back from yesterday, counting reached days and forgiving a missed one if the last forgiven
// day is at least 7 days later. With today 10 and days {10, 9, 7, 5}: 10 and 9 count, 8 is
// forgiven, 7 counts, 6 is too close to 8 and ends the walk, giving 3.
Serie calculer_serie(const std::set<std::int64_t>& atteints, std::int64_t aujourdhui) {
  Serie s;
  // A goal not reached yet today does not break the streak or use up the forgiven day: today
  // merely adds nothing.
  s.serie = atteints.contains(aujourdhui) ? 1 : 0;
  // Bounds the walk at the earliest reached day. With an empty set this is today, so the loop does
  // not run and the streak is 0.
  const std::int64_t premier = atteints.empty() ? aujourdhui : *atteints.begin();
  std::optional<std::int64_t> pardonne;
  bool repos = false;
  for (std::int64_t d = aujourdhui - 1; d >= premier; --d) {
    if (atteints.contains(d)) {
      ++s.serie;
      continue;
    }
    // Going backwards, the day forgiven earlier has the larger number: after 20, a miss on 14 is 6
    // days off and ends the streak, one on 13 is 7 off and is forgiven.
    if (pardonne && *pardonne - d < ECART_PARDON) break;
    pardonne = d;
    // With today 20, a forgiven 14 is reported and a forgiven 13 is not.
    if (aujourdhui - d < ECART_PARDON) repos = true;
  }
  // Without a streak there was no rest to report: if only day 1 was reached and today is 20, day
  // 19 is forgiven but 18 ends the walk at 0.
  s.repos_pris = repos && s.serie > 0;
  return s;
}

Resultat<Jour> calculer_jour_campagne(Connexion& c, std::int64_t manga_id, std::string_view jour) {
  const std::string cle = cle_jour(jour);
  Jour j;
  {
    auto& st = c.preparer(SQL_BUT);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    // A manga without a settings row keeps the goal a new Jour starts with. Any stored kind other
    // than "missions" is read as words.
    if (st.executeStep()) {
      const auto [genre, valeur] = TRY(lire_ligne<std::string_view, std::int64_t>(st));
      j.but.genre = genre == "missions" ? GenreBut::Missions : GenreBut::Mots;
      j.but.valeur = u32_ou(valeur, 1);
    }
  }
  {
    auto& st = c.preparer(SQL_MOTS_DU_JOUR);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    st.bind(2, cle);
    if (st.executeStep()) j.mots = u32_ou(TRY(lire_ligne_seule<std::int64_t>(st)), 0);
  }
  {
    auto& st = c.preparer(SQL_MISSIONS_DU_JOUR);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    st.bind(2, cle);
    if (st.executeStep()) j.missions = u32_ou(TRY(lire_ligne_seule<std::int64_t>(st)), 0);
  }
  // Past days are measured against the present goal, so changing its kind or value can lengthen or
  // shorten the streak.
  auto& st = c.preparer(j.but.genre == GenreBut::Mots ? SQL_JOURS_MOTS : SQL_JOURS_MISSIONS);
  st.bind(1, manga_id);
  st.bind(2, static_cast<std::int64_t>(j.but.valeur));
  const auto atteints = TRY(lire_jours_atteints(st));
  st.reset();

  const auto aujourdhui = jour_depuis_date(jour);
  if (!aujourdhui) return Echec(Erreur::refuse(std::string(PHRASE_JOUR)));
  j.atteint = atteints.contains(*aujourdhui);
  const Serie serie = calculer_serie(atteints, *aujourdhui);
  j.serie = serie.serie;
  j.repos_pris = serie.repos_pris;
  return j;
}

// The manga is read before the date is checked, so a failure on the project comes before a bad
// date. Both are settled before the lists are loaded.
Resultat<EtatCampagne> charger_etat_campagne(Connexion& c, std::int64_t manga_id, std::string_view jour) {
  TRY(lire_manga(c, manga_id));
  if (!jour_depuis_date(jour)) return Echec(Erreur::refuse(std::string(PHRASE_JOUR)));

  // Mission, then question number, to text. The transparent comparison allows lookups with the
  // catalogue's keys without building a string.
  std::map<std::string, std::map<std::int64_t, std::string>, std::less<>> reponses;
  {
    auto& st = c.preparer(SQL_REPONSES);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      auto [mission, question, texte] = TRY(lire_ligne<std::string, std::int64_t, std::string>(st));
      reponses[std::move(mission)][question] = std::move(texte);
    }
  }
  std::map<std::string, EtatDeMission, std::less<>> marques;
  {
    auto& st = c.preparer(SQL_MARQUES);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      auto [mission, etat] = TRY(lire_ligne<std::string, std::string_view>(st));
      // Any stored mark other than "faite" is read as passed.
      marques[std::move(mission)] = etat == "faite" ? EtatDeMission::Faite : EtatDeMission::Passee;
    }
  }
  std::set<std::string, std::less<>> etapes;
  {
    auto& st = c.preparer(SQL_ETAPES);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) etapes.insert(TRY(lire_ligne_seule<std::string>(st)));
  }
  EtatCampagne etat;
  // The first world is open from the start; the others depend on the line at the end of the loop.
  bool ouvert = true;
  for (const auto& monde : MONDES_CAMPAGNE) {
    EtatMonde em;
    em.numero = monde.numero;
    em.ouvert = ouvert;
    em.total = monde.missions.size();
    for (const auto& mission : monde.missions) {
      EtatMission m;
      m.cle = mission.cle;
      const auto marque = marques.find(mission.cle);
      // A mission tied to a lesson counts as done once histoire_reponse holds an answer for that
      // lesson's step.
      const bool ancien = mission.lecon && etapes.contains(*mission.lecon);
      bool fini = true;
      if (!mission.verification) {
        const auto r = reponses.find(mission.cle);
        // Each question gets an entry, empty when unanswered, so the list's positions match the
        // question numbers. One blank text leaves the mission unfinished.
        for (unsigned q = 0; q < mission.nombre; ++q) {
          std::string texte;
          if (r != reponses.end())
            if (auto t = r->second.find(q); t != r->second.end()) texte = t->second;
          fini = fini && non_blanc(texte);
          m.reponses.push_back(std::move(texte));
        }
      } else {
        // The target is passed as the ceiling: with a target of 3, a project of 10 characters
        // gives 3, shown as 3 of 3.
        const std::uint64_t n = TRY(compter_contenu_projet(c, manga_id, *mission.verification, mission.nombre));
        fini = n >= mission.nombre;
        m.compte = std::pair<std::uint64_t, std::uint64_t>(std::min<std::uint64_t>(n, mission.nombre), mission.nombre);
      }
      const bool marquee_faite = marque != marques.end() && marque->second == EtatDeMission::Faite;
      // Being done comes before being passed: a mission marked as passed turns to done once its
      // answers or its count are complete.
      if (fini || ancien || marquee_faite)
        m.etat = EtatDeMission::Faite;
      else if (marque != marques.end())
        m.etat = EtatDeMission::Passee;
      // Set only when the older step answer is needed, not when the mission is finished on its own
      // as well.
      m.par_l_ancien = ancien && !fini;
      // Passed missions count here too, so passing one helps to open the next world.
      em.faites += m.etat != EtatDeMission::AFaire;
      // Keeps the first mission still to do; closed worlds never supply one.
      if (ouvert && !etat.prochaine && m.etat == EtatDeMission::AFaire) etat.prochaine = std::string(m.cle);
      em.missions.push_back(std::move(m));
    }
    // Two thirds in whole numbers: of 5 missions, 3 give 9 against 10 and are not enough, while 4
    // give 12. Since ouvert is part of the condition, a closed world keeps the later ones closed
    // whatever they hold.
    ouvert = ouvert && 3 * em.faites >= 2 * em.total;
    etat.mondes.push_back(std::move(em));
  }
  etat.jour = TRY(calculer_jour_campagne(c, manga_id, jour));
  return etat;
}

void champs_json(EcrivainJson& e, const But& b) {
  e("genre", b.genre);
  e("valeur", b.valeur);
}

void champs_json(EcrivainJson& e, const EtatMission& m) {
  // A counted mission's (progress, target) as a pair array, which has no record of its own.
  json::JsonOrdonne compte = nullptr;
  // Stays null for a mission of questions; a counted one at 2 of 5 gives [2, 5].
  if (m.compte) compte = json::JsonOrdonne::array({m.compte->first, m.compte->second});
  e("cle", m.cle);
  e("etat", m.etat);
  e("reponses", m.reponses);
  e("compte", compte);
  e("par_l_ancien", m.par_l_ancien);
}

void champs_json(EcrivainJson& e, const EtatMonde& m) {
  e("numero", m.numero);
  e("ouvert", m.ouvert);
  e("faites", m.faites);
  e("total", m.total);
  e("missions", m.missions);
}

void champs_json(EcrivainJson& e, const Jour& jour) {
  e("but", jour.but);
  e("mots", jour.mots);
  e("missions", jour.missions);
  e("atteint", jour.atteint);
  e("serie", jour.serie);
  e("repos_pris", jour.repos_pris);
}

void champs_json(EcrivainJson& ecr, const EtatCampagne& e) {
  ecr("mondes", e.mondes);
  ecr("prochaine", e.prochaine);
  ecr("jour", e.jour);
}

}  // namespace zarn
