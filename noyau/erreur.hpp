#pragma once
// The one failure type of the program. Errors are values: every operation that can fail returns
// Resultat<T> (tl::expected<T, Erreur>) and callers pass failures on with TRY. Nothing throws
// across a module boundary; SQLiteCpp's exceptions are turned into Erreur::Base where the
// connection is reached (avec_base). Technical details stay in the display text and the log; a
// reply only ever carries the fixed French sentence (serveur/http/reponse.hpp maps it).
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "types/essai.hpp"

namespace zarn {

// Why a sync or an outside service failed, set where the failure is seen. The status codes the
// author reads come from it (synchro::code_echec_synchro); the detail's wording is for the log.
enum class CauseSynchro : std::uint8_t {
  CleInvalide,      // data that does not open under the key, a recovery phrase that does not read
  PaquetIllisible,  // a packet, or a change in it, that does not read once opened
  LigneTropGrande,  // a row too large for the store
  HorsLigne,        // the service was not reached, or went silent for the inactivity limit
  LienTropLent,     // the service was reached, but a transfer outlasted the whole-request bound
  SessionRefusee,   // the service refused the stored sign-in itself
  TropDeDemandes,   // the service asks to slow down
  Service,          // any other refusal of the service, or a reply that cannot be used
  PasConnecte,      // no session to send
  Coffre,           // the vault refused a write
  CleAbsente,
  CleDifferente,
  EffacementIncertain,  // an erase whose delete got no answer: the store may have been emptied
  EffacementInacheve,   // a store erased whose mark, that tells the other devices, is not there yet
  Interne,              // the engine itself (randomness, encryption, its own records)
};

struct Erreur {
  enum class Genre : std::uint8_t {
    Introuvable,
    Refuse,
    QuotaAtteint,
    CleAgent,
    Agent,
    Base,
    Migration,
    Synchro,
    Interne,
    Fichier,
    NonDessinee,       // a picture the bounded renderer could not draw
    DessinInterrompu,  // a drawing that did not end this time, for a cause other than the picture
    ChangeAilleurs,    // a write over a version of the record that is no longer the stored one
  };

  Genre genre = Genre::Interne;
  // Refuse: the sentence for the author. Agent, Synchro, Interne: the technical detail.
  // Base, Migration: the description of the wrapped error.
  std::string texte;
  // Base: SQLite's extended result code (0 when unknown).
  int code_sql = 0;
  // Fichier: "zarn_abime" or "zarn_recent" (a constant, never owned).
  std::string_view code_fichier;
  // Synchro: why.
  CauseSynchro cause = CauseSynchro::Interne;
  // Refuse: the fixed refusal's code (a constant, never owned); empty for "refuse".
  std::string_view code_refus = {};

  static Erreur introuvable() { return {Genre::Introuvable, {}, 0, {}}; }
  static Erreur refuse(std::string phrase) { return {Genre::Refuse, std::move(phrase), 0, {}}; }
  // A refusal whose sentence never changes: its own code, which the interface says in the
  // author's language (one of CODES_ERREUR_FIXES), the sentence being the fallback.
  static Erreur refuse(std::string_view code, std::string phrase) {
    return {Genre::Refuse, std::move(phrase), 0, {}, CauseSynchro::Interne, code};
  }
  static Erreur quota_atteint() { return {Genre::QuotaAtteint, {}, 0, {}}; }
  static Erreur cle_agent() { return {Genre::CleAgent, {}, 0, {}}; }
  static Erreur agent(std::string detail) { return {Genre::Agent, std::move(detail), 0, {}}; }
  static Erreur base(std::string description, int code = 0) { return {Genre::Base, std::move(description), code, {}}; }
  static Erreur migration(std::string description) { return {Genre::Migration, std::move(description), 0, {}}; }
  static Erreur synchro(std::string detail, CauseSynchro cause) {
    return {Genre::Synchro, std::move(detail), 0, {}, cause};
  }
  static Erreur interne(std::string detail) { return {Genre::Interne, std::move(detail), 0, {}}; }
  static Erreur fichier(std::string_view code) { return {Genre::Fichier, {}, 0, code}; }
  static Erreur non_dessinee() { return {Genre::NonDessinee, {}, 0, {}}; }
  // Technical detail (the log's) in `texte`: never in the reply.
  static Erreur dessin_interrompu(std::string detail) { return {Genre::DessinInterrompu, std::move(detail), 0, {}}; }
  // The record changed elsewhere (another tab, another device's sync, the agent) since the version
  // the write names was read: nothing was written.
  static Erreur change_ailleurs() { return {Genre::ChangeAilleurs, {}, 0, {}}; }

  bool operator==(const Erreur&) const = default;
};

inline constexpr std::string_view ZARN_ABIME = "zarn_abime";
inline constexpr std::string_view ZARN_RECENT = "zarn_recent";
inline constexpr std::string_view CODE_CHANGE_AILLEURS = "change_ailleurs";

template <class T>
using Resultat = tl::expected<T, Erreur>;
using Echec = tl::unexpected<Erreur>;

struct MessageErreur {
  std::uint16_t statut;
  std::string_view code;
  std::string message;
};

MessageErreur message_erreur(const Erreur& e);
// A database failure because another program holds the database (SQLite's BUSY), or because the
// disk is full: the author can do something about either, so each is said as such.
bool base_occupee(const Erreur& e);
bool disque_plein(const Erreur& e);
// "demande refusée : …", "base de données : …" and so on.
std::string affichage_erreur(const Erreur& e);
// Variant name, then the payload in parentheses, texts quoted and escaped: Refuse("…").
std::string debug_erreur(const Erreur& e);
std::string_view nom_variante(Erreur::Genre g);

}  // namespace zarn
