/*
 * Turns a failure into its text code by a plain lookup on the cause. code_echec_synchro tests the
 * failure's kind first and hands only sync failures to code_de_cause, so the cause of any other
 * failure is not read.
 */
#include "noyau/synchro/code_echec.hpp"

#include "noyau/synchro/envoi.hpp"
#include "noyau/synchro/reception.hpp"

namespace zarn::synchro {

std::string_view code_de_cause(CauseSynchro cause) {
  using C = CauseSynchro;
  switch (cause) {
    case C::CleInvalide: return "cle_invalide";
    case C::PaquetIllisible: return CODE_PAQUET_ILLISIBLE;
    case C::LigneTropGrande: return CODE_LIGNE_TROP_GRANDE;
    case C::HorsLigne: return "hors_ligne";
    case C::LienTropLent: return "lien_trop_lent";
    case C::SessionRefusee: return "session_expiree";
    case C::TropDeDemandes: return "trop_de_demandes";
    case C::Service: return "serveur";
    case C::PasConnecte: return "pas_connecte";
    case C::Coffre: return "coffre";
    case C::CleAbsente: return "cle_absente";
    case C::CleDifferente: return "cle_differente";
    case C::EffacementIncertain: return "effacement_incertain";
    case C::EffacementInacheve: return "effacement_inacheve";
    case C::Interne: return "interne";
  }
  // Reached only by a value outside the cases above; with no default label, a compiler can warn
  // when a new cause lacks its case.
  return "interne";
}

std::string_view code_echec_synchro(const Erreur& e) {
  return e.genre == Erreur::Genre::Synchro ? code_de_cause(e.cause) : "interne";
}

}  // namespace zarn::synchro
