/*
 * Adds a power system to a manga and gives it its starting sheet fields. All refusals come before
 * the first write; the system row and its field rows then go in under one savepoint, validated
 * only once both are done. The row id produced by the first insert links the fields to their
 * system.
 */
#include "serveur/pouvoir/creation.hpp"

#include <array>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/pouvoir/verifications.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_COMPTE = "SELECT COUNT(*) FROM pouvoir_systeme WHERE manga_id = ?1";
constexpr const char* SQL_AJOUT = "INSERT INTO pouvoir_systeme (manga_id, nom, donnees) VALUES (?1, ?2, ?3)";
// A field that would break a uniqueness constraint is skipped without an error.
constexpr const char* SQL_CHAMP =
    "INSERT OR IGNORE INTO pouvoir_champ (systeme_id, cle, nom, sorte, rang)\nVALUES (?1, ?2, ?3, ?4, ?5)";

struct ChampDeDepart {
  std::string_view cle;
  std::string_view nom;
  GenreChamp sorte;
};
// The same six rows the migration that brought sheet fields gave every system then.
constexpr std::array<ChampDeDepart, 6> CHAMPS_DE_DEPART{{{"apparence", "Apparence", GenreChamp::Texte},
                                                         {"image", "Image", GenreChamp::Image},
                                                         {"capacites", "Capacités", GenreChamp::Liste},
                                                         {"limites", "Limites", GenreChamp::Liste},
                                                         {"stades", "Stades d'évolution", GenreChamp::Stades},
                                                         {"puissance", "Puissance", GenreChamp::Jauge}}};

constexpr std::array<std::string_view, 2> CHAMPS_NOUVEAU{"nom", "nature"};
// The mask has one bit per field, lowest first: 0b1 requires nom and leaves nature optional.
constexpr json::FormeEnregistrement FORME_NOUVEAU{"NouveauSysteme", CHAMPS_NOUVEAU, 0b1};

void creer_champs_de_depart(Connexion& c, std::int64_t systeme_id) {
  auto& st = c.preparer(SQL_CHAMP);
  for (std::size_t rang = 0; rang < CHAMPS_DE_DEPART.size(); ++rang) {
    const auto& champ = CHAMPS_DE_DEPART[rang];
    // One statement serves all the rows, and SQLite refuses new bindings on a statement that has
    // run until it is reset.
    st.reset();
    st.bind(1, systeme_id);
    st.bind(2, std::string(champ.cle));
    st.bind(3, std::string(champ.nom));
    st.bind(4, std::string(cle(champ.sorte)));
    // The position in the array is stored as the rank, so reordering the array changes the order
    // given to new systems.
    st.bind(5, static_cast<std::int64_t>(rang));
    st.exec();
  }
}

}  // namespace

json::Lu lire_valeur(const json::JsonOrdonne& valeur, NouveauSysteme& d) {
  return json::lire_enregistrement(valeur, FORME_NOUVEAU, [&](std::size_t rang, const json::JsonOrdonne& v) {
    return rang == 0 ? json::lire_valeur(v, d.nom) : json::lire_cle_souple(v, d.nature);
  });
}

Resultat<Systeme> creer_systeme(Connexion& c, std::int64_t manga_id, const NouveauSysteme& demande) {
  TRY(lire_manga(c, manga_id));
  Systeme s;
  s.nom = TRY(nom_requis_pouvoir(demande.nom, "ton système"));
  auto& compte = c.preparer(SQL_COMPTE);
  const RemiseAZero raz_compte(compte);
  compte.bind(1, manga_id);
  compte.executeStep();
  const auto nombre = TRY(lire_ligne_seule<std::int64_t>(compte));
  compte.reset();
  // The count excludes the system being created: 11 lets a twelfth in, 12 refuses.
  if (nombre >= static_cast<std::int64_t>(SYSTEMES_MAX))
    return Echec(Erreur::refuse("12 systèmes au plus : creuse ceux que tu as (3e loi)."));
  s.nature = demande.nature;
  // Colours follow the count and wrap after six: the first system gets 0, the sixth 5, the seventh
  // 0 again.
  s.couleur = static_cast<std::uint8_t>(nombre % 6);

  // A system without its starting fields would show sheets with no field at all.
  PointDeReprise point(c);
  auto& ajout = c.preparer(SQL_AJOUT);
  ajout.bind(1, manga_id);
  ajout.bind(2, s.nom);
  ajout.bind(3, ecrire_systeme_json(s));
  ajout.exec();
  // Must be read before the starting fields go in, since their inserts would replace the last row
  // id.
  s.id = c.getLastInsertRowid();
  creer_champs_de_depart(c, s.id);
  point.valider();
  return s;
}

}  // namespace zarn
