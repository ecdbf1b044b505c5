#pragma once
// The reading of a link between two characters: the model says what it understands of the link,
// how it evolves and what makes it strong, from both sheets' ideas (newest first, within a
// budget) and the link's chapter states.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serveur/communs/texte_borne.hpp"
#include "serveur/idees/listes.hpp"
#include "serveur/lectures/lecture_modele.hpp"
#include "serveur/personnages/relations.hpp"

namespace zarn {

// One state of the link made ready for the message.
struct LigneEtat {
  std::string chapitre;  // the chapter's label
  std::string nature;
  std::string detail;
  Ton ton = Ton::Neutre;
  bool rompue = false;
  std::int64_t id = 0;
  std::int64_t chapitre_id = 0;
};

struct DonneesLien {
  Relation relation;
  FicheEtIdees de;
  FicheEtIdees vers;
  std::optional<std::string> naissance;  // the birth chapter's label; none: from the start
  std::vector<LigneEtat> etats;          // in story order
};

extern const std::string_view TACHE_LIEN;

// "Arc — Chapitre"; empty for a chapter that is not among the arcs.
std::string libelle_chapitre(const std::vector<ArcLu>& arcs, std::int64_t chapitre_id);

// Introuvable for a link that is not the manga's, or an end that cannot be loaded.
Resultat<DonneesLien> charger_lien_agent(Connexion& c, std::int64_t manga_id, std::int64_t relation_id);

// One end's section: its name, then its ideas newest first within 4000 characters, each cut to
// 280, and the count of those left out.
void ecrire_fiche_bornee(std::string& message, const FicheEtIdees& fiche);

std::string texte_lien(std::string_view profil, const DonneesLien& d);

Resultat<TexteProposes> lire_lien(const EtatServeur& etat, std::int64_t manga_id, std::int64_t relation_id,
                                  std::string_view langue);

}  // namespace zarn
