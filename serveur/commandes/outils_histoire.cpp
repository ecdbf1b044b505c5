// Tools over the story skeleton and the links between characters.
#include <array>
#include <limits>

#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/outils.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/personnages/creation.hpp"
#include "serveur/personnages/deplacements.hpp"
#include "serveur/personnages/idees_squelette.hpp"
#include "serveur/personnages/relations.hpp"
#include "types/campagne.hpp"
#include "types/lecons.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

using agent::argument_texte;

// The statements a level's title or summary is written with; the table comes from the level, and
// the project is in the condition, so that an id of another project changes nothing.
std::string_view ecriture_niveau(NiveauPlace niveau, bool titre) {
  // A chapter is tied to its project through its arc, hence the subquery where the other two
  // levels compare manga_id directly.
  switch (niveau) {
    case NiveauPlace::Partie:
      return titre ? "UPDATE partie SET titre = ?1 WHERE id = ?2 AND manga_id = ?3"
                   : "UPDATE partie SET resume = ?1 WHERE id = ?2 AND manga_id = ?3";
    case NiveauPlace::Arc:
      return titre ? "UPDATE arc SET titre = ?1 WHERE id = ?2 AND manga_id = ?3"
                   : "UPDATE arc SET resume = ?1 WHERE id = ?2 AND manga_id = ?3";
    case NiveauPlace::Chapitre:
      return titre
                 ? "UPDATE chapitre SET titre = ?1 WHERE id = ?2 AND arc_id IN (SELECT id FROM arc WHERE manga_id = ?3)"
                 : "UPDATE chapitre SET resume = ?1 WHERE id = ?2 AND arc_id IN (SELECT id FROM arc WHERE manga_id = "
                   "?3)";
  }
  return {};
}

// The order of the values follows the placeholders: ?1 the text, ?2 the id, ?3 the project. Both
// forms of each statement must keep that numbering.
void ecrire_niveau(Connexion& c, std::int64_t manga_id, const Place& place, bool titre, const std::string& valeur) {
  executer_avec(c, ecriture_niveau(place.niveau, titre), valeur, place.id, manga_id);
}

std::string titre_ou(const json::Json& a, std::string_view defaut) {
  return argument_texte(a, {"titre", "nom"}).value_or(std::string(defaut));
}

// Runs after the creation because it needs the new id. Without a "resume" argument nothing is
// written.
void resume_eventuel(const ContexteOutil& x, NiveauPlace niveau, std::int64_t id) {
  if (auto resume = argument_texte(x.arguments, {"resume"}))
    ecrire_niveau(x.c, x.manga_id, {niveau, id}, false, *resume);
}

// The target of a removal: the one the author confirmed, when the runner resolved it.
std::optional<Place> cible_resolue(const json::Json& a) {
  // Each step checks the shape before reading, so a missing or malformed target gives none instead
  // of throwing, and retirer then reads the words of the action.
  if (!a.is_object()) return std::nullopt;
  auto it = a.find(agent::CLE_CIBLE);
  if (it == a.end() || !it->is_object()) return std::nullopt;
  auto genre = it->find("genre");
  auto id = it->find("id");
  if (genre == it->end() || !genre->is_string() || id == it->end() || !id->is_number_integer()) return std::nullopt;
  // The level is stored as its key; a key that names no level gives no target.
  auto niveau = valeur_de_cle<NiveauPlace>(genre->get<std::string>());
  if (!niveau) return std::nullopt;
  return Place{*niveau, id->get<std::int64_t>()};
}

// The two characters a relation tool speaks of, in the order of the request, with what the report
// needs and the relation already stored between them, if there is one.
struct Paire {
  FicheTrouvee de, vers;
  std::string nom;
  std::string lien;
  std::optional<std::string> note;
  std::optional<Relation> existant;
};

// Shared by the three relation tools. The first name is resolved before the second is read, so
// when both are wrong the refusal is about the first. An absent relation is not an error here:
// each tool decides whether it needs one.
Resultat<Paire> paire(const ContexteOutil& x) {
  auto texte_de = TRY(argument_requis(x.arguments, {"de", "a"}, "le premier personnage"));
  auto de = TRY(trouver_fiche(x.fiches, texte_de));
  auto texte_vers = TRY(argument_requis(x.arguments, {"vers", "b"}, "le second personnage"));
  auto vers = TRY(trouver_fiche(x.fiches, texte_vers));
  Paire p{de,
          vers,
          de.fiche.nom + " — " + vers.fiche.nom,
          "#/m/" + std::to_string(x.manga_id) + "/personnages",
          joindre_notes(de.note, vers.note),
          std::nullopt};
  p.existant = TRY(trouver_relation_entre(x.c, x.manga_id, de.fiche.id, vers.fiche.id));
  return p;
}

