/*
 * Creates, changes and removes lore sheets, and finds or creates the place sheets the workshop
 * asks for by name. Request bodies are read first, then names are cleaned and ownership is proved
 * by genre_de_fiche_lore before a change or a removal, since those statements filter on the
 * sheet's id alone. Changing and removing run in a savepoint that counts only once valider() is
 * reached; an early return through TRY leaves nothing written. Creating and changing answer the
 * sheet as read back from the table, removing answers the whole world.
 */
#include "serveur/univers/fiches.hpp"

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/communs/version_lue.hpp"
#include "serveur/univers/chargement.hpp"
#include "serveur/univers/commun.hpp"
#include "serveur/univers/document.hpp"
#include "serveur/univers/fiche.hpp"
#include "serveur/univers/questionnaire.hpp"
#include "types/casse.hpp"
#include "types/json_champs.hpp"

namespace zarn::univers {

namespace {

// An empty optional never equals a number, so items tied to no sheet pass through unchanged.
void delier(std::optional<std::int64_t>& id, std::int64_t fiche_id) {
  if (id == fiche_id) id.reset();
}

// Every item keeps its place; only its pointer to the removed sheet goes.
void delier_carte(carte_monde::CarteMonde& carte, std::int64_t fiche_id) {
  for (auto& z : carte.zones) delier(z.fiche_id, fiche_id);
  for (auto& ch : carte.chemins) delier(ch.fiche_id, fiche_id);
  for (auto& r : carte.reperes) delier(r.fiche_id, fiche_id);
  for (auto& p : carte.propositions)
    if (auto* r = std::get_if<carte_monde::PropositionRepere>(&p)) delier(r->repere.fiche_id, fiche_id);
}

}  // namespace

tl::expected<NouvelleFicheLore, std::string> lire_nouvelle_fiche(const json::Json& j) {
  json::Champs ch(j, {"genre", "nom"});
  NouvelleFicheLore f;
  f.genre = lire_genre_lore(ch.texte("genre"));
  f.nom = ch.texte("nom");
  return nommer_refus(ch.fin(std::move(f)), "NouvelleFicheLore");
}

// The path depends on the form of the body: "/champs" in an object, "/2" in an array, since champs
// is the third name in the list of lire_changement_lore, counted from zero. Moving that name means
// changing the index here.
json::Doublons doublons_changement_lore(std::string_view chemin) {
  return chemin == "/champs" || chemin == "/2" ? json::Doublons::GarderDernier : json::Doublons::Marquer;
}

tl::expected<ChangementLore, std::string> lire_changement_lore(const json::Json& j) {
  json::Champs ch(j, {"nom", "resume", "champs", "secret", "couleur", "version"});
  ChangementLore c;
  c.nom = ch.texte("nom");
  c.resume = ch.texte("resume");
  if (const auto* champs = ch.objet("champs")) {
    for (const auto& [cle, valeur] : champs->items()) {
      if (!valeur.is_string()) {
        ch.refuser("« champs." + cle + " » doit être un texte");
        break;
      }
      c.champs[cle] = valeur.get<std::string>();
    }
  }
  c.secret = ch.texte("secret");
  c.couleur = ch.entier<std::uint8_t>("couleur");
  c.version = ch.texte("version");
  return nommer_refus(ch.fin(std::move(c)), "ChangementLore");
}

Resultat<std::string> nom_de_fiche_lore(std::string_view nom) {
  auto propre = nettoyer_champ(nom, NOM_MAX);
  if (propre.empty()) return Echec(Erreur::refuse("Donne un nom à ta fiche."));
  return propre;
}

Resultat<FicheLore> creer_fiche_lore(Connexion& c, std::int64_t manga_id, const NouvelleFicheLore& nouvelle) {
  TRY(lire_manga(c, manga_id));
  const auto nom = TRY(nom_de_fiche_lore(nouvelle.nom));
  // Counted before the insert, over sheets of all kinds in the manga.
  const auto couleur = TRY(couleur_suivante(c, "SELECT COUNT(*) FROM lore_fiche WHERE manga_id = ?1", manga_id));
  auto& st =
      c.preparer("INSERT INTO lore_fiche (manga_id, genre, nom, reponses, couleur) VALUES (?1, ?2, ?3, '{}', ?4)");
  st.bind(1, manga_id);
  st.bind(2, std::string(cle(nouvelle.genre)));
  st.bind(3, nom);
  st.bind(4, couleur);
  st.exec();
  // The connection remembers only its latest insert, so no other insert may come between exec and
  // this read.
  return lire_fiche_lore(c, c.getLastInsertRowid());
}

Resultat<FicheLore> changer_fiche_lore(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id,
                                       const ChangementLore& changement) {
  const auto genre = TRY(genre_de_fiche_lore(c, manga_id, fiche_id));
  const auto nom = TRY(nom_de_fiche_lore(changement.nom));
  // The sheet is read inside the write, so that no other writer comes between the check and it.
  PointDeReprise reprise(c);
  // Compares the version the screen read with the sheet as stored now. A mismatch returns before
  // valider(), so nothing is written.
  if (changement.version) TRY(verifier_version_de(changement.version, TRY(lire_fiche_lore(c, fiche_id))));
  Reponses gardees;
  // Walks the kind's questions, not the keys received, and the result replaces the whole column.
  // For a place, {"enjeu": "un pont", "climat": "sec", "sens": " "} keeps enjeu alone: climat is a
  // region's key and sens is blank once cleaned. A key left out of the request loses its stored
  // answer too.
  for (const auto& q : questions_du_genre(genre)) {
    const auto it = changement.champs.find(std::string(q.cle));
    if (it == changement.champs.end()) continue;
    if (auto texte = nettoyer_champ(it->second, TEXTE_MAX); !texte.empty())
      gardees[std::string(q.cle)] = std::move(texte);
  }
  auto& st =
      c.preparer("UPDATE lore_fiche SET nom = ?1, resume = ?2, reponses = ?3, secret = ?4, couleur = ?5 WHERE id = ?6");
  st.bind(1, nom);
  st.bind(2, nettoyer_champ(changement.resume, TEXTE_MAX));
  st.bind(3, reponses_en_json(gardees));
  st.bind(4, nettoyer_champ(changement.secret, TEXTE_MAX));
  // The body may carry 0 to 255; 13 is stored as 5, which couleur_lue gives back unchanged.
  st.bind(5, changement.couleur % 8);
  st.bind(6, fiche_id);
  st.exec();
  reprise.valider();
  // Read back rather than built from the request, so the caller gets the cleaned and cut texts,
  // with the version check of a later change working on the same stored values.
  return lire_fiche_lore(c, fiche_id);
}

Resultat<Univers> retirer_fiche_lore(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  // The DELETE below names only the id; this line is what keeps a sheet of another manga from
  // being removed.
  TRY(genre_de_fiche_lore(c, manga_id, fiche_id));
  {
    // The agent's tools may call this inside a transaction of their own.
    PointDeReprise t(c);
    auto& st = c.preparer("DELETE FROM lore_fiche WHERE id = ?1");
    st.bind(1, fiche_id);
    st.exec();
    // A map that does not read is left as stored rather than replaced by an empty one.
    if (auto carte = TRY(carte_monde::carte_a_modifier(c, manga_id))) {
      delier_carte(*carte, fiche_id);
      // A failure here returns before valider(), so the deletion is undone with it and the map
      // never keeps a pointer to a sheet that is gone.
      TRY(carte_monde::ecrire_carte_monde(c, manga_id, *carte));
    }
    t.valider();
  }
  return charger_univers(c, manga_id);
}

Resultat<std::int64_t> trouver_ou_creer_lieu(Connexion& c, std::int64_t manga_id, std::string_view nom) {
  // " Port " finds "PORT", but "Éden" and "éden" stay two places, as lower() leaves accented
  // letters alone. When several sheets match, the lowest id makes repeated calls answer the same
  // one.
  auto& st = c.preparer(
      "SELECT id FROM lore_fiche WHERE manga_id = ?1 AND genre = 'lieu' AND lower(trim(nom)) = lower(trim(?2)) "
      "ORDER BY id LIMIT 1");
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, std::string(nom));
  if (st.executeStep()) return lire_ligne_seule<std::int64_t>(st);
  st.reset();
  // Reached only when no sheet matched. Unlike creer_fiche_lore, it draws no colour and leaves the
  // other columns to the table's defaults.
  auto& ins = c.preparer("INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (?1, 'lieu', ?2)");
  ins.bind(1, manga_id);
  ins.bind(2, std::string(nom));
  ins.exec();
  return c.getLastInsertRowid();
}

}  // namespace zarn::univers
