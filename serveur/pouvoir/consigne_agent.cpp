/*
 * Composes the power agent's system message and the text of its project memory. For the message,
 * each skill is scored from the keywords found in the author's message plus fixed bonuses; the
 * best ones are then written out between the fixed opening and the task text. For the memory,
 * stored notes come first and the power-system section second, each under its own limit, so one
 * cannot use up the room of the other.
 */
#include "serveur/pouvoir/consigne_agent.hpp"

#include <algorithm>
#include <array>

#include "noyau/base/colonnes.hpp"
#include "serveur/memoire/skills.hpp"
#include "types/pouvoir/prompt.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr std::string_view OUVERTURE =
    "Tu es l'agent de Zarn, co-scénariste d'un auteur de manga débutant. Tes instructions sont les skills "
    "ci-dessous.\n\n";
constexpr std::size_t PREMIER_CANDIDAT = 2;
constexpr std::size_t CHOISIS_MAX = 4;
constexpr std::size_t MEMOS_MAX = 1500;
constexpr std::size_t SECTION_POUVOIR_MAX = 3000;

constexpr const char* SQL_MEMOS = "SELECT texte FROM agent_memo WHERE manga_id = ?1 ORDER BY id DESC";

// Whether the character that ends at byte `fin` is a letter or digit of a word.
bool apres_alphanumerique(std::string_view texte, std::size_t fin) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so the walk goes back over them to the lead
  // byte: for "é" (C3 A9) it passes A9 and decodes from C3.
  std::size_t debut = fin;
  while (debut > 0 && (static_cast<unsigned char>(texte[debut - 1]) & 0xC0) == 0x80) --debut;
  if (debut == 0) return false;
  --debut;
  std::size_t i = debut;
  return alphanumerique(utf8::suivant(texte, i));
}

// A keyword counts once, when one of its occurrences starts a word.
bool commence_un_mot(std::string_view cherche, std::string_view mot) {
  // The search resumes one byte after a rejected hit, because a keyword buried in one word may
  // still start a later one.
  for (auto p = cherche.find(mot); p != std::string_view::npos; p = cherche.find(mot, p + 1))
    if (!apres_alphanumerique(cherche, p)) return true;
  return false;
}

}  // namespace

MessageIa consigne_agent_pouvoir(std::string_view message, bool profil_rempli, std::string_view tache) {
  const auto skills = table_skills();
  std::array<std::uint32_t, NOMBRE_SKILLS> scores{};
  const std::string cherche = " " + plier_mots_cles(message) + " ";
  for (std::size_t i = 0; i < skills.size(); ++i) {
    std::uint32_t trouves = 0;
    for (auto mot : skills[i].mots_cles) trouves += commence_un_mot(cherche, mot) ? 1 : 0;
    // Two keywords are enough for the full 6 points; a third adds nothing, so a long message
    // cannot swamp the bonuses.
    scores[i] += 3 * std::min<std::uint32_t>(trouves, 2);
  }
  const auto ajouter = [&](std::string_view nom, std::uint32_t points) { scores[index_skill(nom)] += points; };
  // The power screen, then the adjustments with the memory on and the moment Libre (no bonus).
  ajouter("systeme-de-pouvoirs", 5);
  ajouter("univers-coherence", 1);
  ajouter("memoire-et-continuite", 1);
  // The thresholds of 3 mean at least one keyword matched, as neither skill has a bonus by then.
  if (scores[index_skill("antagonistes-et-conflit")] >= 3) ajouter("tovik-personnages", 1);
  if (scores[index_skill("mystere-et-indices")] >= 3) ajouter("memoire-et-continuite", 2);
  if (profil_rempli &&
      (scores[index_skill("tovik-structure")] >= 3 || scores[index_skill("tovik-personnages")] >= 3))
    ajouter("genres-manga", 2);

  std::vector<std::size_t> candidats;
  // Indices 0 and 1 are skipped because they are put in unconditionally below. A lone bonus of 1
  // stays under the threshold of 2.
  for (std::size_t i = PREMIER_CANDIDAT; i < skills.size(); ++i)
    if (scores[i] >= 2) candidats.push_back(i);
  // Stable, so equal scores keep the table's order and the cut to four is predictable.
  std::stable_sort(candidats.begin(), candidats.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  if (candidats.size() > CHOISIS_MAX) candidats.resize(CHOISIS_MAX);

  std::string contenu(OUVERTURE);
  std::vector<std::size_t> liste{0, 1};
  liste.insert(liste.end(), candidats.begin(), candidats.end());
  for (auto i : liste) {
    contenu += "===== skill : ";
    contenu += skills[i].nom;
    contenu += " =====\n";
    contenu += skills[i].document;
    contenu += "\n\n";
  }
  contenu += tache;
  return {"system", std::move(contenu)};
}

Resultat<std::string> memoire_agent_pouvoir(Connexion& c, std::int64_t manga_id, const EtatPouvoir& etat) {
  std::string memos;
  std::size_t caracteres = 0;
  auto& st = c.preparer(SQL_MEMOS);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    const auto ligne = "- " + TRY(texte_colonne(st.getColumn(0))) + "\n";
    const auto n = utf8::nombre_caracteres(ligne);
    // Stops at the first note that does not fit, even if an older, shorter one would.
    if (caracteres + n > MEMOS_MAX) break;
    caracteres += n;
    memos += ligne;
  }
  st.reset();
  std::string texte;
  if (!memos.empty()) texte += "## Ce que tu as retenu (mémoire du projet, à respecter)\n" + memos + "\n";
  const auto lignes = section_systemes_pouvoir(etat, SECTION_POUVOIR_MAX);
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    if (i > 0) texte += '\n';
    texte += lignes[i];
  }
  if (!lignes.empty()) texte += "\n\n";
  return texte;
}

}  // namespace zarn
