#pragma once
// The world of one manga as every universe answer carries it, and as the agent's context reads
// it: lore sheets, links, eras, events, the map, the map pictures, the questionnaire answers and
// the consistency hints computed over all of it.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "serveur/carte_monde/document.hpp"
#include "serveur/carte_monde/images.hpp"
#include "serveur/univers/genres.hpp"

namespace zarn::univers {

// Question key to answer, in byte order of the keys.
using Reponses = std::map<std::string, std::string>;

struct FicheLore {
  std::int64_t id = 0;
  GenreLore genre = GenreLore::Lieu;
  std::string nom;
  std::string resume;
  Reponses champs;
  std::string secret;        // known to the author only
  std::uint8_t couleur = 0;  // 0 to 7
};

struct LienLore {
  std::int64_t id = 0;
  std::int64_t de = 0;
  std::int64_t vers = 0;
  NatureLien nature = NatureLien::Autre;
  std::optional<std::int64_t> debut;
  std::optional<std::int64_t> fin;
};

struct EreLore {
  std::int64_t id = 0;
  std::string nom;
  std::int64_t debut = 0;
  std::optional<std::int64_t> fin;  // none: until today
  std::uint8_t couleur = 0;
  std::string resume;
};

struct EvenementLore {
  std::int64_t id = 0;
  std::int64_t annee = 0;
  std::optional<std::int64_t> fin;
  std::string titre;
  std::optional<std::int64_t> fiche_id;
  std::string recit;   // as the world tells it
  std::string verite;  // what really happened
};

// The consistency hints, one record per kind, tagged by `sorte` in JSON.
struct SecretDevoile {
  std::int64_t fiche_id;
  std::string nom;
};
struct NomProche {
  std::int64_t fiche_id;
  std::string nom;
  std::string ecrit;
};
struct LienContradictoire {
  std::int64_t de, vers;
  std::array<std::string, 2> noms;
};
struct ControleReciproque {
  std::int64_t de, vers;
  std::array<std::string, 2> noms;
};
struct Boucle {
  std::int64_t fiche_id;
  std::vector<std::string> noms;
};
struct DeuxProprietaires {
  std::int64_t fiche_id;
  std::string objet;
  std::array<std::string, 2> noms;
};
struct Doublon {
  std::string nom;
};
struct EvenementDouble {
  std::string titre;
  std::array<std::int64_t, 2> annees;
};
struct EresChevauchees {
  std::array<std::string, 2> noms;
};
struct HorsEre {
  std::string titre;
  std::int64_t annee;
};
struct FinAvantDebut {
  std::string titre;
};
struct AvantFondation {
  std::int64_t fiche_id;
  std::string nom, titre;
  std::int64_t annee, fondation;
};
struct ApresMort {
  std::int64_t fiche_id;
  std::string nom, titre;
  std::int64_t annee, mort;
};
struct HorsRegion {
  std::int64_t fiche_id;
  std::string nom, region;
};
struct PlaceDeuxFois {
  std::int64_t fiche_id;
  std::string nom;
};
using Incoherence = std::variant<SecretDevoile, NomProche, LienContradictoire, ControleReciproque, Boucle,
                                 DeuxProprietaires, Doublon, EvenementDouble, EresChevauchees, HorsEre, FinAvantDebut,
                                 AvantFondation, ApresMort, HorsRegion, PlaceDeuxFois>;

struct Univers {
  std::vector<FicheLore> fiches;          // by kind text, then name without case, then id
  std::vector<LienLore> liens;            // by id
  std::vector<EreLore> eres;              // by first year, then id
  std::vector<EvenementLore> evenements;  // by year, then id
  carte_monde::CarteMonde carte;
  std::vector<carte_monde::ImageLore> images;
  Reponses monde;
  std::vector<Incoherence> incoherences;
};

}  // namespace zarn::univers
