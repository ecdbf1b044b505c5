/*
 * Settles how a sentence is cut when part of a name could also be the place it belongs to. An
 * action may carry several readings under "_coupes"; resoudre_lectures separates those with a
 * parent from those without, checks the parents against the project and puts one reading in the
 * action's place. When the whole name and a name with a parent are both plausible, it also returns
 * a question whose answers are complete action lists. Only the first action with usable readings
 * is decided in a call.
 */
#include "serveur/commandes/resolution.hpp"

#include <array>

#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/recherche.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// The order matters: when an action has several of these keys, the first one usable is taken as
// its parent.
constexpr std::array<std::string_view, 7> CLES_PARENT{"porteur", "systeme",  "branche", "partie",
                                                      "arc",     "chapitre", "dans"};

// One way to cut the sentence: the complete action it would give, whether it is certain, the
// parent's words as said, and the preposition before them.
struct Lecture {
  json::Json action;
  bool sur = false;
  std::string brut;
  std::string prep;
};

std::vector<Lecture> lectures_de_coupes(const json::Json& coupes) {
  std::vector<Lecture> lectures;
  for (const json::Json& e : coupes) {
    // A malformed entry is skipped rather than failing the whole list. The contains test also
    // protects e["action"] below, since a const object cannot insert a missing key.
    if (!e.is_object() || !e.contains("action")) continue;
    auto brut = e.find("brut");
    auto prep = e.find("prep");
    if (brut == e.end() || !brut->is_string() || prep == e.end() || !prep->is_string()) continue;
    // A missing or non-boolean "sur" counts as uncertain, so the parent is then checked against
    // the project.
    auto sur = e.find("sur");
    lectures.push_back({e["action"], sur != e.end() && sur->is_boolean() && sur->get<bool>(), brut->get<std::string>(),
                        prep->get<std::string>()});
  }
  return lectures;
}

std::optional<std::string> texte_parent(const json::Json& action) {
  if (!action.is_object()) return std::nullopt;
  for (std::string_view cle : CLES_PARENT)
    if (auto it = action.find(cle); it != action.end() && it->is_string()) return it->get<std::string>();
  return std::nullopt;
}

std::string nom_de(const json::Json& action) {
  if (action.is_object())
    if (auto it = action.find("nom"); it != action.end() && it->is_string()) return it->get<std::string>();
  return {};
}

std::vector<std::uint8_t> genres_de_cle(std::string_view cle) {
  if (cle == "porteur") return {objet::personnage};
  if (cle == "systeme") return {objet::systeme};
  if (cle == "branche") return {objet::branche};
  if (cle == "partie") return {objet::partie};
  if (cle == "arc") return {objet::arc};
  if (cle == "chapitre") return {objet::chapitre};
  // "dans" does not say what kind of parent is meant, so both a branch and a system are accepted.
  return {objet::branche, objet::systeme};
}

bool parent_existe(Connexion& c, std::int64_t manga_id, const LieuVu& vu, const json::Json& action,
                   std::string_view texte) {
  std::optional<std::string_view> cle;
  for (std::string_view k : CLES_PARENT)
    if (lire_argument(action, k)) {
      cle = k;
      break;
    }
  if (!cle) return false;
  for (std::uint8_t genre : genres_de_cle(*cle)) {
    if (genre <= objet::chapitre) {
      RechercheElement r = trouver_element(c, manga_id, genre, texte, vu, action, *cle);
      // A note means the place was only approximated, and a question means it was not settled;
      // neither proves that the parent exists.
      if (auto* e = std::get_if<ElementTrouve>(&r); e && !e->note) return true;
      continue;
    }
    auto liste = lister_elements(c, manga_id, genre);
    if (!liste) continue;
    // Other kinds need an equal folded label. trouver_element would be too generous here, since it
    // takes a lone element whatever its name.
    const std::string plie = plier_texte(texte);
    for (const LigneElement& e : *liste)
      if (plier_texte(e.libelle) == plie) return true;
  }
  return false;
}

