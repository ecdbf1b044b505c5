#pragma once
// The result of a manuscript analysis: the files read, the chapters and scenes found, the
// entities, relations, facts, dated events and images. Plain values that the interface reviews
// and sends back. Every field that points to a chapter holds its position in `chapitres`,
// counted from 0.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/enumerations.hpp"

namespace zarn {

namespace manuscrit {

// What an uploaded file holds.
enum class GenreFichier : std::uint8_t { Recit, Script, Notes, Image };
// What an uploaded image is.
enum class GenreImageTrouvee : std::uint8_t { Planche, Carte, Croquis };

}  // namespace manuscrit

template <>
struct TableCles<manuscrit::GenreFichier> {
  static constexpr std::string_view nom = "genre_fichier";
  static constexpr std::array<std::string_view, 4> cles{"recit", "script", "notes", "image"};
};
template <>
struct TableCles<manuscrit::GenreImageTrouvee> {
  static constexpr std::string_view nom = "genre_image_trouvee";
  static constexpr std::array<std::string_view, 3> cles{"planche", "carte", "croquis"};
};

namespace manuscrit {

// Where something was found.
struct Passage {
  std::string fichier;
  std::optional<std::uint64_t> chapitre;
  std::string texte;  // a short excerpt

  bool operator==(const Passage&) const = default;
};

struct FichierLu {
  std::string nom;
  GenreFichier genre = GenreFichier::Recit;
  std::uint64_t mots = 0;
  // "import.probleme." and a reader's code when the file could not be read.
  std::optional<std::string> probleme;

  bool operator==(const FichierLu&) const = default;
};

// One scene of a found chapter (nothing to do with the scenes of a campaign).
struct Scene {
  std::string titre;
  std::string extrait;
  std::uint64_t mots = 0;

  bool operator==(const Scene&) const = default;
};

struct ChapitreTrouve {
  bool garder = true;
  std::optional<std::string> arc;
  std::string titre;
  std::string resume;
  std::vector<Scene> scenes;
  std::string fichier;
  std::uint64_t mots = 0;
  std::uint64_t dialogues = 0;

  bool operator==(const ChapitreTrouve&) const = default;
};

struct Entite {
  std::uint32_t id = 0;  // from 1, unique in the analysis
  bool garder = true;
  GenreEntite sorte = GenreEntite::Personnage;
  std::string nom;
  std::vector<std::string> alias;
  std::string description;
  std::uint64_t occurrences = 0;
  std::uint64_t repliques = 0;
  std::optional<std::uint64_t> premiere;
  Passage source;
  std::optional<std::string> doute;  // "rare", "genre_incertain" or "alias_ambigu"
  std::uint8_t confiance = 0;        // 0 to 100
  bool par_ia = false;

  bool operator==(const Entite&) const = default;
};

struct RelationTrouvee {
  bool garder = false;
  std::uint32_t de = 0;  // entity ids
  std::uint32_t vers = 0;
  std::string ton;     // a key of Ton, as plain text
  std::string nature;  // the label shown
  std::uint64_t fois = 0;
  std::optional<std::uint64_t> debut;
  Passage source;

  bool operator==(const RelationTrouvee&) const = default;
};

struct FaitTrouve {
  bool garder = false;
  ClasseFait classe = ClasseFait::Monde;
  std::string texte;
  Passage source;
  bool par_ia = false;

  bool operator==(const FaitTrouve&) const = default;
};

struct EvenementTrouve {
  bool garder = true;
  std::optional<std::int64_t> annee;
  std::string marqueur;
  std::string titre;
  std::optional<std::uint64_t> chapitre;
  Passage source;

  bool operator==(const EvenementTrouve&) const = default;
};

struct ImageTrouvee {
  bool garder = true;
  std::uint64_t fichier = 0;  // position among the uploaded files
  std::string nom;
  GenreImageTrouvee genre = GenreImageTrouvee::Planche;
  std::optional<std::uint64_t> chapitre;
  std::uint32_t largeur = 0;
  std::uint32_t hauteur = 0;
  std::string texte;

  bool operator==(const ImageTrouvee&) const = default;
};

struct Analyse {
  std::string titre;
  std::vector<FichierLu> fichiers;
  std::vector<ChapitreTrouve> chapitres;
  std::vector<Entite> entites;
  std::vector<RelationTrouvee> relations;
  std::vector<FaitTrouve> faits;
  std::vector<EvenementTrouve> evenements;
  std::vector<ImageTrouvee> images;

  bool operator==(const Analyse&) const = default;
};

// Same length in bytes and the same letters once ASCII letters are lower-cased: how the review
// compares names (accented letters stay distinct).
bool meme_nom_ascii(std::string_view a, std::string_view b);

// Merges the entity `absorbe` into `garde`: its names become aliases, its counts add up, the
// earliest chapter and a missing description are taken, and every relation moves to `garde`
// (loops dropped, one relation per pair, their counts added). Nothing when either is missing
// or they are the same.
void fusionner_entites(Analyse& analyse, std::uint32_t garde, std::uint32_t absorbe);

}  // namespace manuscrit

}  // namespace zarn
