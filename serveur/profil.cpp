/*
 * Reads and saves a manga's title and questionnaire answers over HTTP. A save turns the JSON body
 * into a NouveauManga, then finds the manga, updates the title, writes the answers and reads the
 * manga again, all under one write transaction. That transaction is validated only at the end, so
 * a refusal at any step returns before anything is kept.
 */
#include "serveur/profil.hpp"

#include "serveur/entete_manga.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

// The numbered parameters serve both the insert and the update, so each is bound once. An update
// replaces every answer: one missing from the new profile becomes NULL.
constexpr const char* SQL_PROFIL =
    "INSERT INTO manga_profil (manga_id, genre, tons, monde, theme, heros, parcours_fait)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1)\n"
    "ON CONFLICT (manga_id) DO UPDATE SET genre = ?2, tons = ?3, monde = ?4, theme = ?5,\n"
    "heros = ?6, parcours_fait = 1";

constexpr const char* SQL_TITRE = "UPDATE manga SET titre = ?1 WHERE id = ?2";

// bind() with only a rank writes NULL, which keeps an unanswered question distinct from an empty
// text.
void lier_texte(SQLite::Statement& st, int rang, const std::optional<std::string>& texte) {
  if (texte)
    st.bind(rang, *texte);
  else
    st.bind(rang);
}

}  // namespace

tl::expected<NouveauManga, std::string> nouveau_manga_depuis_json(const json::Json& corps) {
  if (!corps.is_object()) return tl::unexpected(std::string("objet JSON attendu"));
  NouveauManga n;
  if (auto it = corps.find("titre"); it != corps.end()) {
    if (!it->is_string()) return tl::unexpected(std::string("« titre » doit être un texte"));
    n.titre = it->get<std::string>();
  }
  if (auto it = corps.find("profil"); it != corps.end()) {
    auto profil = profil_depuis_json(*it);
    if (!profil) return tl::unexpected(profil.error());
    n.profil = std::move(*profil);
  }
  // The body cannot declare the questionnaire done; enregistrer_profil sets the flag after its
  // write.
  n.profil.fini = false;
  return n;
}

Resultat<ProfilManga> enregistrer_profil(Connexion& c, std::int64_t manga_id, ProfilManga profil) {
  if (auto refus = valider_profil(profil)) return Echec(Erreur::refuse(std::move(*refus)));
  // Stays empty without tones, so the column gets NULL; the tones "a" and "b" give "a,b".
  std::optional<std::string> tons;
  for (const auto& ton : profil.tons) {
    if (tons)
      *tons += ',';
    else
      tons.emplace();
    *tons += ton;
  }
  try {
    auto& st = c.preparer(SQL_PROFIL);
    st.bind(1, manga_id);
    lier_texte(st, 2, profil.genre);
    lier_texte(st, 3, tons);
    lier_texte(st, 4, profil.monde);
    lier_texte(st, 5, profil.theme);
    lier_texte(st, 6, profil.heros);
    st.exec();
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
  profil.fini = true;
  return profil;
}

ReponseHttp consulter_profil(const BasePartagee& base, std::int64_t manga_id) {
  auto manga = avec_base(base, [&](Connexion& c) { return lire_manga(c, manga_id); });
  if (!manga) return reponse_erreur(manga.error());
  std::string corps;
  corps.reserve(160);
  corps += "{\"titre\":";
  corps += json::ecrire_texte(manga->titre);
  corps += ",\"profil\":";
  ecrire_profil(corps, manga->profil.value_or(ProfilManga{}));
  corps += '}';
  return reponse_json_texte(std::move(corps));
}

ReponseHttp sauver_profil(const BasePartagee& base, std::int64_t manga_id, const json::Json& corps) {
  auto demande = nouveau_manga_depuis_json(corps);
  if (!demande) return refus_forme_json(demande.error());
  return repondre_manga(avec_base(base, [&](Connexion& c) -> Resultat<MangaLu> {
    TransactionEcriture transaction(c);
    // The manga is looked up before the answers are checked: an unknown manga is 404, never 422.
    if (auto existe = lire_manga(c, manga_id); !existe) return Echec(existe.error());
    auto titre = retirer_blancs_unicode(demande->titre);
    // A missing or blank title means that the current one is kept, not that it is erased.
    if (!titre.empty()) {
      auto& st = c.preparer(SQL_TITRE);
      st.bind(1, std::string(titre));
      st.bind(2, manga_id);
      st.exec();
    }
    if (auto profil = enregistrer_profil(c, manga_id, std::move(demande->profil)); !profil)
      return Echec(profil.error());
    // Read again before validating, so the reply shows the stored row and a failed read also drops
    // the writes.
    auto manga = lire_manga(c, manga_id);
    if (!manga) return manga;
    transaction.valider();
    return manga;
  }));
}

}  // namespace zarn
