// The agent's tools over the free-form power systems: systems, level names, branches, sheet
// fields, power sheets and their values, and the proposals left for the author. Each names what
// it works on in words; the lookups resolve them and the power features do the work.
#include <array>
#include <span>

#include "serveur/commandes/outils.hpp"
#include "serveur/commandes/pouvoir_noms.hpp"
#include "serveur/lectures/pouvoir_agent.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/creation.hpp"
#include "serveur/pouvoir/propositions.hpp"
#include "serveur/pouvoir_libre/appliquer.hpp"
#include "serveur/pouvoir_libre/champs.hpp"
#include "serveur/pouvoir_libre/fiches.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// Creating and moving a branch share these keys, so a parent is named the same way in both.
constexpr std::array<std::string_view, 3> CLES_PARENT{"dans", "parent", "sous"};
constexpr std::array<std::string_view, 3> CLES_REGLE{"regle", "règle", "rule"};

// Returning an Echec rather than a Resultat lets the same helper serve functions with different
// result types.
Echec refus_affiche(const Erreur& e) { return refus(affichage_erreur(e)); }

// An operation's failure as the power tools show it.
template <class T>
Resultat<T> affiche(Resultat<T> r) {
  if (!r) return refus_affiche(r.error());
  return r;
}

// This overload takes the key lists written in braces at the call; the one below takes the named
// arrays such as CLES_PARENT.
std::optional<std::string> texte(const json::Json& a, std::initializer_list<std::string_view> cles) {
  return agent::argument_texte(a, cles);
}
std::optional<std::string> texte(const json::Json& a, std::span<const std::string_view> cles) {
  return agent::argument_texte(a, cles);
}

ResultatAction issue(std::string nom, std::string lien, std::optional<std::string> note) {
  return fait(std::move(nom), std::nullopt, std::move(lien), std::move(note));
}

// A removal the author confirmed carries the element shown to them: that row of this project.
const json::Json* cible_confirmee(const json::Json& arguments) {
  // Arguments that aren't an object, a missing key and a value that isn't an object all give
  // nullptr, and the callers then fall back to a lookup by name. The pointer leads into arguments,
  // which must outlive it.
  if (!arguments.is_object()) return nullptr;
  auto it = arguments.find(agent::CLE_CIBLE);
  return it != arguments.end() && it->is_object() ? &*it : nullptr;
}

// The search goes by id alone, in the list loaded for this call, so an element deleted between the
// question and the confirmation is refused. A target without an id is searched as 0. The result
// points into liste, which must stay alive and unchanged while it is used.
template <class T>
Resultat<PouvoirTrouve<const T*>> par_cible(const std::vector<T>& liste, const json::Json& cible) {
  const auto id = cible.value("id", std::int64_t{0});
  for (const T& e : liste)
    if (e.id == id) return PouvoirTrouve<const T*>{&e, std::nullopt};
  return refus("Cet élément n'existe plus.");
}

// Holds what one tool call needs. The connection and the arguments are borrowed, so an instance
// must not outlive the call; the state is owned, and lookups return pointers into it.
struct OutilPouvoir {
  Connexion& c;
  std::int64_t manga_id;
  const json::Json& a;
  // This is a snapshot taken before the action, and writes do not update it. That is why the
  // removals can still read the name and system of a row after deleting it.
  EtatPouvoir etat;

  std::string lien(std::int64_t systeme_id) const { return lien_systeme(manga_id, systeme_id); }

  // A confirmed target wins over any name in the arguments, so the removal hits the row the author
  // saw even if the name would now resolve to another one. By name, the search covers the branches
  // of every loaded system.
  Resultat<PouvoirTrouve<const Rubrique*>> rubrique_requise() const {
    if (const json::Json* cible = cible_confirmee(a)) return par_cible(etat.rubriques, *cible);
    const auto nom = TRY(argument_requis(a, {"rubrique", "cible"}, "la rubrique"));
    return trouver_rubrique(etat.rubriques, std::nullopt, nom);
  }
  // Follows the same order as rubrique_requise: confirmed id first, then the name. The confirmed
  // path carries no note.
  Resultat<PouvoirTrouve<const FichePouvoir*>> pouvoir_requis() const {
    if (const json::Json* cible = cible_confirmee(a)) return par_cible(etat.fiches, *cible);
    const auto nom = TRY(argument_requis(a, {"fiche", "pouvoir"}, "le pouvoir"));
    return trouver_pouvoir(etat, nom);
  }

