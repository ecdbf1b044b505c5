// The replies of the project's screens on a small long story, through the real server, held to
// digests taken once: a read made narrower or a reply written another way must answer the same
// bytes (replies that gained their records' versions, types/version_lue.hpp, were checked to
// differ by those keys alone before their digests were taken again). The story is built by the long-story fixture with
// every count cut down; the times it stamps are set to one value, and a time a write stamps is masked in the reply. The
// no-break spaces of French punctuation are read as ordinary ones: the digests hold what the replies say, not which
// blank a sign was given.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "bench/histoire_longue.hpp"
#include "kit_test/espaces.hpp"
#include "kit_test/repertoire.hpp"
#include "noyau/base/base.hpp"
#include "noyau/empreinte.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "types/json.hpp"

namespace zarn {
namespace {

banc::ParametresHistoire histoire_reduite() {
  banc::ParametresHistoire p;
  p.parties = 3;
  p.arcs = 15;
  p.chapitres = 90;
  p.fiches = 40;
  p.idees = 2000;
  p.placements = 400;
  p.liens = 60;
  p.reponses = 150;
  p.cartes = 2;
  p.epingles = 20;
  return p;
}

banc::ParametresComplement complement_reduit() {
  banc::ParametresComplement p;
  p.faits = 1200;  // one names the obsidian blade
  p.discussions = 300;
  p.mots_discussion = 60;
  p.mots_resume = 30;
  p.boite = 60;
  p.seances = 4;
  p.idees_par_seance = 10;
  p.carnet = 12;
  p.scenes = 20;
  p.mots_scenes = 4000;
  p.lore = 30;
  p.systemes = 3;
  p.utilisateurs = 10;
  p.arbre = 40;
  return p;
}

// Every column that the schema stamps with the current time by default, set to one instant.
void figer_horodatages(Connexion& c) {
  std::vector<std::string> tables;
  {
    SQLite::Statement st(c, "SELECT name FROM sqlite_schema WHERE type = 'table' AND sql LIKE '%strftime%'");
    while (st.executeStep()) tables.push_back(st.getColumn(0).getString());
  }
  for (const auto& table : tables) {
    SQLite::Statement colonnes(c, "SELECT name FROM pragma_table_info(?1) WHERE dflt_value LIKE '%strftime%'");
    colonnes.bind(1, table);
    while (colonnes.executeStep())
      c.exec("UPDATE \"" + table + "\" SET \"" + colonnes.getColumn(0).getString() + "\" = '2025-03-04T05:06:07Z'");
  }
}

// What a write stamps now, and the search's own duration, masked.
std::string masquer(std::string corps) {
  static const std::regex maintenant(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  static const std::regex duree(R"("ms":[0-9.eE+-]+)");
  corps = std::regex_replace(corps, duree, R"("ms":0)");
  return std::regex_replace(corps, maintenant, "2025-03-04T05:06:07Z");
}

struct Ids {
  std::int64_t manga = 0, personnage = 0, fiche = 0, chapitre = 0, arc = 0, partie = 0, carnet = 0, rangee = 0;
};

struct Appel {
  const char* nom;
  const char* methode;
  std::string chemin;
  std::string corps;
  const char* empreinte;
};

TEST(ReponsesIdentiques, LesRepliesDesEcransNeChangentPasDUnOctet) {
  test::RepertoireTemporaire dossier;
  auto base = ouvrir_base(dossier.chemin());
  ASSERT_TRUE(base) << debug_erreur(base.error());
  Ids ids;
  auto rempli = avec_base(*base, [&](Connexion& c) -> Resultat<void> {
    const auto h = TRY(banc::remplir_histoire_longue(c, histoire_reduite()));
    TRY(banc::completer_projet(c, h, complement_reduit()));
    figer_horodatages(c);
    ids.manga = h.manga_id;
    ids.personnage = h.personnages[7];
    ids.fiche = h.fiches[4];
    ids.chapitre = h.chapitres[h.chapitres.size() / 3];
    ids.arc = h.arcs[5];
    ids.partie = h.parties[1];
    ids.carnet = c.execAndGet("SELECT id FROM idee WHERE manga_id = " + std::to_string(h.manga_id) +
                              " AND statut = 'carnet' AND seance_id IS NULL ORDER BY id DESC LIMIT 1")
                     .getInt64();
    ids.rangee = h.idees[12];
    return {};
  });
  ASSERT_TRUE(rempli) << debug_erreur(rempli.error());

  EtatServeur etat;
  etat.base = *base;
  test::ServeurEssai serveur(routeur_api(etat));
  const std::string m = "/api/mangas/" + std::to_string(ids.manga);
  const auto n = [](std::int64_t id) { return std::to_string(id); };
  // The workshop's settings go back with the version the page gave them, as the screen sends them.
  const auto reglage_lu =
      json::lire(serveur.envoyer(serveur.requete("GET", m + "/atelier")).corps).value()["reglage"]["version"];
  const std::vector<Appel> appels = {
      {"apercu", "GET", m, "", "8d33fb6e7d697e5b971b7125b375193a4491942135af89198b6a4b161d753b0e"},
      {"profil", "GET", m + "/profil", "", "68df387b01abdc7703e61101ab48ab2ce8cbca67431e63ab6f1451e863ec7688"},
      {"bord", "GET", m + "/bord", "", "56e3a29985d8d9231d22e0d710c1bd3e3480c734ffbcdb737a925de4d9f0ff73"},
      {"personnages", "GET", m + "/personnages", "",
       "770789a93b50858b0351e5b85f463d83beef397a023fc8ca9604f0163b80c702"},
      {"personnage", "GET", m + "/personnages/" + n(ids.personnage), "",
       "e0b8f760ae4814ae30c35742247ede1e3d99e0bae573389a058e8612b685e30d"},
      {"fiches", "GET", m + "/fiches", "", "7f073a93b7cf81b9d141df9210aee88a7d879b6b160fee89b870ee598767fc08"},
      {"fiche", "GET", m + "/fiches/" + n(ids.fiche), "",
       "44dc75a7208e0b6c5951f282c88b49f25cfab58ff659333acb93519f54b1ee9e"},
      {"idees", "GET", m + "/idees", "", "55147e00abc3a5735f7d75c28c693528bc351df677ff8f2b55d04b798f8d8f76"},
      {"reserve", "GET", m + "/reserve", "", "bd727c26d7635ef5f81ecbee7c4d92e8bdb58c5faf17acef772f0d606bb5d8f3"},
      {"page rangees", "GET", m + "/idees/page?liste=rangees", "",
       "d964e1cf5e58fa382ba4d135909282c6c70638ecfcb0e94aa0804be64c0944c8"},
      {"page rangees loin", "GET", m + "/idees/page?liste=rangees&debut=700&nombre=30", "",
       "235a2401204e9e7768a249f25ea6d7a3652a6df1ded5a8e8b45dd7a76a7f692f"},
      {"page rangees cherchee", "GET", m + "/idees/page?liste=rangees&cherche=Id%C3%A9e%2012", "",
       "6eaa8c9e28efce7c4955bb26f2ca291d02fa996e1f5fd0ed68ac027828a7bae9"},
      {"page fiche", "GET", m + "/idees/page?liste=fiche:" + n(ids.fiche), "",
       "d01bbd67d6a96e7ebbb8193cbfb5e65777296234282f98ce8f06fce98f3d9c46"},
      {"page reserve", "GET", m + "/idees/page?liste=reserve&debut=20", "",
       "68f0c684b660aaa0c782ec93542614a4bc36fee73244a5f1e26d4783c6dee99d"},
      {"resumes", "GET", m + "/resumes", "", "fc71c869cc20929d9dc5eaadbae5a9695a4d95e076946b048ba57a0174516e10"},
      {"histoire", "GET", m + "/histoire", "", "aa8e5586ed203926ae0eaa5fc15fa30ae67319a1d0fe93f983870d11e8ee5b0c"},
      {"monde", "GET", m + "/monde", "", "f4aff86f57451adc1eeee7b8ddb17284ac592603045058102503403b9a474a43"},
      {"niveau chapitre", "GET", m + "/niveau/chapitre/" + n(ids.chapitre), "",
       "e180aae395af39b215ab334d0248f051e74b3ece5915acfadaa6e369c1e616d7"},
      {"niveau arc", "GET", m + "/niveau/arc/" + n(ids.arc), "",
       "566f3e4c1c0aeee7539fe39f0da4365f55be2946ce2f0b73ecb85a9dc8e3e5c7"},
      {"niveau partie", "GET", m + "/niveau/partie/" + n(ids.partie), "",
       "1e59c2939c5a6fba7b904ee7702a6e621f532c0668321835f43434bb94c85bf2"},
      {"campagne", "GET", m + "/campagne?jour=2025-06-01", "",
       "40083bb6296d04bd9b5bc318a265aabd0651c3a622b508e2696fb58f4d92cc48"},
      {"scenes", "GET", m + "/scenes", "", "a5122fc377df7ea11d900798dd96198fef50a01297215ba0c20ecaa525b238e2"},
      {"atelier", "GET", m + "/atelier", "", "7cf7f41db7c12af5abb200d570845daf58dd8712904666c4ef9842baa3d80111"},
      {"atelier tovik", "GET", m + "/atelier/tovik", "",
       "5455af205408fb9f1396c99cded31f4279de09efdb0eaa2e8685dbb105112fb6"},
      {"univers", "GET", m + "/univers", "", "a700f1c8fcae6f9628431574350136f0d3f35de5b0969e00159282b083ca27d4"},
      {"pouvoir", "GET", m + "/pouvoir", "", "2b6dfb4e7ff6e46a8e131c53d8c46e2d72140dff5103648d47f8c839e7cabe61"},
      {"bible", "GET", m + "/bible", "", "38e3eb9955e0ce0a499f5b98bac5aa0234eb470d2962d7fe514d7cb2c0b54a3b"},
      {"discussions", "GET", m + "/discussions", "",
       "e15045d76ac8086b33108c1c48b6aed90f384519d763580b99d97bdf4832f56f"},
      {"cherche", "GET", m + "/cherche?q=sec", "", "6e15bdd71077e4ca8a19fc9d58def0645910548e8fba2c760504d5525bdf7cc9"},
      {"cherche obsidienne", "GET", m + "/cherche?q=obsidienne", "",
       "5921e02be21182f463b856eb7e480ed304c14ada7f01d8925c5a99145a0ba876"},
      {"agent", "GET", m + "/agent", "", "d58bea57b92bf3761ba1e2c2b8077cfde7d5aae652e1f94f2496cd23dee045a9"},
      // The writes that answer a whole page, in an order where each finds what it acts on.
      {"boite ajout", "POST", m + "/atelier/boite", R"({"texte":"Le talisman de Personnage 8 brille"})",
       "8ba03d575d328e24da763c8e2b9b4eebdcf6c2a2677f0b87856d86e70ddcb118"},
      {"boite rangement", "POST", m + "/atelier/boite/" + n(ids.carnet) + "/ranger",
       R"({"place":{"vers":"etape","cible":"etapes.combat"}})",
       "8cdffc002860fc6b964a7bc028822daf1b8241e2a0e45f3d6c25a78593573626"},
      {"boite reserve", "POST", m + "/atelier/boite/" + n(ids.rangee) + "/reserve", "{}",
       "e9142e2d1df6be5e0b1aa1b35c889c0c45ae04bf68a520a1e81ccd14c26c34be"},
      {"atelier reglage", "POST", m + "/atelier/reglage",
       R"({"genre":"seinen","format":"roman","version":)" + reglage_lu.dump() + "}",
       "ed96b07c98cf35878b0263982504a804a87f691f382f1dddf76a17a33b3b5f13"},
      {"bible ajout", "POST", m + "/bible", R"({"classe":"monde","texte":"Le port ferme à minuit."})",
       "683776707da38166fe368c09dcb3ea84f40b6ad64f5c8d8b3c8f5ba3c82a05eb"},
  };
  for (const auto& a : appels) {
    SCOPED_TRACE(a.nom);
    test::EntetesTest entetes;
    if (!a.corps.empty()) entetes.emplace_back("Content-Type", "application/json");
    const auto r = serveur.envoyer(serveur.requete(a.methode, a.chemin, a.corps, entetes));
    ASSERT_EQ(r.statut, 200) << r.corps.substr(0, 300);
    EXPECT_EQ(empreinte_hex(test::espaces_ordinaires(masquer(r.corps))), a.empreinte) << r.corps.size() << " octets";
  }
}

}  // namespace
}  // namespace zarn
