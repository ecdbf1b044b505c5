#include "serveur/mangas.hpp"

#include <vector>

#include "serveur/entete_manga.hpp"
#include "serveur/profil.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_AJOUT = "INSERT INTO manga (titre) VALUES (?1)";
constexpr const char* SQL_LISTE = "SELECT id, titre FROM manga ORDER BY id";

// The trimmed title, else one made from the genre key exactly as received.
std::string titre_nouveau_manga(std::string_view titre, const std::optional<std::string>& genre) {
  auto propre = retirer_blancs_unicode(titre);
  if (!propre.empty()) return std::string(propre);
  if (genre) {
    if (const auto* choix = choix_par_cle(CHOIX_GENRE, *genre))
      return "Mon " + std::string(choix->libelle) + " sans titre";
  }
  return "Mon manga sans titre";
}

}  // namespace

Resultat<MangaLu> creer_manga(Connexion& c, std::string_view titre) {
  auto propre = retirer_blancs_unicode(titre);
  if (propre.empty()) return Echec(Erreur::refuse("Le titre est vide."));
  MangaLu m;
  m.titre = std::string(propre);
  try {
    auto& st = c.preparer(SQL_AJOUT);
    st.bind(1, m.titre);
    st.exec();
    m.id = c.getLastInsertRowid();
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
  return m;
}

ReponseHttp lister_mangas(const BasePartagee& base) {
  // The reply is written while the rows are read: a thousand projects make a thousand headers,
  // and a list of full records in between would only cost allocations.
  auto corps = avec_base(base, [](Connexion& c) -> Resultat<std::string> {
    std::vector<std::pair<std::int64_t, std::string>> lignes;
    try {
      // One read transaction: one snapshot for the list and its profiles, and the file's read
      // lock taken once instead of once per statement.
      c.exec("BEGIN");
      auto& st = c.preparer(SQL_LISTE);
      while (st.executeStep()) lignes.emplace_back(st.getColumn(0).getInt64(), st.getColumn(1).getString());
      st.reset();
    } catch (const SQLite::Exception& e) {
      return Echec(erreur_sql(e));
    }
    std::string sortie;
    sortie.reserve(2 + lignes.size() * 128);
    sortie += '[';
    MangaLu m;
    for (auto& [id, titre] : lignes) {
      auto profil = lire_profil_manga(c, id);
      if (!profil) return Echec(profil.error());
      m.id = id;
      m.titre = std::move(titre);
      m.profil = std::move(*profil);
      if (sortie.size() > 1) sortie += ',';
      ecrire_manga_entete(sortie, m);
    }
    sortie += ']';
    c.exec("COMMIT");
    return sortie;
  });
  if (!corps) return reponse_erreur(corps.error());
  return reponse_json(std::move(*corps));
}

ReponseHttp ajouter_manga(const BasePartagee& base, const json::Json& corps) {
  if (!corps.is_string()) return refus_forme_json("le titre est attendu comme un texte JSON");
  const auto& titre = corps.get_ref<const std::string&>();
  return repondre_manga(avec_base(base, [&](Connexion& c) { return creer_manga(c, titre); }));
}

ReponseHttp nouveau_manga(const BasePartagee& base, const json::Json& corps) {
  auto demande = nouveau_manga_depuis_json(corps);
  if (!demande) return refus_forme_json(demande.error());
  // Chosen from the genre as received, before the profile is cleaned and checked.
  auto titre = titre_nouveau_manga(demande->titre, demande->profil.genre);
  return repondre_manga(avec_base(base, [&](Connexion& c) -> Resultat<MangaLu> {
    TransactionEcriture transaction(c);
    auto manga = creer_manga(c, titre);
    if (!manga) return manga;
    auto profil = enregistrer_profil(c, manga->id, std::move(demande->profil));
    if (!profil) return Echec(profil.error());
    transaction.valider();
    manga->profil = std::move(*profil);
    return manga;
  }));
}

}  // namespace zarn
