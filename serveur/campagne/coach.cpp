/*
 * Turns a mission request into a prompt for the model and the model's reply into a few short
 * lines. demander_coach runs the whole path: checks first, then the project's context read under
 * the base, the two messages, the call, and the cleaning of the reply. The request's kind selects
 * one Consigne, which both words the instruction and bounds the reply, so the two ends stay in
 * step. The context is plain text filled part by part against rising size limits.
 */
#include "serveur/campagne/coach.hpp"

#include <algorithm>

#include "noyau/base/ligne.hpp"
#include "serveur/atelier_structure/etat.hpp"
#include "serveur/ia/presentation.hpp"
#include "serveur/scenes/scene.hpp"
#include "types/campagne.hpp"
#include "types/casse.hpp"
#include "types/json_champs.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// The three budgets are ceilings on the whole text so far, not sizes of each part. Answers taking
// 4500 bytes leave 2500 for the scenes, and whatever these leave unused goes to the workshop.
constexpr std::size_t BUDGET_REPONSES = 5000;
constexpr std::size_t BUDGET_SCENES = 7000;
constexpr std::size_t BUDGET_ATELIER = 9000;
constexpr std::size_t SCENES_MAX = 30;
// This limit and the next are given to premiers_caracteres, unlike the budgets above, which are
// compared with byte sizes.
constexpr std::size_t QUESTION_MAX = 500;
constexpr std::size_t REPONSE_MAX = 4000;
// Sorts answers to missions outside the catalogue after the others, which holds while the
// catalogue has no more than 255 missions.
constexpr std::size_t POSITION_INCONNUE = 255;

constexpr const char* SQL_REPONSES =
    "SELECT mission, question, texte FROM campagne_reponse WHERE manga_id = ?1\n"
    "ORDER BY mission, question";

// The reply form asked for in the last sentence must keep the key "lignes", which
// lire_reponse_coach looks up.
constexpr std::string_view COACH =
    "Tu es le coach de STRUCTURE du mode Histoire de Zarn. Tu suis les grandes idées de la méthode de Tovik "
    "(prémisse, sept étapes clés, réseau de personnages, argument moral, monde qui reflète le héros, symboles, "
    "révélations, construction des scènes, voix des personnages), dites en mots simples, sans jamais citer le livre.\n"
    "L'histoire appartient à l'auteur. INTERDIT, sans exception : écrire une scène, un dialogue, une réplique, un "
    "paragraphe d'histoire, un résumé rédigé à sa place, un lieu, un symbole ou une révélation inventés, ou la suite. "
    "Pour le dialogue, tu poses des questions sur la voix et le sous-texte, jamais une phrase à dire. Si l'auteur te "
    "le demande, refuse en une ligne et pose-lui une question à la place.\n"
    "Tu sers à : structurer, poser la bonne question pour l'étape et pour ce qu'il a déjà écrit, relancer, signaler "
    "un trou ou une incohérence, proposer la mission suivante. L'auteur décide toujours.\n"
    "Réponds seulement par un objet JSON : {\"lignes\": [\"...\"]}.";

// The instruction states the limits to the model; lignes and caracteres are what
// lire_reponse_coach enforces when the model goes over them.
struct Consigne {
  std::string_view instruction;
  std::size_t lignes;
  std::size_t caracteres;
};

// The table is indexed by the enumeration's value, so its entries must stay in the order Question,
// Piste, Verifier. A new kind needs its entry here at the same place.
const Consigne& consigne(GenreCoach g) {
  static constexpr Consigne CONSIGNES[] = {
      {"Pose UNE seule question courte (25 mots au plus), adaptée à ce que l'auteur a déjà écrit, pour l'aider à "
       "répondre lui-même à la question de la mission. Une seule ligne.",
       1, 220},
      {"L'auteur demande un coup de pouce. Donne 2 ou 3 pistes de quelques mots chacune (10 mots au plus), sous forme "
       "de possibilités (« Et si… ? »), jamais en phrases d'histoire rédigées. Il choisira, ou aucune.",
       3, 90},
      {"Relis ce que l'auteur a écrit dans la campagne. Signale au plus 3 trous ou incohérences, une ligne courte "
       "chacun, tournés en question. Si tout tient, dis-le en une ligne et propose la mission suivante.",
       3, 200},
  };
  return CONSIGNES[static_cast<std::size_t>(g)];
}

// The mission's place in the catalogue, 255 for a key outside it.
std::size_t position_mission(std::string_view cle) {
  // Counts through the worlds without restarting, so a mission of the second world comes after all
  // those of the first.
  std::size_t i = 0;
  for (const auto& monde : MONDES_CAMPAGNE)
    for (const auto& mission : monde.missions) {
      if (mission.cle == cle) return i;
      ++i;
    }
  return POSITION_INCONNUE;
}

