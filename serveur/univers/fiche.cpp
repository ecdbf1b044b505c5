/*
 * Turns lore_fiche rows into FicheLore values. The single read and the list share one column list
 * and one row reader, which settles the kind first because the array form of the answers cannot be
 * understood without it. An unknown kind, unreadable answers or a colour out of range become
 * defaults, so they do not make a whole list fail. For a single sheet, genre_de_fiche_lore is the
 * check of the manga; lire_fiche_lore looks at the id alone and relies on its caller for that.
 */
#include "serveur/univers/fiche.hpp"

#include "noyau/base/ligne.hpp"
#include "types/casse.hpp"
#include "types/json.hpp"

namespace zarn::univers {

namespace {

// fiche_lore_depuis_ligne unpacks these columns by position, so the two must change together.
constexpr std::string_view SELECT_FICHE = "SELECT id, genre, nom, resume, reponses, secret, couleur FROM lore_fiche ";

// The kinds whose first questions the array form answered, before answers were keyed.
bool forme_tableau_connue(GenreLore g) {
  switch (g) {
    case GenreLore::Faction:
    case GenreLore::Peuple:
    case GenreLore::Religion:
    case GenreLore::Magie:
    case GenreLore::Objet:
    case GenreLore::Personnage:
    case GenreLore::Lieu: return true;
    default: return false;
  }
}

bool que_des_textes(const json::Json& j) {
  for (const auto& v : j)
    if (!v.is_string()) return false;
  return true;
}

}  // namespace

std::uint8_t couleur_lue(std::int64_t stockee) {
  // 10 gives 2 and 255 gives 7, while 257 gives 0 and not 1: the range is tested before the
  // modulo.
  return stockee >= 0 && stockee <= 255 ? static_cast<std::uint8_t>(stockee % 8) : 0;
}

Reponses lire_reponses_fiche(GenreLore genre, std::string_view texte) {
  Reponses r;
  auto j = json::lire(texte, json::Doublons::GarderDernier);
  // One value that is not a text drops the whole set, not just that value. After this test the get
  // calls below cannot meet another type.
  if (!j || !que_des_textes(*j)) return r;
  if (j->is_object()) {
    for (const auto& [cle, valeur] : j->items()) r[cle] = valeur.get<std::string>();
  } else if (j->is_array() && forme_tableau_connue(genre)) {
    const auto questions = questions_du_genre(genre);
    // The position picks the question and a blank is skipped without shifting the rest: for a
    // place, ["port", "", "sel"] gives apparence = port and enjeu = sel. The first four questions
    // of these kinds must therefore keep their order in genres.cpp.
    for (std::size_t i = 0; i < 4 && i < j->size(); ++i) {
      const auto& texte_i = (*j)[i].get_ref<const std::string&>();
      if (!retirer_blancs_unicode(texte_i).empty()) r[std::string(questions[i].cle)] = texte_i;
    }
  }
  return r;
}

Resultat<FicheLore> fiche_lore_depuis_ligne(SQLite::Statement& st) {
  auto [id, genre, nom, resume, reponses, secret, couleur] = TRY((
      lire_ligne<std::int64_t, std::string_view, std::string, std::string, std::string_view, std::string, std::int64_t>(
          st)));
  FicheLore f;
  f.id = id;
  f.genre = lire_genre_lore(genre);
  f.nom = std::move(nom);
  f.resume = std::move(resume);
  // Uses f.genre, so it has to come after the kind is read.
  f.champs = lire_reponses_fiche(f.genre, reponses);
  f.secret = std::move(secret);
  f.couleur = couleur_lue(couleur);
  return f;
}

Resultat<GenreLore> genre_de_fiche_lore(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  auto& st = c.preparer("SELECT genre FROM lore_fiche WHERE id = ?1 AND manga_id = ?2");
  const RemiseAZero raz(st);
  st.bind(1, fiche_id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  return lire_genre_lore(TRY(lire_ligne_seule<std::string_view>(st)));
}

Resultat<FicheLore> lire_fiche_lore(Connexion& c, std::int64_t fiche_id) {
  auto& st = c.preparer(std::string(SELECT_FICHE) + "WHERE id = ?1");
  const RemiseAZero raz(st);
  st.bind(1, fiche_id);
  // A base error, not Introuvable: callers have just inserted the sheet or checked it, so a
  // missing row is not the user's mistake.
  if (!st.executeStep()) return Echec(Erreur::base("fiche d'univers absente : " + std::to_string(fiche_id)));
  return fiche_lore_depuis_ligne(st);
}

Resultat<std::vector<FicheLore>> lister_fiches_lore(Connexion& c, std::int64_t manga_id) {
  // NOCASE folds ASCII letters only: Zoe and zoe tie and the id decides, while É and é sort apart.
  auto& st = c.preparer(std::string(SELECT_FICHE) + "WHERE manga_id = ?1 ORDER BY genre, nom COLLATE NOCASE, id");
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<FicheLore> fiches;
  while (st.executeStep()) fiches.push_back(TRY(fiche_lore_depuis_ligne(st)));
  return fiches;
}

}  // namespace zarn::univers
