// Tools that write down what the author says: ideas, sheets, the agent's memory and facts
// proposed to the bible.
#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/bible/propositions.hpp"
#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/outils.hpp"
#include "serveur/memoire/memoire_agent.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/personnages/idees_squelette.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

using agent::argument_texte;

// These words are compared with the output of plier_texte, so a new entry must be written in the
// folded form that function returns or it will never match.
constexpr std::array<std::string_view, 7> MOTS_UNIVERS{"lieu",   "objet",   "monde",  "place",
                                                       "groupe", "univers", "pouvoir"};

// Label and link both come from the same level and id in d.place, so they cannot point to
// different places.
ResultatAction sur_endroit(const ContexteOutil& x, std::string nom, const EndroitDesigne& d) {
  return fait(std::move(nom), libelle_niveau(x.monde, d.place.niveau, d.place.id),
              lien_niveau(x.manga_id, d.place.niveau, d.place.id), d.note);
}

}  // namespace

// The destination decides both the row and its status: none gives 'reserve', a sheet gives
// 'brouillon' with fiche_id set, and another place is left to noter_idee_ici. The destination is
// resolved before anything is inserted, so a place that can't be resolved leaves no idea behind.
ResultatOutil noter_idee(const ContexteOutil& x) {
  auto texte = TRY(argument_requis(x.arguments, {"texte", "idee"}, "le texte de l'idée"));
  // The cut to 60 serves only the name shown in the result; the inserts below store the full text.
  std::string nom = couper_texte(texte, 60);
  auto endroit = argument_texte(x.arguments, {"vers", "dans"});
  if (!endroit) {
    executer_avec(x.c, "INSERT INTO idee (manga_id, texte, origine, statut) VALUES (?1, ?2, 'auteur', 'reserve')",
                  x.manga_id, texte);
    return fait(std::move(nom), std::nullopt, "#/m/" + std::to_string(x.manga_id) + "/reserve");
  }
  auto ou = TRY(resoudre_endroit(x.monde, x.fiches, *endroit, x.vu));
  if (auto* f = std::get_if<FicheTrouvee>(&ou)) {
    executer_avec(x.c,
                  "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) "
                  "VALUES (?1, ?2, 'auteur', 'brouillon', ?3)",
                  x.manga_id, texte, f->fiche.id);
    return fait(std::move(nom), f->fiche.nom, lien_ecran_fiche(x.manga_id, f->fiche), f->note);
  }
  // std::get throws when the variant holds something else, so a new kind of destination needs its
  // own branch before this line.
  const auto& d = std::get<EndroitDesigne>(ou);
  TRY(noter_idee_ici(x.c, x.manga_id, d.place, texte, std::nullopt));
  return sur_endroit(x, std::move(nom), d);
}

ResultatOutil ranger_idee(const ContexteOutil& x) {
  auto reference = TRY(argument_requis(x.arguments, {"idee", "id"}, "l'idée à ranger"));
  auto endroit = TRY(argument_requis(x.arguments, {"vers", "dans", "cible"}, "l'endroit où la ranger"));
  const std::int64_t idee = TRY(trouver_idee(x.c, x.manga_id, reference));
  std::string texte;
  {
    auto& st = x.c.preparer("SELECT texte FROM idee WHERE id = ?1");
    const RemiseAZero raz(st);
    st.bind(1, idee);
    // If no row comes back, texte stays empty and the move still goes on; only the displayed name
    // depends on it.
    if (st.executeStep()) texte = TRY(lire_ligne_seule<std::string>(st));
  }
  std::string nom = couper_texte(texte, 60);
  auto ou = TRY(resoudre_endroit(x.monde, x.fiches, endroit, x.vu));
  if (auto* f = std::get_if<FicheTrouvee>(&ou)) {
    // The WHERE clause leaves 'propose' and 'ecarte' ideas alone, so for them no row changes and
    // the count of 0 becomes the refusal below. 'reserve' and 'carnet' turn into 'brouillon',
    // while another status is kept: the sheet changes but the idea's progress does not.
    const int changees =
        executer_avec(x.c,
                      "UPDATE idee SET fiche_id = ?1, "
                      "statut = CASE WHEN statut IN ('reserve', 'carnet') THEN 'brouillon' ELSE statut END "
                      "WHERE id = ?2 AND manga_id = ?3 AND statut NOT IN ('propose', 'ecarte')",
                      f->fiche.id, idee, x.manga_id);
    if (changees == 0) return refus("Garde d'abord cette idée avant de la ranger.");
    return fait(std::move(nom), f->fiche.nom, lien_ecran_fiche(x.manga_id, f->fiche), f->note);
  }
  const auto& d = std::get<EndroitDesigne>(ou);
  TRY(placer_idee(x.c, x.manga_id, idee, d.place));
  return sur_endroit(x, std::move(nom), d);
}

