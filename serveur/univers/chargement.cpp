#include "serveur/univers/chargement.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/univers/fiche.hpp"
#include "serveur/univers/incoherences.hpp"
#include "types/json.hpp"

namespace zarn::univers {

namespace {

std::optional<std::int64_t> entier_optionnel(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getInt64();
}

Resultat<std::vector<LienLore>> lire_liens(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(
      "SELECT l.id, l.de, l.vers, l.nature, l.debut, l.fin FROM lore_lien l JOIN lore_fiche f ON f.id = l.de "
      "WHERE f.manga_id = ?1 ORDER BY l.id");
  st.bind(1, manga_id);
  std::vector<LienLore> liens;
  while (st.executeStep())
    liens.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getInt64(), st.getColumn(2).getInt64(),
                     lire_nature_lien(st.getColumn(3).getString()), entier_optionnel(st.getColumn(4)),
                     entier_optionnel(st.getColumn(5))});
  return liens;
}

Resultat<std::vector<EreLore>> lire_eres(Connexion& c, std::int64_t manga_id) {
  auto& st =
      c.preparer("SELECT id, nom, debut, fin, couleur, resume FROM lore_ere WHERE manga_id = ?1 ORDER BY debut, id");
  st.bind(1, manga_id);
  std::vector<EreLore> eres;
  while (st.executeStep())
    eres.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getString(), st.getColumn(2).getInt64(),
                    entier_optionnel(st.getColumn(3)), couleur_lue(st.getColumn(4).getInt64()),
                    st.getColumn(5).getString()});
  return eres;
}

Resultat<std::vector<EvenementLore>> lire_evenements(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(
      "SELECT id, annee, titre, fiche_id, fin, recit, verite FROM lore_evenement WHERE manga_id = ?1 "
      "ORDER BY annee, id");
  st.bind(1, manga_id);
  std::vector<EvenementLore> evenements;
  while (st.executeStep()) {
    EvenementLore e;
    e.id = st.getColumn(0).getInt64();
    e.annee = st.getColumn(1).getInt64();
    e.titre = st.getColumn(2).getString();
    e.fiche_id = entier_optionnel(st.getColumn(3));
    e.fin = entier_optionnel(st.getColumn(4));
    e.recit = st.getColumn(5).getString();
    e.verite = st.getColumn(6).getString();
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

template <class F>
void parcourir_histoire(Connexion& c, std::int64_t manga_id, F&& ligne) {
  for (const char* sql : SQL_HISTOIRE) {
    auto& st = c.preparer(sql);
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
  st.bind(1, manga_id);
  Reponses r;
  if (!st.executeStep()) return r;
  auto j = json::lire(st.getColumn(0).getString(), json::Doublons::GarderDernier);
  if (!j || !j->is_object()) return r;
  for (const auto& [cle, valeur] : j->items()) {
    if (!valeur.is_string()) return Reponses{};
    r[cle] = valeur.get<std::string>();
  }
  return r;
}

Resultat<std::string> corpus_mots_cles(Connexion& c, std::int64_t manga_id) {
  std::string texte;
  parcourir_histoire(c, manga_id, [&](std::string_view ligne) {
    texte.append(ligne);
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

Resultat<Univers> charger_univers(Connexion& c, std::int64_t manga_id) {
  TRY(lire_manga(c, manga_id));
  auto u = TRY(charger_liens_eres_evenements(c, manga_id));
  u.incoherences = incoherences_univers(u, TRY(mots_histoire(c, manga_id)));
  return u;
}

}  // namespace zarn::univers
