/*
 * Runs one edit of the free-form tree inside a savepoint. The edit arrives as a variant;
 * std::visit picks the overload for its type, which passes it to the function doing the work. An
 * error comes back through TRY before the savepoint is validated, so an edit's partial writes are
 * not kept.
 */
#include "serveur/pouvoir_libre/appliquer.hpp"

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/pouvoir/verifications.hpp"
#include "serveur/pouvoir_libre/champs.hpp"
#include "serveur/pouvoir_libre/fiches.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"

namespace zarn {

namespace {

using namespace op_libre;

// One overload per kind of edit; std::visit does not compile if an alternative has none that
// accepts it. Where the function called takes no manga_id, the overload must check the system
// itself first.
struct Appliquer {
  Connexion& c;
  std::int64_t manga_id;

  Resultat<void> operator()(const Niveaux& op) const {
    TRY(verifier_systeme(c, manga_id, op.systeme_id));
    return remplacer_niveaux(c, op.systeme_id, op.noms);
  }
  Resultat<void> operator()(const CreerRubrique& op) const {
    TRY(verifier_systeme(c, manga_id, op.systeme_id));
    // TRY unwraps the result so that a refusal still goes up, while the value of a success is
    // dropped: edits answer with no value.
    TRY(creer_rubrique(c, op.systeme_id, op.parent_id, op.nom, op.regle));
    return {};
  }
  Resultat<void> operator()(const ChangerRubrique& op) const { return changer_rubrique_libre(c, manga_id, op); }
  Resultat<void> operator()(const EnPouvoir& op) const {
    TRY(rubrique_en_pouvoir(c, manga_id, op.id));
    return {};
  }
  Resultat<void> operator()(const EnBranche& op) const {
    TRY(pouvoir_en_rubrique(c, manga_id, op.id));
    return {};
  }
  Resultat<void> operator()(const DeplacerFiche& op) const { return deplacer_fiche_libre(c, manga_id, op); }
  Resultat<void> operator()(const Modele& op) const {
    TRY(verifier_systeme(c, manga_id, op.systeme_id));
    return appliquer_modele(c, op.systeme_id, op);
  }
  Resultat<void> operator()(const DeplacerRubrique& op) const {
    return deplacer_rubrique(c, manga_id, op.id, op.parent_id, op.position);
  }
  Resultat<void> operator()(const RetirerRubrique& op) const { return retirer_rubrique(c, manga_id, op.id); }
  Resultat<void> operator()(const AjouterChamp& op) const { return ajouter_champ_libre(c, manga_id, op); }
  Resultat<void> operator()(const ChangerChamp& op) const { return changer_champ_libre(c, manga_id, op); }
  Resultat<void> operator()(const DeplacerChamp& op) const { return deplacer_champ_libre(c, manga_id, op); }
  Resultat<void> operator()(const RetirerChamp& op) const { return retirer_champ_libre(c, manga_id, op); }
  Resultat<void> operator()(const CreerFiche& op) const { return creer_fiche_libre(c, manga_id, op); }
  Resultat<void> operator()(const ChangerFiche& op) const { return changer_fiche_libre(c, manga_id, op); }
  Resultat<void> operator()(const RetirerFiche& op) const { return retirer_fiche_libre(c, manga_id, op); }
};

}  // namespace

Resultat<void> appliquer_op_libre(Connexion& c, std::int64_t manga_id, const OpLibre& op) {
  TRY(lire_manga(c, manga_id));
  // Opened after the manga check, so a missing manga costs no savepoint. Only valider keeps the
  // edit, hence its place after the visit.
  PointDeReprise point(c);
  TRY(std::visit(Appliquer{c, manga_id}, op));
  point.valider();
  return {};
}

}  // namespace zarn
