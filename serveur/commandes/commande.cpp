/*
 * Checks one command of the agent's catalogue and runs it. executer_creation passes the arguments
 * through verifier_arguments, gathers the call into a Commande, then picks the handler from the
 * type of the command's action; object verbs are split once more by par_verbe. Handlers answer
 * with reussie or refusee, and what goes through TRY leaves as an error instead of a refusal. The
 * helpers that the other command files share, such as table_objet, element_cible and deleguer, are
 * defined here as well.
 */
#include "serveur/commandes/commande.hpp"

#include <algorithm>
#include <array>

#include "noyau/base/ligne.hpp"
#include "serveur/campagne/reponses.hpp"
#include "serveur/commandes/a_cle.hpp"
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/executeur.hpp"
#include "serveur/commandes/ressemblance.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "types/campagne.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// Indexed by the kind's number, so the order of the rows must follow the objet constants. A
// chapter reaches its project through its arc, and branches, powers and fields through their
// system; the other rows carry manga_id themselves. These texts are joined into SQL as they are.
constexpr std::array<TableObjet, 20> TABLES{{
    {"partie", "titre", "manga_id = :manga"},
    {"arc", "titre", "manga_id = :manga"},
    {"chapitre", "titre", "arc_id IN (SELECT id FROM arc WHERE manga_id = :manga)"},
    {"scene", "titre", "manga_id = :manga"},
    {"fiche", "nom", "manga_id = :manga"},
    {"relation", "nature", "manga_id = :manga"},
    {"idee", "texte", "manga_id = :manga"},
    {"lore_fiche", "nom", "manga_id = :manga"},
    {"lore_ere", "nom", "manga_id = :manga"},
    {"lore_evenement", "titre", "manga_id = :manga"},
    {"atelier_lieu", "nom", "manga_id = :manga"},
    {"atelier_symbole", "nom", "manga_id = :manga"},
    {"atelier_revelation", "texte", "manga_id = :manga"},
    {"atelier_echange", "titre", "manga_id = :manga"},
    {"pouvoir_systeme", "nom", "manga_id = :manga"},
    {"pouvoir_rubrique", "nom", "systeme_id IN (SELECT id FROM pouvoir_systeme WHERE manga_id = :manga)"},
    {"pouvoir_fiche", "nom", "systeme_id IN (SELECT id FROM pouvoir_systeme WHERE manga_id = :manga)"},
    {"pouvoir_champ", "nom", "systeme_id IN (SELECT id FROM pouvoir_systeme WHERE manga_id = :manga)"},
    {"fait", "texte", "manga_id = :manga"},
    {"agent_memo", "texte", "manga_id = :manga"},
}};

// The typed value and the declared choice both go through this, so they are compared in the same
// form.
std::string plier_choix(std::string_view texte) {
  std::string s = plier_texte(texte);
  std::replace(s.begin(), s.end(), ' ', '_');
  return s;
}

// Gives the refusal phrase, or nothing when the value passes. Plain texts and object names pass
// unchecked here; an object is looked up later by the action that needs it.
std::optional<std::string> verifier_valeur(const ParamCommande& p, const std::string& valeur,
                                           const std::optional<std::string>& demande) {
  switch (p.sorte.genre) {
    case GenreParam::texte:
    case GenreParam::objet: return std::nullopt;
    case GenreParam::texte_long:
      // Without a request there are no words of the author to compare with, so a long text passes.
      if (demande && !mots_de_l_auteur(valeur, *demande))
        return "Je n'écris pas l'histoire à ta place : dis-moi ce texte avec tes mots et je le range tel quel.";
      return std::nullopt;
    case GenreParam::nombre:
      if (!entier_strict(rogner(valeur))) return entre_guillemets(p.nom_fr) + " doit être un nombre.";
      return std::nullopt;
    case GenreParam::choix: {
      const std::string plie = plier_choix(valeur);
      for (const std::string& choix : p.sorte.choix)
        if (plie == plier_choix(choix) || valeur == choix) return std::nullopt;
      std::string liste;
      for (const std::string& choix : p.sorte.choix) liste += (liste.empty() ? "" : ", ") + choix;
      return entre_guillemets(p.nom_fr) + " : choisis parmi " + liste + ".";
    }
  }
  return std::nullopt;
}

// Catches inflected forms where neither word begins with the other: "regarde" and "regardait"
// share "regar". Shorter words never match this way.
bool commencent_pareil(std::string_view a, std::string_view b) {
  return a.size() >= 5 && b.size() >= 5 && a.substr(0, 5) == b.substr(0, 5);
}