  ResultatOutil creer_systeme_outil() const {
    const auto nom = TRY(argument_requis(a, {"nom", "titre"}, "le nom du système"));
    // A missing nature is passed on as an empty string, which leaves the choice of a default to
    // nature_systeme_depuis_mot.
    const auto nature = nature_systeme_depuis_mot(texte(a, {"nature"}).value_or(""));
    const Systeme s = TRY(affiche(creer_systeme(c, manga_id, NouveauSysteme{nom, nature})));
    return issue(s.nom, lien(s.id), std::nullopt);
  }

  // Level names may come as one string, split by decouper_noms_niveaux, or as an array, of which
  // only the string items are kept.
  ResultatOutil niveaux() const {
    const auto systeme = TRY(trouver_systeme(c, manga_id, etat.systemes, a, true));
    std::vector<std::string> noms;
    if (a.is_object()) {
      auto it = a.find("noms");
      // "niveaux" is read only when "noms" is absent. A "noms" of the wrong type doesn't fall back
      // to it and ends in the refusal for missing names.
      if (it == a.end()) it = a.find("niveaux");
      if (it != a.end() && it->is_string()) noms = decouper_noms_niveaux(it->get_ref<const std::string&>());
      if (it != a.end() && it->is_array())
        for (const auto& n : *it)
          if (n.is_string()) noms.push_back(n.get<std::string>());
    }
    // joints is both the name shown and the test for emptiness: names that are blank once trimmed
    // are skipped, so "F", " ", "E" gives "F › E", and a list of blanks is refused before any
    // level is replaced. noms itself is passed on as it was read.
    std::string joints;
    for (const std::string& n : noms) {
      const std::string_view r = rogner(n);
      if (r.empty()) continue;
      joints += (joints.empty() ? "" : " › ") + std::string(r);
    }
    if (joints.empty()) return refus("Il manque les noms des niveaux.");
    TRY(affiche(remplacer_niveaux(c, systeme.valeur, noms)));
    return issue(joints, lien(systeme.valeur), systeme.note);
  }

  // The parent decides the system. A top-level branch needs the system looked up from the
  // arguments, while a sub-branch takes the system of its parent, so the two can't disagree.
  ResultatOutil creer_rubrique_outil() const {
    const auto nom = TRY(argument_requis(a, {"nom", "titre"}, "le nom de la rubrique"));
    const auto parent = texte(a, CLES_PARENT);
    std::int64_t systeme = 0;
    std::optional<std::int64_t> parent_id;
    std::optional<std::string> note_systeme, note_parent;
    if (!parent || est_racine(*parent)) {
      auto s = TRY(trouver_systeme(c, manga_id, etat.systemes, a, true));
      systeme = s.valeur;
      note_systeme = std::move(s.note);
    } else {
      // A system given along with a parent only narrows the search for that parent, which helps
      // when two systems have a branch of the same name. Without it, all loaded branches are
      // searched.
      std::optional<std::int64_t> limite;
      if (texte(a, {"systeme"})) limite = TRY(trouver_systeme(c, manga_id, etat.systemes, a, false)).valeur;
      auto p = TRY(trouver_rubrique(etat.rubriques, limite, *parent));
      systeme = p.valeur->systeme_id;
      parent_id = p.valeur->id;
      note_parent = std::move(p.note);
    }
    const auto regle = texte(a, CLES_REGLE).value_or("");
    TRY(affiche(creer_rubrique(c, systeme, parent_id, nom, regle)));
    return issue(nom, lien(systeme), joindre_notes(note_systeme, note_parent));
  }

  ResultatOutil changer_rubrique_outil() const {
    const auto r = TRY(rubrique_requise());
    const auto nom = texte(a, {"nom", "titre"});
    const auto regle = texte(a, CLES_REGLE);
    // An absent argument stays nullopt and is passed on that way, so it remains distinct from a
    // value to write; with both absent there is nothing to do.
    if (!nom && !regle) return refus("Rien à changer : donne un nom ou une règle.");
    TRY(affiche(changer_rubrique(c, r.valeur->id, nom, regle)));
    return issue(nom.value_or(r.valeur->nom), lien(r.valeur->systeme_id), r.note);
  }