std::vector<json::Json> actions_avec_lecture(const std::vector<json::Json>& actions, std::size_t i,
                                             const json::Json& choisie) {
  const std::string ancien = nom_de(actions[i]);
  const std::string nouveau = nom_de(choisie);
  std::vector<json::Json> resultat = actions;
  resultat[i] = choisie;
  for (std::size_t k = 0; k < resultat.size(); ++k) {
    json::Json& a = resultat[k];
    if (!a.is_object()) continue;
    // Done before the position test so that every object in the list loses its readings, the
    // chosen one included.
    a.erase("_coupes");
    if (k <= i) continue;
    auto outil = a.find("outil");
    auto pouvoir = a.find("pouvoir");
    // A later action may give the power under the name used before the cut. If "Souffle au Dojo"
    // becomes "Souffle", a following pouvoir_donner for "Souffle au Dojo" must say "Souffle", or
    // it would look for a power by its old name.
    if (outil != a.end() && *outil == "pouvoir_donner" && pouvoir != a.end() && pouvoir->is_string() &&
        pouvoir->get<std::string>() == ancien)
      *pouvoir = nouveau;
  }
  return resultat;
}

std::string libelle_lecture(const Lecture& l) {
  const std::string nom = "Nom " + entre_guillemets(nom_de(l.action));
  if (!texte_parent(l.action)) return nom;
  return nom + ", dans " + entre_guillemets(l.brut);
}

}  // namespace

LecturesResolues resoudre_lectures(Connexion& c, const std::vector<json::Json>& actions, std::int64_t manga_id,
                                   const LieuVu& vu) {
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (!actions[i].is_object()) continue;
    auto coupes = actions[i].find("_coupes");
    if (coupes == actions[i].end() || !coupes->is_array()) continue;
    const std::vector<Lecture> lectures = lectures_de_coupes(*coupes);
    if (lectures.empty()) continue;
    std::vector<const Lecture*> avec, sans;
    for (const Lecture& l : lectures) (texte_parent(l.action) ? avec : sans).push_back(&l);
    const Lecture* choisie = nullptr;
    std::optional<QuestionLecture> question;
    // A certain reading wins at once, without any database lookup.
    for (const Lecture* l : avec)
      if (l->sur) {
        choisie = l;
        break;
      }
    if (!choisie) {
      std::vector<const Lecture*> trouvees;
      for (const Lecture* l : avec) {
        const auto parent = texte_parent(l->action);
        // The parent may exist under the words as said or under the text kept in the action;
        // either is enough.
        if (parent_existe(c, manga_id, vu, l->action, l->brut) ||
            (parent && parent_existe(c, manga_id, vu, l->action, *parent)))
          trouvees.push_back(l);
      }
      if (trouvees.empty()) {
        // No parent exists, so the whole name is kept if there is such a reading. Otherwise avec
        // cannot be empty, because lectures is not.
        choisie = !sans.empty() ? sans.front() : avec.front();
      } else if (const Lecture* y = trouvees.front();
                 trouvees.size() == 1 && !sans.empty() && (y->prep == "a" || y->prep == "au" || y->prep == "aux")) {
        // "Souffle au Dojo" with an existing "Dojo" can be one name or "Souffle" in "Dojo". The
        // whole name is placed in the actions while the question is open. With another
        // preposition, or several parents found, the first parent found is taken without asking.
        choisie = sans.front();
        question =
            QuestionLecture{entre_guillemets(nom_de(sans.front()->action)) + " : le nom entier, ou " +
                                entre_guillemets(nom_de(y->action)) + " dans " + entre_guillemets(y->brut) + " ?",
                            {{libelle_lecture(*sans.front()), actions_avec_lecture(actions, i, sans.front()->action)},
                             {libelle_lecture(*y), actions_avec_lecture(actions, i, y->action)}}};
      } else {
        choisie = y;
      }
    }
    // Returning here leaves later actions with their own content, their "_coupes" removed by
    // actions_avec_lecture.
    return LecturesResolues{actions_avec_lecture(actions, i, choisie->action), std::move(question)};
  }
  return LecturesResolues{actions, std::nullopt};
}

}  // namespace zarn::commandes
