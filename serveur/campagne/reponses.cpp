/*
 * Decodes the campaign's write requests, checks them, stores them in SQLite and answers with the
 * state recomputed from the tables. The decoders turn JSON into plain structures without touching
 * the database. The three writes then run their checks before their first statement: the manga
 * exists, the day reads, and the mission is known where one is named. They share one convention on
 * rows: an empty answer and a mission still to do are stored as the absence of a row, which is
 * what makes counting rows enough to know whether a mission is complete.
 */
#include "serveur/campagne/reponses.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/scenes/texte.hpp"
#include "types/casse.hpp"
#include "types/jour.hpp"
#include "types/json_champs.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// Counted in characters, not bytes, so accented text gets the same room as plain text.
constexpr std::size_t LONGUEUR_REPONSE = 4000;
constexpr std::uint32_t BUT_MAX = 100000;

// One row per question of a mission: answering again replaces the text, so the row count never
// grows past the number of distinct questions answered.
constexpr const char* SQL_ECRIRE_REPONSE =
    "INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (?1, ?2, ?3, ?4)\n"
    "ON CONFLICT (manga_id, mission, question) DO UPDATE SET texte = excluded.texte";
constexpr const char* SQL_EFFACER_REPONSE =
    "DELETE FROM campagne_reponse WHERE manga_id = ?1 AND mission = ?2 AND question = ?3";
// Counts rows without looking at their text. This is right only while an emptied answer is deleted
// rather than stored as "".
constexpr const char* SQL_COMPTER_REPONSES =
    "SELECT COUNT(*) FROM campagne_reponse WHERE manga_id = ?1 AND mission = ?2";
// On conflict only the state changes and the stored day stays, so rewording an answer on a later
// day does not move the completed mission to that day. SQL_MARQUER, by contrast, replaces the day
// too.
constexpr const char* SQL_MISSION_FAITE =
    "INSERT INTO campagne_mission (manga_id, mission, etat, jour) VALUES (?1, ?2, 'faite', ?3)\n"
    "ON CONFLICT (manga_id, mission) DO UPDATE SET etat = 'faite'";
constexpr const char* SQL_EFFACER_MARQUE = "DELETE FROM campagne_mission WHERE manga_id = ?1 AND mission = ?2";
constexpr const char* SQL_MARQUER =
    "INSERT INTO campagne_mission (manga_id, mission, etat, jour) VALUES (?1, ?2, ?3, ?4)\n"
    "ON CONFLICT (manga_id, mission) DO UPDATE SET etat = excluded.etat,\n"
    "jour = excluded.jour";
constexpr const char* SQL_BUT =
    "INSERT INTO campagne_reglage (manga_id, but_genre, but_valeur) VALUES (?1, ?2, ?3)\n"
    "ON CONFLICT (manga_id) DO UPDATE SET but_genre = excluded.but_genre,\n"
    "but_valeur = excluded.but_valeur";

constexpr const char* PHRASE_SANS_QUESTIONS = "Cette mission n'a pas de questions.";

// The day's key, or the refusal every campaign write shares.
Resultat<std::string> cle_du_jour(std::string_view jour) {
  if (!jour_depuis_date(jour)) return Echec(Erreur::refuse(std::string(PHRASE_JOUR)));
  return cle_jour(jour);
}

}  // namespace

// The reads below return plain values; a missing or ill-typed field is reported by fin, so r must
// not be used before it.
tl::expected<NouvelleReponse, std::string> nouvelle_reponse_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  NouvelleReponse r;
  r.mission = c.texte("mission");
  r.question = c.entier<std::uint64_t>("question");
  r.texte = c.texte("texte");
  r.jour = c.texte("jour");
  return c.fin(std::move(r));
}

tl::expected<Marque, std::string> marque_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  Marque m;
  m.mission = c.texte("mission");
  m.etat = c.cle_de<EtatDeMission>("etat");
  m.jour = c.texte("jour");
  return c.fin(std::move(m));
}

tl::expected<But, std::string> reglage_but_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  But b;
  if (const json::Json* but = c.objet("but")) {
    json::Champs champs(*but);
    b.genre = champs.cle_de<GenreBut>("genre");
    b.valeur = champs.entier<std::uint32_t>("valeur");
    // The inner reader gets a copy because b is still needed for the outer fin. Its error is
    // handed to the outer reader with the prefix "but : ", so the caller sees which object was at
    // fault.
    if (auto r = champs.fin(But(b)); !r) c.refuser("but : " + r.error());
  }
  return c.fin(std::move(b));
}

// Trimming comes before the cut, so surrounding blanks do not use up the limit: ten spaces
// followed by 4000 letters keep all 4000 letters.
std::string borner_texte_4000(std::string_view texte) {
  return std::string(premiers_caracteres(retirer_blancs_unicode(texte), LONGUEUR_REPONSE));
}

