/*
 * Rebuilds a manga's agent thread from the database and writes its parts as JSON fields. A thread
 * is not stored as such: agent_fil holds a marker id per manga, and the thread is made of the
 * 'aide' rows of discussion above that marker. Starting a new thread moves the marker and then
 * goes through the same read as a plain view. Each exchange is completed in a second pass with its
 * actions and its choices, both found by the discussion id.
 */
#include "serveur/agent/fil.hpp"

#include <algorithm>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "types/casse.hpp"

namespace zarn::agent {

void champs_json(EcrivainJson& e, const ActionVue& a) {
  e("id", a.id);
  e("outil", a.outil);
  e("nom", a.nom);
  e("ou", a.ou);
  e("note", a.note);
  e("lien", a.lien);
  e("etat", a.etat);
}

void champs_json(EcrivainJson& e, const Replique& r) {
  e("id", r.id);
  e("demande", r.demande);
  e("ecran", r.ecran);
  e("reponse", r.reponse);
  e("reponse_cle", r.reponse_cle);
  e("question", r.question);
  e("actions", r.actions);
  e("cree_le", r.cree_le);
  e("choix", r.choix);
  e("choix_pris", r.choix_pris);
}

void champs_json(EcrivainJson& e, const VueFil& v) {
  e("repliques", v.repliques);
  e("plus_anciennes", v.plus_anciennes);
  e("proposes", v.proposes);
  e("aller", v.aller);
}

// The state alone does not decide: "propose" with the supplement "a_confirmer" gives a_confirmer,
// while "propose" with another supplement or none stays propose. An unknown stored state falls
// through to refuse, so it is never shown as done.
EtatAction etat_affiche(std::string_view etat, std::optional<std::string_view> supplement) {
  if (etat == "fait") return EtatAction::fait;
  if (etat == "annule") return EtatAction::annule;
  if (etat == "propose") return supplement == "a_confirmer" ? EtatAction::a_confirmer : EtatAction::propose;
  if (etat == "navigation") return supplement == "info" ? EtatAction::info : EtatAction::navigation;
  return EtatAction::refuse;
}

namespace {

constexpr const char* SQL_DEPUIS = "SELECT depuis FROM agent_fil WHERE manga_id = ?1";
constexpr const char* SQL_COMPTE = "SELECT COUNT(*) FROM discussion WHERE manga_id = ?1 AND genre = 'aide' AND id > ?2";
constexpr const char* SQL_REPLIQUES =
    "SELECT id, demande, ecran, reponse, question, cree_le FROM discussion\n"
    "             WHERE manga_id = ?1 AND genre = 'aide' AND id > ?2 ORDER BY id DESC LIMIT ?3";
// The LEFT JOIN keeps an action that has no supplement row; its genre then reads as NULL.
constexpr const char* SQL_ACTIONS =
    "SELECT a.id, a.outil, a.nom, a.ou, a.note, a.lien, a.etat, p.genre FROM agent_action a\n"
    "         LEFT JOIN agent_action_plus p ON p.action_id = a.id\n"
    "         WHERE a.discussion_id = ?1 ORDER BY a.rang";
constexpr const char* SQL_CHOIX = "SELECT choix, pris FROM agent_choix WHERE discussion_id = ?1";

Resultat<std::vector<ActionVue>> lire_actions_vues(Connexion& c, std::int64_t discussion_id) {
  std::vector<ActionVue> actions;
  auto& st = c.preparer(SQL_ACTIONS);
  const RemiseAZero raz(st);
  st.bind(1, discussion_id);
  while (st.executeStep()) {
    ActionVue a;
    auto [id, outil, nom, ou, note, lien, etat, supplement] = TRY(
        lire_ligne<std::int64_t, std::string, std::string, TexteNul, TexteNul, TexteNul, std::string, TexteNul>(st));
    a.id = id;
    a.outil = std::move(outil);
    a.nom = std::move(nom);
    a.ou = std::move(ou);
    a.note = std::move(note);
    a.lien = std::move(lien);
    // The view points into `supplement`, which lives until the end of this turn of the loop;
    // etat_affiche gives back a plain state, so nothing outlives it.
    a.etat = etat_affiche(etat, supplement ? std::optional<std::string_view>(*supplement) : std::nullopt);
    actions.push_back(std::move(a));
  }
  return actions;
}

// A stored list that does not read shows no choices rather than failing the thread.
Resultat<void> lire_choix_stockes(Connexion& c, Replique& r) {
  auto& st = c.preparer(SQL_CHOIX);
  const RemiseAZero raz(st);
  st.bind(1, r.id);
  if (!st.executeStep()) return {};
  const auto [texte, pris] = TRY(lire_ligne<std::string, std::int64_t>(st));
  r.choix = lire_choix(texte).value_or(std::vector<ChoixAgent>{});
  // A negative `pris` means no choice was taken, and choix_pris stays empty. Zero is a real value
  // and is kept.
  if (pris >= 0) r.choix_pris = pris;
  return {};
}

}  // namespace

Resultat<std::pair<std::vector<Replique>, std::uint64_t>> lire_repliques(Connexion& c, std::int64_t manga_id,
                                                                         std::uint64_t limite) {
  // Without a marker row the thread starts at 0, so every 'aide' exchange with a positive id
  // belongs to it.
  std::int64_t depuis = 0;
  {
    auto& st = c.preparer(SQL_DEPUIS);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    if (st.executeStep()) depuis = TRY(lire_ligne_seule<std::int64_t>(st));
  }
  std::int64_t total = 0;
  {
    auto& st = c.preparer(SQL_COMPTE);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    st.bind(2, depuis);
    // COUNT(*) without grouping gives one row even when nothing matches, so the row is read
    // without testing the step.
    st.executeStep();
    total = TRY(lire_ligne_seule<std::int64_t>(st));
  }
  std::vector<Replique> repliques;
  {
    auto& st = c.preparer(SQL_REPLIQUES);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    st.bind(2, depuis);
    // SQLite binds signed integers and takes a negative LIMIT as no limit: a larger `limite` is
    // capped here rather than wrapping round to a negative one.
    st.bind(3, static_cast<std::int64_t>(std::min<std::uint64_t>(limite, INT64_MAX)));
    while (st.executeStep()) {
      Replique r;
      auto [id, demande, ecran, reponse, question, cree_le] =
          TRY(lire_ligne<std::int64_t, std::string, std::string, std::string, std::string, std::string>(st));
      r.id = id;
      r.demande = std::move(demande);
      r.ecran = std::move(ecran);
      r.reponse = std::move(reponse);
      // Reads r.reponse, not `reponse`, which the line above has moved from.
      r.reponse_cle = reconnaitre_texte_fixe("aide", ChampEchange::Reponse, r.reponse);
      // A question that is empty or only blanks is left absent.
      if (!retirer_blancs_unicode(question).empty()) r.question = std::move(question);
      r.cree_le = std::move(cree_le);
      repliques.push_back(std::move(r));
    }
  }
  // The query sorts newest first so that LIMIT keeps the latest exchanges; reversing restores
  // reading order.
  std::reverse(repliques.begin(), repliques.end());
  // Runs once the exchange statement has been reset, with two more queries for each exchange kept.
  // A failed read of the actions fails the whole thread.
  for (auto& r : repliques) {
    r.actions = TRY(lire_actions_vues(c, r.id));
    TRY(lire_choix_stockes(c, r));
  }
  const auto lus = static_cast<std::int64_t>(repliques.size());
  // With 42 exchanges in the thread and a limit of 30, this gives 12. The test keeps a negative
  // difference from becoming a huge unsigned number.
  const std::uint64_t plus_anciennes = total > lus ? static_cast<std::uint64_t>(total - lus) : 0;
  return std::make_pair(std::move(repliques), plus_anciennes);
}

Resultat<VueFil> lire_fil(Connexion& c, std::int64_t manga_id) {
  // Only the failure matters here: an unknown manga stops before any exchange is read.
  TRY(lire_manga(c, manga_id));
  auto [repliques, plus_anciennes] = TRY(lire_repliques(c, manga_id, LIMITE_FIL));
  VueFil v;
  v.repliques = std::move(repliques);
  v.plus_anciennes = plus_anciennes;
  return v;
}

Resultat<VueFil> nouveau_fil(Connexion& c, std::int64_t manga_id) {
  TRY(lire_manga(c, manga_id));
  // The marker is the highest id of the whole discussion table, whatever the manga, or 0 when it
  // is empty. Each existing exchange is therefore at or below it, and the thread comes back empty
  // until a higher id is stored. The upsert keeps one marker row per manga.
  auto& st = c.preparer(
      "INSERT INTO agent_fil (manga_id, depuis)\n"
      "         VALUES (?1, (SELECT COALESCE(MAX(id), 0) FROM discussion))\n"
      "         ON CONFLICT (manga_id) DO UPDATE SET depuis = excluded.depuis");
  st.bind(1, manga_id);
  st.exec();
  return lire_fil(c, manga_id);
}

}  // namespace zarn::agent
