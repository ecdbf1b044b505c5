#pragma once
// Where an idea goes when the author files it: an existing sheet, a sheet named by the author
// (found by name, created when there is none), the reserve, or out of the material. The session
// filing and the typed answers of the guided path read it; the recap writes it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "types/json.hpp"
#include "types/json_champs.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class Vers : std::uint8_t { Fiche, NouvelleFiche, Reserve, Ecarter };
template <>
struct TableCles<Vers> {
  static constexpr std::string_view nom = "vers";
  static constexpr std::array<std::string_view, 4> cles{"fiche", "nouvelle_fiche", "reserve", "ecarter"};
};

// Tagged by "vers"; the members of the other choices are unused.
struct Rangement {
  Vers vers = Vers::Reserve;
  std::int64_t fiche_id = 0;                  // fiche
  GenreFiche genre = GenreFiche::Personnage;  // nouvelle_fiche
  std::string nom;                            // nouvelle_fiche, as typed
};

// {"vers": "fiche", "fiche_id": 7}, {"vers": "nouvelle_fiche", "genre": …, "nom": …},
// {"vers": "reserve"}, {"vers": "ecarter"}, or the same values as an array, tag first
// (["fiche", 7], ["ecarter"]). Tags are exact; other members are ignored.
tl::expected<Rangement, std::string> lire_rangement(const json::Json& valeur);
// "personnage" or "univers", or the one-member object {"personnage": null} / {"univers": null}.
tl::expected<GenreFiche, std::string> lire_genre_fiche(const json::Json& valeur);
// A record's required member read by those two readers; a refusal becomes the record's.
Rangement rangement_membre(json::Champs& champs, std::string_view cle);
GenreFiche genre_membre(json::Champs& champs, std::string_view cle);
// The object form: "vers", then the chosen variant's members in declaration order.
void champs_json(EcrivainJson& e, const Rangement& r);

// The manga's sheet of that genre whose name, trimmed and lower-cased (full Unicode, accents
// kept), equals the stored name lower-cased; the first in sheet order. None: a new sheet through
// ajouter_fiche, so it joins the caller's transaction.
Resultat<Fiche> fiche_par_nom(Connexion& c, std::int64_t manga_id, GenreFiche genre, std::string_view nom);

}  // namespace zarn