// Appends each line (with its line break) while the text stays within the budget; the first
// line that would go over ends the part. `compter_saut`: whether the break counts.
void ajouter_dans_budget(std::string& texte, const std::vector<std::string>& lignes, std::size_t budget,
                         bool compter_saut) {
  for (const auto& l : lignes) {
    // With the break left out of the count, a 10-byte line fits a budget of 10 on an empty text
    // and leaves 11 bytes; with it counted, the line is refused. Lines are never cut, and a
    // shorter one further on is not tried.
    if (texte.size() + l.size() + (compter_saut ? 1 : 0) > budget) return;
    texte += l;
    texte += '\n';
  }
}

}  // namespace

// The reads are not checked one by one: a wrong field shows in the result of fin, which gives
// either the request or the error text.
tl::expected<DemandeCoach, std::string> demande_coach_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  DemandeCoach d;
  d.mission = c.texte("mission");
  d.reponse = c.texte("reponse");
  d.genre = c.cle_de<GenreCoach>("genre");
  d.question = c.texte("question");
  return c.fin(std::move(d));
}

void champs_json(EcrivainJson& e, const ReponseCoach& r) {
  e("lignes", r.lignes);
  e("par_l_ia", r.par_l_ia);
}

// The manga is read first, so a failure there ends the call before any list is loaded. Parts are
// added from answers to workshop, and what comes late is what gets dropped when the text is full.
Resultat<ContexteCoach> rassembler_contexte_coach(Connexion& c, std::int64_t manga_id) {
  ContexteCoach ctx{TRY(lire_manga(c, manga_id)), {}};

  std::vector<std::pair<std::size_t, std::string>> reponses;
  {
    auto& st = c.preparer(SQL_REPONSES);
    // The statement belongs to the connection and outlives this block, and TRY may leave the loop
    // halfway, hence a guard and not a reset at the end.
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      const auto [cle, question, texte] = TRY(lire_ligne<std::string, std::int64_t, std::string>(st));
      // Questions are stored from 0 and shown from 1: question 0 of a mission reads "(q1)".
      reponses.emplace_back(position_mission(cle), "- " + cle + " (q" + std::to_string(question + 1) + ") : " + texte);
    }
  }
  // The query orders missions by key; this puts them in catalogue order. Lines with the same
  // position are ordered by their text, which also groups the unknown missions by key.
  std::sort(reponses.begin(), reponses.end());
  std::vector<std::string> lignes;
  for (auto& [position, ligne] : reponses) lignes.push_back(std::move(ligne));
  ajouter_dans_budget(ctx.texte, lignes, BUDGET_REPONSES, false);

  const auto scenes = TRY(lister_scenes_sans_texte(c, manga_id));
  lignes.clear();
  // Two limits apply to scenes: the first 30 of the list at most, then the byte budget.
  for (std::size_t i = 0; i < scenes.size() && i < SCENES_MAX; ++i) {
    const Scene& s = scenes[i];
    lignes.push_back("- scène « " + s.titre + " » : désir=" + s.but + " ; opposant=" + s.opposant +
                     " ; conflit=" + s.conflit + " ; retournement=" + s.retournement + " ; change=" + s.changement +
                     " ; trame=" + s.trame + " ; " + std::to_string(s.mots) + " mots");
  }
  ajouter_dans_budget(ctx.texte, lignes, BUDGET_SCENES, true);

  const EtatTovik atelier = TRY(charger_atelier_tovik(c, manga_id));
  // The four workshop lists share one run of lines, so the voices, added last, are the first to go
  // when the budget runs out.
  lignes.clear();
  for (const auto& l : atelier.lieux)
    lignes.push_back("- lieu « " + l.nom + " » (" + l.role + ") : reflet=" + l.reflet + " ; change=" + l.changement);
  for (const auto& s : atelier.symboles)
    lignes.push_back("- symbole « " + s.nom + " » : début=" + s.debut + " ; fin=" + s.fin + " ; " +
                     std::to_string(s.apparitions.size()) + " scène(s)");
  for (const auto& r : atelier.revelations)
    lignes.push_back("- révélation : " + r.texte + " (force " + std::to_string(static_cast<int>(r.force)) + ")");
  // A character whose four voice fields are blank gets no line and takes nothing from the budget.
  for (const auto& v : atelier.voix)
    if (!que_des_blancs(v.maniere) || !que_des_blancs(v.mots) || !que_des_blancs(v.tics) || !que_des_blancs(v.jamais))
      lignes.push_back("- voix de " + v.nom + " : manière=" + v.maniere + " ; ne dit jamais=" + v.jamais);
  ajouter_dans_budget(ctx.texte, lignes, BUDGET_ATELIER, true);
  return ctx;
}

// The rules and the kind's instruction go into the system message, the project's data into the
// user message. Blank context and a blank answer are replaced by a word saying so, so that no
// heading is left with nothing after it.
std::vector<MessageIa> messages_coach(const ContexteCoach& ctx, const DemandeCoach& d, std::string_view langue) {
  std::string systeme = std::string(COACH) + "\n\n" + std::string(consigne(d.genre).instruction);
  if (auto ligne = consigne_langue_reponse(langue)) systeme += "\n\n" + std::string(*ligne);

  std::string utilisateur = "Manga : « " + ctx.manga.titre + " ».\nCe que l'auteur a déjà écrit :\n";
  utilisateur += que_des_blancs(ctx.texte) ? std::string("(rien encore)") : ctx.texte;
  utilisateur += "\nMission en cours : " + d.mission;
  utilisateur += "\nQuestion affichée : " + std::string(premiers_caracteres(d.question, QUESTION_MAX));
  utilisateur +=
      "\nSa réponse pour l'instant : " +
      (que_des_blancs(d.reponse) ? std::string("(vide)") : std::string(premiers_caracteres(d.reponse, REPONSE_MAX)));
  return {{"system", std::move(systeme)}, {"user", std::move(utilisateur)}};
}