  // No destination, or one that est_racine accepts, leaves parent_id empty, which asks for the top
  // of the system.
  ResultatOutil deplacer_rubrique_outil() const {
    const auto r = TRY(rubrique_requise());
    std::optional<std::int64_t> parent_id;
    std::optional<std::string> note_parent;
    if (auto dest = texte(a, CLES_PARENT); dest && !est_racine(*dest)) {
      // The destination is searched only within the branch's own system, so a move can't name a
      // parent in another one.
      auto p = TRY(trouver_rubrique(etat.rubriques, r.valeur->systeme_id, *dest));
      parent_id = p.valeur->id;
      note_parent = std::move(p.note);
    }
    std::optional<std::uint64_t> index;
    if (auto position = texte(a, {"position"}))
      if (auto n = lire_entier_positif(*position)) index = *n == 0 ? 0 : *n - 1;
    TRY(affiche(deplacer_rubrique(c, manga_id, r.valeur->id, parent_id, index)));
    return issue(r.valeur->nom, lien(r.valeur->systeme_id), joindre_notes(r.note, note_parent));
  }

  // The subquery on pouvoir_systeme ties the deletion to this project, since the branch row is
  // reached through its system. SQLite numbers :manga after the highest parameter already used,
  // here 2, so manga_id must be bound right after the id.
  ResultatOutil retirer_rubrique_outil() const {
    const auto r = TRY(rubrique_requise());
    // Its sub-branches go with it; the powers it held stay in the system without a branch.
    executer_avec(c,
                  "DELETE FROM pouvoir_rubrique WHERE id = ?1 AND systeme_id IN (SELECT id FROM pouvoir_systeme WHERE "
                  "manga_id = :manga)",
                  r.valeur->id, manga_id);
    return issue(r.valeur->nom, lien(r.valeur->systeme_id), r.note);
  }

  ResultatOutil ajouter_champ_outil() const {
    const auto systeme = TRY(trouver_systeme(c, manga_id, etat.systemes, a, true));
    const auto nom = TRY(argument_requis(a, {"nom", "champ"}, "le nom du champ"));
    const auto sorte = texte(a, {"sorte", "type"});
    // Without a kind the field is plain text; lire_genre_champ is called only when a word was
    // given.
    TRY(affiche(ajouter_champ(c, systeme.valeur, nom, sorte ? lire_genre_champ(*sorte) : GenreChamp::Texte)));
    return issue(nom, lien(systeme.valeur), systeme.note);
  }

  // There are two ways to the same deletion. A confirmed target is removed by its row id, with no
  // system needed; otherwise the system is found first, then the field by name within it, and the
  // row goes by system and key.
  ResultatOutil retirer_champ_outil() const {
    if (const json::Json* cible = cible_confirmee(a)) {
      auto ch = TRY(par_cible(etat.champs, *cible));
      executer_avec(c,
                    "DELETE FROM pouvoir_champ WHERE id = ?1 AND systeme_id IN (SELECT id FROM pouvoir_systeme WHERE "
                    "manga_id = :manga)",
                    ch.valeur->id, manga_id);
      return issue(ch.valeur->nom, lien(ch.valeur->systeme_id), std::nullopt);
    }
    const auto systeme = TRY(trouver_systeme(c, manga_id, etat.systemes, a, false));
    const auto nom = TRY(argument_requis(a, {"champ", "nom"}, "le champ"));
    const auto champ = TRY(trouver_champ(c, etat.champs, systeme.valeur, nom, false));
    // Values kept under that key in the sheets stay as they are.
    executer_avec(c,
                  "DELETE FROM pouvoir_champ WHERE systeme_id = ?1 AND cle = ?2 AND systeme_id IN (SELECT id FROM "
                  "pouvoir_systeme WHERE manga_id = :manga)",
                  systeme.valeur, champ.valeur.cle, manga_id);
    return issue(champ.valeur.nom, lien(systeme.valeur), joindre_notes(systeme.note, champ.note));
  }

