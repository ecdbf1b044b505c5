/*
 * Closes a work session by giving each idea of its notebook a destination. The body is read into
 * decisions, the decisions are compared with the notebook, then applied one by one in order, and
 * the session is marked closed, all before the single call to valider. Any refusal on the way
 * returns before that call. The backup copy comes last, outside the transaction, and cannot undo
 * the filing.
 */
#include "serveur/idees/ranger_seance.hpp"

#include <unordered_set>

#include "noyau/base/base.hpp"
#include "noyau/journal.hpp"
#include "serveur/idees/listes.hpp"
#include "serveur/idees/seance.hpp"
#include "serveur/sauvegarde/copie.hpp"
#include "types/json_champs.hpp"

namespace zarn {

namespace {

// The WHERE clause is also the membership check: an idea of another project or session, or one
// that has already left the notebook, matches no row, and appliquer reads that from the number of
// rows changed.
constexpr const char* SQL_RANGER =
    "UPDATE idee SET statut = ?1, fiche_id = ?2\n"
    "    WHERE id = ?3 AND manga_id = ?4 AND seance_id = ?5 AND statut = 'carnet'";
constexpr const char* SQL_DEPLACER = "DELETE FROM idee_place WHERE idee_id = ?1";
// Tests no state itself: ranger_seance checks that the session is open earlier in the same
// transaction.
constexpr const char* SQL_FERMER =
    "UPDATE seance SET etat = 'fermee', fermee_le = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?1";

tl::expected<Decision, std::string> lire_decision(const json::Json& valeur) {
  const auto objet = TRY(json::objet_ou_positions(valeur, {"idee_id", "rangement"}));
  json::Champs champs(objet);
  Decision d;
  d.idee_id = champs.entier<std::int64_t>("idee_id");
  d.rangement = rangement_membre(champs, "rangement");
  return champs.fin(std::move(d));
}

Erreur refus_idee(const char* debut, std::int64_t idee_id, const char* fin) {
  return Erreur::refuse(debut + std::to_string(idee_id) + fin);
}

// Exactly one decision per notebook idea; the ideas outside the notebook are caught when applied.
Resultat<void> verifier_couverture(const std::vector<Idee>& carnet, const std::vector<Decision>& decisions) {
  std::unordered_set<std::int64_t> decidees;
  decidees.reserve(decisions.size());
  for (const auto& d : decisions) decidees.insert(d.idee_id);
  // The set drops repeated ids, so a smaller set means a duplicate: decisions for 4, 7 and 7 leave
  // two ids for three decisions and are refused.
  if (decidees.size() < decisions.size()) return Echec(Erreur::refuse("Une idée a reçu deux décisions."));
  // Only missing decisions are caught here. With a notebook of 4 and 7, decisions for 4, 7 and 9
  // pass, and 9 is refused later by the UPDATE in appliquer.
  for (const auto& idee : carnet)
    if (!decidees.contains(idee.id)) return Echec(refus_idee("L'idée ", idee.id, " n'a pas encore de décision."));
  return {};
}

// The sheet a decision files its idea in; none for the reserve and the discarded.
Resultat<std::optional<std::int64_t>> fiche_de(Connexion& c, std::int64_t manga_id, const Rangement& r) {
  switch (r.vers) {
    case Vers::Fiche: return std::optional<std::int64_t>(TRY(charger_fiche(c, manga_id, r.fiche_id)).id);
    case Vers::NouvelleFiche: return std::optional<std::int64_t>(TRY(fiche_par_nom(c, manga_id, r.genre, r.nom)).id);
    case Vers::Reserve:
    case Vers::Ecarter: break;
  }
  return std::optional<std::int64_t>();
}

StatutIdee statut_de(Vers vers) {
  switch (vers) {
    case Vers::Reserve: return StatutIdee::Reserve;
    case Vers::Ecarter: return StatutIdee::Ecarte;
    case Vers::Fiche:
    case Vers::NouvelleFiche: break;
  }
  // Both sheet destinations end here: a filed idea becomes a draft, whether its sheet was named by
  // id or by name.
  return StatutIdee::Brouillon;
}

Resultat<void> appliquer(Connexion& c, std::int64_t manga_id, std::int64_t seance_id, const Decision& d) {
  const auto fiche = TRY(fiche_de(c, manga_id, d.rangement));
  auto& ranger = c.preparer(SQL_RANGER);
  ranger.bind(1, std::string(cle(statut_de(d.rangement.vers))));
  lier(ranger, 2, fiche);
  ranger.bind(3, d.idee_id);
  ranger.bind(4, manga_id);
  ranger.bind(5, seance_id);
  // The idea must be this notebook's before anything else of it is touched.
  if (ranger.exec() != 1) return Echec(refus_idee("L'idée ", d.idee_id, " n'est pas dans le carnet de cette séance."));
  // A discarded idea keeps its row and only changes status, so no row deletion would clear its
  // entries in idee_place; they are removed explicitly.
  if (d.rangement.vers == Vers::Ecarter) {
    auto& deplacer = c.preparer(SQL_DEPLACER);
    deplacer.bind(1, d.idee_id);
    deplacer.exec();
  }
  return {};
}

}  // namespace

tl::expected<std::vector<Decision>, std::string> lire_decisions(const json::Json& corps) {
  // An empty array is accepted and gives no decisions, which is what closing a session with an
  // empty notebook takes.
  if (!corps.is_array()) return tl::unexpected(std::string("un tableau de décisions est attendu"));
  std::vector<Decision> decisions;
  decisions.reserve(corps.size());
  for (std::size_t i = 0; i < corps.size(); ++i) {
    auto d = lire_decision(corps[i]);
    // The position counts from 0, so a fault in the second element is reported as "décision 1".
    // The first fault stops the reading.
    if (!d) return tl::unexpected("décision " + std::to_string(i) + " : " + d.error());
    decisions.push_back(std::move(*d));
  }
  return decisions;
}

Resultat<std::uint64_t> ranger_seance(Connexion& c, std::int64_t manga_id, std::int64_t seance_id,
                                      const std::vector<Decision>& decisions) {
  TransactionEcriture transaction(c);
  TRY(exiger_seance_ouverte(c, manga_id, seance_id));
  // The notebook is read inside the write transaction, so the ideas compared with the decisions
  // are the same ones the loop below updates.
  TRY(verifier_couverture(TRY(idees_ou(c, IdeesOu::CarnetDeSeance, seance_id)), decisions));
  for (const auto& d : decisions) TRY(appliquer(c, manga_id, seance_id, d));
  auto& fermer = c.preparer(SQL_FERMER);
  fermer.bind(1, seance_id);
  fermer.exec();
  transaction.valider();
  return decisions.size();
}

void champs_json(EcrivainJson& e, const SeanceRangee& r) {
  e("rangees", r.rangees);
  e("sauvegarde_impossible", r.sauvegarde_impossible);
}

Resultat<SeanceRangee> ranger_seance_et_copier(const BasePartagee& base, std::int64_t manga_id, std::int64_t seance_id,
                                               const std::vector<Decision>& decisions,
                                               const std::optional<std::filesystem::path>& sauvegardes) {
  SeanceRangee fait;
  fait.rangees = TRY(avec_base(base, [&](Connexion& c) { return ranger_seance(c, manga_id, seance_id, decisions); }));
  if (sauvegardes) {
    // The filing is already committed here, so a failed copy goes into the outcome instead of
    // being returned as an error, which would make the caller believe nothing was filed.
    if (auto copie = sauvegarde::sauvegarder_base(base, *sauvegardes); !copie) {
      fait.sauvegarde_impossible = affichage_erreur(copie.error());
      journal::erreur("zarn_serveur", "sauvegarde impossible", {{"erreur", *fait.sauvegarde_impossible}});
    }
  }
  return fait;
}

}  // namespace zarn