// Works in three steps: find the JSON object, gather raw lines from it or from the plain text,
// then clean, cut and count them. The kind must be the one the messages were built with, since it
// sets the limits.
Resultat<std::vector<std::string>> lire_reponse_coach(std::string_view reponse, GenreCoach genre) {
  const Consigne& k = consigne(genre);
  const std::string_view net = retirer_blancs_unicode(reponse);

  // Taking the first opening brace to the last closing one drops any words around the object: from
  // `Voici {"lignes":["A"]} !` only the object is read.
  std::string_view candidat = net;
  if (const auto debut = net.find('{'); debut != std::string_view::npos) {
    // The last closing brace may stand before the first opening one, as in "} {"; the whole text
    // is then kept.
    const auto fin = net.rfind('}');
    if (fin != std::string_view::npos && fin > debut) candidat = net.substr(debut, fin - debut + 1);
  }

  std::vector<std::string> elements;
  // Text that parses as JSON never falls back to line splitting: an object without "lignes"
  // gathers nothing and ends in the error below.
  if (auto j = json::lire(candidat, json::Doublons::GarderDernier)) {
    if (j->is_object())
      if (auto it = j->find("lignes"); it != j->end()) {
        // Elements that are not strings are skipped, and a single string in place of the array is
        // taken as one line.
        if (it->is_array()) {
          for (const auto& e : *it)
            if (e.is_string()) elements.push_back(e.get<std::string>());
        } else if (it->is_string()) {
          elements.push_back(it->get<std::string>());
        }
      }
  } else {
    // The reply is no JSON, so each of its lines becomes an element. The split uses the whole
    // trimmed text, not the part between braces.
    std::size_t debut = 0;
    while (debut <= net.size()) {
      std::size_t fin = net.find('\n', debut);
      if (fin == std::string_view::npos) fin = net.size();
      std::string_view ligne = net.substr(debut, fin - debut);
      if (fin < net.size() && !ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
      elements.emplace_back(ligne);
      debut = fin + 1;
    }
  }

  std::vector<std::string> lignes;
  for (const auto& e : elements) {
    // The limit counts kept lines, so blank elements do not use it up: for a question, an empty
    // element followed by "Pourquoi ?" still gives "Pourquoi ?".
    if (lignes.size() == k.lignes) break;
    std::string_view l = retirer_blancs_unicode(e);
    while (true) {  // the run of list marks at the very start
      if (l.starts_with("-") || l.starts_with("*"))
        l.remove_prefix(1);
      else if (l.starts_with("\u2022"))
        l.remove_prefix(std::string_view("\u2022").size());
      else
        break;
    }
    // Removes the space that followed the mark: "- Et si… ?" has become " Et si… ?" by now. An
    // element made of marks alone ends up empty and is skipped.
    l = retirer_blancs_unicode(l);
    if (l.empty()) continue;
    // A shorter result means the line was cut. The ellipsis comes on top of the limit: a
    // 120-character hint keeps at most 90 characters, loses any blank at the cut, then gets the
    // mark.
    const std::string_view coupe = premiers_caracteres(l, k.caracteres);
    if (coupe.size() < l.size())
      lignes.push_back(std::string(retirer_blancs_unicode(coupe)) + "\u2026");
    else
      lignes.emplace_back(l);
  }
  if (lignes.empty()) return Echec(Erreur::agent("réponse vide"));
  return lignes;
}

Resultat<ReponseCoach> demander_coach(const BasePartagee& base, const SourceDiscussion& source, std::int64_t manga_id,
                                      const DemandeCoach& demande, std::string_view langue) {
  // Checked before the account is asked for, so an unknown mission gives "not found" even when no
  // account is linked.
  if (!mission_par_cle(demande.mission)) return Echec(Erreur::introuvable());
  // An empty function would throw if called, so it is treated like a source that returns no
  // account.
  const DiscussionPartagee discussion = source ? source() : nullptr;
  if (!discussion) return Echec(Erreur::cle_agent());
  // The context comes back by value, which lets it be used once the base is no longer held.
  const ContexteCoach contexte =
      TRY(avec_base(base, [&](Connexion& c) { return rassembler_contexte_coach(c, manga_id); }));
  // The lock is released: the model may take its time.
  const std::string texte =
      TRY(discussion->discuter(TailleModele::Petit, messages_coach(contexte, demande, langue), langue));
  return ReponseCoach{TRY(lire_reponse_coach(texte, demande.genre)), true};
}

}  // namespace zarn
