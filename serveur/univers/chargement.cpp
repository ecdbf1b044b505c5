/*
 * Reads a manga's world from the database on the caller's connection and attaches its consistency
 * hints. Each table has a reader that turns rows into records and passes a read error up rather
 * than return a partial list. The results gather in one Univers, which is then compared with the
 * words of the story, folded afresh or taken from a cache. The hints come last because they are
 * computed from the filled Univers.
 */
#include "serveur/univers/chargement.hpp"

#include <sqlite3.h>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/univers/fiche.hpp"
#include "serveur/univers/incoherences.hpp"
#include "types/json.hpp"

namespace zarn::univers {

namespace {

// The manga is found through the join: a link belongs to the manga of its `de` record, and the
// `vers` end is not checked here.
Resultat<std::vector<LienLore>> lire_liens(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(
      "SELECT l.id, l.de, l.vers, l.nature, l.debut, l.fin FROM lore_lien l JOIN lore_fiche f ON f.id = l.de "
      "WHERE f.manga_id = ?1 ORDER BY l.id");
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<LienLore> liens;
  while (st.executeStep()) {
    const auto [id, de, vers, nature, debut, fin] =
        TRY(lire_ligne<std::int64_t, std::int64_t, std::int64_t, std::string_view, EntierNul, EntierNul>(st));
    liens.push_back({id, de, vers, lire_nature_lien(nature), debut, fin});
  }
  return liens;
}

Resultat<std::vector<EreLore>> lire_eres(Connexion& c, std::int64_t manga_id) {
  auto& st =
      c.preparer("SELECT id, nom, debut, fin, couleur, resume FROM lore_ere WHERE manga_id = ?1 ORDER BY debut, id");
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<EreLore> eres;
  while (st.executeStep()) {
    auto [id, nom, debut, fin, couleur, resume] =
        TRY(lire_ligne<std::int64_t, std::string, std::int64_t, EntierNul, std::int64_t, std::string>(st));
    eres.push_back({id, std::move(nom), debut, fin, couleur_lue(couleur), std::move(resume)});
  }
  return eres;
}

Resultat<std::vector<EvenementLore>> lire_evenements(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(
      "SELECT id, annee, titre, fiche_id, fin, recit, verite FROM lore_evenement WHERE manga_id = ?1 "
      "ORDER BY annee, id");
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<EvenementLore> evenements;
  while (st.executeStep()) {
    auto [id, annee, titre, fiche_id, fin, recit, verite] =
        TRY(lire_ligne<std::int64_t, std::int64_t, std::string, EntierNul, EntierNul, std::string, std::string>(st));
    EvenementLore e;
    e.id = id;
    e.annee = annee;
    e.titre = std::move(titre);
    e.fiche_id = fiche_id;
    e.fin = fin;
    e.recit = std::move(recit);
    e.verite = std::move(verite);
    evenements.push_back(std::move(e));
  }
  return evenements;
}

// The story's lines, in the order the checker reads them.
constexpr const char* SQL_HISTOIRE[] = {
    "SELECT texte FROM idee WHERE manga_id = ?1 AND statut IN ('brouillon', 'canon')",
    "SELECT titre || ' ' || resume FROM partie WHERE manga_id = ?1",
    "SELECT titre || ' ' || resume FROM arc WHERE manga_id = ?1",
    "SELECT ch.titre || ' ' || ch.resume FROM chapitre ch JOIN arc a ON a.id = ch.arc_id WHERE a.manga_id = ?1",
};

// The view given to `ligne` points into SQLite's current row and dies at the next step, so the
// callback must copy or use it at once. A NULL text arrives as an empty view.
template <class F>
void parcourir_histoire(Connexion& c, std::int64_t manga_id, F&& ligne) {
  for (const char* sql : SQL_HISTOIRE) {
    auto& st = c.preparer(sql);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      const auto colonne = st.getColumn(0);
      const auto* octets = static_cast<const char*>(colonne.getBlob());
      ligne(std::string_view(octets, static_cast<std::size_t>(colonne.getBytes())));
    }
  }
}

}  // namespace

