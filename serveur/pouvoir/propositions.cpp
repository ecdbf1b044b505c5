/*
 * Stores the agent's proposals for a manga and carries out the author's decision on each. Storing
 * cleans every proposal, drops those that cannot be applied, reads back the rows written and
 * prunes the oldest pending ones. Deciding reads one proposal, applies it if accepted and marks
 * it. Applying goes through the ordinary writers of the vision, systems and elements, so their
 * checks hold for proposals as well.
 */
#include "serveur/pouvoir/propositions.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/elements.hpp"
#include "serveur/pouvoir/systemes.hpp"
#include "serveur/pouvoir/verifications.hpp"
#include "serveur/pouvoir/vision.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr std::size_t TEXTE_PROPOSITION_MAX = 1000;
constexpr std::size_t LIBELLE_MAX = 60;

constexpr std::array<std::string_view, 1> CHAMPS_DECISION{"accepter"};
constexpr json::FormeEnregistrement FORME_DECISION{"Decision", CHAMPS_DECISION, 0b1};

constexpr const char* SQL_AJOUTER =
    "INSERT INTO pouvoir_proposition (manga_id, systeme_id, sorte, nom, texte) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* SQL_LIRE_UNE =
    "SELECT id, systeme_id, sorte, nom, texte, etat FROM pouvoir_proposition WHERE id = ?1";
// Keeps the ?2 newest pending rows of the manga. With a limit of 3 and pending ids 4, 7, 9 and 12,
// only 4 is deleted. Decided rows are neither counted nor removed.
constexpr const char* SQL_ELAGUER =
    "DELETE FROM pouvoir_proposition WHERE manga_id = ?1 AND etat = 'attente' AND id NOT IN\n"
    "(SELECT id FROM pouvoir_proposition WHERE manga_id = ?1 AND etat = 'attente' ORDER BY id DESC LIMIT ?2)";
constexpr const char* SQL_LIRE_DU_MANGA =
    "SELECT id, systeme_id, sorte, nom, texte, etat FROM pouvoir_proposition WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_ETAT = "UPDATE pouvoir_proposition SET etat = ?1 WHERE id = ?2";

void poser_etat(Connexion& c, std::int64_t id, EtatPropositionPouvoir etat) {
  auto& st = c.preparer(SQL_ETAT);
  st.bind(1, std::string(cle(etat)));
  st.bind(2, id);
  st.exec();
}

std::size_t paliers_nommes(const Systeme& s) {
  // Tiers whose name is blank are not counted, so they do not use up the limit.
  return static_cast<std::size_t>(std::count_if(
      s.paliers.begin(), s.paliers.end(), [](const Palier& p) { return !retirer_blancs_unicode(p.nom).empty(); }));
}

// The change of an accepted proposal: a new element, or the system saved with one field changed.
Resultat<void> appliquer(Connexion& c, std::int64_t manga_id, const PropositionPouvoir& p) {
  // Only a reformulation is stored without a system, and it rewrites the role of the manga's
  // vision. The vision is read first so that its other fields are saved back unchanged.
  if (!p.systeme_id) {
    Vision vision = TRY(lire_vision(c, manga_id));
    vision.role = p.texte;
    return poser_vision(c, manga_id, vision);
  }
  const auto systemes = TRY(lister_systemes(c, manga_id));
  const auto trouve =
      std::find_if(systemes.begin(), systemes.end(), [&](const Systeme& s) { return s.id == *p.systeme_id; });
  // The system may have been removed since the proposal was stored.
  if (trouve == systemes.end()) return Echec(Erreur::introuvable());
  Systeme s = cloner_systeme(*trouve);
  // A proposal without a name takes the start of its text as its label.
  const std::string libelle =
      retirer_blancs_unicode(p.nom).empty() ? couper_texte(p.texte, LIBELLE_MAX) : std::string(p.nom);
  const auto element = [&](Element e) { return poser_element_pouvoir(c, manga_id, e); };
  // Two ways out: technique, rule and branch return at once after writing a new element, while the
  // other kinds change the copied system and fall through to the save at the end.
  switch (p.sorte) {
    case SortePropositionPouvoir::Limite: ajouter_ligne(s.limites, p.texte); break;
    case SortePropositionPouvoir::Cout: ajouter_ligne(s.cout, p.texte); break;
    case SortePropositionPouvoir::Contre: ajouter_ligne(s.contre, p.texte); break;
    case SortePropositionPouvoir::Technique:
      return element(Technique{.systeme_id = s.id, .nom = libelle, .effet = p.texte});
    case SortePropositionPouvoir::Regle:
      return element(Regle{.systeme_id = s.id, .texte = p.texte, .sorte = SorteRegle::Loi});
    case SortePropositionPouvoir::Branche:
      return element(Branche{.systeme_id = s.id, .nom = libelle, .description = p.texte});
    case SortePropositionPouvoir::Palier:
      // The save keeps ten named tiers: an eleventh would be accepted and silently dropped.
      if (paliers_nommes(s) >= PALIERS_MAX)
        return Echec(Erreur::refuse("10 paliers au plus : retire-en un avant d'en ajouter un autre."));
      s.paliers.push_back({libelle, retirer_blancs_unicode(p.nom).empty() ? std::string() : p.texte});
      break;
    // The text is folded before it is read as a schema key.
    case SortePropositionPouvoir::Schema: s.schema = lire_schema_systeme(plier_texte(p.texte)); break;
    case SortePropositionPouvoir::Reformulation: s.resume = p.texte; break;
  }
  return poser_systeme(c, manga_id, s.id, s);
}

}  // namespace

