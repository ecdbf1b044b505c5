/*
 * Opens or resumes a manga's work session and adds ideas to its notebook. ouvrir_seance looks for
 * the open session, creates one if there is none, then joins the ideas of its notebook. The two
 * ways of adding an idea share noter, which passes through exiger_seance_ouverte before it writes,
 * so nothing enters the notebook of a session that is not the manga's open one. The statements
 * come from the connection by reference, and those that return rows are paired with a RemiseAZero
 * guard.
 */
#include "serveur/idees/seance.hpp"

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/idees/listes.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_OUVERTE =
    "SELECT id, manga_id, jour, etat FROM seance WHERE manga_id = ?1 AND etat = 'ouverte'";
constexpr const char* SQL_NOUVELLE = "INSERT INTO seance (manga_id) VALUES (?1)";
constexpr const char* SQL_IDEE_AUTEUR =
    "INSERT INTO idee (manga_id, seance_id, texte, origine, statut, valide_par_auteur)\n"
    "    VALUES (?1, ?2, ?3, 'auteur', 'carnet', 1)";
// valide_par_auteur = 1 is the author's yes: without it the schema refuses an agent idea here.
constexpr const char* SQL_IDEE_AGENT =
    "INSERT INTO idee (manga_id, seance_id, texte, origine, statut, valide_par_auteur)\n"
    "    VALUES (?1, ?2, ?3, 'agent', 'carnet', 1)";
constexpr const char* SQL_IDEE = "SELECT " COLONNES_IDEE " FROM idee WHERE id = ?1";

// Common path of the author's ideas and the agent's leads. The statement in sql must take manga,
// session and text as ?1, ?2 and ?3; vide is the refusal given for a blank text. The row is read
// back so that the Idee returned also has the columns filled in by the schema.
Resultat<Idee> noter(Connexion& c, const char* sql, std::string_view vide, std::int64_t manga_id,
                     std::int64_t seance_id, std::string_view texte) {
  // Only the test uses the trimmed text: " a " passes and is stored with its spaces, while a text
  // made of spaces alone is refused.
  if (retirer_blancs_unicode(texte).empty()) return Echec(Erreur::refuse(std::string(vide)));
  TRY(exiger_seance_ouverte(c, manga_id, seance_id));
  auto& ajout = c.preparer(sql);
  ajout.bind(1, manga_id);
  ajout.bind(2, seance_id);
  ajout.bind(3, std::string(texte));
  ajout.exec();
  auto& relue = c.preparer(SQL_IDEE);
  const RemiseAZero raz_relue(relue);
  // The new row's id has to be taken before another insert on this connection.
  relue.bind(1, c.getLastInsertRowid());
  if (!relue.executeStep()) return Echec(Erreur::introuvable());
  return lire_idee(relue);
}

}  // namespace

void champs_json(EcrivainJson& e, const Seance& seance) {
  e("id", seance.id);
  e("manga_id", seance.manga_id);
  e("jour", seance.jour);
  e("etat", seance.etat);
}

void champs_json(EcrivainJson& e, const SeanceEtCarnet& ouverte) {
  e("seance", ouverte.seance);
  e("idees", ouverte.idees);
}

Resultat<std::optional<Seance>> lire_seance_ouverte(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_OUVERTE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  if (!st.executeStep()) return std::optional<Seance>();
  // The inner parentheses keep the commas of the template arguments from splitting the argument of
  // the TRY macro.
  auto [id, manga, jour, etat] = TRY((lire_ligne<std::int64_t, std::int64_t, std::string, std::string>(st)));
  const auto lu = etat == cle(EtatSeance::Ouverte) ? EtatSeance::Ouverte : EtatSeance::Fermee;
  return std::optional<Seance>(Seance{id, manga, std::move(jour), lu});
}

Resultat<Seance> exiger_seance_ouverte(Connexion& c, std::int64_t manga_id, std::int64_t seance_id) {
  auto ouverte = TRY(lire_seance_ouverte(c, manga_id));
  if (!ouverte || ouverte->id != seance_id)
    return Echec(Erreur::refuse(CODE_SEANCE_PAS_OUVERTE, std::string(SEANCE_PAS_OUVERTE)));
  return std::move(*ouverte);
}

Resultat<SeanceEtCarnet> ouvrir_seance(Connexion& c, std::int64_t manga_id) {
  // Checked first so that a missing manga gives its own error and never reaches the insert.
  TRY(lire_manga(c, manga_id));
  auto ouverte = TRY(lire_seance_ouverte(c, manga_id));
  if (!ouverte) {
    auto& st = c.preparer(SQL_NOUVELLE);
    st.bind(1, manga_id);
    st.exec();
    // The insert names only manga_id; reading the row again brings back the id, day and state that
    // the database gave it.
    ouverte = TRY(lire_seance_ouverte(c, manga_id));
    if (!ouverte) return Echec(Erreur::introuvable());
  }
  SeanceEtCarnet r{std::move(*ouverte), {}};
  r.idees = TRY(idees_ou(c, IdeesOu::CarnetDeSeance, r.seance.id));
  return r;
}

Resultat<Idee> ajouter_idee_carnet(Connexion& c, std::int64_t manga_id, std::int64_t seance_id,
                                   std::string_view texte) {
  return noter(c, SQL_IDEE_AUTEUR, "L'idée est vide.", manga_id, seance_id, texte);
}

Resultat<Idee> garder_piste(Connexion& c, std::int64_t manga_id, std::int64_t seance_id, std::string_view texte) {
  return noter(c, SQL_IDEE_AGENT, "La piste est vide.", manga_id, seance_id, texte);
}

}  // namespace zarn
