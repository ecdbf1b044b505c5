#include "serveur/compte/relais.hpp"

#include "noyau/attente_longue.hpp"
#include "types/casse.hpp"

namespace zarn::compte {

namespace {

struct ReponseRelais {
  std::string texte;
  std::int64_t credits = 0;
  std::string erreur = "inconnu";
};

// Members of the wrong type count as missing; a body that is not JSON as an empty object.
ReponseRelais lire_reponse_relais(const std::string& corps) {
  ReponseRelais r;
  auto lu = json::lire(corps);
  if (!lu || !lu->is_object()) return r;
  if (auto it = lu->find("texte"); it != lu->end() && it->is_string()) r.texte = it->get<std::string>();
  if (auto it = lu->find("credits"); it != lu->end()) r.credits = json::entier_signe(*it).value_or(0);
  if (auto it = lu->find("erreur"); it != lu->end() && it->is_string()) r.erreur = it->get<std::string>();
  return r;
}

// The service refused the session itself (a refused renewal, a 401 after one, a 403 "jeton
// refusé"): the author is signed out, as by any other cloud call, and told so in the status.
bool session_refusee(EtatCompte& etat, const Erreur& erreur) {
  if (erreur.genre != Erreur::Genre::Synchro || erreur.cause != CauseSynchro::SessionRefusee) return false;
  noter_erreur(etat, code_erreur_compte(etat, erreur));
  return true;
}

}  // namespace

Resultat<std::string> relais_agent(EtatCompte& etat, TailleModele taille, const std::vector<MessageIa>& messages) {
  // A copy of the account's client: a sync run going on does not hold the relay up.
  auto client = client_compte(etat);
  if (!client) return Echec(Erreur::cle_agent());
  const json::Json corps{{"taille", taille == TailleModele::Grand ? "grand" : "petit"},
                         {"messages", json::Json(messages_relais(messages))},
                         {"json", true}};
  auto reponse = [&] {
    // The model may take minutes: the request pool lends this thread's seat meanwhile.
    AttenteLongue attente;
    return synchro::requete_autorisee(*client, "POST", "/agent", std::optional<json::Json>(corps));
  }();
  if (!reponse) {
    if (session_refusee(etat, reponse.error())) return Echec(Erreur::cle_agent());
    return Echec(Erreur::agent("relais injoignable"));
  }
  const auto lu = lire_reponse_relais(reponse->corps);
  const long statut = reponse->statut;
  if (statut == 401 || statut == 403) {
    if (auto refus = synchro::lire_reponse_nuage(*reponse); !refus) session_refusee(etat, refus.error());
    return Echec(Erreur::cle_agent());
  }
  if (statut == 402) return Echec(Erreur::quota_atteint());
  if (statut == 503 && lu.erreur == "relais_non_configure") return Echec(Erreur::cle_agent());
  if (statut < 200 || statut > 299) return Echec(Erreur::agent("relais " + std::to_string(statut) + " : " + lu.erreur));
  {
    std::lock_guard l(etat.verrou);
    etat.infos.credits = lu.credits;
  }
  if (que_des_blancs(lu.texte)) return Echec(Erreur::agent("réponse vide"));
  return lu.texte;
}

Resultat<std::string> DiscussionRelais::discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                                      std::string_view, const OptionsAppel&) const {
  // The relay is asked for one JSON object whatever the form, and runs to its end even when
  // nobody waits any more: the tokens it may have renewed must reach the vault.
  return relais_agent(*etat_, taille, messages);
}

bool DiscussionRelais::disponible() const { return compte_connecte(*etat_); }

}  // namespace zarn::compte