// Without a genre, or with a word outside MOTS_UNIVERS, the sheet is a Personnage. The name is
// checked against the sheets already loaded in x.fiches before the insert, so a match is refused
// and nothing is written.
ResultatOutil creer_fiche(const ContexteOutil& x) {
  auto nom = TRY(argument_requis(x.arguments, {"nom", "titre"}, "le nom de la fiche"));
  GenreFiche genre = GenreFiche::Personnage;
  if (auto g = argument_texte(x.arguments, {"genre", "type"})) {
    const std::string plie = plier_texte(*g);
    if (std::find(MOTS_UNIVERS.begin(), MOTS_UNIVERS.end(), plie) != MOTS_UNIVERS.end()) genre = GenreFiche::Univers;
  }
  if (const Fiche* existante = trouver_par_nom(x.fiches, nom))
    return refus("La fiche " + entre_guillemets(existante->nom) + " existe déjà.");
  const Fiche f = TRY(ajouter_fiche(x.c, x.manga_id, genre, nom));
  return fait(f.nom, std::nullopt, lien_ecran_fiche(x.manga_id, f));
}

// The checks run from the project to the text, and nothing is written until the memo is known to
// be non-empty and new.
Resultat<void> retenir_memo(Connexion& c, std::int64_t manga_id, std::string_view texte) {
  TRY(lire_manga(c, manga_id));
  const std::string memo = couper_texte(texte, 300);
  if (memo.empty()) return Echec(Erreur::refuse("Rien à retenir."));
  const std::string minuscule = minuscules_unicode(memo);
  // The comparison uses the text already cut to 300, so two long notes that differ only after the
  // cut count as one. A repeat returns success without writing, and the older memo keeps its id
  // and thus its age in the trim below.
  for (const std::string& ancien : TRY(lire_memos(c, manga_id)))
    if (minuscules_unicode(ancien) == minuscule) return {};
  // The insert and the trim belong to one unit, validated only once both have run.
  PointDeReprise reprise(c);
  executer_avec(c, "INSERT INTO agent_memo (manga_id, texte) VALUES (?1, ?2)", manga_id, memo);
  // Only the 40 highest ids of this project stay. With memos 1 to 40 stored, adding 41 deletes
  // memo 1. Both the outer and the inner query filter on manga_id, so other projects lose nothing.
  executer_avec(c,
                "DELETE FROM agent_memo WHERE manga_id = ?1 AND id NOT IN "
                "(SELECT id FROM agent_memo WHERE manga_id = ?1 ORDER BY id DESC LIMIT ?2)",
                manga_id, std::int64_t{40});
  reprise.valider();
  return {};
}

// A memo that was already known also ends in success here, since retenir_memo doesn't tell the two
// cases apart.
ResultatOutil retenir(const ContexteOutil& x) {
  auto texte = TRY(argument_requis(x.arguments, {"texte", "memo", "note"}, "ce qu'il faut retenir"));
  TRY(retenir_memo(x.c, x.manga_id, texte));
  return fait(couper_texte(texte, 80));
}

// Only the fact's text is required: a missing class takes the default and a missing source becomes
// an empty string.
ResultatOutil proposer_fait_outil(const ContexteOutil& x) {
  PropositionFait f;
  f.classe = argument_texte(x.arguments, {"classe"}).value_or(std::string(CLASSE_FAIT_PAR_DEFAUT));
  f.texte = TRY(argument_requis(x.arguments, {"texte", "fait"}, "le fait"));
  f.source = argument_texte(x.arguments, {"source"}).value_or("");
  TRY(proposer_fait(x.c, x.manga_id, {f}));
  ResultatAction r = fait(couper_texte(f.texte, 80), std::nullopt, "#/m/" + std::to_string(x.manga_id) + "/bible");
  // fait builds the result of a finished action, so the state is replaced afterwards to show that
  // the fact still awaits a decision.
  r.etat = EtatAction::propose;
  return r;
}

}  // namespace zarn::commandes
