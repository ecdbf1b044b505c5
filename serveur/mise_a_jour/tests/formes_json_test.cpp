// The update replies' JSON: keys present only at some stages, nested records and nulls, the same
// bytes built as a value and written in one pass.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serveur/mise_a_jour/demandes.hpp"
#include "serveur/mise_a_jour/installeur.hpp"
#include "serveur/mise_a_jour/verification.hpp"

namespace zarn::maj {
namespace {

// Both renderings of one record sit beside the expected text, so a mismatch tells which of the two
// writers is off.
struct CasForme {
  std::string nom;
  std::string valeur;     // built as a value, then written
  std::string une_passe;  // written in one pass
  std::string attendu;
};

// Takes any record type that converts to JsonOrdonne and has a texte_json overload. Both texts are
// made while the table is being built, before the first comparison runs.
template <class R>
CasForme cas(std::string nom, const R& r, std::string attendu) {
  // The braces fill CasForme in declaration order. The four fields are all strings, so reordering
  // them in the struct would still compile but swap the texts.
  return {std::move(nom), json::ecrire(json::JsonOrdonne(r)), texte_json(r), std::move(attendu)};
}

TEST(FormesMiseAJour, OctetPourOctet) {
  using E = Installation::Etape;
  // The four empty fields at the end leave their keys out of the JSON altogether, while the
  // missing notes are written as null. The two kinds of absence must stay distinct.
  Annonce nue{"0.2.0", "https://zarn.example/page", std::nullopt, {}, {}, {}, {}};
  // Each optional field is filled except the package's own notes, which must come out as null
  // inside the nested record.
  Annonce complete{"0.3.0",
                   "https://zarn.example/p",
                   "notes",
                   "https://a.ex/z.apk",
                   "ab",
                   "release",
                   PaquetAnnonce{4, "0.1.0", "https://h.ex/4.zip", "cd", "c2ln", std::nullopt}};
  EtatMiseAJour etat{"0.1.6", true,        complete, false, true, false, PaquetTrouve{"0.1.6", 4, "n", true},
                     true,    std::nullopt};
  // The expected texts fix key order as well as values. Some records carry fields their stage must
  // hide: Lancee holds 7, 7 and a reason, yet only the stage is written.
  const std::vector<CasForme> table = {
      cas("rien", Installation{}, R"({"etape":"rien"})"),
      cas("téléchargement de taille connue", Installation{E::Telechargement, 5, 10, RaisonEchec::Reseau},
          R"({"etape":"telechargement","recu":5,"total":10})"),
      cas("téléchargement de taille inconnue", Installation{E::Telechargement, 0, std::nullopt, RaisonEchec::Reseau},
          R"({"etape":"telechargement","recu":0,"total":null})"),
      cas("lancée : ni reçu ni raison", Installation{E::Lancee, 7, 7, RaisonEchec::Empreinte}, R"({"etape":"lancee"})"),
      cas("échec et sa raison", Installation::echec(RaisonEchec::RienAInstaller),
          R"({"etape":"echec","raison":"rien_a_installer"})"),
      cas("rien de neuf", Nouveautes{}, R"({"quoi_de_neuf":null,"retour":false})"),
      cas("du neuf sans paquet ni notes", Nouveautes{QuoiDeNeuf{"0.2.0", std::nullopt, std::nullopt}, true},
          R"({"quoi_de_neuf":{"version":"0.2.0","paquet":null,"notes":null},"retour":true})"),
      cas("du neuf complet", Nouveautes{QuoiDeNeuf{"0.2.0", 3, "é\"\n"}, false},
          R"({"quoi_de_neuf":{"version":"0.2.0","paquet":3,"notes":"é\"\n"},"retour":false})"),
      cas("annonce sans installeur : clés absentes", nue,
          R"({"version":"0.2.0","lien":"https://zarn.example/page","notes":null})"),
      cas("état avec annonce complète et paquet", etat,
          R"({"actuelle":"0.1.6","configuree":true,"nouvelle":{"version":"0.3.0","lien":"https://zarn.example/p",)"
          R"("notes":"notes","apk":"https://a.ex/z.apk","sha256":"ab","signature":"release","paquet":{"numero":4,)"
          R"("apk_min":"0.1.0","zip":"https://h.ex/4.zip","sha256":"cd","sig":"c2ln","notes":null}},"echec":false,)"
          R"("installable":true,"prete":false,"paquet":{"version":"0.1.6","numero":4,"notes":"n","pret":true},)"
          R"("passage_release":true,"adresse_refusee":null})"),
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.nom);
    // Each writer is held to the literal text instead of to the other, so a mistake shared by both
    // still shows.
    EXPECT_EQ(c.valeur, c.attendu);
    EXPECT_EQ(c.une_passe, c.attendu);
  }
}

}  // namespace
}  // namespace zarn::maj
