/*
 * Turns an Erreur into its outward forms: the name of its genre, an HTTP status with a code and a
 * sentence for the user, a one-line text, and a debug form that keeps the details. Each form
 * depends on nothing but the genre and the few fields that genre uses. message_erreur tests for a
 * busy database and a full disk before it looks at the genre, since both are Base errors that
 * deserve an answer of their own. The user's sentences are fixed, a refusal's excepted; the
 * details of internal failures appear only in the last two forms.
 */
#include "noyau/erreur.hpp"

#include <sqlite3.h>

#include "types/json.hpp"

namespace zarn {

namespace {

constexpr std::string_view MSG_INTROUVABLE = "Cet élément n'existe pas ou plus.";
constexpr std::string_view MSG_QUOTA =
    "Quota du jour atteint pour ce modèle gratuit. Réessaie plus tard ou choisis un autre modèle dans "
    "Réglages \u203A Mon IA. Tes idées sont gardées.";
constexpr std::string_view MSG_CLE_AGENT = "L'agent n'est pas branché. Connecte ton IA dans Réglages \u203A Mon IA.";
constexpr std::string_view MSG_AGENT = "L'agent ne répond pas pour l'instant. Réessaie dans un moment.";
constexpr std::string_view MSG_INTERNE = "Un problème est survenu. Rien n'a été perdu.";
constexpr std::string_view MSG_BASE_OCCUPEE =
    "Un autre programme utilise la base de données de Zarn. Rien n'a été changé : réessaie quand il l'aura "
    "libérée.";
constexpr std::string_view MSG_DISQUE_PLEIN =
    "Le disque est plein. Rien n'a été changé : libère de la place, puis réessaie.";
constexpr std::string_view MSG_RECENT =
    "Ce fichier .zarn vient d'une version plus récente de Zarn. Mets Zarn à jour pour l'ouvrir.";
constexpr std::string_view MSG_ABIME = "Ce fichier .zarn est abîmé ou n'en est pas un. Rien n'a été changé.";
constexpr std::string_view MSG_CHANGE_AILLEURS =
    "Ceci a changé ailleurs (un autre onglet ou un autre appareil) depuis que tu l'as ouvert : rien n'a été "
    "remplacé.";
constexpr std::string_view MSG_NON_DESSINEE =
    "Zarn n'a pas pu dessiner cette image SVG dans le temps et la mémoire qu'il accorde à un dessin.";
constexpr std::string_view MSG_DESSIN_INTERROMPU =
    "Zarn n'a pas pu finir ce dessin pour l'instant. Réessaie dans un moment.";

std::string texte_json(std::string_view s) { return json::ecrire_texte(s); }

}  // namespace

std::string_view nom_variante(Erreur::Genre g) {
  switch (g) {
    case Erreur::Genre::Introuvable: return "Introuvable";
    case Erreur::Genre::Refuse: return "Refuse";
    case Erreur::Genre::QuotaAtteint: return "QuotaAtteint";
    case Erreur::Genre::CleAgent: return "CleAgent";
    case Erreur::Genre::Agent: return "Agent";
    case Erreur::Genre::Base: return "Base";
    case Erreur::Genre::Migration: return "Migration";
    case Erreur::Genre::Synchro: return "Synchro";
    case Erreur::Genre::Interne: return "Interne";
    case Erreur::Genre::Fichier: return "Fichier";
    case Erreur::Genre::NonDessinee: return "NonDessinee";
    case Erreur::Genre::DessinInterrompu: return "DessinInterrompu";
    case Erreur::Genre::ChangeAilleurs: return "ChangeAilleurs";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new genre lacks its case.
  return "Interne";
}

// The low byte of an SQLite extended result code is its primary code, so the mask also catches the
// variants: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF gives 5, SQLITE_BUSY.
bool base_occupee(const Erreur& e) { return e.genre == Erreur::Genre::Base && (e.code_sql & 0xFF) == SQLITE_BUSY; }

// A write that fails as an I/O error does not count: SQLITE_IOERR_WRITE is 778, whose low byte is
// 10, not the 13 of SQLITE_FULL.
bool disque_plein(const Erreur& e) { return e.genre == Erreur::Genre::Base && (e.code_sql & 0xFF) == SQLITE_FULL; }

MessageErreur message_erreur(const Erreur& e) {
  using G = Erreur::Genre;
  // Both tests must stay ahead of the switch, where the genre Base answers 500: with code_sql at 5
  // a Base error leaves here with 503, with 1 it goes on to the 500.
  if (base_occupee(e)) return {503, "base_occupee", std::string(MSG_BASE_OCCUPEE)};
  if (disque_plein(e)) return {507, "disque_plein", std::string(MSG_DISQUE_PLEIN)};
  switch (e.genre) {
    case G::Introuvable: return {404, "introuvable", std::string(MSG_INTROUVABLE)};
    // The one case whose own texte reaches the user, so whoever builds a refusal writes that
    // sentence for them. Without a code_refus the code is the general one.
    case G::Refuse: return {422, e.code_refus.empty() ? std::string_view("refuse") : e.code_refus, e.texte};
    case G::QuotaAtteint: return {429, "quota_atteint", std::string(MSG_QUOTA)};
    case G::CleAgent: return {503, "cle_agent", std::string(MSG_CLE_AGENT)};
    case G::Agent: return {502, "agent_muet", std::string(MSG_AGENT)};
    // These four give the same answer and leave texte out of it; the cause has to be read from
    // affichage_erreur or debug_erreur.
    case G::Base:
    case G::Migration:
    case G::Synchro:
    case G::Interne: return {500, "interne", std::string(MSG_INTERNE)};
    // Any code_fichier other than ZARN_RECENT gets the damaged-file sentence, while the code
    // itself goes out unchanged.
    case G::Fichier: return {422, e.code_fichier, std::string(e.code_fichier == ZARN_RECENT ? MSG_RECENT : MSG_ABIME)};
    case G::NonDessinee: return {422, "image_non_dessinee", std::string(MSG_NON_DESSINEE)};
    case G::DessinInterrompu: return {503, "dessin_interrompu", std::string(MSG_DESSIN_INTERROMPU)};
    case G::ChangeAilleurs: return {409, CODE_CHANGE_AILLEURS, std::string(MSG_CHANGE_AILLEURS)};
  }
  return {500, "interne", std::string(MSG_INTERNE)};
}

std::string affichage_erreur(const Erreur& e) {
  using G = Erreur::Genre;
  // A busy database or a full disk is not singled out here: it reads as any other Base error, and
  // code_sql shows only in debug_erreur.
  switch (e.genre) {
    case G::Introuvable: return "introuvable";
    case G::Refuse: return "demande refusée : " + e.texte;
    case G::QuotaAtteint: return "le quota de l'agent est atteint";
    case G::CleAgent: return "la clé de l'agent est absente ou refusée";
    case G::Agent: return "l'agent ne répond pas : " + e.texte;
    case G::Base: return "base de données : " + e.texte;
    case G::Migration: return "migration : " + e.texte;
    case G::Synchro: return "synchronisation : " + e.texte;
    case G::Interne: return "interne : " + e.texte;
    case G::Fichier: return "fichier .zarn : " + std::string(e.code_fichier);
    case G::NonDessinee: return "image SVG non dessinée dans ses bornes";
    case G::DessinInterrompu: return "dessin interrompu : " + e.texte;
    case G::ChangeAilleurs: return "changé ailleurs depuis la version lue";
  }
  return "interne";
}

// Genres without details give their bare name; the others add their fields in parentheses, texts
// passing through json::ecrire_texte. A Base error with code_sql at 5 starts with
// Base(SqliteFailure(5, and ends with its texte.
std::string debug_erreur(const Erreur& e) {
  using G = Erreur::Genre;
  std::string nom(nom_variante(e.genre));
  switch (e.genre) {
    case G::Introuvable:
    case G::QuotaAtteint:
    case G::CleAgent:
    case G::NonDessinee:
    case G::ChangeAilleurs: return nom;
    case G::Base: return nom + "(SqliteFailure(" + std::to_string(e.code_sql) + ", " + texte_json(e.texte) + "))";
    case G::Fichier: return nom + "(" + texte_json(e.code_fichier) + ")";
    case G::Refuse:
      if (!e.code_refus.empty()) return nom + "(" + texte_json(e.code_refus) + ", " + texte_json(e.texte) + ")";
      return nom + "(" + texte_json(e.texte) + ")";
    // Takes the genres that carry only a texte, such as Agent or Migration. A new genre would land
    // here without a compiler warning, its other fields left out.
    default: return nom + "(" + texte_json(e.texte) + ")";
  }
}

}  // namespace zarn
