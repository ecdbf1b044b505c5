// The readings of a creation order whose name may hide a parent: "crée un arc Le tournoi dans
// la partie 2" is an arc in part 2 or an arc with that whole name. Every cut at a preposition
// that makes sense becomes a reading; the project decides later (resolution.cpp).
#include <algorithm>
#include <array>

#include "serveur/commandes/analyse.hpp"
#include "types/commandes/forme.hpp"

namespace zarn::commandes {

namespace {

// Written without accents because they are compared with the folded form of a word: "à" has to
// arrive here as "a".
constexpr std::array<std::string_view, 13> PREPOSITIONS{"a",    "au",   "in",   "to",   "aux",   "for",   "dans",
                                                        "sous", "pour", "chez", "into", "under", "inside"};
constexpr std::array<std::string_view, 8> NOMMANT{"nomme",  "named",   "nommee",   "called",
                                                  "appele", "appelee", "intitule", "intitulee"};

bool preposition(std::string_view plie) {
  return std::find(PREPOSITIONS.begin(), PREPOSITIONS.end(), plie) != PREPOSITIONS.end();
}

// These prepositions introduce a bearer rather than a container: for object 16 the words after
// them go under "porteur" when no object word says otherwise.
bool pour_quelqu_un(std::string_view prep) { return prep == "pour" || prep == "chez" || prep == "for"; }

// One way to split the words: the name, then the preposition and what follows it. Without prep the
// name stands alone and suite is empty.
struct Coupe {
  std::string nom;
  std::optional<std::string> prep;
  Mots suite;
};

bool ouvre_guillemet(std::string_view t) { return t.starts_with("\"") || t.starts_with("«") || t.starts_with("“"); }
bool ferme_guillemet(std::string_view t) { return t.ends_with("\"") || t.ends_with("»") || t.ends_with("”"); }

// The quoted name and what follows it, when the first word opens a quote that some word closes.
std::optional<Coupe> coupe_entre_guillemets(Mots w) {
  if (w.empty() || !ouvre_guillemet(w[0].texte)) return std::nullopt;
  std::optional<std::size_t> fin;
  const std::string& premier = w[0].texte;
  // A lone straight quote both opens and closes by the two tests above, so it must not end the
  // name it has just begun. With the words "\"", "Tournoi", "\"" the end is found at index 2, not
  // 0; with "\"Tournoi\"" as a single word it is 0.
  const bool un_seul = premier == "\"" || premier == "«" || premier == "“";
  if (!un_seul && ferme_guillemet(premier)) fin = 0;
  for (std::size_t i = 1; !fin && i < w.size(); ++i)
    if (ferme_guillemet(w[i].texte)) fin = i;
  // A quote that is never closed is no quoted name, and the caller goes back to cutting at the
  // prepositions.
  if (!fin) return std::nullopt;
  Coupe coupe{texte_des_mots(w.first(*fin + 1)), std::nullopt, {}};
  // What follows the quote counts as a parent only when it starts with a preposition. Prepositions
  // inside the quotes are never cut points.
  if (*fin + 1 < w.size() && preposition(w[*fin + 1].plie)) {
    coupe.prep = w[*fin + 1].plie;
    coupe.suite = w.subspan(*fin + 2);
  }
  return coupe;
}

// One reading: the action to run, whether the parent looks certain ("sur"), and the raw words
// after the preposition with the preposition itself, so that the choice between readings can be
// made later.
json::Json lecture(json::Json action, bool sur, std::string brut, std::string prep) {
  return json::Json{{"action", std::move(action)}, {"sur", sur}, {"brut", std::move(brut)}, {"prep", std::move(prep)}};
}

// Turns a cut into an action for object k, s asking for a sub-branch. None comes back when the cut
// makes no sense: an empty name, a preposition with nothing after it, or a parent of a kind that k
// does not take.
std::optional<json::Json> action_de_lecture(const Coupe& coupe, std::uint8_t k, bool s) {
  if (coupe.nom.empty()) return std::nullopt;
  // A name made of a single object word is the kind of something, not its name.
  if (coupe.nom.find(' ') == std::string::npos && objet_du_mot(coupe.nom) != AUCUN_OBJET) return std::nullopt;
  json::Json action = json::Json::object();
  action["outil"] = s && k == 15 ? std::string("pouvoir_creer_sous_branche") : nom_outil_objet("creer", k);
  action["nom"] = coupe.nom;
  if (!coupe.prep) {
    // A sub-branch needs a parent, so the whole text as a name is no reading for it.
    if (s) return std::nullopt;
    return lecture(std::move(action), false, "", "");
  }
  const Mots f = sauter_determinants(coupe.suite);
  const std::uint8_t l = f.empty() ? AUCUN_OBJET : objet_du_mot(f[0].texte);
  std::string t;
  if (!f.empty()) {
    // The first word is altered on a copy, because coupe.suite still has to give the untouched
    // text stored as "brut".
    std::vector<MotCommande> copie(f.begin(), f.end());
    copie[0].texte = std::string(sans_elision(copie[0].texte));
    t = texte_des_mots(copie);
  }
  if (t.empty()) return std::nullopt;
  const std::string& prep = *coupe.prep;
  // An object word right after the preposition marks a real parent: in "Le tournoi dans la partie
  // 2", "partie" does so once the article is skipped. "Le tournoi dans la nuit" has no such word
  // and stays uncertain.
  const bool sur = l != AUCUN_OBJET || (k == 16 && pour_quelqu_un(prep));
  std::string cle;
  std::string valeur = t;
  // The object created decides which argument receives the parent; for 15 and 16 the kind of
  // parent named decides too.
  switch (k) {
    case 1: cle = "partie"; break;
    case 2: cle = "arc"; break;
    case 3: cle = "chapitre"; break;
    case 15:
      if (l == AUCUN_OBJET) {
        cle = s ? "branche" : "dans";
      } else if (l == 14) {
        cle = "systeme";
      } else if (l == 15) {
        cle = "branche";
        valeur = sans_mot_objet(t);
        // A parent of kind 15 makes the new element a sub-branch even when the order did not say
        // so, hence the change of tool.
        action["outil"] = "pouvoir_creer_sous_branche";
      } else {
        return std::nullopt;
      }
      break;
    case 16:
      if (l == AUCUN_OBJET) {
        cle = pour_quelqu_un(prep) ? "porteur" : "branche";
      } else if (l == 4) {
        cle = "porteur";
        valeur = sans_mot_objet(t);
      } else if (l == 14) {
        cle = "systeme";
      } else {
        cle = "branche";
        valeur = sans_mot_objet(t);
      }
      break;
    case 17: cle = "systeme"; break;
    default: return std::nullopt;
  }
  action[cle] = valeur;
  return lecture(std::move(action), sur, texte_des_mots(coupe.suite), prep);
}

}  // namespace

// Drops a leading object word: "partie 2" becomes "2". A text of one word is kept whole, and so is
// one starting with a word of object 14. The result is empty when only spaces follow the object
// word.
std::string sans_mot_objet(std::string_view texte) {
  const std::size_t espace = texte.find(' ');
  if (espace == std::string_view::npos) return std::string(texte);
  const std::uint8_t objet = objet_du_mot(texte.substr(0, espace));
  if (objet == AUCUN_OBJET || objet == 14) return std::string(texte);
  const std::string_view reste = texte.substr(espace + 1);
  const std::size_t debut = reste.find_first_not_of(' ');
  return debut == std::string_view::npos ? std::string() : std::string(reste.substr(debut));
}

// Returns the preferred reading as a plain action; when there are several, the full list, this one
// included, travels with it under "_coupes". None comes back when no name can be read.
std::optional<json::Json> lectures_creation(std::uint8_t objet, Mots w, bool sous_branche) {
  if (!w.empty()) {
    // Words that open with a preposition leave no room for a name before it.
    if (preposition(w[0].plie)) return std::nullopt;
    if (std::find(NOMMANT.begin(), NOMMANT.end(), w[0].plie) != NOMMANT.end()) w = w.subspan(1);
  }
  std::vector<Coupe> coupes;
  if (auto citee = coupe_entre_guillemets(w)) {
    coupes.push_back(std::move(*citee));
  } else {
    for (std::size_t i = 0; i < w.size(); ++i)
      if (preposition(w[i].plie)) coupes.push_back({texte_des_mots(w.first(i)), w[i].plie, w.subspan(i + 1)});
    // The last preposition comes first, so the longest name that still has a parent is preferred.
    // "A dans B pour C" gives the names "A dans B", then "A", and finally the whole text without a
    // parent.
    std::reverse(coupes.begin(), coupes.end());
    coupes.push_back({texte_des_mots(w), std::nullopt, {}});
  }
  json::Json lectures = json::Json::array();
  for (const Coupe& coupe : coupes)
    if (auto l = action_de_lecture(coupe, objet, sous_branche)) lectures.push_back(std::move(*l));
  if (lectures.empty()) return std::nullopt;
  // The first action is copied out before the list is moved into it.
  json::Json premiere = lectures[0]["action"];
  if (lectures.size() > 1) premiere["_coupes"] = std::move(lectures);
  return premiere;
}

}  // namespace zarn::commandes
