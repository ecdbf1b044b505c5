#pragma once
// How well a phrase fits a stored name: a score from 0 to 100 on folded words, a pick among
// candidates at 30 or more (the first of equals, with a note saying so), and the lookups of
// sheets and ideas built on it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"

namespace zarn::commandes {

inline constexpr int SEUIL_RESSEMBLANCE = 30;

// Words of a folded query without stop words nor level words.
std::vector<std::string> mots_sans_vides(std::string_view plie);
// Words of a folded candidate without stop words (level words stay).
std::vector<std::string> mots_candidat(std::string_view plie);

// The query words prepared once for many candidates.
struct Requete {
  std::vector<std::string> mots;
  std::string jointe;  // the words joined by single spaces
  explicit Requete(std::vector<std::string> m);
};

int score_ressemblance(const Requete& requete, std::string_view candidat);
// The same on a candidate already folded with plier_texte.
int score_plie(const Requete& requete, std::string_view candidat_plie);
inline int score_ressemblance(const std::vector<std::string>& mots, std::string_view candidat) {
  return score_ressemblance(Requete(mots), candidat);
}

struct Candidat {
  std::int64_t id = 0;
  std::string_view texte;
};

struct Choisi {
  std::int64_t id = 0;
  std::size_t index = 0;  // in the candidate list
  std::optional<std::string> note;
};

// The first candidate with the best score, that score and how many share it; none without candidates.
struct Classement {
  std::size_t index = 0;
  int score = 0;
  std::size_t egaux = 0;
};
std::optional<Classement> classer(const Requete& requete, std::span<const Candidat> candidats);

// The best candidate scoring at least 30, the first of equals; "« q » : il y en a n, j'ai pris
// « x »." when several share the best score.
std::optional<Choisi> choisir_meilleur(std::string_view requete, std::span<const Candidat> candidats);

struct FicheTrouvee {
  Fiche fiche;
  std::optional<std::string> note;
};

// Refuses "Je ne trouve pas la fiche « {} »." when nothing scores 30.
Resultat<FicheTrouvee> trouver_fiche(const std::vector<Fiche>& fiches, std::string_view nom);
// The first sheet whose folded name is the folded name.
const Fiche* trouver_par_nom(const std::vector<Fiche>& fiches, std::string_view nom);
// "#12", "12" and "№12" by id; otherwise the best of the 2000 newest kept ideas.
Resultat<std::int64_t> trouver_idee(Connexion& c, std::int64_t manga_id, std::string_view reference);

// A whole signed decimal number fitting 64 bits (a lone sign is none).
std::optional<std::int64_t> entier_strict(std::string_view texte);

}  // namespace zarn::commandes