// Two fields share the mission etapes.faiblesse and differ only by question, 0 or 1. The returned
// views point at literals, so the result may outlive champ.
std::optional<CaseCampagne> case_campagne_du_coeur(std::string_view champ) {
  if (champ == "desir") return CaseCampagne{"etapes.desir", 0};
  if (champ == "faiblesse") return CaseCampagne{"etapes.faiblesse", 0};
  if (champ == "besoin_psy") return CaseCampagne{"etapes.faiblesse", 1};
  if (champ == "changement") return CaseCampagne{"premisse.changement", 0};
  return std::nullopt;
}

Resultat<std::uint64_t> compter_reponses_mission(Connexion& c, std::int64_t manga_id, std::string_view mission) {
  auto& st = c.preparer(SQL_COMPTER_REPONSES);
  // Resets the statement on every way out, including the early return of TRY below.
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, std::string(mission));
  st.executeStep();
  const std::int64_t n = TRY(lire_ligne_seule<std::int64_t>(st));
  return static_cast<std::uint64_t>(n);
}

// All refusals come before the savepoint, so a bad manga, day, mission or question writes nothing.
Resultat<EtatCampagne> repondre_mission(Connexion& c, std::int64_t manga_id, const NouvelleReponse& r) {
  TRY(lire_manga(c, manga_id));
  const std::string cle = TRY(cle_du_jour(r.jour));
  const auto trouvee = mission_par_cle(r.mission);
  if (!trouvee) return Echec(Erreur::introuvable());
  const Mission& mission = trouvee->mission;
  // A mission with a verification is measured on the project's contents, so there is no answer to
  // store for it.
  if (mission.verification) return Echec(Erreur::refuse(PHRASE_SANS_QUESTIONS));
  // Questions are numbered from 0: with nombre at 3, questions 0 to 2 pass and 3 is not found.
  if (r.question >= mission.nombre) return Echec(Erreur::introuvable());
  const std::string texte = borner_texte_4000(r.texte);
  const auto question = static_cast<std::int64_t>(r.question);

  // The answer and the completion mark stand or fall together.
  PointDeReprise reprise(c);
  if (!texte.empty()) {
    auto& st = c.preparer(SQL_ECRIRE_REPONSE);
    st.bind(1, manga_id);
    st.bind(2, r.mission);
    st.bind(3, question);
    st.bind(4, texte);
    st.exec();
  } else {
    auto& st = c.preparer(SQL_EFFACER_REPONSE);
    st.bind(1, manga_id);
    st.bind(2, r.mission);
    st.bind(3, question);
    st.exec();
  }
  // The count runs inside the savepoint and so includes the write just made: with two of three
  // answers stored, the third brings it to 3 and marks the mission. Below the target nothing is
  // written, so a mark already present stays when an answer is removed.
  if (TRY(compter_reponses_mission(c, manga_id, r.mission)) >= mission.nombre) {
    auto& st = c.preparer(SQL_MISSION_FAITE);
    st.bind(1, manga_id);
    st.bind(2, r.mission);
    st.bind(3, cle);
    st.exec();
  }
  reprise.valider();
  // The day's original text is passed on, not the key: the key serves to store and find rows, but
  // need not read back as a day.
  return charger_etat_campagne(c, manga_id, r.jour);
}

Resultat<EtatCampagne> marquer_mission(Connexion& c, std::int64_t manga_id, const Marque& m) {
  TRY(lire_manga(c, manga_id));
  const std::string cle = TRY(cle_du_jour(m.jour));
  if (!mission_par_cle(m.mission)) return Echec(Erreur::introuvable());
  if (m.etat == EtatDeMission::AFaire) {
    auto& st = c.preparer(SQL_EFFACER_MARQUE);
    st.bind(1, manga_id);
    st.bind(2, m.mission);
    st.exec();
  } else {
    auto& st = c.preparer(SQL_MARQUER);
    st.bind(1, manga_id);
    st.bind(2, m.mission);
    // The qualification is needed because the local variable cle hides the function of the same
    // name.
    st.bind(3, std::string(zarn::cle(m.etat)));
    st.bind(4, cle);
    st.exec();
  }
  return charger_etat_campagne(c, manga_id, m.jour);
}

Resultat<EtatCampagne> regler_but(Connexion& c, std::int64_t manga_id, std::string_view jour, But but) {
  TRY(lire_manga(c, manga_id));
  // The day is checked before the goal is stored: a refused request changes nothing.
  TRY(cle_du_jour(jour));
  // Out-of-range values are adjusted, not refused: 0 is stored as 1 and 250000 as 100000.
  but.valeur = std::clamp<std::uint32_t>(but.valeur, 1, BUT_MAX);
  auto& st = c.preparer(SQL_BUT);
  st.bind(1, manga_id);
  st.bind(2, std::string(cle(but.genre)));
  st.bind(3, static_cast<std::int64_t>(but.valeur));
  st.exec();
  return charger_etat_campagne(c, manga_id, jour);
}

}  // namespace zarn
