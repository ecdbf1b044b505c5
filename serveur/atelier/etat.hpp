#pragma once
// The writing workshop's page: the story genre and format, the characters' hearts (the hero's
// four campaign fields read from their cells), the idea box with a filing suggestion for each
// idea still to file, the lore sheets and the genre answers. Every workshop write answers it,
// written again on the same locked connection.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/deversoir.hpp"
#include "types/atelier.hpp"
#include "types/enumerations.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class FormatAtelier : std::uint8_t { Manga, Roman, Scenario };
template <>
struct TableCles<FormatAtelier> {
  static constexpr std::string_view nom = "format";
  static constexpr std::array<std::string_view, 3> cles{"manga", "roman", "scenario"};
};

struct ReglageLu {
  std::string genre;  // the story genre, or the one the public gives, or empty
  FormatAtelier format = FormatAtelier::Manga;
};

struct CoeurLu {
  std::int64_t fiche_id = 0;
  std::string nom;
  std::string role;
  std::string desir, besoin_psy, besoin_moral, faiblesse, blessure, changement;
};

struct ReponseGenreLue {
  std::string genre;
  std::int64_t question = 0;
  std::string texte;
};

// {"genre","format"}
void champs_json(EcrivainJson& e, const ReglageLu& r);
// {"fiche_id","nom","role","desir","besoin_psy","besoin_moral","faiblesse","blessure","changement"}
void champs_json(EcrivainJson& e, const CoeurLu& k);
// [genre, question, texte]: an array, which the record mapping (objects only) does not write.
void ecrire_json(std::string& s, const ReponseGenreLue& r);

// The page but its box.
struct EtatAtelier {
  ReglageLu reglage;
  std::vector<CoeurLu> coeurs;  // the hero first, then by sheet id
  std::vector<IdNom> fiches;    // lore sheets of the universe, by name
  std::vector<ReponseGenreLue> reponses_genre;
};

// Introuvable when the project does not exist.
Resultat<EtatAtelier> charger_atelier(Connexion& c, std::int64_t manga_id);

// The whole page as JSON text: {"reglage","genre_suggere","coeurs","boite","fiches",
// "reponses_genre"}, the settings and each heart with its version last, "genre_suggere" always null, fiches and
// reponses_genre as arrays. The box (newest first, a filing suggestion for each idea not filed) is written as its rows
// are read: a long story's box holds tens of thousands of ideas, megabytes that neither records nor a document tree
// need to hold first. With a `deversoir`, the text leaves through it in pieces as it is written and the result is its
// last piece; an error comes before the first piece, except a database failure while the box is read.
Resultat<std::string> page_atelier(Connexion& c, std::int64_t manga_id, const Deversoir& deversoir = {});
// The page around its box, whose value `boite` writes: the whole page's list, or the counts of the
// workshop's page form (page.hpp).
void ecrire_page_atelier(std::string& s, const EtatAtelier& e, const std::function<void(std::string&)>& boite);

// shonen and kodomo give shonen, seinen gives seinen, shojo and josei give shojo.
std::optional<std::string_view> genre_atelier_du_public(std::optional<std::string_view> public_);

// A campaign answer as stored; empty when there is none.
Resultat<std::string> texte_case_campagne(Connexion& c, std::int64_t manga_id, std::string_view mission,
                                          std::int64_t question);

// One box row read back as its filing. `scene_jointe`: the idea's scene when it is one of the
// project's; `genre_fiche`: the genre of the idea's sheet when that sheet exists.
std::optional<PlaceAtelier> lire_place_boite(std::string_view place, std::string_view etape,
                                             std::optional<std::int64_t> fiche_id,
                                             std::optional<std::int64_t> scene_jointe,
                                             std::optional<std::string_view> genre_fiche, std::string_view statut);

// The box rows `st` steps through (the columns i.id, i.texte, i.cree_le, i.place, i.etape,
// i.fiche_id, the joined scene id, i.statut and the joined sheet's genre, in that order), each
// written as {"id","texte","cree_le","rangee","proposition"} and comma-separated: an idea not
// filed gets the classifier's suggestion, or null without a classifier.
void ecrire_idees_boite(SQLite::Statement& st, const ClasseurRangement* classeur, std::string& s);

// The project's character sheets (by id) and scenes (by rang, then id), as the classifiers and
// the coach take them.
Resultat<std::vector<IdNom>> lister_personnages_atelier(Connexion& c, std::int64_t manga_id);
Resultat<std::vector<IdNom>> lister_scenes_atelier(Connexion& c, std::int64_t manga_id);

}  // namespace zarn