  // The system, branch and bearer are resolved before the sheet is created, so a name that can't
  // be found stops the call before that insert. The optional values come last because they need
  // the id of the new sheet.
  ResultatOutil creer_fiche_outil() const {
    const auto nom = TRY(argument_requis(a, {"nom", "titre"}, "le nom du pouvoir"));
    std::vector<std::optional<std::string>> notes;
    std::int64_t systeme = 0;
    std::optional<std::int64_t> rubrique_id;
    // A branch brings its own system, so a system argument is not read in this case.
    if (auto rubrique = texte(a, {"rubrique", "dans"}); rubrique && !est_racine(*rubrique)) {
      auto r = TRY(trouver_rubrique(etat.rubriques, std::nullopt, *rubrique));
      systeme = r.valeur->systeme_id;
      rubrique_id = r.valeur->id;
      notes.push_back(std::nullopt);
      notes.push_back(std::move(r.note));
    } else {
      auto s = TRY(trouver_systeme(c, manga_id, etat.systemes, a, true));
      systeme = s.valeur;
      notes.push_back(std::move(s.note));
    }
    std::optional<std::int64_t> porteur;
    if (auto qui = texte(a, {"utilisateur", "personnage", "qui"})) {
      auto p = TRY(trouver_porteur(c, manga_id, etat.personnages, *qui));
      porteur = p.valeur;
      notes.push_back(std::move(p.note));
    }
    const std::int64_t id = TRY(affiche(creer_pouvoir(c, systeme, rubrique_id, nom, porteur)));
    if (a.is_object())
      if (auto it = a.find("valeurs"); it != a.end() && it->is_object()) {
        // The fields are read again after the creation instead of being taken from etat, which
        // dates from before this call's writes.
        const EtatPouvoir recharge = TRY(affiche(charger_etat_pouvoir(c, manga_id)));
        ValeursPouvoir valeurs;
        // Each value is first brought to text, whatever its JSON type, so that valeur_pour_champ
        // can shape it for the field's kind. Numbers are written as JSON.
        for (const auto& [cle, v] : it->items()) {
          std::string texte_valeur;
          if (v.is_number()) {
            texte_valeur = json::ecrire(v);
          } else if (v.is_string()) {
            texte_valeur = v.get<std::string>();
          } else if (v.is_array()) {
            // Only the strings of a list are kept, one per line: ["feu", 3, "eau"] becomes "feu",
            // a line break, then "eau".
            for (const auto& e : v)
              if (e.is_string()) texte_valeur += (texte_valeur.empty() ? "" : "\n") + e.get<std::string>();
          } else {
            // Booleans, nulls and objects are passed over before the field lookup, so they cause
            // neither a value nor a refusal.
            continue;
          }
          auto champ = TRY(trouver_champ(c, recharge.champs, systeme, cle, true));
          // The sheet is new, so there is no current value to give and nothing to append to. If
          // two keys resolve to the same field, the one visited last wins.
          valeurs[champ.valeur.cle] = valeur_pour_champ(champ.valeur.sorte, "", texte_valeur, false);
          notes.push_back(std::move(champ.note));
        }
        // The values are written in one call once every key has found its field, so a key that
        // fails leaves none of them stored.
        TRY(affiche(changer_valeurs(c, id, valeurs)));
      }
    return issue(nom, lien(systeme), joindre_liste_notes(notes));
  }

  // Only the parts named in the arguments are set in op.
  ResultatOutil changer_fiche_outil() const {
    const auto p = TRY(pouvoir_requis());
    op_libre::ChangerFiche op;
    op.id = p.valeur->id;
    std::optional<std::string> note_rubrique, note_porteur;
    if (auto rubrique = texte(a, {"rubrique", "dans"})) {
      if (est_racine(*rubrique)) {
        // A separate flag is needed because an empty rubrique_id already stands for a branch that
        // wasn't mentioned.
        op.sans_rubrique = true;
      } else {
        // The branch is searched within the sheet's own system, so this tool can't attach a sheet
        // to a branch of another system.
        auto r = TRY(trouver_rubrique(etat.rubriques, p.valeur->systeme_id, *rubrique));
        op.rubrique_id = r.valeur->id;
        note_rubrique = std::move(r.note);
      }
    }
    if (auto qui = texte(a, {"utilisateur", "personnage"})) {
      auto porteur = TRY(trouver_porteur(c, manga_id, etat.personnages, *qui));
      op.fiche_id = porteur.valeur;
      note_porteur = std::move(porteur.note);
    }
    const auto nom = texte(a, {"nom", "titre"});
    // op gets a copy because it is moved away on the next line, while nom is still read for the
    // result.
    op.nom = nom;
    TRY(affiche(appliquer_op_libre(c, manga_id, OpLibre(std::move(op)))));
    return issue(nom.value_or(p.valeur->nom), lien(p.valeur->systeme_id),
                 joindre_liste_notes({p.note, note_rubrique, note_porteur}));
  }

