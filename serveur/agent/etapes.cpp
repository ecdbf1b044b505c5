/*
 * Holds the ways an agent request can end: actions run, a question or choices without any action,
 * a pointer to the screen where the author can do it by hand, or the manager's answer. Each builds
 * or receives a lot of actions and passes it to garder_echange_agent, which stores the exchange
 * and returns the thread. The first three check that the manga exists before writing.
 */
#include "serveur/agent/etapes.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/agent/correction.hpp"
#include "serveur/agent/echange.hpp"
#include "serveur/agent/lecture_reponse.hpp"

namespace zarn::agent {

namespace {

// The word stored as the name of a 'faire_a_la_main' row. The `aller` screen leaves the switch and
// gets "navigation", as would a value outside the cases listed.
std::string_view nom_ecran_a_la_main(GenreEcran ecran) {
  switch (ecran) {
    case GenreEcran::profil: return "projet";
    case GenreEcran::seance: return "idees";
    case GenreEcran::histoire: return "histoire";
    case GenreEcran::atelier: return "atelier";
    case GenreEcran::personnages: return "personnages";
    case GenreEcran::fiche: return "univers";
    case GenreEcran::pouvoir: return "pouvoir";
    case GenreEcran::bible: return "bible";
    case GenreEcran::reglages: return "reglages";
    case GenreEcran::aller: break;
  }
  return "navigation";
}

}  // namespace

Resultat<VueFil> executer_et_garder(Connexion& c, std::int64_t manga_id, const DemandeAgent& demande,
                                    const std::vector<json::Json>& actions, const EndroitAction& endroit,
                                    const ContexteActions& contexte) {
  // A missing manga is a missing page, not the failure of the action rows' foreign key.
  TRY(lire_manga(c, manga_id));
  // The 0 says no action of this exchange has run yet. The empty text passed next makes the stored
  // answer a summary of the actions, or "…" if none left a row.
  const LotActions lot = TRY(executer_actions(c, manga_id, actions, endroit, 0, contexte));
  return garder_echange_agent(c, manga_id, demande.message, demande.lieu, "", std::nullopt, lot, {});
}

Resultat<VueFil> garder_sans_action(Connexion& c, std::int64_t manga_id, const DemandeAgent& demande,
                                    const std::string& question, const std::vector<ChoixAgent>& choix) {
  TRY(lire_manga(c, manga_id));
  // With an empty text and an empty lot the stored answer is "…", so what the author has to react
  // to is the question and the choices.
  return garder_echange_agent(c, manga_id, demande.message, demande.lieu, "", question, LotActions{}, choix);
}

Resultat<VueFil> proposer_faire_a_la_main(Connexion& c, std::int64_t manga_id, const DemandeAgent& demande,
                                          GenreEcran ecran, std::string_view texte,
                                          const std::vector<json::Json>& actions_locales) {
  TRY(lire_manga(c, manga_id));
  // The link is stored as an action row so that it shows up with the exchange. Its state
  // 'navigation' is neither 'fait' nor 'propose', so defaire_action never lists it for undoing and
  // it is not counted among the proposals.
  auto& st = c.preparer(
      "INSERT INTO agent_action (manga_id, rang, outil, nom, lien, etat)\n"
      "         VALUES (?1, 0, 'faire_a_la_main', ?2, ?3, 'navigation')");
  st.bind(1, manga_id);
  st.bind(2, std::string(nom_ecran_a_la_main(ecran)));
  st.bind(3, lien_ecran(manga_id, ecran));
  st.exec();
  LotActions lot;
  // SQLite gives the id of the connection's latest insert, so it has to be read before anything
  // else is inserted. Without it in the lot, the row would not be attached to the discussion.
  lot.ids.push_back(c.getLastInsertRowid());
  const auto choix = assembler_choix({}, actions_locales, true);
  return garder_echange_agent(c, manga_id, demande.message, demande.lieu, texte, std::nullopt, lot, choix);
}

Resultat<VueFil> garder_reponse_manager(Connexion& c, std::int64_t manga_id, const DemandeAgent& demande,
                                        std::string_view texte, const std::optional<std::string>& question,
                                        const LotActions& lot, const std::vector<ChoixAgent>& choix) {
  std::string reponse(texte);
  if (!lot.ids.empty()) {
    const auto refus = TRY(lire_refus(c, lot.ids));
    // When every action was refused, the model's text may announce work that was not done, so the
    // summary of the actions replaces it. Three refusals out of three replace it, two out of three
    // keep it. The outer test matters: with no action, 0 == 0 would discard a plain answer.
    if (refus.size() == lot.ids.size()) reponse = TRY(bilan_actions(c, lot.ids));
  }
  return garder_echange_agent(c, manga_id, demande.message, demande.lieu, reponse, question, lot, choix);
}

}  // namespace zarn::agent
