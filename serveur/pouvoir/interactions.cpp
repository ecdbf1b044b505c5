/*
 * Sets or clears how one power system meets another, then answers with the whole state loaded
 * again. Both systems are checked first; the optional version check and the write share a
 * savepoint. The pair is ordered: A to B and B to A are separate rows, and a call touches one of
 * them.
 */
#include "serveur/pouvoir/interactions.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "serveur/communs/version_lue.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/verifications.hpp"
#include "types/casse.hpp"
#include "types/pouvoir/corps.hpp"

namespace zarn {

namespace {

constexpr std::array<std::string_view, 4> CHAMPS_INTERACTION{"de", "vers", "nature", "note"};
constexpr json::FormeEnregistrement FORME_INTERACTION{"NouvelleInteraction", CHAMPS_INTERACTION, 0b111};

constexpr const char* SQL_EFFACER = "DELETE FROM pouvoir_interaction WHERE de = ?1 AND vers = ?2";
// ON CONFLICT needs a uniqueness constraint on (de, vers); with it, setting an existing pair
// replaces its nature and note in place.
constexpr const char* SQL_POSER =
    "INSERT INTO pouvoir_interaction (de, vers, nature, note) VALUES (?1, ?2, ?3, ?4)\n"
    "ON CONFLICT (de, vers) DO UPDATE SET nature = excluded.nature, note = excluded.note";

}  // namespace

json::Lu lire_valeur(const json::JsonOrdonne& valeur, NouvelleInteraction& n) {
  return json::lire_enregistrement(valeur, FORME_INTERACTION,
                                   [&](std::size_t rang, const json::JsonOrdonne& v) -> json::Lu {
                                     // The case numbers follow the order of CHAMPS_INTERACTION, so
                                     // change both together.
                                     switch (rang) {
                                       case 0: return json::lire_valeur(v, n.de);
                                       case 1: return json::lire_valeur(v, n.vers);
                                       case 2: return json::lire_cle_souple(v, n.nature);
                                       default: return json::lire_valeur(v, n.note);
                                     }
                                   });
}

Resultat<EtatPouvoir> poser_interaction(Connexion& c, std::int64_t manga_id, const NouvelleInteraction& n,
                                        const std::optional<std::string>& version) {
  TRY(verifier_systeme(c, manga_id, n.de));
  TRY(verifier_systeme(c, manga_id, n.vers));
  // Comes after the ownership checks, so a system of another manga paired with itself is still
  // answered as not found.
  if (n.de == n.vers) return Echec(Erreur::refuse("Un système ne se rencontre pas lui-même."));
  PointDeReprise reprise(c);
  // Without a version, the pair is overwritten or cleared whatever it holds now.
  if (version) {
    const auto avant = TRY(charger_etat_pouvoir(c, manga_id));
    const auto i = std::find_if(avant.interactions.begin(), avant.interactions.end(),
                                [&](const Interaction& x) { return x.de == n.de && x.vers == n.vers; });
    if (i == avant.interactions.end()) return Echec(Erreur::change_ailleurs());
    TRY(verifier_version_de(version, *i));
  }
  const auto note = nettoyer_champ(n.note, NOTE_INTERACTION_MAX);
  // Judged on the cleaned note. Aucune with a remark left in it keeps a row, and clearing a pair
  // that has none changes nothing.
  if (n.nature == NatureInteraction::Aucune && note.empty()) {
    auto& st = c.preparer(SQL_EFFACER);
    st.bind(1, n.de);
    st.bind(2, n.vers);
    st.exec();
  } else {
    auto& st = c.preparer(SQL_POSER);
    st.bind(1, n.de);
    st.bind(2, n.vers);
    st.bind(3, std::string(cle(n.nature)));
    st.bind(4, note);
    st.exec();
  }
  reprise.valider();
  return charger_etat_pouvoir(c, manga_id);
}

}  // namespace zarn
