/*
 * Asks a small model for one keyword and turns it into a suggested place. The idea, the characters
 * and the scenes are copied out of the database first; the same copy then builds the messages and
 * serves to read the answer.
 */
#include "serveur/atelier/coach.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/atelier/boite.hpp"
#include "serveur/atelier/etat.hpp"

namespace zarn {

namespace {

// Keeps the prompt from growing with the project: of 75 characters, the first 60 in list order are
// shown.
constexpr std::size_t NOMS_MONTRES = 60;

// The keywords are an agreement with lire_reponse_rangement, which reads the reply: change them on
// both sides. Exact names are asked for because the reply is read against the project's own lists.
constexpr std::string_view CONSIGNE =
    "Tu aides un auteur à RANGER une idée brute dans son projet. Tu ne réécris jamais l'idée, tu n'inventes rien. "
    "Réponds par UN SEUL mot-clé, sans phrase : une étape (etapes.faiblesse, etapes.desir, etapes.adversaire, "
    "etapes.plan, etapes.combat, etapes.revelation, etapes.equilibre), ou personnage:<nom exact>, ou "
    "scene:<titre exact>, ou symbole, ou monde, ou boite si aucune place n'est sûre.";

std::string premiers_noms(const std::vector<IdNom>& liste) {
  std::string s;
  for (std::size_t i = 0; i < liste.size() && i < NOMS_MONTRES; ++i) {
    if (i > 0) s += ", ";
    s += liste[i].second;
  }
  return s;
}

}  // namespace

// An empty list still leaves its label, with nothing after it.
std::vector<MessageIa> messages_coach_idee(const IdeeACoacher& idee) {
  std::string utilisateur = "Personnages : " + premiers_noms(idee.personnages);
  utilisateur += "\nScènes : " + premiers_noms(idee.scenes);
  utilisateur += "\nIdée à ranger : " + idee.texte;
  return {{"system", std::string(CONSIGNE)}, {"user", std::move(utilisateur)}};
}

Resultat<std::optional<PropositionRangement>> coacher_idee(const BasePartagee& base, const DiscussionPartagee& compte,
                                                           std::int64_t manga_id, std::int64_t idee_id) {
  if (!compte) return Echec(Erreur::cle_agent());
  // An error inside the lambda comes back through the outer TRY, so a missing project or idea
  // never reaches the model.
  const IdeeACoacher idee = TRY(avec_base(base, [&](Connexion& c) -> Resultat<IdeeACoacher> {
    TRY(lire_manga(c, manga_id));
    IdeeACoacher i;
    i.texte = TRY(lire_idee_boite(c, manga_id, idee_id));
    i.personnages = TRY(lister_personnages_atelier(c, manga_id));
    i.scenes = TRY(lister_scenes_atelier(c, manga_id));
    return i;
  }));
  // The lock is released: the model may take its time. Its answer is read against every
  // character and scene, not only those it was shown. It is one keyword, asked for and read as
  // plain text: no JSON mode, no JSON instruction.
  const std::string reponse = TRY(compte->discuter_brut(TailleModele::Petit, messages_coach_idee(idee), "fr",
                                                        OptionsAppel{FormeReponse::Texte, nullptr}));
  const auto place = lire_reponse_rangement(reponse, idee.personnages, idee.scenes);
  // A reply without a usable place is a success holding nothing, which the caller can tell from a
  // failed call: that one left through TRY.
  if (!place) return std::optional<PropositionRangement>();
  return std::optional<PropositionRangement>(PropositionRangement{*place, {}, true});
}

}  // namespace zarn
