/*
 * Derives the agent's commands from the table of object kinds, then appends the hand-written ones.
 * For each kind, ajouter_commandes_objet adds the verb commands that apply to it, then one edit
 * command per field, so a row or field added to the table changes the catalogue by itself. Names,
 * labels, examples and search text are all assembled from the same row. catalogue_commandes keeps
 * one built copy and hands out views of it.
 */
#include "types/commandes/catalogue.hpp"

#include <algorithm>
#include <string>

#include "types/commandes/grammaire.hpp"
#include "types/commandes/manuelles.hpp"

namespace zarn {

namespace {

std::string espaces_pour_soulignes(std::string nom) {
  std::replace(nom.begin(), nom.end(), '_', ' ');
  return nom;
}

// Puts the screen in front of the command name. fiche_monde is the exception on its screen: its
// own key already ends in "monde", so it takes no "monde_".
std::string_view prefixe(const ObjetAgent& o) {
  switch (o.ecran) {
    case GenreEcran::atelier: return "atelier_";
    case GenreEcran::fiche: return o.cle == "fiche_monde" ? "" : "monde_";
    case GenreEcran::pouvoir: return "pouvoir_";
    default: return "";
  }
}

// The name is prefix, verb, "_" and object key. The pouvoir kind leaves its key out, since the
// prefix already says it. The edit commands build their names separately, in the field loop, and
// must follow the same two patterns.
std::string nom_commande(const ObjetAgent& o, VerbeCommande v) {
  if (o.cle == "pouvoir") return "pouvoir_" + std::string(nom_verbe(v));
  return std::string(prefixe(o)) + std::string(nom_verbe(v)) + "_" + std::string(o.cle);
}

// Without a space, find gives npos and the whole text is returned.
std::string premier_mot(std::string_view texte) { return std::string(texte.substr(0, texte.find(' '))); }

// Also serves numbers and long texts, according to genre. The 0 is only a filler: the kind index
// has meaning for GenreParam::objet alone.
ParamCommande param_texte(std::string cle, std::string fr, std::string en, GenreParam genre, bool requis) {
  return {std::move(cle), std::move(fr), std::move(en), SorteParam{genre, 0, {}}, requis};
}

// The parameter is labelled with the kind's own names, and o.index tells which kind of object is
// expected.
ParamCommande param_objet(std::string cle, const ObjetAgent& o, bool requis) {
  return {std::move(cle), std::string(o.nom_fr), std::string(o.nom_en), SorteParam{GenreParam::objet, o.index, {}},
          requis};
}

ParamCommande param_choix(std::string cle, std::string fr, std::string en, std::vector<std::string> choix) {
  return {std::move(cle), std::move(fr), std::move(en), SorteParam{GenreParam::choix, 0, std::move(choix)}, false};
}

// Adds the creation parameters that only some kinds have; a kind without a branch gets none. They
// come after the name and the parent, so their place in the list is fixed by the caller.
void extras_creation(const ObjetAgent& o, std::vector<ParamCommande>& params) {
  if (o.cle == "fiche_monde") {
    params.push_back(param_choix("genre", "genre", "kind",
                                 {"lieu", "region", "faction", "peuple", "culture", "religion", "langue", "economie",
                                  "technologie", "magie", "objet", "evenement"}));
  } else if (o.cle == "ere") {
    params.push_back(param_texte("debut", "année de début", "start year", GenreParam::nombre, true));
    params.push_back(param_texte("fin", "année de fin", "end year", GenreParam::nombre, false));
  } else if (o.cle == "evenement") {
    params.push_back(param_texte("annee", "année", "year", GenreParam::nombre, true));
  } else if (o.cle == "pouvoir") {
    // The owner's kind is taken by position, the fifth row of OBJETS_AGENT. Reordering that table
    // would make this parameter point to another kind.
    params.push_back({"porteur", "personnage qui le possède", "character who owns it",
                      SorteParam{GenreParam::objet, OBJETS_AGENT[4].index, {}}, false});
  } else if (o.cle == "champ") {
    params.push_back(
        param_choix("sorte", "sorte", "kind", {"texte", "liste", "jauge", "nombre", "choix", "stades", "image"}));
  }
}

// The commands derived from one object kind, in their fixed order.
void ajouter_commandes_objet(const ObjetAgent& o, std::vector<CommandeAgent>& sortie) {
  const std::string article(o.article_fr);
  const std::string nom_fr(o.nom_fr);
  const std::string nom_en(o.nom_en);
  const std::string exemple(o.exemple);
  // The one named in an example: "la scène La fuite".
  const std::string celui = defini_fr(o) + " " + exemple;
  // index_parent is used as a position in OBJETS_AGENT. parent is null for a kind without one, and
  // param_parent dereferences it unchecked, so each call below is guarded by a test of parent.
  const ObjetAgent* parent = o.index_parent == AUCUN_PARENT ? nullptr : &OBJETS_AGENT[o.index_parent];
  const auto cible = [&] { return param_objet("cible", o, true); };
  const auto param_parent = [&] { return param_objet(std::string(parent->cle), *parent, false); };

  // Fills a command from its verb: name, action and the two flags all follow from v, so callers
  // give only texts and parameters.
  const auto ajouter = [&](VerbeCommande v, std::string fr, std::string en, std::vector<ParamCommande> params,
                           std::string ex) {
    CommandeAgent c;
    c.nom = nom_commande(o, v);
    c.libelle_fr = std::move(fr);
    c.libelle_en = std::move(en);
    c.params = std::move(params);
    c.exemple = std::move(ex);
    // Needs c.nom, set above. The underscores become spaces so that each part of the name stands
    // as a separate search word.
    c.recherche = std::string(mots_verbe(v)) + " " + std::string(o.mots) + " " + espaces_pour_soulignes(c.nom);
    c.action = ActionObjet{v, o.index};
    c.destructif = v == VerbeCommande::supprimer;
    c.lecture_seule = v == VerbeCommande::lister || v == VerbeCommande::chercher;
    c.ecran = o.ecran;
    sortie.push_back(std::move(c));
  };

  // No creation command is derived for these three kinds; the other commands below still are.
  // Elsewhere the parameters are the required name, the optional parent, then the extras. With an
  // article_fr of "une scène" and a parent's of "un chapitre", the label reads "Créer une scène
  // dans un chapitre".
  if (o.cle != "relation" && o.cle != "fait" && o.cle != "memo") {
    std::vector<ParamCommande> params{param_texte("nom", "nom", "name", GenreParam::texte, true)};
    if (parent) params.push_back(param_parent());
    extras_creation(o, params);
    ajouter(VerbeCommande::creer, "Créer " + article + (parent ? " dans " + std::string(parent->article_fr) : ""),
            "Create " + un_en(nom_en), std::move(params), "crée " + article + " " + exemple);
  }
  if (o.renommable) {
    ajouter(VerbeCommande::renommer, "Renommer " + article, "Rename " + un_en(nom_en),
            {cible(), param_texte("nom", "nouveau nom", "new name", GenreParam::texte, true)},
            "renomme " + exemple + " en …");
  }
  ajouter(VerbeCommande::supprimer, "Supprimer " + article, "Delete " + un_en(nom_en), {cible()}, "supprime " + celui);
  {
    std::vector<ParamCommande> params;
    if (parent) params.push_back(param_parent());
    // French puts only the first word of the name in the plural and drops the rest, whereas the
    // English label passes the whole name to pluriel_en.
    const std::string mots = pluriel_fr(premier_mot(o.nom_fr));
    ajouter(VerbeCommande::lister, "Lister les " + mots, "List the " + pluriel_en(nom_en), std::move(params),
            "liste mes " + mots);
  }
  // Takes free words rather than an object parameter, unlike the commands that act on a cible.
  ajouter(VerbeCommande::chercher, "Chercher " + article + " par son nom", "Find " + un_en(nom_en) + " by name",
          {param_texte("texte", "mots", "words", GenreParam::texte, true)}, "cherche " + article + " …");
  if (o.dupliquable) {
    ajouter(VerbeCommande::dupliquer, "Dupliquer " + article, "Duplicate " + un_en(nom_en),
            {cible(), param_texte("nom", "nom de la copie", "copy name", GenreParam::texte, false)},
            "duplique " + celui);
  }
  // Only the target is required; the new parent and the position may each be left out.
  if (o.deplacable) {
    std::vector<ParamCommande> params{cible()};
    if (parent) params.push_back(param_parent());
    params.push_back(
        param_texte("position", "position (1 = en premier)", "position (1 = first)", GenreParam::nombre, false));
    ajouter(VerbeCommande::deplacer, "Déplacer " + article, "Move " + un_en(nom_en), std::move(params),
            "déplace " + celui + " en premier");
  }
  // Edit commands bypass ajouter because their name, search words and action also depend on the
  // field. Both flags keep their default, false. A kind keyed "lieu" on the atelier screen with a
  // field "nom" would give "atelier_modifier_lieu_nom".
  for (const ChampObjet& f : o.champs) {
    CommandeAgent c;
    c.nom = o.cle == "pouvoir" ? "pouvoir_modifier_" + std::string(f.cle)
                               : std::string(prefixe(o)) + "modifier_" + std::string(o.cle) + "_" + std::string(f.cle);
    c.libelle_fr = "Modifier le champ « " + std::string(f.nom_fr) + " » d'" + article;
    c.libelle_en = "Edit the “" + std::string(f.nom_en) + "” field of " + un_en(nom_en);
    // nombre wins over texte_long when a field has both set.
    const GenreParam genre = f.nombre ? GenreParam::nombre : f.texte_long ? GenreParam::texte_long : GenreParam::texte;
    c.params = {cible(), param_texte("valeur", std::string(f.nom_fr), std::string(f.nom_en), genre, true)};
    c.exemple = phrase_champ_fr(f, o) + " : …";
    c.recherche = std::string(mots_verbe(VerbeCommande::modifier)) + " " + std::string(o.mots) + " " +
                  std::string(f.mots) + " " + espaces_pour_soulignes(c.nom);
    c.action = ActionModifier{std::string(f.cle), o.index};
    c.ecran = o.ecran;
    sortie.push_back(std::move(c));
  }
}

}  // namespace

std::vector<CommandeAgent> construire_catalogue() {
  std::vector<CommandeAgent> catalogue;
  // Reserving avoids regrowth while the commands are added; it does not fix their number. A change
  // to the object table or to the hand-written commands also calls for updating NOMBRE_COMMANDES.
  catalogue.reserve(NOMBRE_COMMANDES);
  for (const ObjetAgent& o : OBJETS_AGENT) ajouter_commandes_objet(o, catalogue);
  ajouter_commandes_manuelles(catalogue);
  return catalogue;
}

std::span<const CommandeAgent> catalogue_commandes() {
  // A function-local static is the one-time cell: one build, concurrent callers wait for it.
  static const std::vector<CommandeAgent> catalogue = construire_catalogue();
  return catalogue;
}

}  // namespace zarn