// Builds the tool's arguments in layers, each able to replace the one before: the command's own,
// the renamed, the fixed, and last the tool's name, which nothing can then override.
IssueCommande outil(const Commande& x, const ActionOutil& a) {
  json::Json arguments = x.arguments.is_object() && !x.arguments.empty() ? x.arguments : json::Json::object();
  // The source is read from x.arguments, not from the copy being filled, so one renaming cannot
  // feed the next and two keys can be swapped.
  for (const auto& [source, cible] : a.renommes)
    if (auto valeur = lire_argument(x.arguments, source)) arguments[cible] = *valeur;
  for (const auto& [cle, valeur] : a.fixes) {
    // Fixed values are held as text; "true" alone is turned into a real boolean.
    if (valeur == "true")
      arguments[cle] = true;
    else
      arguments[cle] = valeur;
  }
  arguments["outil"] = a.outil;
  return deleguer(x, arguments);
}

std::string sans_ouvrir(std::string_view libelle) {
  while (libelle.starts_with("Ouvrir ")) libelle.remove_prefix(7);
  return std::string(libelle);
}

// A "{cible}" route opens an element found from the arguments; another route is a link pattern
// filled with the project id. Nothing is written: the link comes back as a navigation.
IssueCommande ouvrir(const Commande& x, const ActionAller& a) {
  ResultatAction r;
  r.etat = EtatAction::navigation;
  if (a.route == "{cible}") {
    // The target is taken for a character unless the command's first parameter declares another
    // kind.
    std::uint8_t genre = objet::personnage;
    if (!x.commande.params.empty() && x.commande.params.front().sorte.genre == GenreParam::objet)
      genre = x.commande.params.front().sorte.objet;
    RechercheElement trouve = trouver_element_argument(x.c, x.manga_id, genre, x.arguments, "cible", x.vu);
    auto* e = std::get_if<ElementTrouve>(&trouve);
    if (!e) return issue_de_recherche(std::move(trouve));
    r.nom = e->nom;
    // An element that has no link of its own opens the project's main address.
    r.lien = TRY(lien_element(x.c, x.manga_id, genre, e->id)).value_or("#/m/" + std::to_string(x.manga_id));
  } else {
    std::string lien = a.route;
    const std::string m = std::to_string(x.manga_id);
    // The search goes on after the inserted id, so each marker is replaced once: with project 12,
    // "#/m/{m}/carte" becomes "#/m/12/carte".
    for (std::size_t i = lien.find("{m}"); i != std::string::npos; i = lien.find("{m}", i + m.size()))
      lien.replace(i, 3, m);
    r.nom = sans_ouvrir(x.commande.libelle_fr);
    r.lien = lien;
  }
  r.aller = r.lien;
  return reussie(std::move(r));
}

// The rank runs on across the worlds: if the first holds 5 missions, the first mission of the
// second has rank 5. An unknown key gives 0, the rank of the very first mission.
std::size_t position_mission(std::string_view cle) {
  std::size_t n = 0;
  for (const MondeCampagne& monde : MONDES_CAMPAGNE)
    for (const Mission& m : monde.missions) {
      if (m.cle == cle) return n;
      ++n;
    }
  return 0;
}

IssueCommande repondre(const Commande& x, const ActionRepondre& a) {
  std::string jour;
  {
    // The day is the local one, as YYYY-MM-DD; without 'localtime' SQLite would give the UTC day,
    // which can differ around midnight. The block closes this read before repondre_mission uses
    // the connection.
    auto& st = x.c.preparer("SELECT date('now', 'localtime')");
    const RemiseAZero raz(st);
    if (st.executeStep()) jour = TRY(lire_ligne_seule<std::string>(st));
  }
  const std::string texte = lire_argument(x.arguments, "texte").value_or("");
  auto etat = repondre_mission(x.c, x.manga_id, NouvelleReponse{a.mission, a.question, texte, jour});
  if (!etat) return refusee(message_erreur(etat.error()).message);
  std::string ou;
  // The dots of the mission key become separators for display: "a.b" shows as "a › b".
  for (char ch : a.mission) {
    if (ch == '.')
      ou += " › ";
    else
      ou += ch;
  }
  return reussie(
      fait(couper_texte(texte, 60), ou,
           "#/m/" + std::to_string(x.manga_id) + "/histoire/mission/" + std::to_string(position_mission(a.mission))));
}

// The setting is not changed here: it travels in the link, as in "reglage:theme=sombre", for the
// receiver of the navigation to apply.
IssueCommande reglage(const Commande& x, const ActionReglage& a) {
  ResultatAction r;
  r.nom = x.commande.libelle_fr;
  r.lien = "reglage:" + a.reglage + "=" + a.valeur;
  r.aller = r.lien;
  r.etat = EtatAction::navigation;
  return reussie(std::move(r));
}

IssueCommande par_verbe(const Commande& x, VerbeCommande verbe, std::uint8_t objet) {
  switch (verbe) {
    case VerbeCommande::creer: return commande_creer(x, objet);
    case VerbeCommande::renommer: return commande_renommer(x, objet);
    // Modifying needs a field name, which this action lacks; it comes as ActionModifier and goes
    // to commande_modifier.
    case VerbeCommande::modifier: break;
    case VerbeCommande::supprimer: return commande_supprimer(x, objet);
    case VerbeCommande::lister: return commande_lister(x, objet);
    case VerbeCommande::chercher: return commande_chercher(x, objet);
    case VerbeCommande::dupliquer: return commande_dupliquer(x, objet);
    case VerbeCommande::deplacer: return commande_deplacer(x, objet);
  }
  return pas_encore(x);
}

}  // namespace

