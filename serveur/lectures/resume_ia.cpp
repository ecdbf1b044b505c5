/*
 * Builds the material for a summary of one sheet or one arc, has the model write it, and stores
 * the result. contexte_resume picks the reader for the subject, and both readers fill a text of
 * bounded size line by line. A sheet is summarised step by step: the context carries how many
 * ideas are covered and the id of the last one, garder_resume stores them with the text, and the
 * next summary starts after that id. An arc is read again from its start each time.
 */
#include "serveur/lectures/resume_ia.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/bible/reponse_ia.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "serveur/memoire/liens_proches.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr std::size_t BUDGET = 12000;
// A smaller ceiling than BUDGET, so that the titles of a long arc leave room for the changes in
// its links.
constexpr std::size_t PLAFOND_CHAPITRES = 4800;
// Together with the next two cuts, this keeps room for at least one new idea: 200 for the name,
// 2000 for the previous summary and 600 for the idea make 2800, far below 12000 even with the
// headings.
constexpr std::size_t COUPE_NOM = 200;
constexpr std::size_t COUPE_PRECEDENT = 2000;
constexpr std::size_t COUPE_IDEE = 600;
constexpr std::size_t COUPE_NATURE = 60;
constexpr std::size_t COUPE_DETAIL = 160;

// The order by id matters: contexte_fiche stores the last id it gave to the model, and ?2 resumes
// from there, which only works if ids come in ascending order.
constexpr const char* SQL_NOUVELLES_IDEES =
    "SELECT id, texte FROM idee "
    "WHERE fiche_id = ?1 AND statut IN ('brouillon', 'canon') AND id > ?2 ORDER BY id";
// The sheet table is joined twice, once for each end of the link. The column order is the one
// lire_ligne unpacks in contexte_arc, and the ids after the chapter rank settle ties so that the
// order stays the same from one call to the next.
constexpr const char* SQL_CHANGEMENTS =
    "SELECT ch.titre, fd.nom, fv.nom, r.nature, e.nature, e.ton, e.rompue, e.detail\n"
    "FROM relation_etat e\n"
    "JOIN relation r ON r.id = e.relation_id\n"
    "JOIN chapitre ch ON ch.id = e.chapitre_id\n"
    "JOIN fiche fd ON fd.id = r.de\n"
    "JOIN fiche fv ON fv.id = r.vers\n"
    "WHERE ch.arc_id = ?1\n"
    "ORDER BY ch.rang, ch.id, e.id";

