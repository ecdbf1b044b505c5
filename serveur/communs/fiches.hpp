#pragma once
// Sheets and ideas: the two records nearly every screen and the agent share, their small
// vocabularies, their row readers and JSON forms, and the few operations everyone needs.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/enumerations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class GenreFiche : std::uint8_t { Personnage, Univers };
template <>
struct TableCles<GenreFiche> {
  static constexpr std::string_view nom = "genre_fiche";
  static constexpr std::array<std::string_view, 2> cles{"personnage", "univers"};
};

// Where an idea stands; a sheet only ever holds brouillon or canon.
enum class StatutIdee : std::uint8_t { Carnet, Propose, Brouillon, Canon, Reserve, Ecarte };
template <>
struct TableCles<StatutIdee> {
  static constexpr std::string_view nom = "statut_idee";
  static constexpr std::array<std::string_view, 6> cles{"carnet", "propose", "brouillon", "canon", "reserve", "ecarte"};
};

// Exact readers: the whole text, byte for byte.
inline std::optional<GenreFiche> genre_depuis_texte(std::string_view t) { return valeur_de_cle<GenreFiche>(t); }
inline std::optional<StatutIdee> lire_statut(std::string_view t) { return valeur_de_cle<StatutIdee>(t); }
inline std::optional<Origine> origine_depuis_texte(std::string_view t) { return valeur_de_cle<Origine>(t); }

// The SQL list of the kept statuses: only kept ideas are a character's material.
#define STATUTS_GARDES "('brouillon', 'canon')"

struct Fiche {
  std::int64_t id = 0;
  std::int64_t manga_id = 0;
  GenreFiche genre = GenreFiche::Personnage;
  std::string nom;
  StatutIdee statut = StatutIdee::Brouillon;
};

struct Idee {
  std::int64_t id = 0;
  std::int64_t manga_id = 0;
  std::string texte;
  Origine origine = Origine::Auteur;
  StatutIdee statut = StatutIdee::Brouillon;
  std::string cree_le;
  std::optional<std::int64_t> seance_id;
  std::optional<std::int64_t> fiche_id;
};

// The columns every reader of whole ideas selects, for lire_idee.
#define COLONNES_IDEE "id, manga_id, texte, origine, statut, cree_le, seance_id, fiche_id"

// Row readers find their columns by name, so any SELECT with those names feeds them. An unknown
// genre reads as univers and an unknown status as brouillon (sheet); an unknown origin as agent
// and an unknown status as propose (idea). A missing column or a NULL text is a database error.
Resultat<Fiche> lire_fiche(SQLite::Statement& ligne);
Resultat<Idee> lire_idee(SQLite::Statement& ligne);

// {"id","manga_id","genre","nom","statut"}
void champs_json(EcrivainJson& e, const Fiche& f);
// {"id","manga_id","texte","origine","statut","cree_le","seance_id","fiche_id"}
void champs_json(EcrivainJson& e, const Idee& i);

// By genre, then name, both in byte order; empty for an id that is no manga.
Resultat<std::vector<Fiche>> lister_fiches(Connexion& c, std::int64_t manga_id);
// Introuvable for a sheet that is not one of this manga.
Resultat<Fiche> charger_fiche(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);
// The trimmed name ("Le nom de la fiche est vide." when blank, before anything is read), then
// the manga, then the insert; the new sheet as read back.
Resultat<Fiche> ajouter_fiche(Connexion& c, std::int64_t manga_id, GenreFiche genre, std::string_view nom);
// The front-end route of the sheet's screen.
std::string lien_ecran_fiche(std::int64_t manga_id, const Fiche& fiche);
// Introuvable unless the idea is one of this manga.
Resultat<std::string> lire_texte_idee(Connexion& c, std::int64_t manga_id, std::int64_t idee_id);
// The stored status text, unparsed; Introuvable unless the idea is one of this manga.
Resultat<std::string> lire_statut_idee(Connexion& c, std::int64_t manga_id, std::int64_t idee_id);

}  // namespace zarn
