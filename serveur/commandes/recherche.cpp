/*
 * Finds the one element a command refers to, or explains why it cannot: a search ends as a found
 * element, a question with ready-to-run choices, or a refusal. trouver_element carries the main
 * path, sending story levels to the place resolver and matching other kinds by id, then folded
 * label, then score. The functions around it read the reference from an argument, create a missing
 * character or fall back on the system on screen. issue_de_recherche finally turns an unsuccessful
 * search into the command's outcome. Nothing is cached, so each search lists the project's
 * elements again.
 */
#include "serveur/commandes/recherche.hpp"

#include <algorithm>

#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/ressemblance.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "types/commandes/objets.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

std::string nom_fr(std::uint8_t objet) { return std::string(objet_par_index(objet).nom_fr); }

// Builds the arguments that replay the command with this choice. The synonyms of the key go too,
// otherwise the ambiguous text would stay beside the chosen label. Arguments that are not an
// object come back unchanged.
json::Json arguments_du_choix(const json::Json& arguments, std::string_view cle, const std::string& libelle) {
  json::Json copie = arguments;
  if (!copie.is_object()) return copie;
  copie.erase(std::string(cle));
  for (std::string_view k : synonymes_argument(cle)) copie.erase(std::string(k));
  copie[std::string(cle)] = libelle;
  return copie;
}

template <class Elements>
QuestionChoix question(std::string message, const Elements& elements, const json::Json& arguments,
                       std::string_view cle) {
  QuestionChoix q{std::move(message), {}};
  for (const LigneElement* e : elements) {
    // Choices follow the order of the list, so beyond six the later elements are not offered.
    if (q.choix.size() == CHOIX_MAX) break;
    q.choix.push_back({e->libelle, arguments_du_choix(arguments, cle, e->libelle)});
  }
  return q;
}

bool mot_du_genre(std::string_view mots, std::string_view mot) {
  // Compares whole words of a space-separated list, so "sor" is not found in "magie sort". The
  // loop runs while debut <= size to include the last word, and ends because debut then becomes
  // size + 1.
  std::size_t debut = 0;
  while (debut <= mots.size()) {
    std::size_t fin = mots.find(' ', debut);
    if (fin == std::string_view::npos) fin = mots.size();
    if (mots.substr(debut, fin - debut) == mot) return true;
    debut = fin + 1;
  }
  return false;
}

RechercheElement niveau_du_recit(Connexion& c, std::int64_t manga_id, std::uint8_t objet, std::string_view reference,
                                 const LieuVu& vu) {
  auto monde = charger_squelette(c, manga_id);
  if (!monde) return RefusElement{message_erreur(monde.error()).message};
  // The cast needs the story codes of objet to have the same values as NiveauPlace; the caller
  // lets through only codes up to chapitre.
  const auto niveau = static_cast<NiveauPlace>(objet);
  auto d = designer_endroit(*monde, reference, niveau, vu.place);
  if (!d) return RefusElement{message_erreur(d.error()).message};
  return ElementTrouve{titre_dans_monde(*monde, d->place), d->note, d->place.id};
}

}  // namespace