// An index past the last row is brought back to 19, so the read stays inside the table.
const TableObjet& table_objet(std::uint8_t objet) { return TABLES[objet > 19 ? 19 : objet]; }

bool mots_de_l_auteur(std::string_view valeur, std::string_view message) {
  const auto mots = mots_significatifs(valeur);
  // A value made only of small words has nothing to compare, so it passes.
  if (mots.empty()) return true;
  const auto dits = mots_significatifs(message);
  std::size_t trouves = 0;
  for (const std::string& m : mots)
    if (std::any_of(dits.begin(), dits.end(), [&](const std::string& d) {
          return d == m || d.starts_with(m) || m.starts_with(d) || commencent_pareil(d, m);
        }))
      ++trouves;
  // Two thirds in whole numbers: of 3 words 2 are enough (6 >= 6), of 4 words 3 are needed (9 >=
  // 8, while 2 give 6).
  return trouves * 3 >= mots.size() * 2;
}

std::optional<std::string> verifier_arguments(const CommandeAgent& commande, const json::Json& arguments,
                                              const std::optional<std::string>& demande) {
  for (const ParamCommande& p : commande.params) {
    if (auto valeur = lire_argument(arguments, p.cle)) {
      if (auto refus = verifier_valeur(p, *valeur, demande)) return refus;
      continue;
    }
    // A list, an object or a boolean has no text to check but does count as given, so a required
    // parameter is satisfied by it.
    if (argument_compose(arguments, p.cle)) continue;
    if (p.requis)
      return "Il manque " + entre_guillemets(p.nom_fr) + " pour " + entre_guillemets(commande.libelle_fr) + ".";
  }
  return std::nullopt;
}

agent::IssueAction reussie(ResultatAction r) { return agent::IssueReussie{std::move(r)}; }
agent::IssueAction refusee(std::string phrase) { return agent::IssueRefus{std::move(phrase)}; }

IssueCommande deleguer(const Commande& x, const json::Json& arguments) {
  auto r = executer_outil(x.c, x.manga_id, arguments, x.vu);
  if (!r) return refusee(message_erreur(r.error()).message);
  return reussie(std::move(*r));
}

agent::IssueAction pas_encore(const Commande& x) {
  return refusee("Je ne sais pas encore faire " + entre_guillemets(x.commande.libelle_fr) + ".");
}

RechercheElement element_cible(const Commande& x, std::uint8_t objet) {
  if (x.arguments.is_object())
    if (auto it = x.arguments.find(agent::CLE_CIBLE); it != x.arguments.end() && it->is_object()) {
      // Confirmed by the author: that element of this project, or nothing.
      const auto id = it->value("id", std::int64_t{0});
      // The confirmed id is looked for among this project's elements of the kind, and its "genre"
      // must match too, since ids of different tables can be equal. When it is gone the command
      // refuses: a search by text could land on another element.
      auto liste = lister_elements(x.c, x.manga_id, objet);
      if (!liste) return RefusElement{message_erreur(liste.error()).message};
      for (const LigneElement& e : *liste)
        if (e.id == id && it->value("genre", std::string()) == objet_par_index(objet).cle)
          return ElementTrouve{e.libelle, std::nullopt, e.id};
      return RefusElement{"Cet élément n'existe plus."};
    }
  return trouver_element_argument(x.c, x.manga_id, objet, x.arguments, "cible", x.vu);
}

IssueCommande executer_creation(Connexion& c, std::int64_t manga_id, const CommandeAgent& commande,
                                const json::Json& arguments, const LieuVu& vu,
                                const std::optional<std::string>& demande) {
  if (auto refus = verifier_arguments(commande, arguments, demande)) return refusee(std::move(*refus));
  // Holds references to the caller's values, so it must not outlive this call.
  const Commande x{c, manga_id, commande, arguments, vu, demande};
  return std::visit(
      [&](const auto& a) -> IssueCommande {
        using A = std::decay_t<decltype(a)>;
        // Each action type compiles to its own line only; a type added to the variant needs a line
        // here, or the lambda would end without a result.
        if constexpr (std::is_same_v<A, ActionObjet>) return par_verbe(x, a.verbe, a.objet);
        if constexpr (std::is_same_v<A, ActionModifier>) return commande_modifier(x, a.objet, a.champ);
        if constexpr (std::is_same_v<A, ActionAller>) return ouvrir(x, a);
        if constexpr (std::is_same_v<A, ActionRepondre>) return repondre(x, a);
        if constexpr (std::is_same_v<A, ActionReglage>) return reglage(x, a);
        if constexpr (std::is_same_v<A, ActionOutil>) return outil(x, a);
        if constexpr (std::is_same_v<A, ActionOperation>) return executer_commande_a_cle(x, a.operation);
      },
      commande.action);
}

}  // namespace zarn::commandes