Resultat<ContexteResume> contexte_fiche(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  const Fiche fiche = TRY(charger_fiche(c, manga_id, fiche_id));
  const auto comptes = TRY(compter_idees_par_fiche(c, manga_id));
  const auto compte = comptes.find(fiche_id);
  // A sheet without ideas is refused before any text is built, so the model is not asked to
  // summarise nothing.
  if (compte == comptes.end() || compte->second == 0)
    return Echec(Erreur::refuse(FICHE_VIDE, "Cette fiche est encore vide : il n'y a rien à résumer."));
  const auto resumes = TRY(lire_resumes(c, manga_id));
  const auto precedent = std::ranges::find(resumes, SujetResume{GenreSujetResume::Fiche, fiche_id}, &ResumeLu::sujet);

  TexteBorne borne{{}, 0, BUDGET};
  // The name is cut: a name near the budget would leave no room for a single idea.
  ajouter_ligne_bornee(
      borne, "Fiche à résumer : " + couper_texte(fiche.nom, COUPE_NOM) + " (" + std::string(cle(fiche.genre)) + ")");
  ContexteResume x;
  if (precedent == resumes.end()) {
    ajouter_ligne_bornee(borne, "\nSes idées, les plus anciennes d'abord :");
  } else {
    ajouter_ligne_bornee(borne, "\nTon résumé précédent (sur " + std::to_string(precedent->idees) + " idée(s)) :\n" +
                                    couper_texte(precedent->texte, COUPE_PRECEDENT));
    ajouter_ligne_bornee(borne, "\nIdées rangées depuis, les plus anciennes d'abord :");
    // Must be set before the query below, which binds x.idee_max to fetch only the ideas that came
    // after the previous summary.
    x.idees = precedent->idees;
    x.idee_max = precedent->idee_max;
  }
  std::vector<std::tuple<std::int64_t, std::string>> nouvelles;
  {
    auto& st = c.preparer(SQL_NOUVELLES_IDEES);
    const RemiseAZero raz(st);
    lier_valeurs(st, fiche_id, x.idee_max);
    while (st.executeStep()) nouvelles.push_back(TRY((lire_ligne<std::int64_t, std::string>(st))));
  }
  // Happens when a summary exists and nothing was added since; the count and the last id then stay
  // those of the previous summary.
  if (nouvelles.empty())
    ajouter_ligne_bornee(borne, "(aucune nouvelle idée : redis le même résumé, plus clairement si tu peux)");
  std::size_t donnees = 0;
  for (const auto& [id, texte] : nouvelles) {
    // Stops at the first idea that doesn't fit instead of skipping it, since a later one would
    // move idee_max past it and it would never be summarised. With 10 ideas covered up to id 40
    // and new ids 41, 45 and 52 of which two fit, the context ends at 12 ideas and id 45, and the
    // next summary starts with 52.
    if (!ajouter_ligne_bornee(borne, "- " + couper_texte(texte, COUPE_IDEE))) break;
    ++donnees;
    ++x.idees;
    x.idee_max = id;
  }
  // If not even one new idea got in, a summary would be stored without any progress, so the call
  // fails instead.
  if (!nouvelles.empty() && donnees == 0) return Echec(Erreur::interne("idée trop longue pour le budget"));
  // Ideas counted by the previous summary may have left the sheet since: 10 covered before plus 2
  // new ones, on a sheet that now holds 5, is brought back to 5.
  x.idees = std::min<std::uint64_t>(x.idees, compte->second);
  x.texte = std::move(borne.texte);
  x.manga = TRY(lire_manga(c, manga_id));
  return x;
}

Resultat<ContexteResume> contexte_arc(Connexion& c, std::int64_t manga_id, std::int64_t arc_id) {
  const auto arcs = TRY(arcs_avec_chapitres(c, manga_id));
  // Looking for the arc among those of this manga comes first because the later queries filter on
  // the arc's id alone.
  const auto arc = std::ranges::find(arcs, arc_id, &ArcCompte::id);
  if (arc == arcs.end()) return Echec(Erreur::introuvable());
  if (arc->chapitres == 0)
    return Echec(Erreur::refuse(ARC_SANS_CHAPITRE, "Cet arc n'a pas encore de chapitre : il n'y a rien à résumer."));
  TexteBorne borne{{}, 0, BUDGET};
  ajouter_ligne_bornee(borne, "Arc à résumer : " + arc->titre + " (" + std::to_string(arc->chapitres) +
                                  " chapitres)\n\nSes chapitres :");
  TRY(titres_chapitres_arc(c, arc_id, borne, PLAFOND_CHAPITRES));
  // The lines are gathered before anything is written, so that the heading appears only when there
  // is at least one change.
  std::vector<std::string> lignes;
  {
    auto& st = c.preparer(SQL_CHANGEMENTS);
    const RemiseAZero raz(st);
    st.bind(1, arc_id);
    while (st.executeStep()) {
      // The extra parentheses keep the commas of the template arguments from being taken as
      // separate arguments of the TRY macro.
      auto [chapitre, de, vers, nature_lien, nature_etat, ton, rompue, detail] =
          TRY((lire_ligne<std::string, std::string, std::string, std::string, std::string, std::string, std::int64_t,
                          std::string>(st)));
      lignes.push_back(
          ligne_changement_lien({std::move(chapitre), std::move(de), std::move(vers), std::move(nature_lien),
                                 std::move(nature_etat), std::move(ton), rompue, std::move(detail)}));
    }
  }
  if (!lignes.empty()) {
    ajouter_ligne_bornee(borne, "\nCe que deviennent les liens pendant cet arc :");
    // When room runs out, the changes of the earliest chapters are the ones kept.
    for (const auto& l : lignes)
      if (!ajouter_ligne_bornee(borne, l)) break;
  }
  ContexteResume x;
  x.texte = std::move(borne.texte);
  // For an arc this field holds the number of chapters, and idee_max keeps its default because
  // there is no point to resume from.
  x.idees = arc->chapitres;
  x.manga = TRY(lire_manga(c, manga_id));
  return x;
}

}  // namespace