// The default serves only when no tone is given; a tone that is given always goes through
// ton_depuis_nature, which has the last word.
Ton ton_argument(const json::Json& a, Ton defaut) {
  auto ton = argument_texte(a, {"ton"});
  if (!ton) return defaut;
  return ton_depuis_nature(std::string_view(*ton));
}

// A step of the story that can be placed on a chapter: the key of its lesson, which gives its
// title, and the key of its mission, which is what gets stored.
struct EtapeEtoile {
  std::string_view lecon;
  std::string_view etape;
};
// The order matters when a few words fit several titles, since the first match wins.
constexpr std::array<EtapeEtoile, 7> ETAPES{{
    {"heros.faiblesse", "etapes.faiblesse"},
    {"heros.desir", "etapes.desir"},
    {"autres.adversaire", "etapes.adversaire"},
    {"histoire.plan", "etapes.plan"},
    {"histoire.bataille", "etapes.combat"},
    {"histoire.revelation", "etapes.revelation"},
    {"histoire.equilibre", "etapes.equilibre"},
}};

// An unknown key gives an empty title rather than an error.
std::string titre_lecon(std::string_view cle) {
  auto l = lecon_par_cle(cle);
  return l ? std::string(l->lecon.titre) : std::string();
}

}  // namespace

// A new part has no parent to find; the title falls back to the default one, and the summary is
// written in a second step once the id exists.
ResultatOutil creer_partie(const ContexteOutil& x) {
  const std::string titre = titre_ou(x.arguments, TITRE_NOUVELLE_PARTIE);
  const std::int64_t id = TRY(ajouter_partie(x.c, x.manga_id, titre));
  resume_eventuel(x, NiveauPlace::Partie, id);
  return fait(titre, std::nullopt, lien_niveau(x.manga_id, NiveauPlace::Partie, id));
}

// The parent is the part named in the arguments, else the part that holds the viewed place. With
// neither, the arc is created without a part and the report names none.
ResultatOutil creer_arc(const ContexteOutil& x) {
  const std::string titre = titre_ou(x.arguments, TITRE_NOUVEL_ARC);
  std::optional<Place> partie;
  std::optional<std::string> note;
  if (auto texte = argument_texte(x.arguments, {"partie", "dans"})) {
    // A part that is named but not found stops the tool here, before anything is created.
    auto d = TRY(designer_endroit(x.monde, *texte, NiveauPlace::Partie, x.vu.place));
    partie = d.place;
    note = d.note;
  } else if (x.vu.place) {
    partie = partie_du_niveau(x.monde.arcs, x.vu.place->niveau, x.vu.place->id);
  }
  const std::int64_t id = TRY(ajouter_arc(x.c, x.manga_id, partie ? std::optional(partie->id) : std::nullopt, titre));
  resume_eventuel(x, NiveauPlace::Arc, id);
  std::optional<std::string> ou;
  if (partie) ou = libelle_niveau(x.monde, NiveauPlace::Partie, partie->id);
  return fait(titre, ou, lien_niveau(x.manga_id, NiveauPlace::Arc, id), note);
}

// The arc is the one named, else the one that holds the viewed arc or chapter. When neither
// applies, arc stays empty and ajouter_chapitre_au_bout is called without one.
ResultatOutil creer_chapitre(const ContexteOutil& x) {
  const std::string titre = titre_ou(x.arguments, TITRE_NOUVEAU_CHAPITRE);
  std::optional<std::int64_t> arc;
  std::optional<std::string> note;
  if (auto texte = argument_texte(x.arguments, {"arc", "dans"})) {
    auto d = TRY(designer_endroit(x.monde, *texte, NiveauPlace::Arc, x.vu.place));
    arc = d.place.id;
    note = d.note;
  } else if (x.vu.place && x.vu.place->niveau != NiveauPlace::Partie) {
    if (auto a = arc_du_niveau(x.monde.arcs, x.vu.place->niveau, x.vu.place->id)) arc = a->id;
  }
  const std::int64_t id = TRY(ajouter_chapitre_au_bout(x.c, x.manga_id, ChapitreAuBout{arc, titre}));
  resume_eventuel(x, NiveauPlace::Chapitre, id);
  // The map in the context was loaded before the insertion and does not hold the new chapter. It
  // is read again to report the arc the chapter really landed in, even when none was chosen here.
  const Monde apres = TRY(charger_squelette(x.c, x.manga_id));
  std::optional<std::string> ou;
  if (auto a = arc_du_niveau(apres.arcs, NiveauPlace::Chapitre, id))
    ou = libelle_niveau(apres, NiveauPlace::Arc, a->id);
  return fait(titre, ou, lien_niveau(x.manga_id, NiveauPlace::Chapitre, id), note);
}

