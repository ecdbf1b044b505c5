/*
 * Builds the project text section by section into a single TexteBorne, so that what one section
 * writes lowers what the next ones may use. The sheets in view come first, then passages, the
 * bible, the situation, links, essentials and arcs, remaining names, the universe and power
 * systems. The order also carries data: the sheets in view and the close ones enter
 * fiches_montrees, which the line of remaining names then reads to avoid naming them again. A
 * failed read at any step ends the whole build with its error.
 */
#include "serveur/memoire/contexte_ecran.hpp"

#include <algorithm>
#include <unordered_set>

#include "serveur/communs/faits_bible.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/communs/passages.hpp"
#include "serveur/communs/requetes_contexte.hpp"
#include "serveur/communs/texte_borne.hpp"
#include "serveur/memoire/essentiel_arcs.hpp"
#include "serveur/memoire/liens_proches.hpp"
#include "serveur/memoire/situation.hpp"
#include "serveur/memoire/univers.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "types/casse.hpp"
#include "types/pouvoir/prompt.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// Also the largest divisor of the sheets' share: with four in view, each gets a quarter of it.
constexpr std::size_t FICHES_EN_VUE_MAX = 4;
constexpr std::int64_t IDEES_LUES_MAX = 200;
constexpr std::size_t COUPE_RESUME_FICHE = 1500;
constexpr std::size_t COUPE_IDEE_FICHE = 280;

// Shares of the budget B, in percent.
constexpr std::size_t PART_FICHES = 55;
constexpr std::size_t PART_PASSAGES = 30;
constexpr std::size_t PART_BIBLE = 12;
// The PART_ values size a section, while the PLAFOND_ values are marks on the whole text. With a
// budget of 4000, the situation stops when the total reaches 2800, so room left by earlier
// sections passes on to it.
constexpr std::size_t PLAFOND_SITUATION = 70;
constexpr std::size_t PLAFOND_LIENS = 75;
constexpr std::size_t PLAFOND_ESSENTIEL = 90;

// Multiplies before dividing, so small budgets keep their precision; the result is rounded down:
// 55 percent of 4001 gives 2200.
std::size_t part(std::size_t budget, std::size_t pourcent) { return budget * pourcent / 100; }

// Each line of the text through ajouter_ligne_bornee; a refused line does not stop the next.
void offrir_lignes(TexteBorne& borne, std::string_view texte) {
  while (!texte.empty()) {
    const std::size_t fin = texte.find('\n');
    std::string_view ligne = texte.substr(0, fin);
    // A carriage return is dropped only before a newline; a last line without one is offered as it
    // stands.
    if (fin != std::string_view::npos && ligne.ends_with('\r')) ligne.remove_suffix(1);
    ajouter_ligne_bornee(borne, ligne);
    if (fin == std::string_view::npos) break;
    texte.remove_prefix(fin + 1);
  }
}

// One sheet in view: its heading, its summary and its newest ideas under its own ceiling.
Resultat<void> ecrire_fiche_en_vue(Connexion& c, TexteBorne& borne, const Fiche& fiche, std::size_t nombre_idees,
                                   const ResumeLu* resume, std::size_t plafond) {
  ajouter_ligne_bornee(borne, "\n### " + fiche.nom + " (" + std::string(cle(fiche.genre)) + ", " +
                                  std::to_string(nombre_idees) + " idée(s) rangée(s))");
  std::int64_t apres = 0;
  // With a summary, reading starts after the last idea it covers, so nothing it already tells is
  // repeated. Without one, apres stays 0.
  if (resume) {
    ajouter_ligne_plafonnee(borne,
                            "Résumé (fait par toi à la demande de l'auteur, sur " + std::to_string(resume->idees) +
                                " idée(s)) : " + couper_texte(resume->texte, COUPE_RESUME_FICHE),
                            plafond);
    if (nombre_idees > resume->idees)
      ajouter_ligne_bornee(borne, "Idées rangées depuis ce résumé, les plus récentes d'abord :");
    apres = resume->idee_max;
  } else if (nombre_idees > 0) {
    ajouter_ligne_bornee(borne, "Ses idées, les plus récentes d'abord :");
  }
  const auto idees = TRY(idees_recentes(c, fiche.id, apres, IDEES_LUES_MAX));
  for (std::size_t i = 0; i < idees.size(); ++i) {
    // The first refused idea ends the list, which keeps the newest ones without a gap. If the
    // fourth of ten is refused, i is 3 and the note says 7. That note goes by the overall budget,
    // not by the sheet's ceiling.
    if (!ajouter_ligne_plafonnee(borne, "- " + couper_texte(idees[i], COUPE_IDEE_FICHE), plafond)) {
      ajouter_ligne_bornee(borne,
                           "(… et " + std::to_string(idees.size() - i) + " idée(s) plus ancienne(s), non montrées)");
      break;
    }
  }
  return {};
}

}  // namespace