json::Lu lire_valeur(const json::JsonOrdonne& valeur, DecisionPouvoir& d) {
  return json::lire_enregistrement(valeur, FORME_DECISION, [&](std::size_t, const json::JsonOrdonne& v) {
    return json::lire_valeur(v, d.accepter);
  });
}

Resultat<std::vector<PropositionPouvoir>> enregistrer_propositions(
    Connexion& c, std::int64_t manga_id, const std::vector<PropositionPouvoir>& propositions) {
  TRY(lire_manga(c, manga_id));
  const auto systemes = TRY(lister_systemes(c, manga_id));
  // The inserts and the pruning land together or not at all.
  PointDeReprise point(c);
  std::vector<PropositionPouvoir> stockees;
  // Proposals beyond the limit per call are ignored, and skipped ones still count towards it: an
  // empty text among the first n is not replaced by a later proposal.
  const auto n = std::min(propositions.size(), PROPOSITIONS_PAR_APPEL);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = propositions[i];
    const auto texte = nettoyer_champ(p.texte, TEXTE_PROPOSITION_MAX);
    if (texte.empty()) continue;
    std::optional<std::int64_t> systeme_id = p.systeme_id;
    if (systeme_id &&
        std::none_of(systemes.begin(), systemes.end(), [&](const Systeme& s) { return s.id == *systeme_id; }))
      systeme_id.reset();
    if (!systeme_id && p.sorte != SortePropositionPouvoir::Reformulation) continue;
    auto& st = c.preparer(SQL_AJOUTER);
    st.bind(1, manga_id);
    lier(st, 2, systeme_id);
    st.bind(3, std::string(cle(p.sorte)));
    st.bind(4, nettoyer_champ(p.nom, NOM_POUVOIR_MAX));
    st.bind(5, texte);
    st.exec();
    // Read back from the table, since the insert does not give the id or the state; the caller
    // gets the row as stored.
    auto& lire = c.preparer(SQL_LIRE_UNE);
    const RemiseAZero raz_lire(lire);
    lire.bind(1, c.getLastInsertRowid());
    lire.executeStep();
    stockees.push_back(TRY(lire_proposition_pouvoir(lire)));
  }
  // Runs after the inserts, so the new proposals count and the oldest pending ones make room for
  // them.
  auto& elaguer = c.preparer(SQL_ELAGUER);
  elaguer.bind(1, manga_id);
  elaguer.bind(2, static_cast<std::int64_t>(PROPOSITIONS_EN_ATTENTE_MAX));
  elaguer.exec();
  point.valider();
  return stockees;
}

Resultat<EtatPouvoir> decider_proposition(Connexion& c, std::int64_t manga_id, std::int64_t proposition_id,
                                          bool accepter) {
  auto& st = c.preparer(SQL_LIRE_DU_MANGA);
  const RemiseAZero raz(st);
  st.bind(1, proposition_id);
  st.bind(2, manga_id);
  // The manga is part of the search, so a proposal of another manga is not found.
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  const auto p = TRY(lire_proposition_pouvoir(st));
  st.reset();
  // A second decision changes nothing: accepting twice does not add the element twice, and a
  // refused proposal cannot be accepted later.
  if (p.etat != EtatPropositionPouvoir::Attente) return charger_etat_pouvoir(c, manga_id);
  {
    PointDeReprise point(c);
    // A failure returns before the mark is set and the savepoint validated, so the proposal stays
    // pending and can be decided again, for instance once a tier has been removed.
    if (accepter) TRY(appliquer(c, manga_id, p));
    poser_etat(c, p.id, accepter ? EtatPropositionPouvoir::Acceptee : EtatPropositionPouvoir::Refusee);
    point.valider();
  }
  // Loaded after the savepoint is validated, so the reply shows both the change and the proposal's
  // new state.
  return charger_etat_pouvoir(c, manga_id);
}

}  // namespace zarn