RechercheElement trouver_element(Connexion& c, std::int64_t manga_id, std::uint8_t objet, std::string_view reference,
                                 const LieuVu& vu, const json::Json& arguments, std::string_view cle_reference) {
  if (objet <= objet::chapitre) return niveau_du_recit(c, manga_id, objet, reference, vu);
  auto liste = lister_elements(c, manga_id, objet);
  if (!liste) return RefusElement{message_erreur(liste.error()).message};
  const std::string_view rognee = rogner(reference);
  std::string_view chiffres = rognee;
  while (chiffres.starts_with('#')) chiffres.remove_prefix(1);
  // An id, with or without "#", is tried before the names, so "12" picks element 12 even if
  // another one is labelled "12". When no element has that id, the text goes on as a name.
  if (auto n = entier_strict(chiffres))
    for (const LigneElement& e : *liste)
      if (e.id == *n) return ElementTrouve{e.libelle, std::nullopt, e.id};
  const std::string plie = plier_texte(rognee);
  std::vector<std::string> plies;  // each label folded once, for the equality and the scores
  plies.reserve(liste->size());
  for (const LigneElement& e : *liste) {
    plies.push_back(plier_texte(e.libelle));
    if (plies.back() == plie) return ElementTrouve{e.libelle, std::nullopt, e.id};
  }
  const ObjetAgent& genre = objet_par_index(objet);
  // This must come before the scoring: max_element on an empty list returns end(), which cannot be
  // dereferenced.
  if (liste->empty()) return RefusElement{"Il n'y a encore aucun " + nom_fr(objet) + " dans ce projet."};

  // Words that name the kind itself are dropped, since they say nothing about which element of
  // that kind is meant.
  std::vector<std::string> mots;
  for (auto& mot : mots_significatifs(rognee))
    if (!mot_du_genre(genre.mots, mot)) mots.push_back(std::move(mot));
  const Requete requete(std::move(mots));
  // scores, plies and *liste share the same indices; plies is complete here because the loop above
  // returned early only on an exact match.
  std::vector<int> scores;
  scores.reserve(liste->size());
  for (const std::string& p : plies) scores.push_back(score_plie(requete, p));
  const int meilleur = *std::max_element(scores.begin(), scores.end());
  const std::string cite = entre_guillemets(rognee);
  // Nothing resembles the reference enough. A lone element is taken anyway, with a note saying so;
  // with several, the user chooses among the first ones in list order.
  if (meilleur < SEUIL_RESSEMBLANCE) {
    if (liste->size() == 1) {
      const LigneElement& seul = liste->front();
      return ElementTrouve{seul.libelle,
                           cite + " : j'ai pris " + entre_guillemets(seul.libelle) + ", le seul " + nom_fr(objet) + ".",
                           seul.id};
    }
    std::vector<const LigneElement*> premiers;
    for (const LigneElement& e : *liste) premiers.push_back(&e);
    return question("Je ne trouve pas " + cite + ". Quel " + nom_fr(objet) + " ?", premiers, arguments, cle_reference);
  }
  // Once the threshold is reached, only elements tied at the best score compete: scores 40, 75, 75
  // ask between the last two, while 40, 75 takes the second and says so in a note. A score of 100
  // is taken silently.
  std::vector<const LigneElement*> egaux;
  for (std::size_t i = 0; i < liste->size(); ++i)
    if (scores[i] == meilleur) egaux.push_back(&(*liste)[i]);
  if (egaux.size() > 1)
    return question("Plusieurs " + nom_fr(objet) + "s ressemblent à " + cite + ". Lequel ?", egaux, arguments,
                    cle_reference);
  const LigneElement& e = *egaux.front();
  std::optional<std::string> note;
  if (meilleur != 100) note = cite + " : j'ai pris " + entre_guillemets(e.libelle) + ".";
  return ElementTrouve{e.libelle, note, e.id};
}

RechercheElement trouver_element_argument(Connexion& c, std::int64_t manga_id, std::uint8_t objet,
                                          const json::Json& arguments, std::string_view cle, const LieuVu& vu) {
  auto texte = lire_argument(arguments, cle);
  if (!texte) return RefusElement{"Dis-moi quel " + nom_fr(objet) + " ?"};
  return trouver_element(c, manga_id, objet, *texte, vu, arguments, cle);
}

Resultat<std::optional<std::string>> trouver_element_exact(Connexion& c, std::int64_t manga_id, std::uint8_t objet,
                                                           std::string_view nom) {
  // Finding nothing is a success holding an empty optional, distinct from a listing error, which
  // TRY passes on. The label is returned as stored, not folded.
  const std::string plie = plier_texte(nom);
  for (const LigneElement& e : TRY(lister_elements(c, manga_id, objet)))
    if (plier_texte(e.libelle) == plie) return std::optional<std::string>(e.libelle);
  return std::optional<std::string>();
}