Resultat<Reponses> lire_reponses_monde(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer("SELECT reponses FROM lore_monde WHERE manga_id = ?1");
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  Reponses r;
  if (!st.executeStep()) return r;
  auto j = json::lire(TRY(lire_ligne_seule<std::string_view>(st)), json::Doublons::GarderDernier);
  if (!j || !j->is_object()) return r;
  for (const auto& [cle, valeur] : j->items()) {
    // All or nothing: with {"a":"x","b":3}, "a" is already in `r` when "b" fails, so a new empty
    // map is returned in place of `r`.
    if (!valeur.is_string()) return Reponses{};
    r[cle] = valeur.get<std::string>();
  }
  return r;
}

Resultat<std::string> corpus_mots_cles(Connexion& c, std::int64_t manga_id) {
  std::string texte;
  parcourir_histoire(c, manga_id, [&](std::string_view ligne) {
    texte.append(ligne);
    // The line end keeps the last word of one row from running into the first word of the next.
    texte += '\n';
  });
  return texte;
}

Resultat<MotsHistoire> mots_histoire(Connexion& c, std::int64_t manga_id) {
  MotsHistoire mots;
  parcourir_histoire(c, manga_id, [&](std::string_view ligne) { mots.ajouter(ligne); });
  mots.finir();
  return mots;
}

// The first reader that fails ends the load, so a returned world has all its parts read.
// `incoherences` stays unset for the caller to fill.
Resultat<Univers> charger_liens_eres_evenements(Connexion& c, std::int64_t manga_id) {
  Univers u;
  u.fiches = TRY(lister_fiches_lore(c, manga_id));
  u.liens = TRY(lire_liens(c, manga_id));
  u.eres = TRY(lire_eres(c, manga_id));
  u.evenements = TRY(lire_evenements(c, manga_id));
  u.carte = TRY(carte_monde::charger_carte_monde(c, manga_id));
  u.images = TRY(carte_monde::lire_images_lore(c, manga_id));
  u.monde = TRY(lire_reponses_monde(c, manga_id));
  return u;
}

// The mutex covers only the cached fields, not the folding, which can be long. Two callers that
// miss together may both fold; the later one to store wins, and each still returns its own words.
// Shared ownership keeps words alive for a caller after the cache has moved on to another manga.
Resultat<std::shared_ptr<const MotsHistoire>> MotsHistoireRetenus::lire(Connexion& c, std::int64_t manga_id) {
  // The count is read before the story: a commit in between makes the next call fold again,
  // never keeps words that miss it.
  auto& version = c.preparer("PRAGMA main.data_version");
  const RemiseAZero raz_version(version);
  version.executeStep();
  // Neither count is enough alone: data_version does not move for this connection's own commits,
  // and total_changes does not see those of others. From version 7 with 120 rows written, an
  // insert here gives 7 and 121, a commit elsewhere 8 and 120; both miss. Writes to unrelated
  // tables also miss, which costs a new fold but never gives stale words.
  const Cle cle{c.poignee(), manga_id, version.getColumn(0).getInt64(), sqlite3_total_changes64(c.poignee())};
  // After its single step the statement still stands on its row; resetting it now ends it before
  // the story's queries run, not at the end of the function.
  version.reset();
  {
    std::lock_guard l(verrou_);
    if (mots_ && cle_ == cle) return mots_;
  }
  auto mots = std::make_shared<const MotsHistoire>(TRY(mots_histoire(c, manga_id)));
  std::lock_guard l(verrou_);
  cle_ = cle;
  mots_ = mots;
  return mots;
}

Resultat<Univers> charger_univers(Connexion& c, std::int64_t manga_id, MotsHistoireRetenus* retenus) {
  // Must come first: the reads below find no rows for an unknown id and would return an empty
  // world instead of an error.
  TRY(lire_manga(c, manga_id));
  auto u = TRY(charger_liens_eres_evenements(c, manga_id));
  if (retenus)
    u.incoherences = incoherences_univers(u, *TRY(retenus->lire(c, manga_id)));
  else
    u.incoherences = incoherences_univers(u, TRY(mots_histoire(c, manga_id)));
  return u;
}

}  // namespace zarn::univers
