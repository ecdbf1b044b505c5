/*
 * Stores, pages and clears the exchanges of one project in the `discussion` table. The write path
 * borrows a connection from the shared base and gives its caller no result, while reading and
 * clearing run on a connection the caller holds and answer a page. Clearing ends by reading the
 * first page again, so both give the interface the same JSON shape: the rows, the start asked for
 * and the total.
 */
#include "serveur/bible/discussions.hpp"

#include <algorithm>
#include <limits>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "noyau/journal.hpp"
#include "serveur/bible/textes_fixes.hpp"
#include "serveur/communs/discussions_agent.hpp"

namespace zarn {

namespace {

constexpr std::uint64_t PAGE_MAX = 200;

}  // namespace

void champs_json(EcrivainJson& e, const LigneDiscussion& l) {
  e("id", l.id);
  e("genre", l.genre);
  e("ecran", l.ecran);
  e("demande", l.demande);
  e("reponse", l.reponse);
  e("cree_le", l.cree_le);
  // The fixed texts a reading kept, said by the interface in the author's language.
  e("ecran_cle", reconnaitre_texte_fixe(l.genre, ChampEchange::Ecran, l.ecran));
  e("demande_cle", reconnaitre_texte_fixe(l.genre, ChampEchange::Demande, l.demande));
  e("reponse_cle", reconnaitre_texte_fixe(l.genre, ChampEchange::Reponse, l.reponse));
}

void champs_json(EcrivainJson& e, const PageDiscussions& p) {
  e("discussions", p.discussions);
  e("debut", p.debut);
  e("total", p.total);
}

void garder_echange(const BasePartagee& base, std::int64_t manga_id, std::string_view genre, std::string ecran,
                    std::string demande, std::string reponse) {
  auto garde = avec_base(
      base, [&](Connexion& c) { return agent::garder_discussion(c, manga_id, genre, ecran, demande, reponse); });
  // The function returns nothing, so this log entry is the sole trace of an exchange that could
  // not be stored.
  if (!garde)
    journal::erreur("zarn_serveur::bible", "échange avec l'agent non gardé",
                    {{"erreur", affichage_erreur(garde.error())}});
}

Resultat<PageDiscussions> lister_discussions(Connexion& c, std::int64_t manga_id, std::uint64_t debut,
                                             std::uint64_t nombre) {
  // Without this test a missing project would look like a project with an empty history.
  TRY(lire_manga(c, manga_id));
  PageDiscussions page;
  page.debut = debut;
  auto& compte = c.preparer("SELECT COUNT(*) FROM discussion WHERE manga_id = ?1");
  const RemiseAZero raz_compte(compte);
  compte.bind(1, manga_id);
  compte.executeStep();
  // COUNT(*) gives one row even on an empty table, so the step's result is not tested. The floor
  // at 0 comes before the cast, which would turn a negative number into a huge unsigned one.
  page.total = static_cast<std::uint64_t>(std::max<std::int64_t>(0, TRY(lire_ligne_seule<std::int64_t>(compte))));

  // A `nombre` of 0 reads one row and 500 reads 200.
  const auto limite = static_cast<std::int64_t>(std::clamp<std::uint64_t>(nombre, 1, PAGE_MAX));
  // The comparison is made while the value is still unsigned, since the cast could make it
  // negative. `page.debut` keeps the number asked for even when the offset falls back to 0.
  const auto decalage = debut > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                            ? 0
                            : static_cast<std::int64_t>(debut);
  // The offset counts from the newest row: with 120 exchanges, a start of 100 and a limit of 50
  // give the 20 oldest. A start past the end gives an empty list beside the true total.
  auto& st = c.preparer(
      "SELECT id, genre, ecran, demande, reponse, cree_le FROM discussion\n"
      "         WHERE manga_id = ?1 ORDER BY id DESC LIMIT ?2 OFFSET ?3");
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, limite);
  st.bind(3, decalage);
  while (st.executeStep()) {
    LigneDiscussion l;
    auto [id, genre, ecran, demande, reponse, cree_le] =
        TRY(lire_ligne<std::int64_t, std::string, std::string, std::string, std::string, std::string>(st));
    l.id = id;
    l.genre = std::move(genre);
    l.ecran = std::move(ecran);
    l.demande = std::move(demande);
    l.reponse = std::move(reponse);
    l.cree_le = std::move(cree_le);
    page.discussions.push_back(std::move(l));
  }
  return page;
}

Resultat<PageDiscussions> effacer_discussions(Connexion& c, std::int64_t manga_id, std::optional<std::int64_t> id) {
  TRY(lire_manga(c, manga_id));
  if (id)
    executer_avec(c, "DELETE FROM discussion WHERE id = ?1 AND manga_id = ?2", *id, manga_id);
  else
    executer_avec(c, "DELETE FROM discussion WHERE manga_id = ?1", manga_id);
  // Deleting no row is not an error here, unlike for facts: the fresh page simply shows what
  // remains.
  return lister_discussions(c, manga_id, 0, DISCUSSIONS_PAR_PAGE);
}

}  // namespace zarn
