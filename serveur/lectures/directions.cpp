/*
 * Asks a model for visual styles for the author's world map and turns its reply into a bounded
 * list. The profile and the world's lines are read from the database, joined into the system
 * message, and sent with a fixed user request. The reply is then parsed strictly for shape but
 * leniently for content: a wrong type rejects it whole, while a blank entry is only dropped.
 */
#include "serveur/lectures/directions.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/ia/fournisseurs.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "serveur/memoire/univers.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::carte_monde {

namespace {

// A ceiling on what is kept, apart from the 4 the prompt asks for: a model that returns 5 or 6
// loses none.
constexpr std::size_t DIRECTIONS_MAX = 6;
constexpr std::size_t TITRE_MAX = 80;
constexpr std::size_t CONSIGNE_MAX = 600;
constexpr std::size_t BUDGET_MONDE = 2500;

constexpr std::string_view TACHE =
    "\nL'auteur a importé la carte de son monde. Propose 4 DIRECTIONS de style visuel pour la redessiner, adaptées "
    "à son manga (genre, ton, monde). Chaque direction : un titre court (3 à 6 mots) et une consigne précise pour un "
    "modèle d'images (couleurs, matière, trait, ambiance), sans changer la géographie, sans texte sur l'image. Ce "
    "sont des propositions : l'auteur choisit, il garde toujours son original.\n\n";
constexpr std::string_view FORMAT =
    "\nRéponds uniquement par un objet JSON, sans rien autour "
    ":\n{\"directions\":[{\"titre\":\"…\",\"consigne\":\"…\"}]}";

}  // namespace

void champs_json(EcrivainJson& e, const DirectionStyle& d) {
  e("titre", d.titre);
  e("consigne", d.consigne);
}

void champs_json(EcrivainJson& e, const DirectionsStyle& d) { e("directions", d.directions); }

std::string consigne_directions(std::string_view profil, const std::vector<std::string>& monde) {
  std::string s = "# STYLES DE LA CARTE DU MONDE";
  s += TACHE;
  s += profil;
  s += '\n';
  // With no world lines the whole block goes, its blank line included, so the profile is followed
  // directly by the format.
  if (!monde.empty()) {
    s += '\n';
    for (std::size_t i = 0; i < monde.size(); ++i) {
      if (i) s += '\n';
      s += monde[i];
    }
    s += '\n';
  }
  s += FORMAT;
  return s;
}

Resultat<DirectionsStyle> lire_directions(std::string_view reponse) {
  const auto illisible = Echec(Erreur::agent("réponse illisible"));
  auto j = json::lire(extraire_json_reponse(reponse), json::Doublons::GarderDernier);
  if (!j || !j->is_object()) return illisible;
  auto it = j->find("directions");
  if (it == j->end() || !it->is_array()) return illisible;
  // This pass checks every entry before any is kept, so a malformed one rejects the reply even
  // when it comes after six good ones.
  for (const auto& d : *it) {
    if (!d.is_object()) return illisible;
    auto t = d.find("titre"), c = d.find("consigne");
    if (t == d.end() || c == d.end() || !t->is_string() || !c->is_string()) return illisible;
  }
  DirectionsStyle r;
  for (const auto& d : *it) {
    // These lookups and get_ref rely on the pass above having found both keys as strings.
    const auto titre = retirer_blancs_unicode(d["titre"].get_ref<const std::string&>());
    const auto consigne = retirer_blancs_unicode(d["consigne"].get_ref<const std::string&>());
    // Skipped entries don't count towards the limit: with two blank ones among eight, the other
    // six are all kept.
    if (titre.empty() || consigne.empty()) continue;
    r.directions.push_back(
        {std::string(premiers_caracteres(titre, TITRE_MAX)), std::string(premiers_caracteres(consigne, CONSIGNE_MAX))});
    if (r.directions.size() == DIRECTIONS_MAX) break;
  }
  // An empty array, or one with only blank entries, is an error, so a success holds at least one
  // direction.
  if (r.directions.empty()) return Echec(Erreur::agent("aucune direction"));
  return r;
}

Resultat<DirectionsStyle> proposer_directions(const BasePartagee& base, const Discussion* agent, std::int64_t manga_id,
                                              std::string_view langue) {
  // Tested first, so that without an agent the database is not read.
  if (!agent) return Echec(Erreur::cle_agent());
  struct Contexte {
    std::string profil;
    std::vector<std::string> monde;
  };
  // Profile and world are handed out as owned strings, so the model call below runs after
  // avec_base has returned and needs no connection.
  auto contexte = TRY(avec_base(base, [&](Connexion& c) -> Resultat<Contexte> {
    const auto manga = TRY(lire_manga(c, manga_id));
    return Contexte{texte_profil_manga(manga), TRY(section_univers(c, manga_id, BUDGET_MONDE))};
  }));
  const std::vector<MessageIa> messages{{"system", consigne_directions(contexte.profil, contexte.monde)},
                                        {"user", "Propose-moi des styles pour ma carte."}};
  const auto reponse = TRY(agent->discuter(TailleModele::Petit, messages, langue));
  return lire_directions(reponse);
}

}  // namespace zarn::carte_monde
