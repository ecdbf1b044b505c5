#pragma once
// Fixture of the power-system, world and map tool tests: the story fixture "Cendres" with two
// power systems (branches, fields, powers and their holders), three lore sheets and a drawn map.
#include <cstdint>
#include <string>

#include "serveur/carte_monde/stockage.hpp"
#include "serveur/commandes/tests/commandes_outils.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/creation.hpp"
#include "serveur/pouvoir_libre/champs.hpp"
#include "serveur/pouvoir_libre/fiches.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"
#include "serveur/univers/fiches.hpp"

namespace zarn::test {

struct BasePouvoirMonde : BaseCommandes {
  std::int64_t souffle = 0, ombre = 0;           // systems "Arts du souffle", "Magie noire"
  std::int64_t vent = 0, tempete = 0, nuit = 0;  // branches: Vent › Tempête in souffle; Nuit in ombre
  std::int64_t regen = 0, rafale = 0,
               brise = 0;  // powers: Régénération (Rin, no branch), Rafale (Kai, Vent), Brise (Tempête)
  std::int64_t val_brule = 0, valombre = 0, phare = 0;  // lore sheets

  BasePouvoirMonde() {
    ok([&](Connexion& c) -> Resultat<bool> {
      souffle = TRY(creer_systeme(c, m, {"Arts du souffle", NatureSysteme::Autre})).id;
      ombre = TRY(creer_systeme(c, m, {"Magie noire", NatureSysteme::Magie})).id;
      vent = TRY(creer_rubrique(c, souffle, std::nullopt, "Vent", ""));
      tempete = TRY(creer_rubrique(c, souffle, vent, "Tempête", ""));
      nuit = TRY(creer_rubrique(c, ombre, std::nullopt, "Nuit", ""));
      TRY(ajouter_champ(c, souffle, "Niveau", GenreChamp::Jauge));
      TRY(ajouter_champ(c, souffle, "Paliers", GenreChamp::Liste));
      TRY(ajouter_champ(c, souffle, "Coût", GenreChamp::Texte));
      regen = TRY(creer_pouvoir(c, souffle, std::nullopt, "Régénération", rin));
      TRY(poser_porteurs(c, m, regen, {rin}));
      rafale = TRY(creer_pouvoir(c, souffle, vent, "Rafale", kai));
      TRY(poser_porteurs(c, m, rafale, {kai}));
      brise = TRY(creer_pouvoir(c, souffle, tempete, "Brise", std::nullopt));
      val_brule = TRY(univers::creer_fiche_lore(c, m, {univers::GenreLore::Region, "Val-Brûlé"})).id;
      valombre = TRY(univers::creer_fiche_lore(c, m, {univers::GenreLore::Lieu, "Valombre"})).id;
      phare = TRY(univers::creer_fiche_lore(c, m, {univers::GenreLore::Faction, "Ordre du Phare"})).id;
      carte_monde::CarteMonde carte;
      carte.zones.push_back(carte_monde::Zone{
          "Lac", std::nullopt, 0, carte_monde::Biome::Aucun, {{100, 100}, {300, 100}, {200, 400}}, {}});
      carte.zones.push_back(carte_monde::Zone{
          "Plaines", val_brule, 0, carte_monde::Biome::Aucun, {{600, 300}, {800, 300}, {700, 500}}, {}});
      carte_monde::Repere port;
      port.nom = "Port-Sombre";
      port.x = 900;
      port.y = 600;
      carte.reperes.push_back(port);
      carte.chemins.push_back(
          carte_monde::Chemin{carte_monde::GenreChemin::Route, "Route du sel", std::nullopt, {{0, 0}, {10, 10}}, {}});
      carte_monde::Etiquette mer;
      mer.texte = "Mer grise";
      carte.etiquettes.push_back(mer);
      TRY(carte_monde::enregistrer_carte_monde(c, m, carte));
      return true;
    });
    // Prix is the field whose key is "cout".
    sql("UPDATE pouvoir_champ SET nom = 'Prix' WHERE cle = 'cout' AND systeme_id = " + std::to_string(souffle));
  }

  std::string pouvoir(std::int64_t systeme) const {
    return "#/m/" + std::to_string(m) + "/pouvoir/" + std::to_string(systeme);
  }
  std::string univers_lien(const std::string& suite = "") const {
    return "#/m/" + std::to_string(m) + "/univers" + suite;
  }
  carte_monde::CarteMonde carte_lue() const {
    return ok([&](Connexion& c) { return carte_monde::charger_carte_monde(c, m); });
  }
};

// "nom | note | lien" of a tool, or the sentence the author reads.
inline std::string lancer_outil(const BaseCommandes& b, const std::string& arguments,
                                std::optional<std::int64_t> manga = {}) {
  auto r = b.outil(json::lire(arguments).value(), {}, manga);
  if (!r) return message_erreur(r.error()).message;
  return r->nom + " | " + r->note.value_or("-") + " | " + r->lien.value_or("-");
}

}  // namespace zarn::test