  // Like the other removals, it goes through the system to check the project, and reports from the
  // snapshot once the row is gone.
  ResultatOutil retirer_fiche_outil() const {
    const auto p = TRY(pouvoir_requis());
    executer_avec(c,
                  "DELETE FROM pouvoir_fiche WHERE id = ?1 AND systeme_id IN (SELECT id FROM pouvoir_systeme WHERE "
                  "manga_id = :manga)",
                  p.valeur->id, manga_id);
    return issue(p.valeur->nom, lien(p.valeur->systeme_id), p.note);
  }

  // The sheet is found first because its system limits the search for the field. Only the chosen
  // field's key is handed to changer_valeurs.
  ResultatOutil remplir() const {
    const auto nom = TRY(argument_requis(a, {"fiche", "pouvoir"}, "le pouvoir"));
    const auto p = TRY(trouver_pouvoir(etat, nom));
    const auto nom_champ = TRY(argument_requis(a, {"champ"}, "le champ"));
    const auto champ = TRY(trouver_champ(c, etat.champs, p.valeur->systeme_id, nom_champ, true));
    const auto valeur = TRY(argument_requis(a, {"valeur", "texte"}, "la valeur"));
    bool ajouter = false;
    if (a.is_object())
      if (auto it = a.find("ajouter"); it != a.end() && it->is_boolean()) ajouter = it->get<bool>();
    // A field never filled has no entry in the map, so its current value is taken as empty rather
    // than read through end().
    const auto actuelle = p.valeur->valeurs.find(champ.valeur.cle);
    const std::string stockee = valeur_pour_champ(
        champ.valeur.sorte, actuelle == p.valeur->valeurs.end() ? "" : actuelle->second, valeur, ajouter);
    TRY(affiche(changer_valeurs(c, p.valeur->id, ValeursPouvoir{{champ.valeur.cle, stockee}})));
    return issue(p.valeur->nom + " › " + champ.valeur.nom, lien(p.valeur->systeme_id),
                 joindre_notes(p.note, champ.note));
  }
};

}  // namespace

// The state is loaded before the tool's name is looked at, so a loading failure is reported first,
// even for an unknown name. Each name then leads to one method.
ResultatOutil outil_pouvoir(const ContexteOutil& x) {
  auto etat = charger_etat_pouvoir(x.c, x.manga_id);
  if (!etat) return refus_affiche(etat.error());
  // The values are matched to the members by position, so reordering the fields of OutilPouvoir
  // means changing this line too.
  const OutilPouvoir o{x.c, x.manga_id, x.arguments, std::move(*etat)};
  const std::string nom = agent::nom_outil(x.arguments);
  if (nom == "pouvoir_creer_systeme") return o.creer_systeme_outil();
  if (nom == "pouvoir_niveaux") return o.niveaux();
  if (nom == "pouvoir_creer_rubrique") return o.creer_rubrique_outil();
  if (nom == "pouvoir_changer_rubrique") return o.changer_rubrique_outil();
  if (nom == "pouvoir_deplacer_rubrique") return o.deplacer_rubrique_outil();
  if (nom == "pouvoir_retirer_rubrique") return o.retirer_rubrique_outil();
  if (nom == "pouvoir_ajouter_champ") return o.ajouter_champ_outil();
  if (nom == "pouvoir_retirer_champ") return o.retirer_champ_outil();
  if (nom == "pouvoir_creer_fiche") return o.creer_fiche_outil();
  if (nom == "pouvoir_changer_fiche") return o.changer_fiche_outil();
  if (nom == "pouvoir_retirer_fiche") return o.retirer_fiche_outil();
  if (nom == "pouvoir_remplir") return o.remplir();
  return refus("Je n'ai pas d'outil " + entre_guillemets(nom) + ".");
}

