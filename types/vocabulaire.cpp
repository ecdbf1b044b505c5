/*
 * Builds one JSON document out of constant tables: enumeration keys, discussion titles, lessons,
 * campaign worlds, profile questions and error codes. Each section has its own helper, except the
 * error codes, which the public function adds itself. The helpers work from the inside out,
 * finishing an inner array before moving it into the object that holds it. They share no state, so
 * a section can change without touching the others, but the key names written here are what a
 * reader of the document depends on.
 */
#include "types/vocabulaire.hpp"

#include <span>
#include <string>

#include "types/campagne.hpp"
#include "types/codes_erreur.hpp"
#include "types/embleme.hpp"
#include "types/enumerations.hpp"
#include "types/lecons.hpp"
#include "types/profil.hpp"

namespace zarn {

namespace {

using json::JsonOrdonne;

// Both the section name and the keys come from the TableCles specialisation of E, so a key added
// to that table appears here with no other change.
template <EnumerationCles E>
void ajouter_enumeration(JsonOrdonne& sortie) {
  JsonOrdonne cles = JsonOrdonne::array();
  for (auto c : TableCles<E>::cles) cles.push_back(std::string(c));
  sortie[std::string(TableCles<E>::nom)] = std::move(cles);
}

// The comma fold runs from left to right, so the enumerations are added in the order of the
// template arguments.
template <class... E>
JsonOrdonne enumerations() {
  JsonOrdonne sortie = JsonOrdonne::object();
  (ajouter_enumeration<E>(sortie), ...);
  return sortie;
}

// The default title sits beside the map of titles, not inside it, so it cannot be mistaken for the
// title of a genre.
JsonOrdonne titres_discussion() {
  JsonOrdonne titres = JsonOrdonne::object();
  for (const auto& t : TITRES_DISCUSSION) titres[std::string(t.genre)] = std::string(t.titre);
  return JsonOrdonne{{"titres", std::move(titres)}, {"defaut", std::string(TITRE_DISCUSSION_DEFAUT)}};
}

JsonOrdonne lecons() {
  JsonOrdonne groupes = JsonOrdonne::array();
  for (const auto& g : GROUPES_LECONS) {
    JsonOrdonne liste = JsonOrdonne::array();
    for (const auto& l : g.lecons) {
      JsonOrdonne questions = JsonOrdonne::array();
      for (auto q : l.questions) questions.push_back(std::string(q));
      JsonOrdonne lecon = JsonOrdonne::object();
      lecon["cle"] = std::string(l.cle);
      lecon["titre"] = std::string(l.titre);
      lecon["principe"] = std::string(l.principe);
      lecon["exemple"] = std::string(l.exemple);
      // The array is declared afresh for each lesson, so moving it out leaves nothing behind for
      // the next one.
      lecon["questions"] = std::move(questions);
      lecon["drapeau"] = l.drapeau;
      liste.push_back(std::move(lecon));
    }
    JsonOrdonne groupe = JsonOrdonne::object();
    groupe["titre"] = std::string(g.titre);
    groupe["methode"] = std::string(g.methode);
    groupe["lecons"] = std::move(liste);
    groupe["numero"] = g.numero;
    groupes.push_back(std::move(groupe));
  }
  return groupes;
}

JsonOrdonne campagne() {
  JsonOrdonne mondes = JsonOrdonne::array();
  for (const auto& m : MONDES_CAMPAGNE) {
    JsonOrdonne missions = JsonOrdonne::array();
    for (const auto& mi : m.missions) {
      JsonOrdonne mission = JsonOrdonne::object();
      // A mission without a verification still carries the key, with null as its value. Both
      // branches build a JsonOrdonne because the conditional operator needs a common type.
      mission["verification"] =
          mi.verification ? JsonOrdonne(std::string(cle(*mi.verification))) : JsonOrdonne(nullptr);
      mission["nombre"] = mi.nombre;
      mission["domaine"] = mi.domaine;
      mission["cle"] = std::string(mi.cle);
      mission["lecon"] = mi.lecon ? JsonOrdonne(std::string(*mi.lecon)) : JsonOrdonne(nullptr);
      missions.push_back(std::move(mission));
    }
    JsonOrdonne monde = JsonOrdonne::object();
    monde["cle"] = std::string(m.cle);
    monde["kanji"] = std::string(m.kanji);
    monde["missions"] = std::move(missions);
    monde["numero"] = m.numero;
    mondes.push_back(std::move(monde));
  }
  return mondes;
}

// An empty label becomes null, so a reader can tell a list of choices that has no question text
// from one that has.
JsonOrdonne question(std::string_view libelle, std::span<const ChoixProfil> table) {
  JsonOrdonne choix = JsonOrdonne::array();
  for (const auto& c : table) {
    JsonOrdonne ligne = JsonOrdonne::object();
    ligne["cle"] = std::string(c.cle);
    ligne["libelle"] = std::string(c.libelle);
    ligne["accroche"] = std::string(c.accroche);
    choix.push_back(std::move(ligne));
  }
  JsonOrdonne sortie = JsonOrdonne::object();
  sortie["question"] = libelle.empty() ? JsonOrdonne(nullptr) : JsonOrdonne(std::string(libelle));
  sortie["choix"] = std::move(choix);
  return sortie;
}

JsonOrdonne profil() {
  JsonOrdonne sortie = JsonOrdonne::object();
  sortie["genre"] = question(QUESTION_GENRE, CHOIX_GENRE);
  sortie["monde"] = question(QUESTION_MONDE, CHOIX_MONDE);
  sortie["theme"] = question(QUESTION_THEME, CHOIX_THEME);
  sortie["heros"] = question(QUESTION_HEROS, CHOIX_HEROS);
  // The empty braces make an empty label, so this entry has a null question but still lists its
  // choices.
  sortie["tons"] = question({}, CHOIX_TONS);
  // This entry is a bare value, unlike its neighbours, so code that loops over the profile section
  // must not expect a question and choices under it.
  sortie["tons_max"] = TONS_MAX;
  return sortie;
}

}  // namespace

JsonOrdonne vocabulaire_json() {
  JsonOrdonne sortie = JsonOrdonne::object();
  // An enumeration is published only if it is named in this list; a new one has to be added here
  // as well as given its key table.
  sortie["enumerations"] = enumerations<Ton, ClasseFait, GenreEntite, NatureLienLore, SortePropositionPouvoir,
                                        EtatPropositionPouvoir, GenreChamp, StyleCarte, SchemaSysteme, EtatChapitre,
                                        CadreEmbleme, ContourEmbleme, VerificationMission>();
  sortie["titres_discussion"] = titres_discussion();
  sortie["lecons"] = lecons();
  sortie["campagne"] = campagne();
  sortie["profil"] = profil();
  JsonOrdonne codes = JsonOrdonne::array();
  for (auto c : CODES_ERREUR_FIXES) codes.push_back(std::string(c));
  sortie["codes_erreur"] = std::move(codes);
  return sortie;
}

}  // namespace zarn
