#include "serveur/compte/cle.hpp"

#include "noyau/synchro/cle.hpp"
#include "serveur/communs/qr_cle.hpp"

namespace zarn::compte {

void to_json(json::JsonOrdonne& j, const CleAffichee& c) {
  j = json::JsonOrdonne::object();
  j["phrase"] = c.phrase;
  j["qr_svg"] = c.qr_svg;
}

Resultat<CleAffichee> lire_cle_compte(EtatCompte& etat) {
  auto texte = etat.coffre ? etat.coffre->lire_coffre(ENTREE_CLE) : std::nullopt;
  if (!texte) return Echec(Erreur::introuvable());
  auto cle = synchro::lire_phrase_secours(*texte);
  if (!cle) return Echec(Erreur::introuvable());
  auto svg = qr_cle_svg(texte_qr_cle(*cle));
  if (!svg) return Echec(Erreur::introuvable());
  return CleAffichee{synchro::phrase_de_cle(*cle), std::move(*svg)};
}

void entrer_cle_compte(EtatCompte& etat, std::string_view texte) {
  auto cle = synchro::lire_phrase_secours(texte);
  if (!cle) return noter_erreur(etat, "phrase_invalide");
  const std::string phrase = synchro::phrase_de_cle(*cle);
  if (phrase.empty()) return noter_erreur(etat, "interne");
  if (!etat.coffre || !etat.coffre->ecrire_coffre(ENTREE_CLE, phrase)) return noter_erreur(etat, "coffre");
  noter_erreur(etat, std::nullopt);
  reveiller(etat);
}

}  // namespace zarn::compte