ResultatOutil proposer_pouvoir(const ContexteOutil& x) {
  auto etat = charger_etat_pouvoir(x.c, x.manga_id);
  if (!etat) return refus_affiche(etat.error());
  // Missing, empty or non-object arguments become an empty object, so the reader below has
  // something well formed to judge.
  json::Json proposition = x.arguments.is_object() && !x.arguments.empty() ? x.arguments : json::Json::object();
  // The action is read as the one proposal of a power agent's reply, with the same checks.
  const std::string reponse = json::ecrire(json::Json{{"propositions", json::Json::array({proposition})}});
  auto lue = lire_reponse_agent_pouvoir(reponse, *etat, std::nullopt);
  // A reply that can't be read and one that yields no proposal get the same refusal, and nothing
  // has been stored yet.
  if (!lue || lue->propositions.empty()) return refus("Proposition sans texte.");
  const auto stockees = enregistrer_propositions(x.c, x.manga_id, lue->propositions);
  if (!stockees) return refus_affiche(stockees.error());
  // Storing can succeed and still keep nothing, which is told to the author as a proposal with no
  // system to attach it to. This check also makes the front() below valid.
  if (stockees->empty()) return refus("Je ne sais pas à quel système de pouvoir rattacher cette proposition.");
  const PropositionPouvoir& p = stockees->front();
  ResultatAction r =
      fait(couper_texte(p.texte, 80), std::nullopt,
           p.systeme_id ? lien_systeme(x.manga_id, *p.systeme_id) : "#/m/" + std::to_string(x.manga_id) + "/pouvoir");
  r.etat = EtatAction::propose;
  return r;
}

// Resolves what a removal would delete without deleting it, giving the id, name and note to show.
// The keys and lookups match those of the removal methods, so that the same words lead to the same
// element.
Resultat<agent::IssueCible> cible_retrait_pouvoir(Connexion& c, std::int64_t manga_id, std::string_view outil,
                                                  const json::Json& arguments) {
  const EtatPouvoir etat = TRY(charger_etat_pouvoir(c, manga_id));
  // A note from the lookup is kept as it is. One is added only when the names still differ after
  // folding, so a difference that plier_texte removes adds nothing.
  const auto cible = [](std::string genre, std::int64_t id, const std::string& nom, std::string_view requete,
                        std::optional<std::string> note) {
    // A name that is not the one asked for is said, so the author confirms what will go.
    if (!note && plier_texte(nom) != plier_texte(requete))
      note = entre_guillemets(rogner(requete)) + " : j'ai pris " + entre_guillemets(nom) + ".";
    return agent::IssueCible(agent::CibleAction{std::move(genre), id, nom, std::move(note)});
  };
  // The lambda catches the early returns of TRY: a failed lookup leaves only the lambda, and its
  // error can still be sorted below.
  Resultat<agent::IssueCible> r = [&]() -> Resultat<agent::IssueCible> {
    if (outil == "pouvoir_retirer_fiche") {
      const auto nom = TRY(argument_requis(arguments, {"fiche", "pouvoir"}, "le pouvoir"));
      const auto p = TRY(trouver_pouvoir(etat, nom));
      return cible("pouvoir", p.valeur->id, p.valeur->nom, nom, p.note);
    }
    if (outil == "pouvoir_retirer_rubrique") {
      const auto nom = TRY(argument_requis(arguments, {"rubrique", "cible"}, "la rubrique"));
      const auto r = TRY(trouver_rubrique(etat.rubriques, std::nullopt, nom));
      return cible("branche", r.valeur->id, r.valeur->nom, nom, r.note);
    }
    // Any tool name other than the two above is handled as the removal of a field, so a new
    // removal tool needs its own branch before this line.
    const auto systeme = TRY(trouver_systeme(c, manga_id, etat.systemes, arguments, false));
    const auto nom = TRY(argument_requis(arguments, {"champ", "nom"}, "le champ"));
    const auto ch = TRY(trouver_champ(c, etat.champs, systeme.valeur, nom, false));
    return cible("champ", ch.valeur.id, ch.valeur.nom, nom, joindre_notes(systeme.note, ch.note));
  }();
  // A refusal, such as a missing name, is an answer and becomes an IssueRefus value with its text.
  // Errors of another kind go on as failures.
  if (!r && r.error().genre == Erreur::Genre::Refuse) return agent::IssueCible(agent::IssueRefus{r.error().texte});
  return r;
}

}  // namespace zarn::commandes
