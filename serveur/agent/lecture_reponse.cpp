#include "serveur/agent/lecture_reponse.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "serveur/agent/actions.hpp"
#include "serveur/commandes/outils.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::agent {

namespace {

constexpr std::size_t AUCUN = std::string_view::npos;

// A tool the executor knows, or a catalogue command.
bool outil_connu(std::string_view nom) {
  return commandes::outil_nomme(nom) != nullptr || commande_du_catalogue(nom) != nullptr;
}

std::string_view rogne(std::string_view texte) { return retirer_blancs_unicode(texte); }

bool commence_par(std::string_view texte, std::string_view debut) { return texte.substr(0, debut.size()) == debut; }

// Without its "ACTION:", "Action:" or "Action :" prefixes, the space before the colon ordinary or
// no-break, as a model writes French.
std::string_view sans_prefixe_action(std::string_view l) {
  for (std::string_view mot : {"ACTION", "Action"}) {
    if (!commence_par(l, mot)) continue;
    const std::string_view reste = rogne(l.substr(mot.size()));
    if (commence_par(reste, ":")) return sans_prefixe_action(reste.substr(1));
  }
  return l;
}

// Lines at "\n", a "\r" before it dropped.
std::vector<std::string_view> lignes(std::string_view texte) {
  std::vector<std::string_view> resultat;
  std::size_t debut = 0;
  while (true) {
    const std::size_t fin = texte.find('\n', debut);
    std::string_view ligne = texte.substr(debut, fin == AUCUN ? AUCUN : fin - debut);
    if (fin != AUCUN && !ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    resultat.push_back(ligne);
    if (fin == AUCUN) return resultat;
    debut = fin + 1;
  }
}

std::optional<json::Json> lire_json_lache(std::string_view texte) {
  auto j = json::lire(texte, json::Doublons::GarderDernier);
  if (!j) return std::nullopt;
  return std::move(*j);
}

// For each "{", the "}" that closes it when the text is walked from that brace outside any
// string, or AUCUN. suite[k] is where a walk that stands outside a string at k, one brace deep,
// ends: two walks in the same place and state go on alike, so every position is computed once,
// from the right; the brace at q closes at suite[q + 1]. The end of a string starting at k
// depends only on the ends at k + 1 and k + 2, so two of them are kept, not a table: one array
// of 32-bit offsets is all the memory a 1 MiB reply costs.
class AccoladesFermantes {
 public:
  explicit AccoladesFermantes(std::string_view s) : suite_(s.size() + 1, AUCUN32) {
    std::uint32_t fin_chaine_1 = AUCUN32;  // at k + 1
    std::uint32_t fin_chaine_2 = AUCUN32;  // at k + 2
    for (std::size_t k = s.size(); k-- > 0;) {
      const auto ici = static_cast<std::uint32_t>(k);
      std::uint32_t& suite = suite_[k];
      if (s[k] == '}') {
        suite = ici;
      } else if (s[k] == '"') {
        suite = fin_chaine_1 == AUCUN32 ? AUCUN32 : suite_[fin_chaine_1 + 1];
      } else if (s[k] == '{') {
        const std::uint32_t fin = suite_[k + 1];
        suite = fin == AUCUN32 ? AUCUN32 : suite_[fin + 1];
      } else {
        suite = suite_[k + 1];
      }
      const std::uint32_t fin_chaine = s[k] == '"' ? ici : s[k] == '\\' ? fin_chaine_2 : fin_chaine_1;
      fin_chaine_2 = fin_chaine_1;
      fin_chaine_1 = fin_chaine;
    }
  }

  // For a "{" at q.
  std::size_t operator[](std::size_t q) const {
    const std::uint32_t f = suite_[q + 1];
    return f == AUCUN32 ? AUCUN : f;
  }

 private:
  static constexpr std::uint32_t AUCUN32 = UINT32_MAX;
  std::vector<std::uint32_t> suite_;
};

constexpr std::array<std::string_view, 6> CONTENEURS{"args",       "input",      "arguments",
                                                     "parametres", "paramètres", "parameters"};
// An object found inside prose counts when it has one of these keys, or is itself a tool call.
constexpr std::array<std::string_view, 4> CLES_ACCEPTEES{"actions", "texte", "reponse", "tool_calls"};
constexpr std::array<std::string_view, 4> CLES_NOM_OUTIL{"tool", "name", "action", "nom_outil"};

// An argument container's entries added for the keys the action does not hold yet; a text is
// read as JSON first.
void fusionner_arguments(json::Json& action, const json::Json& conteneur) {
  const json::Json* objet = &conteneur;
  std::optional<json::Json> lu;
  if (conteneur.is_string()) {
    lu = lire_json_lache(conteneur.get_ref<const std::string&>());
    if (!lu) return;
    objet = &*lu;
  }
  if (!objet->is_object()) return;
  for (const auto& [cle, valeur] : objet->items())
    if (!action.contains(cle)) action[cle] = valeur;
}

const json::Json* valeur_de(const json::Json& objet, std::string_view cle) {
  auto it = objet.find(cle);
  return it == objet.end() ? nullptr : &*it;
}

// "ACTION:" lines: a known tool name followed by an object of arguments.
ReponseManager lire_en_lignes(std::string_view texte, const Abandon* abandon) {
  ReponseManager r;
  std::vector<std::string_view> restes;
  for (std::string_view ligne : lignes(texte)) {
    std::string_view l = rogne(ligne);
    while (true) {
      if (commence_par(l, "-") || commence_par(l, "*") || commence_par(l, " "))
        l.remove_prefix(1);
      else if (commence_par(l, "•"))
        l.remove_prefix(std::string_view("•").size());
      else
        break;
    }
    l = rogne(sans_prefixe_action(l));
    while (!l.empty() && l.front() == '`') l.remove_prefix(1);
    while (!l.empty() && l.back() == '`') l.remove_suffix(1);
    std::size_t longueur = 0;
    while (longueur < l.size() && ((l[longueur] >= 'a' && l[longueur] <= 'z') || l[longueur] == '_')) ++longueur;
    const std::string_view nom = l.substr(0, longueur);
    if (!nom.empty() && outil_connu(nom)) {
      std::string_view suite = rogne(l.substr(longueur));
      while (!suite.empty() && (suite.front() == ':' || suite.front() == '(')) suite.remove_prefix(1);
      if (auto trouve = objet_json_dans_texte(rogne(suite), abandon)) {
        json::Json action = std::move(trouve->first);
        action["outil"] = std::string(nom);
        r.actions.push_back(std::move(action));
        continue;
      }
    }
    restes.push_back(ligne);
  }
  r.texte = std::string(rogne(joindre(restes, "\n")));
  return r;
}

std::string premier_texte(const json::Json& objet, std::initializer_list<std::string_view> cles) {
  for (std::string_view cle : cles) {
    const json::Json* v = valeur_de(objet, cle);
    if (!v || !v->is_string()) continue;
    auto texte = rogne(v->get_ref<const std::string&>());
    if (!texte.empty()) return std::string(texte);
  }
  return {};
}

Resultat<ReponseManager> lire_objet(const json::Json& objet, std::string_view autour) {
  ReponseManager r;
  bool liste_trouvee = false;
  for (std::string_view cle : {"actions", "tool_calls", "outils", "tools"}) {
    const json::Json* v = valeur_de(objet, cle);
    if (v && v->is_array()) {
      r.actions = lire_actions(*v);
      liste_trouvee = true;
      break;
    }
  }
  if (!liste_trouvee)
    if (auto action = lire_action(objet)) r.actions.push_back(std::move(*action));
  r.texte = premier_texte(objet, {"texte", "reponse", "message", "text"});
  if (r.texte.empty()) r.texte = std::string(rogne(autour));
  if (auto question = premier_texte(objet, {"question"}); !question.empty()) r.question = std::move(question);
  const json::Json* choix = valeur_de(objet, "choix");
  if (!choix) choix = valeur_de(objet, "choices");
  if (choix && choix->is_array()) r.choix.assign(choix->begin(), choix->end());
  if (r.texte.empty() && r.actions.empty()) return Echec(Erreur::agent("réponse vide"));
  return r;
}

}  // namespace

std::string retirer_clotures(std::string_view texte) {
  std::vector<std::string_view> gardees;
  for (std::string_view ligne : lignes(texte))
    if (!commence_par(rogne(ligne), "```")) gardees.push_back(ligne);
  return joindre(gardees, "\n");
}

std::optional<std::pair<json::Json, std::string>> objet_json_dans_texte(std::string_view texte,
                                                                        const Abandon* abandon) {
  // Offsets are kept in 32 bits; no reply comes near that.
  if (texte.size() >= UINT32_MAX) return std::nullopt;
  const AccoladesFermantes fermante(texte);
  std::vector<bool> essayee(texte.size(), false);
  // A last guard on the work, whatever the text: the skips below keep well under it.
  const std::size_t budget = 4 * texte.size() + 4096;
  std::size_t lus = 0;

  // The object from q to its "}" when that "}" was not tried yet and the span reads as one.
  auto objet_en = [&](std::size_t q) -> std::optional<std::pair<json::Json, std::string>> {
    const std::size_t f = fermante[q];
    if (f == AUCUN || essayee[f]) return std::nullopt;
    essayee[f] = true;
    const auto span = texte.substr(q, f - q + 1);
    lus += span.size();
    auto objet = lire_json_lache(span);
    if (!objet || !objet->is_object()) return std::nullopt;
    std::string autour(texte.substr(0, q));
    autour += ' ';
    autour += texte.substr(f + 1);
    return std::make_pair(std::move(*objet), std::move(autour));
  };

  std::size_t q = texte.find('{');
  while (q != AUCUN) {
    if ((abandon && abandon->demande()) || lus > budget) return std::nullopt;
    const std::size_t f = fermante[q];
    if (f == AUCUN || essayee[f]) {
      q = texte.find('{', q + 1);
      continue;
    }
    const auto arret = json::arret_lecture(texte.substr(q, f - q + 1));
    if (!arret) {
      if (auto trouve = objet_en(q)) return trouve;
      q = texte.find('{', q + 1);
      continue;
    }
    essayee[f] = true;
    const std::size_t p = q + *arret;
    lus += *arret + 1;
    // Up to p the span read as JSON, so a "{" outside its strings whose "}" comes before p
    // opened an object that is whole; any other "{" before p cannot start one that reads.
    std::optional<std::pair<json::Json, std::string>> entier;
    hors_des_chaines(texte, q + 1, p, [&](std::size_t i) {
      if (texte[i] == '{' && fermante[i] != AUCUN && fermante[i] < p) entier = objet_en(i);
      return !entier;
    });
    if (entier) return entier;
    q = texte.find('{', std::max(p, q + 1));
  }
  return std::nullopt;
}

std::optional<json::Json> lire_action(const json::Json& valeur) {
  if (!valeur.is_object()) return std::nullopt;
  if (const json::Json* fonction = valeur_de(valeur, "function"); fonction && fonction->is_object()) {
    const json::Json* nom = valeur_de(*fonction, "name");
    if (!nom) return std::nullopt;
    json::Json action = json::Json::object();
    action["outil"] = *nom;
    if (const json::Json* arguments = valeur_de(*fonction, "arguments")) fusionner_arguments(action, *arguments);
    return action;
  }
  std::optional<std::string> nom;
  for (std::string_view cle : {"outil", "tool", "action", "name", "nom_outil"}) {
    const json::Json* v = valeur_de(valeur, cle);
    if (v && v->is_string()) {
      nom = v->get<std::string>();
      break;
    }
  }
  if (!nom) return std::nullopt;
  // Top-level keys first, so that they win over a container's entry of the same name.
  json::Json action = json::Json::object();
  for (const auto& [cle, v] : valeur.items()) {
    if (std::find(CONTENEURS.begin(), CONTENEURS.end(), cle) != CONTENEURS.end()) continue;
    if (std::find(CLES_NOM_OUTIL.begin(), CLES_NOM_OUTIL.end(), cle) != CLES_NOM_OUTIL.end() && v.is_string() &&
        v.get_ref<const std::string&>() == *nom)
      continue;
    action[cle] = v;
  }
  for (const auto& [cle, v] : valeur.items())
    if (std::find(CONTENEURS.begin(), CONTENEURS.end(), cle) != CONTENEURS.end()) fusionner_arguments(action, v);
  action["outil"] = *nom;
  return action;
}

std::vector<json::Json> lire_actions(const json::Json& liste) {
  std::vector<json::Json> actions;
  if (!liste.is_array()) return actions;
  for (const auto& element : liste)
    if (auto action = lire_action(element)) actions.push_back(std::move(*action));
  return actions;
}

std::optional<ChoixAgent> lire_choix_agent(const json::Json& valeur) {
  if (!valeur.is_object()) return std::nullopt;
  const json::Json* actions = valeur_de(valeur, "actions");
  if (!actions || !actions->is_array()) return std::nullopt;
  ChoixAgent choix;
  choix.actions = lire_actions(*actions);
  if (choix.actions.empty()) return std::nullopt;
  choix.libelle = "…";
  for (std::string_view cle : {"libelle", "label", "texte", "nom"}) {
    const json::Json* v = valeur_de(valeur, cle);
    if (!v) continue;
    if (v->is_number()) {
      choix.libelle = json::ecrire(*v);
      break;
    }
    if (v->is_string() && !rogne(v->get_ref<const std::string&>()).empty()) {
      choix.libelle = std::string(rogne(v->get_ref<const std::string&>()));
      break;
    }
  }
  const json::Json* exact = valeur_de(valeur, "exact");
  choix.exact = exact && exact->is_boolean() && exact->get<bool>();
  return choix;
}

Resultat<ReponseManager> lire_reponse_manager(std::string_view brut, const Abandon* abandon) {
  if (brut.size() > TAILLE_REPONSE_MAX) return Echec(Erreur::agent("réponse illisible"));
  const std::string nettoye = retirer_clotures(rogne(brut));
  const std::string_view t = rogne(nettoye);
  if (auto entier = lire_json_lache(t)) {
    if (entier->is_array()) return lire_objet(json::Json{{"actions", std::move(*entier)}}, {});
    if (entier->is_object()) return lire_objet(*entier, {});
  }
  auto trouve = objet_json_dans_texte(t, abandon);
  if (abandon && abandon->demande()) return Echec(Erreur::agent("demande abandonnée"));
  if (trouve) {
    const json::Json& objet = trouve->first;
    const bool accepte = std::any_of(CLES_ACCEPTEES.begin(), CLES_ACCEPTEES.end(),
                                     [&](std::string_view cle) { return objet.contains(cle); }) ||
                         lire_action(objet).has_value();
    if (accepte) return lire_objet(objet, trouve->second);
  }
  if (t.empty() || t.front() == '{') return Echec(Erreur::agent("réponse illisible"));
  return lire_en_lignes(t, abandon);
}

ReponseManager reponse_de_secours(std::string_view brut) {
  const std::string t = retirer_clotures(rogne(brut.substr(0, TAILLE_REPONSE_MAX)));
  ReponseManager r;
  auto blanc = [&](std::size_t i) {
    return i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r');
  };
  for (std::string_view cle : {"\"texte\"", "\"reponse\"", "\"text\""}) {
    std::size_t i = t.find(cle);
    if (i == AUCUN) continue;
    i += cle.size();
    while (blanc(i)) ++i;
    if (i >= t.size() || t[i] != ':') continue;
    ++i;
    while (blanc(i)) ++i;
    if (i >= t.size() || t[i] != '"') continue;
    std::string lu;
    for (++i; i < t.size() && t[i] != '"'; ++i) {
      if (t[i] == '\\' && i + 1 < t.size()) {
        ++i;
        lu += t[i] == 'n' ? '\n' : t[i];
      } else {
        lu += t[i];
      }
    }
    if (auto texte = rogne(lu); !texte.empty()) {
      r.texte = std::string(texte);
      return r;
    }
  }
  r.texte = std::string(rogne(std::string_view(t).substr(0, t.find('{'))));
  if (r.texte.empty())
    r.texte =
        "Je n'ai pas réussi à faire ça avec ce modèle gratuit. Redis-le en plus petit, ou choisis un autre modèle "
        "dans Réglages › Mon IA.";
  return r;
}

std::vector<MessageIa> messages_de_relance(const std::vector<MessageIa>& messages, std::string_view reponse,
                                           std::string suite) {
  std::vector<MessageIa> relance = messages;
  relance.push_back({"assistant", couper_texte(reponse, 4000)});
  relance.push_back({"user", std::move(suite)});
  return relance;
}

std::vector<ChoixAgent> assembler_choix(const std::vector<json::Json>& choix,
                                        const std::optional<std::vector<json::Json>>& actions_locales, bool direct) {
  std::vector<ChoixAgent> offerts;
  for (const auto& brut : choix)
    if (auto c = lire_choix_agent(brut)) offerts.push_back(std::move(*c));
  if (actions_locales && !actions_locales->empty()) {
    std::erase_if(offerts, [](const ChoixAgent& c) { return c.exact; });
    offerts.insert(offerts.begin(), ChoixAgent{std::string(LIBELLE_EXACT), true, *actions_locales});
  }
  auto exact = std::find_if(offerts.begin(), offerts.end(), [](const ChoixAgent& c) { return c.exact; });
  if (exact != offerts.end()) std::rotate(offerts.begin(), exact, exact + 1);
  if (direct) std::erase_if(offerts, [](const ChoixAgent& c) { return !c.exact; });
  if (offerts.size() > 5) offerts.resize(5);
  return offerts;
}

}  // namespace zarn::agent
