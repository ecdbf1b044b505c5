// The voice of each character: four notes on how it speaks, one row per character sheet.
#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/atelier_structure/ecritures.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::size_t LONGUEUR_TEXTE = 4000;

constexpr const char* SQL_NOM_PERSONNAGE =
    "SELECT nom FROM fiche WHERE id = ?1 AND manga_id = ?2 AND genre = 'personnage'";
constexpr const char* SQL_VOIX =
    "INSERT INTO atelier_voix (fiche_id, manga_id, maniere, mots, tics, jamais)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)\n"
    "ON CONFLICT (fiche_id) DO UPDATE SET maniere = ?3, mots = ?4, tics = ?5, jamais = ?6";

}  // namespace

Resultat<std::string> lire_nom_personnage(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  auto& st = c.preparer(SQL_NOM_PERSONNAGE);
  const RemiseAZero raz(st);
  st.bind(1, fiche_id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  std::string nom = TRY(lire_ligne_seule<std::string>(st));
  return nom;
}

// A manga that does not exist has no character: the sheet test answers for it.
Resultat<EtatTovik> enregistrer_voix(Connexion& c, std::int64_t manga_id, const Voix& v) {
  TRY(lire_nom_personnage(c, manga_id, v.fiche_id));
  // A save over a record read before is checked and made in one write.
  PointDeReprise lue(c);
  TRY(verifier_version_tovik(c, manga_id, v));
  auto& st = c.preparer(SQL_VOIX);
  st.bind(1, v.fiche_id);
  st.bind(2, manga_id);
  st.bind(3, nettoyer_champ(v.maniere, LONGUEUR_TEXTE));
  st.bind(4, nettoyer_champ(v.mots, LONGUEUR_TEXTE));
  st.bind(5, nettoyer_champ(v.tics, LONGUEUR_TEXTE));
  st.bind(6, nettoyer_champ(v.jamais, LONGUEUR_TEXTE));
  st.exec();
  lue.valider();
  return charger_atelier_tovik(c, manga_id);
}

}  // namespace zarn
