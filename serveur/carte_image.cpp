#include "serveur/carte_image.hpp"

#include <string>

namespace zarn {

namespace {

constexpr const char* SQL_IMAGE = "SELECT genre_image, image FROM carte WHERE id = ?1 AND manga_id = ?2";

struct Image {
  std::string genre;
  std::string octets;
};

// What an HTTP field value may hold: no control character but tab, no DEL.
bool valeur_entete_valide(std::string_view valeur) {
  for (unsigned char o : valeur)
    if ((o < 0x20 && o != '\t') || o == 0x7f) return false;
  return true;
}

}  // namespace

ReponseHttp image_carte(const BasePartagee& base, std::int64_t manga_id, std::int64_t carte_id) {
  auto image = avec_base(base, [&](Connexion& c) -> Resultat<Image> {
    try {
      auto& st = c.preparer(SQL_IMAGE);
      st.bind(1, carte_id);
      st.bind(2, manga_id);
      if (!st.executeStep()) return Echec(Erreur::introuvable());
      Image i;
      i.genre = st.getColumn(0).getString();
      const auto colonne = st.getColumn(1);
      // Pointer first, then size, as SQLite asks.
      const auto* octets = static_cast<const char*>(colonne.getBlob());
      if (const auto n = colonne.getBytes(); octets != nullptr && n > 0) i.octets.assign(octets, static_cast<std::size_t>(n));
      st.reset();
      return i;
    } catch (const SQLite::Exception& e) {
      return Echec(erreur_sql(e));
    }
  });
  if (!image) return reponse_erreur(image.error());
  ReponseHttp rep;
  // The table's check only lets three media types in, but a line break copied into a header
  // would split the reply: refuse it as the HTTP layer would.
  if (!valeur_entete_valide(image->genre)) {
    rep.statut = 500;
    rep.entetes.emplace_back("content-type", "text/plain; charset=utf-8");
    rep.corps = "failed to parse header value";
    return rep;
  }
  rep.entetes.emplace_back("content-type", std::move(image->genre));
  rep.corps = std::move(image->octets);
  return rep;
}

}  // namespace zarn