namespace {

// Writes the title or the summary of what the action names, and reports the old label beside the
// result. Both texts are required, so a missing one is refused before any search.
ResultatOutil changer_niveau(const ContexteOutil& x, bool titre) {
  auto cible = TRY(argument_requis(x.arguments, {"cible", "quoi", "element"}, "ce qu'il faut changer"));
  auto valeur = titre ? TRY(argument_requis(x.arguments, {"titre", "nom", "nouveau"}, "le nouveau nom"))
                      : TRY(argument_requis(x.arguments, {"resume", "texte"}, "le résumé"));
  // A rename may also aim at a sheet, which is tried first unless the words contain a level word
  // such as "chapitre". When no sheet fits, the search goes on in the story. A summary goes
  // straight to the story.
  if (titre && !contient_mot_de_niveau(plier_texte(cible)))
    if (auto f = trouver_fiche(x.fiches, cible)) {
      executer_avec(x.c, "UPDATE fiche SET nom = ?1 WHERE id = ?2 AND manga_id = ?3", valeur, f->fiche.id, x.manga_id);
      return fait(valeur, f->fiche.nom, lien_ecran_fiche(x.manga_id, f->fiche), f->note);
    }
  auto d = TRY(designer_endroit(x.monde, cible, std::nullopt, x.vu.place));
  // The context's map is a snapshot that the write below does not touch, so this is the label from
  // before the change.
  const std::string avant = libelle_niveau(x.monde, d.place.niveau, d.place.id);
  ecrire_niveau(x.c, x.manga_id, d.place, titre, valeur);
  // After a rename the report is named by the new title; after a summary, by the title in the map,
  // which has not changed.
  return fait(titre ? valeur : titre_dans_monde(x.monde, d.place), avant,
              lien_niveau(x.manga_id, d.place.niveau, d.place.id), d.note);
}

}  // namespace

ResultatOutil renommer(const ContexteOutil& x) { return changer_niveau(x, true); }
ResultatOutil resumer(const ContexteOutil& x) { return changer_niveau(x, false); }

ResultatOutil retirer(const ContexteOutil& x) {
  EndroitDesigne d;
  // The map was loaded for this very action, so an element that disappeared between the proposal
  // and the confirmation is refused and not searched again by name.
  if (auto resolue = cible_resolue(x.arguments)) {
    // The element shown to the author when the removal was proposed, and no other.
    if (!dans_monde(x.monde, *resolue)) return refus("Cet élément n'existe plus.");
    d.place = *resolue;
  } else {
    auto cible = TRY(argument_requis(x.arguments, {"cible", "quoi"}, "ce qu'il faut retirer"));
    d = TRY(designer_endroit(x.monde, cible, std::nullopt, x.vu.place));
  }
  const std::string libelle = libelle_niveau(x.monde, d.place.niveau, d.place.id);
  // Parts have their own removal operation, which takes an id; arcs and chapters share one that
  // takes the level as well.
  if (d.place.niveau == NiveauPlace::Partie)
    TRY(retirer_partie(x.c, x.manga_id, d.place.id));
  else
    TRY(retirer_niveau(x.c, x.manga_id, d.place));
  // The link opens the story screen, since the removed element no longer has a place of its own to
  // open.
  return fait(libelle, std::nullopt, "#/m/" + std::to_string(x.manga_id) + "/histoire", d.note);
}