Resultat<std::vector<std::string>> lignes_pouvoirs(Connexion& c, std::int64_t manga_id, std::size_t limite) {
  // Loads the state and then formats it; contexte_ecran takes this path when its caller has passed
  // no state.
  const auto etat = TRY(charger_etat_pouvoir(c, manga_id));
  return section_systemes_pouvoir(etat, limite);
}

Resultat<std::string> contexte_ecran(Connexion& c, std::int64_t manga_id, const Regard& regard, std::size_t budget,
                                     const EtatPouvoir* pouvoirs, bool avec_pouvoirs) {
  const auto fiches = TRY(lister_fiches(c, manga_id));
  const auto idees_par_fiche = TRY(compter_idees_par_fiche(c, manga_id));
  const auto resumes = indexer_resumes(TRY(lire_resumes(c, manga_id)));
  const auto par_id = indexer_fiches(fiches);
  std::unordered_set<std::int64_t> fiches_montrees;
  TexteBorne borne{{}, 0, budget};

  std::vector<const Fiche*> en_vue;
  for (const std::int64_t id : regard.fiches_citees) {
    // Places go in citation order, and an id with no sheet in this manga takes none, so the test
    // counts sheets found, not ids read.
    if (en_vue.size() == FICHES_EN_VUE_MAX) break;
    if (const auto it = par_id.find(id); it != par_id.end()) en_vue.push_back(it->second);
  }
  if (!en_vue.empty()) {
    ajouter_ligne_bornee(borne, "## Ce que l'auteur regarde en ce moment");
    const std::size_t plafond_fiches = part(budget, PART_FICHES);
    // The division needs at least one sheet, which the enclosing test guarantees.
    const std::size_t part_fiche = plafond_fiches / en_vue.size();
    for (const Fiche* f : en_vue) {
      fiches_montrees.insert(f->id);
      const auto n = idees_par_fiche.find(f->id);
      // The ceiling slides with what is already written. With a budget of 12000 and three sheets,
      // each may add 2200: if 500 characters are used when the second starts, it stops at 2700,
      // and none may pass 6600.
      const std::size_t plafond = std::min(plafond_fiches, borne.utilises + part_fiche);
      TRY(ecrire_fiche_en_vue(c, borne, *f, n == idees_par_fiche.end() ? 0 : n->second, resumes.de_fiche(f->id),
                              plafond));
    }
  }

  const auto arcs = TRY(arcs_avec_chapitres(c, manga_id));

  // A request made only of blanks gives nothing to search for, so its share stays free for the
  // later sections.
  if (!retirer_blancs_unicode(regard.demande).empty()) {
    const auto passages =
        TRY(section_passages(c, manga_id, regard.demande, regard, std::min(reste(borne), part(budget, PART_PASSAGES))));
    offrir_lignes(borne, passages);
  }

  offrir_lignes(borne, TRY(section_bible(c, manga_id, std::min(reste(borne), part(budget, PART_BIBLE)))));

  const auto situation = TRY(situation_histoire(c, manga_id, regard.place));
  if (!situation.empty()) {
    ajouter_ligne_bornee(borne, "## Où en est l'histoire");
    // Stops at the first line over the mark, so the situation is cut at its end and never has a
    // hole in the middle.
    for (const auto& ligne : situation)
      if (!ajouter_ligne_plafonnee(borne, ligne, part(budget, PLAFOND_SITUATION))) break;
    ajouter_ligne_bornee(borne, "");
  }

  // The links follow every cited sheet, including those beyond the four detailed above. This call
  // must come before ligne_autres_noms, because it adds the close sheets to fiches_montrees.
  if (!en_vue.empty())
    TRY(sections_liens_proches(c, borne, par_id, resumes, fiches_montrees, regard.fiches_citees,
                               part(budget, PLAFOND_LIENS)));
  TRY(sections_essentiel_et_arcs(c, manga_id, borne, arcs, resumes, part(budget, PLAFOND_ESSENTIEL)));
  ligne_autres_noms(borne, fiches, idees_par_fiche, fiches_montrees);
  if (fiches.empty()) ajouter_ligne_bornee(borne, "Fiches : aucune pour l'instant.");

  for (const auto& ligne : TRY(section_univers(c, manga_id, reste(borne)))) ajouter_ligne_bornee(borne, ligne);

  // The text is a member of borne, so a plain return would copy it; the move hands it over.
  if (!avec_pouvoirs) return std::move(borne.texte);
  const auto lignes =
      pouvoirs ? section_systemes_pouvoir(*pouvoirs, reste(borne)) : TRY(lignes_pouvoirs(c, manga_id, reste(borne)));
  for (const auto& ligne : lignes) ajouter_ligne_bornee(borne, ligne);
  return std::move(borne.texte);
}

}  // namespace zarn
