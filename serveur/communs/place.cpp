/*
 * Checks that a part, arc or chapter exists in a manga by running the one statement made for its
 * level. All three statements take the element's id first and the manga's id second, which lets
 * verifier_niveau bind them alike.
 */
#include "serveur/communs/place.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_PARTIE = "SELECT 1 FROM partie WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_ARC = "SELECT 1 FROM arc WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_CHAPITRE =
    "SELECT 1 FROM chapitre ch JOIN arc a ON a.id = ch.arc_id WHERE ch.id = ?1 AND a.manga_id = ?2";

const char* requete(NiveauPlace n) {
  switch (n) {
    case NiveauPlace::Partie: return SQL_PARTIE;
    case NiveauPlace::Arc: return SQL_ARC;
    case NiveauPlace::Chapitre: return SQL_CHAPITRE;
  }
  // Reached only for a value that matches no case.
  return SQL_CHAPITRE;
}

}  // namespace

void champs_json(EcrivainJson& e, const Place& p) {
  e("niveau", p.niveau);
  e("id", p.id);
}

Resultat<void> verifier_niveau(Connexion& c, std::int64_t manga_id, const Place& place) {
  auto& st = c.preparer(requete(place.niveau));
  const RemiseAZero raz(st);
  st.bind(1, place.id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  return {};
}

}  // namespace zarn