// Moves an element to another parent, to another rank, or both. The destination is searched at the
// level just above the element, so "dans 2" means arc 2 for a chapter and part 2 for an arc.
ResultatOutil deplacer(const ContexteOutil& x) {
  auto cible = TRY(argument_requis(x.arguments, {"cible", "quoi"}, "ce qu'il faut déplacer"));
  auto d = TRY(designer_endroit(x.monde, cible, std::nullopt, x.vu.place));
  // A chapter goes into an arc, an arc into a part; a part stays at the top level.
  std::optional<Place> dans;
  std::optional<std::string> note_dans;
  if (d.place.niveau != NiveauPlace::Partie) {
    const NiveauPlace parent = d.place.niveau == NiveauPlace::Chapitre ? NiveauPlace::Arc : NiveauPlace::Partie;
    if (const auto destination = argument_texte(x.arguments, {"dans", "vers"})) {
      auto trouve = TRY(designer_endroit(x.monde, *destination, parent, x.vu.place));
      dans = trouve.place;
      note_dans = trouve.note;
    } else {
      // Without a destination the element keeps its current parent, and only its rank can change.
      dans = monter_au_niveau(x.monde, d.place, parent);
    }
  }
  // The largest value stands for no usable position; it is handed to deplacer_element as it is.
  std::uint64_t index = std::numeric_limits<std::uint64_t>::max();
  // The author counts from 1 and the index from 0: "3" gives 2, while "1" and "0" both give 0. A
  // signed number such as "+3", or a text that is not a number, is ignored and leaves the default.
  if (auto position = argument_texte(x.arguments, {"position", "rang", "index"}))
    if (auto n = entier_strict(*position); n && *n >= 0 && !position->starts_with('+') && !position->starts_with('-'))
      index = *n == 0 ? 0 : static_cast<std::uint64_t>(*n - 1);
  // Read from the map loaded before the move, which changes the place of the element but not its
  // title.
  const std::string titre = titre_dans_monde(x.monde, d.place);
  TRY(deplacer_element(x.c, x.manga_id, Deplacement{d.place, dans, index}));
  std::optional<std::string> ou;
  if (dans) ou = libelle_niveau(x.monde, dans->niveau, dans->id);
  ResultatAction r = fait(titre, ou, lien_niveau(x.manga_id, d.place.niveau, d.place.id), d.note);
  // Source and destination may each have been guessed, so both notes reach the author.
  ajouter_note(r, note_dans);
  return r;
}

// The chapter hint lets a bare number or title be read as a chapter. Without a mark in the
// arguments, marque stays empty and is passed on that way.
ResultatOutil marquer(const ContexteOutil& x) {
  auto texte = TRY(argument_requis(x.arguments, {"chapitre", "cible"}, "le chapitre"));
  auto d = TRY(designer_endroit(x.monde, texte, NiveauPlace::Chapitre, x.vu.place));
  std::optional<EtatChapitre> marque;
  if (auto m = argument_texte(x.arguments, {"marque", "etat"})) marque = valeur_de_cle<EtatChapitre>(*m);
  TRY(marquer_chapitre(x.c, x.manga_id, d.place.id, marque));
  return fait(libelle_niveau(x.monde, NiveauPlace::Chapitre, d.place.id), std::nullopt,
              lien_niveau(x.manga_id, NiveauPlace::Chapitre, d.place.id), d.note);
}

// Finds the step in two passes: first an exact step key, lesson key or folded title, then a title
// that contains the words. An exact match late in the table thus wins over a partial one near its
// start. An unknown step is refused before the chapter is read.
ResultatOutil etoile(const ContexteOutil& x) {
  auto texte = TRY(argument_requis(x.arguments, {"etape", "etoile"}, "l'étoile"));
  const std::string plie = plier_texte(texte);
  const EtapeEtoile* trouvee = nullptr;
  for (const EtapeEtoile& e : ETAPES) {
    auto mission = mission_par_cle(e.etape);
    // A step whose mission is missing or has no lesson cannot be compared here; the second pass
    // can still find it through the lesson key of the table.
    if (!mission || !mission->mission.lecon) continue;
    const std::string_view lecon = *mission->mission.lecon;
    if (texte == e.etape || texte == lecon || plier_texte(titre_lecon(lecon)) == plie) {
      trouvee = &e;
      break;
    }
  }
  if (!trouvee)
    for (const EtapeEtoile& e : ETAPES)
      if (plier_texte(titre_lecon(e.lecon)).find(plie) != std::string::npos) {
        trouvee = &e;
        break;
      }
  if (!trouvee) return refus("Je ne connais pas l'étape " + entre_guillemets(texte) + ".");
  auto chapitre = TRY(argument_requis(x.arguments, {"chapitre", "vers"}, "le chapitre"));
  auto d = TRY(designer_endroit(x.monde, chapitre, NiveauPlace::Chapitre, x.vu.place));
  TRY(poser_etoile(x.c, x.manga_id, trouvee->etape, d.place.id));
  // The title shown comes from the lesson of the mission, as in the first pass, and falls back on
  // the lesson of the table when the mission has none.
  auto mission = mission_par_cle(trouvee->etape);
  const std::string nom =
      mission && mission->mission.lecon ? titre_lecon(*mission->mission.lecon) : titre_lecon(trouvee->lecon);
  return fait(nom, libelle_niveau(x.monde, NiveauPlace::Chapitre, d.place.id),
              lien_niveau(x.manga_id, NiveauPlace::Chapitre, d.place.id), d.note);
}