// The length asked for is not checked here, but it stays below COUPE_PRECEDENT, so a summary that
// respects it comes back uncut at the next update.
const std::string_view TACHE_RESUME =
    "# Ta réponse, maintenant — RÉSUMÉ À GARDER\n"
    "\n"
    "L'auteur a cliqué « Résumer » sur une fiche ou un arc de sa longue histoire. Ton résumé sera\n"
    "gardé et te servira plus tard de mémoire courte : il remplace la longue liste de ses idées.\n"
    "Si un résumé précédent est donné, mets-le à jour avec les idées nouvelles (garde ce qui tient).\n"
    "En six à dix phrases simples : qui ou quoi, ce qui compte, ce qui change, ce qui reste ouvert.\n"
    "Tu n'utilises QUE ce que l'auteur a écrit : tu n'inventes rien, tu ne complètes pas les trous.\n"
    "Garde ses noms propres tels quels. Réponds uniquement par un objet JSON, sans rien autour :\n"
    "\n"
    "{\"texte\":\"ton résumé\"}\n"
    "\n"
    "Contraintes : français, phrases courtes, pas de markdown, 1 500 caractères au plus.";

// For the chapter "Le pacte", a link from "Aki" to "Ren" of nature "amis" that becomes "rivaux",
// the line reads "- Le pacte : Aki → Ren (amis) devient « rivaux »", then the label of the tone in
// parentheses. A rompue of 1 adds ", rompu", and a detail that is not blank follows as its own
// sentence.
std::string ligne_changement_lien(const ChangementLien& l) {
  std::string s = "- " + l.chapitre + " : " + l.de + " → " + l.vers + " (" + couper_texte(l.nature_lien, COUPE_NATURE) +
                  ") devient « " + couper_texte(l.nature_etat, COUPE_NATURE) + " » (" +
                  std::string(libelle_ton_lien(l.ton)) + ")";
  if (l.rompue == 1) s += ", rompu";
  if (!retirer_blancs_unicode(l.detail).empty()) s += ". " + couper_texte(l.detail, COUPE_DETAIL);
  return s;
}

Resultat<ContexteResume> contexte_resume(Connexion& c, std::int64_t manga_id, const SujetResume& sujet) {
  if (sujet.genre == GenreSujetResume::Fiche) return contexte_fiche(c, manga_id, sujet.id);
  return contexte_arc(c, manga_id, sujet.id);
}

std::vector<MessageIa> messages_resume(const ContexteResume& x) {
  ContexteSkills skills;
  skills.moment.sorte = SorteMoment::Resume;
  skills.ecran.page = PageEcran::Autre;
  skills.profil_rempli = x.manga.profil && x.manga.profil->genre.has_value();
  skills.avec_memoire = true;
  return {composer_consigne_agent(skills, TACHE_RESUME), {"user", texte_profil_manga(x.manga) + "\n\n" + x.texte}};
}

Resultat<ResumeGarde> resumer_element(const EtatServeur& etat, std::int64_t manga_id, const SujetResume& sujet,
                                      std::string_view langue) {
  if (!etat.agent) return Echec(Erreur::cle_agent());
  // The context is a copy taken inside this call, so the base is not in use while the model
  // writes; the result is stored through a second avec_base.
  const auto x = TRY(avec_base(etat.base, [&](Connexion& c) { return contexte_resume(c, manga_id, sujet); }));
  const auto reponse = TRY(etat.agent->discuter(TailleModele::Petit, messages_resume(x), langue));
  // A reply without usable text ends the call here, before garder_resume, so the summary already
  // stored is left as it was.
  const auto prose = TRY(texte_reponse_ia(reponse));
  // The count and last id are those of the reading, not of the moment of writing, so an idea added
  // while the model was answering is not recorded as covered.
  return avec_base(etat.base,
                   [&](Connexion& c) { return garder_resume(c, manga_id, sujet, prose, x.idees, x.idee_max); });
}

}  // namespace zarn
