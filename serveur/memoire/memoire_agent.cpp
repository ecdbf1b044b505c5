/*
 * Assembles the agent's memory of a project: retained memos, the power systems when the place
 * calls for them, then the screen context. The names found in the place and the request decide
 * which sheets that context details. Memos and powers are measured first, because what they take
 * is deducted from the budget given to contexte_ecran.
 */
#include "serveur/memoire/memoire_agent.hpp"

#include <algorithm>

#include "noyau/base/ligne.hpp"
#include "serveur/memoire/contexte_ecran.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "types/casse.hpp"
#include "types/pouvoir/prompt.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_MEMOS = "SELECT texte FROM agent_memo WHERE manga_id = ?1 ORDER BY id DESC";

constexpr std::string_view TITRE_MEMOS = "## Ce que tu as retenu (mémoire du projet, à respecter)\n";
// Bounds only the search for names; the test for "pouvoir" reads the whole place.
constexpr std::size_t LIEU_LU = 120;
constexpr std::size_t MEMOS_MAX = 1500;
constexpr std::size_t POUVOIRS_MAX = 3000;
constexpr std::size_t BUDGET_TOTAL = 12000;
constexpr std::size_t BUDGET_ECRAN_MIN = 4000;

}  // namespace

Resultat<std::vector<std::string>> lire_memos(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_MEMOS);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<std::string> memos;
  while (st.executeStep()) memos.push_back(TRY(lire_ligne_seule<std::string>(st)));
  return memos;
}

Regard reperer_noms_cites(Regard regard, const std::vector<Fiche>& fiches, std::string_view texte) {
  if (fiches.empty()) return regard;
  std::string copie = minuscules_unicode(texte);
  std::vector<std::pair<std::size_t, const Fiche*>> par_longueur;
  for (const auto& f : fiches) par_longueur.emplace_back(utf8::nombre_caracteres(f.nom), &f);
  // Longest names first, so that with sheets "Hana Mori" and "Hana", the text "Hana Mori arrive"
  // cites only the first.
  std::stable_sort(par_longueur.begin(), par_longueur.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [longueur, fiche] : par_longueur) {
    const std::string nom = minuscules_unicode(retirer_blancs_unicode(fiche->nom));
    // A single letter would match inside almost any text, and an empty name would match at
    // position 0.
    if (utf8::nombre_caracteres(nom) < 2) continue;
    const std::size_t p = copie.find(nom);
    if (p == std::string::npos) continue;
    // The match is taken out so that a shorter name cannot match inside it. The space keeps the
    // words on either side from joining into a new name.
    copie.replace(p, nom.size(), " ");
    auto& citees = regard.fiches_citees;
    if (std::find(citees.begin(), citees.end(), fiche->id) == citees.end()) citees.push_back(fiche->id);
  }
  return regard;
}

Resultat<std::string> memoire_agent(Connexion& c, std::int64_t manga_id, std::string_view lieu,
                                    std::string_view demande, const std::optional<Place>& place,
                                    PouvoirsEnMemoire avec_pouvoirs) {
  const bool omis = avec_pouvoirs == PouvoirsEnMemoire::Omis;
  const auto fiches = TRY(lister_fiches(c, manga_id));
  Regard regard{place, {}, std::string(demande)};
  // The place is searched before the request, so its sheets come first in fiches_citees and get
  // the limited places in view first.
  regard = reperer_noms_cites(std::move(regard), fiches, premiers_caracteres(lieu, LIEU_LU));
  regard = reperer_noms_cites(std::move(regard), fiches, demande);

  std::string memos;
  std::size_t caracteres_memos = 0;
  for (const auto& memo : TRY(lire_memos(c, manga_id))) {
    // Counts the dash and space, the memo and the newline: a memo of 47 characters costs 50.
    const std::size_t ligne = 2 + utf8::nombre_caracteres(memo) + 1;
    // Memos come newest first, so stopping here drops the older ones.
    if (caracteres_memos + ligne > MEMOS_MAX) break;
    memos += "- ";
    memos += memo;
    memos += '\n';
    caracteres_memos += ligne;
  }

  std::string pouvoirs;
  // Kept beyond the block so that contexte_ecran can reuse the loaded state through a pointer.
  std::optional<EtatPouvoir> etat;
  if (!omis && minuscules_unicode(lieu).find("pouvoir") != std::string::npos) {
    etat = TRY(charger_etat_pouvoir(c, manga_id));
    const auto lignes = section_systemes_pouvoir(*etat, POUVOIRS_MAX);
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      if (i > 0) pouvoirs += '\n';
      pouvoirs += lignes[i];
    }
  }

  const std::size_t pris = caracteres_memos + utf8::nombre_caracteres(pouvoirs);
  // The comparison avoids an unsigned wrap when more than the total is taken. With 1500 and 3000
  // characters taken, 7500 remain; with 9000 taken, the floor raises 3000 to 4000.
  const std::size_t budget = std::max(BUDGET_TOTAL > pris ? BUDGET_TOTAL - pris : 0, BUDGET_ECRAN_MIN);

  std::string memoire;
  if (!memos.empty()) {
    memoire += TITRE_MEMOS;
    memoire += memos;
    memoire += '\n';
  }
  if (!pouvoirs.empty()) {
    memoire += pouvoirs;
    memoire += "\n\n";
  }
  memoire += TRY(contexte_ecran(c, manga_id, regard, budget, etat ? &*etat : nullptr, !omis));
  return memoire;
}

}  // namespace zarn
