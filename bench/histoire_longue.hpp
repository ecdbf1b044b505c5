#pragma once
// A long story in one manga, for the benchmarks of every screen that reads the skeleton, the
// sheets, the ideas and the links. Deterministic: the same parameters give the same rows and ids
// in a fresh database. Later fixtures (scenes, facts, power systems, lore) add to the same manga.
#include <cstdint>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::banc {

struct ParametresHistoire {
  int parties = 10;
  int arcs = 100;          // one in five stays at the top level, the others share the parts
  int chapitres = 2000;    // spread evenly over the arcs
  int fiches = 500;        // four in five are characters, the rest universe sheets
  int idees = 50000;       // mixed statuses, most of them filed under a sheet
  int placements = 10000;  // on chapters, arcs and parts; never a proposed or discarded idea
  int liens = 1000;        // between two character sheets
  int etats_par_lien = 5;  // on distinct chapters, from the link's birth on
  int reponses = 2000;     // guided-path answers of kept, filed ideas
  int cartes = 5;          // world maps, with pins on some characters
  int epingles = 200;
};

// The default story scaled to a little more than `lignes` synchronised rows (the default one has
// about 71,000), for the sync benchmarks.
ParametresHistoire parametres_pour_lignes(int lignes);

// Ids of what was written, in creation order.
struct HistoireLongue {
  std::int64_t manga_id = 0;
  std::vector<std::int64_t> parties, arcs, chapitres, fiches, personnages, idees, liens;
};

// The default story `facteur` times larger: every count multiplied, the states per link kept.
ParametresHistoire histoire_a_l_echelle(int facteur);

// Fills the manga "Histoire longue" in one write transaction on the caller's connection.
Resultat<HistoireLongue> remplir_histoire_longue(Connexion& c, const ParametresHistoire& p = {});

// Bible facts of varied classes and sources, most of them canon; fact n says "Fait n" and, for
// one fact in a thousand, names the obsidian blade ("obsidienne"), a word found nowhere else.
Resultat<void> ajouter_faits(Connexion& c, std::int64_t manga_id, int nombre);

// Raw ideas still to file in the workshop's box (statut carnet), of varied words: most match no
// character, scene or keyword, so the classifier goes through every table for them.
Resultat<void> ajouter_boite_atelier(Connexion& c, std::int64_t manga_id, int nombre);

// Work sessions: `fermees` filed ones of `idees_par_seance` ideas each (kept, in reserve or
// discarded, as filing leaves them), then one open session whose notebook holds `carnet` ideas.
Resultat<void> ajouter_seances(Connexion& c, std::int64_t manga_id, int fermees, int idees_par_seance, int carnet);

// Past exchanges with the agent, of every kind in turn: an answer of `mots` words (at most 4000
// characters are kept in the app, so about 500 words) and, for one in a thousand, the obsidian
// blade again.
Resultat<void> ajouter_discussions(Connexion& c, std::int64_t manga_id, int nombre, int mots);

// A stored summary of `mots` words for every sheet and every arc of the manga.
Resultat<void> ajouter_resumes(Connexion& c, std::int64_t manga_id, int mots);

// What the project search goes through on top of the long story, for about two million indexed
// words in all: 2,000 facts, 2,500 past exchanges of about 470 words and a summary of 300 words
// for every sheet and arc; `facteur` times as many facts and exchanges.
Resultat<void> ajouter_textes_recherche(Connexion& c, std::int64_t manga_id, int facteur = 1);

// Lore sheets of every kind with summaries and secrets in the notebook's words (one name in five a near
// miss of a story word, one secret in seven written in the ideas), `dans` chains of ten sheets,
// links of other natures between neighbours, and one event per sheet.
Resultat<void> ajouter_lore(Connexion& c, std::int64_t manga_id, int fiches);

// Everything the screens of a long project read beyond the story, by default at the story's own
// scale: the search texts, raw ideas in the workshop's box, filed work sessions and an open one,
// scenes, lore sheets and the power systems of the power screen.
struct ParametresComplement {
  int faits = 2000;
  int discussions = 2500;
  int mots_discussion = 470;
  int mots_resume = 300;  // for every sheet and arc
  int boite = 200;
  int seances = 20;  // filed, of `idees_par_seance` ideas each; then an open one of `carnet`
  int idees_par_seance = 25;
  int carnet = 30;
  int scenes = 200;
  std::int64_t mots_scenes = 200000;  // in all
  int lore = 100;
  int systemes = 12;  // with their branches, techniques and rules
  int utilisateurs = 100;
  int arbre = 500;  // rubriques and power sheets
};
ParametresComplement complement_a_l_echelle(int facteur);

// Each part in its own write transaction.
Resultat<void> completer_projet(Connexion& c, const HistoireLongue& h, const ParametresComplement& p = {});

}  // namespace zarn::banc
