/*
 * Gathers what the author wrote about one link between two characters and has the model comment on
 * it. lire_lien passes lire_par_le_modele a gatherer that loads the manga, has charger_lien_agent
 * resolve the relation, both sheets and the chapter labels into a DonneesLien, and lets texte_lien
 * turn that into the user message. Database reads happen in the gatherer, on the connection it is
 * given; the text builders work from loaded data alone.
 */
#include "serveur/lectures/lecture_lien.hpp"

#include <algorithm>

#include "serveur/bible/textes_fixes.hpp"
#include "serveur/memoire/liens_proches.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// Counts for each end separately: the two sheets together may reach twice this.
constexpr std::size_t BUDGET_FICHE = 4000;
constexpr std::size_t COUPE_IDEE = 280;

std::string_view libelle_ton(Ton ton) { return libelle_ton_lien(cle(ton)); }

}  // namespace

const std::string_view TACHE_LIEN =
    "# Ta réponse, maintenant — LIEN ENTRE DEUX PERSONNAGES\n"
    "\n"
    "L'auteur regarde un lien entre deux de ses personnages et te demande ce que tu en comprends.\n"
    "En quatre à six phrases simples : dis ce que tu comprends de ce lien et de son évolution,\n"
    "puis ce qui le rend fort (ou ce qui pourrait le rendre fort), et finis par une seule question\n"
    "qui l'aide à le creuser.\n"
    "Tu n'utilises QUE ce que l'auteur a écrit : tu n'inventes rien, tu ne complètes pas les trous.\n"
    "Réponds uniquement par un objet JSON de cette forme, sans rien autour :\n"
    "\n"
    "{\"texte\":\"ta réponse\"}\n"
    "\n"
    "Contraintes : français, tutoiement, mots simples, pas de markdown.";

// Ids are compared across all the arcs and the first match wins: chapter "Duel" of arc "Tournoi"
// gives "Tournoi — Duel".
std::string libelle_chapitre(const std::vector<ArcLu>& arcs, std::int64_t chapitre_id) {
  for (const ArcLu& a : arcs)
    for (const ChapitreLu& ch : a.chapitres)
      if (ch.id == chapitre_id) return a.titre + " — " + ch.titre;
  return {};
}

Resultat<DonneesLien> charger_lien_agent(Connexion& c, std::int64_t manga_id, std::int64_t relation_id) {
  auto relations = TRY(lister_relations(c, manga_id));
  const auto it = std::ranges::find(relations, relation_id, &Relation::id);
  if (it == relations.end()) return Echec(Erreur::introuvable());
  const auto arcs = TRY(lister_arcs_et_chapitres(c, manga_id));
  DonneesLien d;
  // The element is moved out of the local list, so from here on the relation must be read through
  // d.relation, whose two ends give the sheet ids loaded next.
  d.relation = std::move(*it);
  d.de = TRY(fiche_et_idees(c, manga_id, d.relation.de));
  d.vers = TRY(fiche_et_idees(c, manga_id, d.relation.vers));
  // Without a debut, naissance stays unset, which texte_lien words as a link that exists from the
  // start.
  if (d.relation.debut) d.naissance = libelle_chapitre(arcs, *d.relation.debut);
  // The braces fill LigneEtat by position: keep this order in step with its fields, since swapping
  // nature and detail would still compile.
  for (const EtatRelation& e : d.relation.etats)
    d.etats.push_back(
        {libelle_chapitre(arcs, e.chapitre_id), e.nature, e.detail, e.ton, e.rompue, e.id, e.chapitre_id});
  return d;
}

void ecrire_fiche_bornee(std::string& message, const FicheEtIdees& fiche) {
  message += "\nPersonnage : " + fiche.fiche.nom + "\n";
  if (fiche.idees.empty()) {
    message += "(rien d'écrit dans sa fiche)\n";
    return;
  }
  // Newest first; an older, shorter idea may still fit after a longer one was left out.
  TexteBorne borne{{}, 0, BUDGET_FICHE};
  std::size_t laissees = 0;
  // The list ends with the newest idea, hence the reverse walk. Each idea is cut before it is
  // offered to the budget, so one of 1000 characters uses about 280; a line that does not fit only
  // raises the count.
  for (auto i = fiche.idees.rbegin(); i != fiche.idees.rend(); ++i)
    if (!ajouter_ligne_bornee(borne, "- " + couper_texte(i->texte, COUPE_IDEE))) ++laissees;
  message += borne.texte;
  if (laissees > 0) message += "(… et " + std::to_string(laissees) + " idée(s) plus ancienne(s))\n";
}

std::string texte_lien(std::string_view profil, const DonneesLien& d) {
  std::string s(profil);
  s += "\n";
  ecrire_fiche_bornee(s, d.de);
  ecrire_fiche_bornee(s, d.vers);
  s += "\nLe lien, de " + d.de.fiche.nom + " vers " + d.vers.fiche.nom + " : " + d.relation.nature +
       " (ton : " + std::string(libelle_ton(d.relation.ton)) + ")\n";
  // A detail made of white space alone counts as absent, here and for each state below.
  if (const auto detail = retirer_blancs_unicode(d.relation.detail); !detail.empty())
    s += "Ce que l'auteur en dit : " + std::string(detail) + "\n";
  s += d.naissance ? "Le lien naît à : " + *d.naissance + "\n" : std::string("Le lien existe depuis le début.\n");
  if (!d.etats.empty()) {
    s += "\nCe que devient le lien, chapitre par chapitre :\n";
    for (const LigneEtat& e : d.etats) {
      s += "- " + e.chapitre + " : ";
      // A broken state shows no tone, and its nature only when there is one: "- Tournoi — Duel :
      // le lien est rompu (rivaux)".
      if (e.rompue) {
        s += "le lien est rompu";
        if (!e.nature.empty()) s += " (" + e.nature + ")";
      } else {
        s += e.nature + " (ton : " + std::string(libelle_ton(e.ton)) + ")";
      }
      if (const auto detail = retirer_blancs_unicode(e.detail); !detail.empty()) s += ". " + std::string(detail);
      s += "\n";
    }
  }
  return s;
}

Resultat<TexteProposes> lire_lien(const EtatServeur& etat, std::int64_t manga_id, std::int64_t relation_id,
                                  std::string_view langue) {
  // Capturing by reference holds because lire_par_le_modele runs the gatherer before it returns.
  return lire_par_le_modele(etat, langue, [&](Connexion& c) -> Resultat<LectureModele> {
    LectureModele l;
    l.manga = TRY(lire_manga(c, manga_id));
    const DonneesLien d = TRY(charger_lien_agent(c, manga_id, relation_id));
    l.message = texte_lien(texte_profil_manga(l.manga), d);
    l.ecran = PageEcran::Personnages;
    // tache and genre are views, so they must point at text that outlives this lambda, as the
    // constant and the literal do.
    l.tache = TACHE_LIEN;
    l.genre = "lien";
    l.ecran_historique = ecrire_texte_fixe(texte_fixe::LIEN_ECRAN, d.de.fiche.nom + " → " + d.vers.fiche.nom);
    l.demande = texte_fixe::LIEN_DEMANDE.avant;
    return l;
  });
}

}  // namespace zarn