// Refuses a pair that is already linked, so a repeated order does not add a second relation. The
// starting chapter is optional, but one that is named and not found stops the creation.
ResultatOutil creer_relation(const ContexteOutil& x) {
  auto p = TRY(paire(x));
  if (p.existant) return refus(p.nom + " : ce lien existe déjà.");
  std::optional<std::int64_t> debut;
  if (auto chapitre = argument_texte(x.arguments, {"debut", "chapitre"}))
    debut = TRY(designer_endroit(x.monde, *chapitre, NiveauPlace::Chapitre, x.vu.place)).place.id;
  // Without a nature the relation takes the general label LIBELLE_LIEN; the tone has its own
  // default and is not drawn from the nature given.
  const std::string nature = argument_texte(x.arguments, {"nature", "texte"}).value_or(std::string(LIBELLE_LIEN));
  TRY(ajouter_relation(x.c, x.manga_id,
                       NouvelleRelation{p.de.fiche.id, p.vers.fiche.id, nature, "", debut,
                                        ton_argument(x.arguments, ton_depuis_nature(std::nullopt))}));
  return fait(p.nom, std::nullopt, p.lien, p.note);
}

ResultatOutil changer_relation(const ContexteOutil& x) {
  auto p = TRY(paire(x));
  if (!p.existant) return refus(p.nom + " : il n'y a pas encore de lien entre eux.");
  const Relation& r = *p.existant;
  const std::string nature = argument_texte(x.arguments, {"nature", "texte"}).value_or(r.nature);
  // The stored direction, detail and starting chapter are sent back as they are, because the call
  // takes a complete relation. Only the nature and the tone can differ, and each keeps its old
  // value when the action does not give it.
  TRY(modifier_relation(x.c, x.manga_id, r.id,
                        NouvelleRelation{r.de, r.vers, nature, r.detail, r.debut, ton_argument(x.arguments, r.ton)}));
  return fait(p.nom, std::nullopt, p.lien, p.note);
}

// Adds a state to an existing relation at a given chapter. The relation must exist, and the
// chapter is required, since a state is attached to one.
ResultatOutil evolution_relation(const ContexteOutil& x) {
  auto p = TRY(paire(x));
  if (!p.existant) return refus(p.nom + " : il n'y a pas encore de lien entre eux.");
  auto chapitre = TRY(argument_requis(x.arguments, {"chapitre", "a"}, "le chapitre"));
  auto d = TRY(designer_endroit(x.monde, chapitre, NiveauPlace::Chapitre, x.vu.place));
  // Only a JSON boolean counts: a text such as "true" leaves the relation unbroken.
  bool rompue = false;
  if (x.arguments.is_object())
    if (auto it = x.arguments.find("rompue"); it != x.arguments.end() && it->is_boolean()) rompue = it->get<bool>();
  // An absent nature is stored as an empty text and not copied from the relation, while an absent
  // tone takes the current tone of the relation.
  NouvelEtat etat{d.place.id, argument_texte(x.arguments, {"nature", "texte"}).value_or(""), "", rompue,
                  ton_argument(x.arguments, p.existant->ton)};
  TRY(poser_etat_relation(x.c, x.manga_id, p.existant->id, etat));
  ResultatAction r = fait(p.nom, libelle_niveau(x.monde, NiveauPlace::Chapitre, d.place.id), p.lien, p.note);
  // The first note concerns the characters and this one the chapter, when its title had to be
  // guessed.
  ajouter_note(r, d.note);
  return r;
}

}  // namespace zarn::commandes
