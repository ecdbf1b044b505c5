/*
 * Turns a text waiting to be filed into a short list of sheet names the project does not use yet.
 * The JSON body becomes a DemandeNoms; proposer_noms then reads the manga and its sheets, builds
 * the messages, asks the small model and filters its answer. The sheet list read before the model
 * call serves twice: it tells the model which names are taken, and the answer is checked against
 * it. A sheet created while the model is answering is therefore not noticed.
 */
#include "serveur/agent/noms.hpp"

#include <unicode/uchar.h>
#include <algorithm>

#include "serveur/bible/reponse_ia.hpp"
#include "serveur/communs/texte_borne.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/casse.hpp"
#include "types/json_champs.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn::agent {

// The "noms" key shown here is the one lire_noms_proposes looks up: change both together.
const std::string_view TACHE_NOMS =
    "# Ta réponse, maintenant — PROPOSITION DE NOMS\n"
    "\n"
    "L'auteur veut ranger un texte dans une nouvelle fiche et cherche son nom.\n"
    "Propose trois à cinq noms de fiche, courts (un à quatre mots), adaptés au texte et au genre.\n"
    "Pour un personnage : son nom propre s'il est dans le texte, sinon un surnom ou un rôle.\n"
    "Pour un univers : un lieu, un objet, un système, comme l'auteur le dirait.\n"
    "Réponds uniquement par un objet JSON de cette forme, sans rien autour :\n"
    "\n"
    "{\"noms\":[\"Nom un\",\"Nom deux\",\"Nom trois\"]}\n"
    "\n"
    "Contraintes : français, aucun nom déjà pris, aucune phrase, aucun commentaire.";

namespace {

constexpr std::size_t NOMS_MAX = 5;
// Wider than the one to four words asked for in TACHE_NOMS, so a name of five or six words is
// still kept.
constexpr std::size_t MOTS_MAX = 6;
constexpr std::size_t CARACTERES_MAX = 60;

Erreur illisible() { return Erreur::agent("réponse illisible"); }

}  // namespace

tl::expected<DemandeNoms, std::string> demande_noms_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  DemandeNoms d;
  d.texte = champs.texte("texte");
  d.genre = champs.cle_de<GenreFiche>("genre");
  d.lieu = champs.texte_ou("lieu");
  return champs.fin(std::move(d));
}

std::string texte_demande_noms(const MangaLu& manga, const std::vector<Fiche>& fiches, const DemandeNoms& d) {
  std::string s = texte_profil_manga(manga) + "\n\nGenre de la fiche : " + std::string(cle(d.genre)) + "\n";
  if (const auto lieu = retirer_blancs_unicode(d.lieu); !lieu.empty())
    s += "Où il en est : " + std::string(lieu) + "\n";
  s += "\nNoms déjà pris :\n";
  if (fiches.empty()) {
    s += "(aucun)\n";
  } else {
    // The loop goes on after a line that does not fit, so laisses counts each name left out and
    // the model is told the list is partial. lire_noms_proposes still compares with the whole
    // list.
    TexteBorne borne{{}, 0, 6000};
    std::size_t laisses = 0;
    for (const Fiche& f : fiches)
      if (!ajouter_ligne_bornee(borne, "- " + f.nom)) ++laisses;
    s += borne.texte;
    if (laisses > 0) s += "(… et " + std::to_string(laisses) + " autres)\n";
  }
  s += "\nLe texte à ranger :\n" + std::string(retirer_blancs_unicode(d.texte)) + "\n";
  return s;
}

Resultat<std::vector<std::string>> lire_noms_proposes(std::string_view reponse, const std::vector<Fiche>& fiches) {
  const auto valeur = lire_json_reponse_ia(retirer_cloture_code(reponse), json::Doublons::GarderDernier);
  if (!valeur) return Echec(illisible());
  const json::Json* liste = &*valeur;
  if (valeur->is_object()) {
    auto it = valeur->find("noms");
    if (it == valeur->end()) return Echec(illisible());
    liste = &*it;
  }
  if (!liste->is_array()) return Echec(illisible());
  std::vector<std::string> pris;
  // Both sides are trimmed and lowercased before comparing: a sheet named " Akira" rules out
  // "akira".
  for (const Fiche& f : fiches) pris.push_back(minuscules_unicode(retirer_blancs_unicode(f.nom)));
  std::vector<std::string> noms;
  for (const auto& element : *liste) {
    // The limit is on names kept, not on elements read: a skipped element does not use up a place.
    if (noms.size() == NOMS_MAX) break;
    if (!element.is_string()) continue;
    const std::string_view nom = retirer_blancs_unicode(element.get_ref<const std::string&>());
    if (nom.empty()) continue;
    // Only white space separates words, so "L'épée noire" counts as two, not three.
    const auto mots = decouper_mots(nom, [](char32_t c) { return !u_isUWhiteSpace(static_cast<UChar32>(c)); });
    if (mots.size() > MOTS_MAX || utf8::nombre_caracteres(nom) > CARACTERES_MAX) continue;
    std::string bas = minuscules_unicode(nom);
    if (std::find(pris.begin(), pris.end(), bas) != pris.end()) continue;
    // A kept name counts as taken from here on: "Kenji" then "KENJI" in one reply gives only
    // "Kenji".
    pris.push_back(std::move(bas));
    noms.emplace_back(nom);
  }
  // The reply had the right shape but no element passed the filters, hence an error distinct from
  // an unreadable reply.
  if (noms.empty()) return Echec(Erreur::agent("aucun nom nouveau"));
  return noms;
}

Resultat<std::vector<std::string>> proposer_noms(const EtatServeur& etat, std::int64_t manga_id, const DemandeNoms& d) {
  if (!etat.agent || !etat.agent->disponible()) return Echec(Erreur::cle_agent());
  if (retirer_blancs_unicode(d.texte).empty())
    return Echec(Erreur::refuse("Écris d'abord le texte à ranger : je propose des noms d'après lui."));
  // Both reads share one database call, finished before the model is asked, so the wait for the
  // model does not take place inside it.
  auto [manga, fiches] =
      TRY(avec_base(etat.base, [&](Connexion& c) -> Resultat<std::pair<MangaLu, std::vector<Fiche>>> {
        auto m = TRY(lire_manga(c, manga_id));
        auto f = TRY(lister_fiches(c, manga_id));
        return std::pair(std::move(m), std::move(f));
      }));
  ContexteSkills skills;
  skills.moment.sorte = SorteMoment::Noms;
  skills.message = d.texte;
  // The profile counts as filled as soon as its genre is set, whatever else it holds.
  skills.profil_rempli = manga.profil && manga.profil->genre.has_value();
  skills.avec_memoire = true;
  const std::vector<MessageIa> messages{composer_consigne_agent(skills, TACHE_NOMS),
                                        {"user", texte_demande_noms(manga, fiches, d)}};
  const std::string reponse = TRY(etat.agent->discuter(TailleModele::Petit, messages, "fr"));
  return lire_noms_proposes(reponse, fiches);
}

}  // namespace zarn::agent
