/*
 * Answers the latest idea of a session's notebook with a few typed blocks. rebondir_seance loads
 * the session, refuses an empty notebook, sends messages_rebond to the small model, and has
 * lire_blocs_rebond filter and order the reply. The exchange is then recorded with the blocks
 * flattened to text, while the caller gets the blocks themselves.
 */
#include "serveur/lectures/rebond.hpp"

#include "serveur/bible/discussions.hpp"
#include "serveur/bible/textes_fixes.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

// The question is counted apart, so a reply holds at most five blocks.
constexpr std::size_t BLOCS_MAX = 4;

}  // namespace

const std::string_view TACHE_REBOND =
    "# Ta réponse, maintenant\n"
    "\n"
    "L'auteur est en plein vrac. Tu réponds à sa DERNIÈRE idée, en tenant compte du carnet.\n"
    "Réponds uniquement par un objet JSON de cette forme, sans rien autour :\n"
    "\n"
    "{\"blocs\":[\n"
    "  {\"type\":\"reformulation\",\"texte\":\"une phrase : tu montres que tu as saisi\"},\n"
    "  {\"type\":\"ce_qui_marche\",\"texte\":\"une phrase, facultative\"},\n"
    "  {\"type\":\"point_a_regarder\",\"texte\":\"une phrase\",\"regle\":\"le nom de la règle et son explication en "
    "une "
    "phrase simple\"},\n"
    "  {\"type\":\"piste\",\"texte\":\"une proposition de toi, facultative\"},\n"
    "  {\"type\":\"question\",\"texte\":\"UNE seule question, la dernière chose que tu dis\"}\n"
    "]}\n"
    "\n"
    "Contraintes : français, tutoiement, trois phrases au plus avant la question, une seule question.\n"
    "`point_a_regarder` et `piste` sont rares pendant le vrac : seulement si c'est vraiment utile.\n"
    "Tu ne ranges rien, tu ne réécris pas son idée, tu ne numérotes pas, pas de liste, pas de markdown.";

// The notebook must not be empty, since back() on an empty vector is undefined; rebondir_seance
// checks this before calling.
std::vector<MessageIa> messages_rebond(const ContexteSeance& x) {
  const Idee& derniere = x.carnet.back();
  ContexteSkills skills;
  skills.moment.sorte = SorteMoment::Seance;
  skills.ecran.page = PageEcran::Seance;
  skills.message = derniere.texte;
  skills.profil_rempli = x.manga.profil && x.manga.profil->genre.has_value();
  skills.avec_memoire = true;
  std::string utilisateur = texte_carnet(x.manga, x.contexte, x.carnet);
  // The size of the notebook is the rank of its last idea counted from 1: with seven ideas the
  // model is asked to answer "l'idée n° 7".
  utilisateur += "\nRéponds à l'idée n° " + std::to_string(x.carnet.size()) + ".";
  return {composer_consigne_agent(skills, TACHE_REBOND), {"user", std::move(utilisateur)}};
}

Resultat<std::vector<BlocAgent>> lire_blocs_rebond(std::string_view reponse) {
  const auto illisible = [] { return Echec(Erreur::agent("réponse illisible")); };
  // Repeated keys are kept so that the loop below can see a second "blocs" and refuse the reply,
  // rather than silently pick one.
  const auto document = json::lire_ordonne(reponse, json::Doublons::GarderTous);
  if (!document) return illisible();
  // A bare array is accepted as the list itself. For an object the pointer is reset, and stays
  // null unless "blocs" is found.
  const json::JsonOrdonne* candidats = &*document;
  if (document->is_object()) {
    candidats = nullptr;
    for (auto it = document->begin(); it != document->end(); ++it) {
      if (it.key() != "blocs") continue;
      if (candidats) return illisible();  // "blocs" given twice
      candidats = &it.value();
    }
  }
  if (!candidats || !candidats->is_array()) return illisible();

  std::vector<BlocAgent> gardes;
  std::optional<BlocAgent> question;
  for (const auto& candidat : *candidats) {
    auto bloc = lire_bloc_agent(candidat);
    if (!bloc) continue;
    // Only blocks of text are dropped for being blank; the other kinds are kept without this
    // check.
    if (bloc_de_texte(*bloc) && retirer_blancs_unicode(bloc->texte).empty()) continue;
    // The last question replaces any earlier one and is appended after the loop, whatever its
    // place in the reply: question A, piste, question B gives piste, question B. It also survives
    // when the four other places are taken.
    if (bloc->sorte == SorteBloc::Question)
      question = std::move(*bloc);
    else if (gardes.size() < BLOCS_MAX)
      gardes.push_back(std::move(*bloc));
  }
  if (question) gardes.push_back(std::move(*question));
  // If every entry was skipped the reply counts as unreadable, so a success holds at least one
  // block.
  if (gardes.empty()) return illisible();
  return gardes;
}

// Joins the text blocks with line breaks for the history; the result is empty when there are none.
std::string texte_blocs_rebond(const std::vector<BlocAgent>& blocs) {
  std::string s;
  for (const BlocAgent& b : blocs) {
    if (!bloc_de_texte(b)) continue;
    if (!s.empty()) s += '\n';
    s += b.texte;
  }
  return s;
}

Resultat<std::vector<BlocAgent>> rebondir_seance(const EtatServeur& etat, std::int64_t manga_id, std::int64_t seance_id,
                                                 std::string_view langue) {
  // Checked first, so that no session is loaded when there is no model to answer.
  if (!etat.agent) return Echec(Erreur::cle_agent());
  const ContexteSeance x = TRY(charger_contexte_seance(etat.base, manga_id, seance_id));
  if (x.carnet.empty()) return Echec(Erreur::refuse(CARNET_VIDE, "Le carnet est vide."));
  const auto reponse = TRY(etat.agent->discuter(TailleModele::Petit, messages_rebond(x), langue));
  auto blocs = TRY(lire_blocs_rebond(reponse));
  // Comes after the blocks are read, so an unreadable reply leaves no exchange in the history. The
  // latest idea is recorded as the author's request.
  garder_echange(etat.base, manga_id, "rebond", ecrire_texte_fixe(texte_fixe::REBOND_ECRAN), x.carnet.back().texte,
                 texte_blocs_rebond(blocs));
  return blocs;
}

}  // namespace zarn