std::optional<RechercheElement> trouver_ou_creer_personnage(Connexion& c, std::int64_t manga_id,
                                                            const json::Json& arguments, std::string_view cle,
                                                            const LieuVu& vu) {
  auto texte = lire_argument(arguments, cle);
  if (!texte) return std::nullopt;
  RechercheElement r = trouver_element(c, manga_id, objet::personnage, *texte, vu, arguments, cle);
  if (std::holds_alternative<ElementTrouve>(r)) return r;
  // A question with choices goes back to the user, because picking an existing character comes
  // before adding one. A refusal, such as the one for an empty list, leads to the creation below.
  if (auto* q = std::get_if<QuestionChoix>(&r); q && !q->choix.empty()) return r;
  auto fiche = ajouter_fiche(c, manga_id, GenreFiche::Personnage, *texte);
  if (!fiche) return RechercheElement(RefusElement{message_erreur(fiche.error()).message});
  return RechercheElement(
      ElementTrouve{fiche->nom, "Personnage " + entre_guillemets(fiche->nom) + " créé.", fiche->id});
}

std::optional<std::int64_t> systeme_a_l_ecran(const json::Json& arguments) {
  auto ecran = agent::argument_texte(arguments, {"_ecran"});
  if (!ecran) return std::nullopt;
  std::string_view route = *ecran;
  while (route.starts_with('#')) route.remove_prefix(1);
  std::vector<std::string_view> parts;
  std::size_t debut = 0;
  while (debut <= route.size()) {
    std::size_t fin = route.find('/', debut);
    if (fin == std::string_view::npos) fin = route.size();
    parts.push_back(route.substr(debut, fin - debut));
    debut = fin + 1;
  }
  // The slash before "m" makes an empty first piece: "/m/12/pouvoir/3" splits into "", "m", "12",
  // "pouvoir", "3", hence indices 3 and 4. The project number is not compared here;
  // choisir_systeme ignores an id that is not in its project's list.
  if (parts.size() < 5 || parts[3] != "pouvoir") return std::nullopt;
  return entier_strict(parts[4]);
}

RechercheElement choisir_systeme(Connexion& c, std::int64_t manga_id, const json::Json& arguments, const LieuVu& vu,
                                 std::optional<std::int64_t> systeme_ecran) {
  // A system named in the arguments settles the matter, even if the search ends in a question or a
  // refusal; the screen is consulted only without one.
  if (lire_argument(arguments, "systeme"))
    return trouver_element_argument(c, manga_id, objet::systeme, arguments, "systeme", vu);
  auto liste = lister_elements(c, manga_id, objet::systeme);
  if (!liste) return RefusElement{message_erreur(liste.error()).message};
  if (systeme_ecran)
    for (const LigneElement& e : *liste)
      if (e.id == *systeme_ecran) return ElementTrouve{e.libelle, std::nullopt, e.id};
  if (liste->empty())
    return RefusElement{"Il n'y a encore aucun système de pouvoir : crée-le d'abord (« crée un système … »)."};
  if (liste->size() == 1) return ElementTrouve{liste->front().libelle, std::nullopt, liste->front().id};
  QuestionChoix q{"Dans quel système ?", {}};
  for (const LigneElement& e : *liste) {
    if (q.choix.size() == CHOIX_MAX) break;
    // Each choice is the full command with the system filled in, so replaying it takes the branch
    // at the top of this function.
    json::Json copie = arguments;
    if (copie.is_object()) copie["systeme"] = e.libelle;
    q.choix.push_back({e.libelle, std::move(copie)});
  }
  return q;
}

std::string phrase_attribution(std::string_view nom, const std::optional<std::string>& complement) {
  return "À " + std::string(nom) + "." + (complement ? " " + *complement : std::string());
}

agent::IssueAction issue_de_recherche(RechercheElement r) {
  if (auto* q = std::get_if<QuestionChoix>(&r)) {
    agent::IssueQuestion issue{std::move(q->message), {}};
    for (auto& choix : q->choix) issue.alternatives.push_back({std::move(choix.libelle), std::move(choix.arguments)});
    return issue;
  }
  if (auto* refus = std::get_if<RefusElement>(&r)) return agent::IssueRefus{std::move(refus->phrase)};
  // Callers must use a found element themselves before coming here; one that still arrives ends as
  // this refusal.
  return agent::IssueRefus{"Élément trouvé sans action."};
}

}  // namespace zarn::commandes
