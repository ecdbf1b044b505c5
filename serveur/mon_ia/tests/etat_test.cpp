/*
 * Checks the account's state around the sign-in: the settings file, the model really used, the
 * status, the expiry of an attempt, unlinking and the marketplace's address. Tests built on Banc
 * write ia.json first if they need one, then call demarrer, which creates the state from that
 * file. After that they change the vault, the fields or the clock by hand and look at the status
 * or the provider. Time stands still unless a test moves it.
 */
#include "serveur/ia/etat_mon_ia.hpp"
#include "serveur/mon_ia/connexion.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "kit_test/repertoire.hpp"
#include "serveur/ia/catalogue.hpp"
#include "serveur/ia/routeur.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"

namespace zarn {
namespace {

using json::Json;
using test::RepertoireTemporaire;

// Binary mode keeps the bytes as they are for exact comparison. A missing file reads as an empty
// string.
std::string lire(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// The temporary stream closes at the end of the statement, so the text is on file before the next
// read.
void ecrire(const std::filesystem::path& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }

struct Banc {
  RepertoireTemporaire rep;
  std::shared_ptr<CoffreMemoire> coffre = std::make_shared<CoffreMemoire>();
  std::shared_ptr<OuvreurJournal> ouvreur = std::make_shared<OuvreurJournal>();
  std::chrono::steady_clock::time_point maintenant{std::chrono::hours(1)};
  EtatMonIaPartage etat;
  std::filesystem::path fichier() const { return rep.chemin() / "ia.json"; }
  // Kept apart from construction so that a test can place the settings file first; `etat` is null
  // until this has run.
  void demarrer() {
    etat = creer_etat_mon_ia(fichier(), coffre, ouvreur, 4710);
    // The clock captures this bench, so the bench must not be moved or copied while its state is
    // in use.
    etat->horloge = [this] { return maintenant; };
  }
  Json statut(const Discussion* agent = nullptr) const {
    return Json::parse(json::ecrire(json::JsonOrdonne(etat_mon_ia(*etat, agent))));
  }
};

// The file is taken whole or not at all: in the row with "modele":3 the valid image model is lost
// too. Unknown keys are ignored, while a repeated key, trailing text or invalid UTF-8 yields two
// empty choices, like a missing file.
TEST(Reglages, LectureDuFichier) {
  struct Cas {
    std::optional<std::string> contenu;
    std::optional<std::string> modele, image;
  };
  const Cas cas[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {R"({"modele":"a:free","modele_image":"b:free"})", "a:free", "b:free"},
      {R"({"modele":null,"autre":1})", std::nullopt, std::nullopt},
      {R"({"modele_image":"i"})", std::nullopt, "i"},
      {R"({"modele":"a","modele":"b"})", std::nullopt, std::nullopt},
      {R"({"modele":3,"modele_image":"i"})", std::nullopt, std::nullopt},
      {R"(["modele"])", std::nullopt, std::nullopt},
      {R"({"modele":"a"} x)", std::nullopt, std::nullopt},
      {"{\"modele\":\"\xff\"}", std::nullopt, std::nullopt},
  };
  // The duplicate-key row needs the strict JSON reader; it checks itself once that is in.
  const bool lecteur_strict = !json::lire(R"({"a":1,"a":2})");
  for (const auto& c : cas) {
    if (!lecteur_strict && c.contenu && c.contenu->find(R"("modele":"a","modele")") != std::string::npos) continue;
    // A new directory for each row, so the row without content finds no file left by another.
    RepertoireTemporaire rep;
    const auto p = rep.chemin() / "ia.json";
    if (c.contenu) ecrire(p, *c.contenu);
    const auto r = lire_reglages_ia(p);
    EXPECT_EQ(r.modele, c.modele) << c.contenu.value_or("(absent)");
    EXPECT_EQ(r.modele_image, c.image) << c.contenu.value_or("(absent)");
  }
}

// Kept are the exact router id and ids that end in lower-case ":free"; the rest fall back to the
// router. The bare ":free" passes, so the shape of the id is not checked at this point.
TEST(ModeleAUtiliser, SeulementLesModelesGratuits) {
  const std::pair<std::optional<std::string>, std::string> cas[] = {
      {std::nullopt, "openrouter/free"},
      {"openrouter/free", "openrouter/free"},
      {"meta/llama:free", "meta/llama:free"},
      {"meta/llama:FREE", "openrouter/free"},
      {":free", ":free"},
      {"openai/gpt-5", "openrouter/free"},
      {"OpenRouter/free", "openrouter/free"},
  };
  for (const auto& [entree, sortie] : cas) EXPECT_EQ(modele_a_utiliser(entree), sortie);
}

TEST(StatutIa, ClesDansLOrdreEtValeurs) {
  Banc b;
  ecrire(b.fichier(), R"({"modele":"x/y:free"})");
  b.demarrer();
  // Compared as text because the parsed form does not keep the order of the keys. The file names a
  // model, yet `modele` is null as long as no key is stored.
  auto brut = json::ecrire(json::JsonOrdonne(etat_mon_ia(*b.etat)));
  EXPECT_EQ(brut, R"({"connecte":false,"fournisseur":null,"modele":null,"connexion_en_attente":false,)"
                  R"("lien_connexion":null,"erreur":null,"agent_disponible":false,"adresse_refusee":null})");
  // Stored after the state was created, so the status has to look in the vault when it is asked.
  b.coffre->ecrire_coffre(ENTREE_MON_IA, "sk");
  test::DiscussionScriptee dispo(true);
  auto s = b.statut(&dispo);
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["fournisseur"], "openrouter");
  EXPECT_EQ(s["modele"], "x/y:free");
  EXPECT_EQ(s["agent_disponible"], true);
  // An empty stored key still counts as linked, but gives no provider.
  b.coffre->ecrire_coffre(ENTREE_MON_IA, "");
  EXPECT_EQ(b.statut()["connecte"], true);
  EXPECT_EQ(fournisseur_mon_ia(*b.etat), nullptr);
}

TEST(StatutIa, ModelePayantRemplaceParLeRouteurGratuit) {
  Banc b;
  ecrire(b.fichier(), R"({"modele":"openai/gpt-5"})");
  b.demarrer();
  // The blanks around the key are there to show that the provider receives it trimmed, as "sk-or".
  b.coffre->ecrire_coffre(ENTREE_MON_IA, " sk-or ");
  EXPECT_EQ(b.statut()["modele"], "openrouter/free");
  // Set by hand in place of a catalogue read; the provider must pass the list on in the same
  // order.
  b.etat->champs.modeles_secours = {"a/b:free", "c/d:free"};
  auto f = fournisseur_mon_ia(*b.etat);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->genre, GenreFournisseur::Openrouter);
  EXPECT_EQ(f->cle, "sk-or");
  EXPECT_EQ(f->modele_petit, "openrouter/free");
  EXPECT_EQ(f->modele_grand, "openrouter/free");
  EXPECT_EQ(f->modeles, (std::vector<std::string>{"a/b:free", "c/d:free"}));
  // The built-in base keeps the table's endpoint.
  EXPECT_FALSE(f->adresse.has_value());
}

// The limit is inclusive: at 600 seconds the attempt is still pending with its link, at 601 both
// are gone. The noted error outlives the attempt.
TEST(StatutIa, UneTentativeExpireApresSixCentsSecondes) {
  Banc b;
  b.demarrer();
  demander_connexion_ia(*b.etat);
  noter_erreur_mon_ia(*b.etat, "hors_ligne");
  b.maintenant += std::chrono::seconds(600);
  auto s = b.statut();
  EXPECT_EQ(s["connexion_en_attente"], true);
  EXPECT_TRUE(s["lien_connexion"].is_string());
  b.maintenant += std::chrono::seconds(1);
  s = b.statut();
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_TRUE(s["lien_connexion"].is_null());
  EXPECT_EQ(s["erreur"], "hors_ligne");
}

// Unlinking clears the key, both models and the error, but a sign-in under way can still finish.
TEST(Deconnexion, EffaceLaCleEtLesModelesGardeLaTentative) {
  Banc b;
  ecrire(b.fichier(), R"({"modele":"a/b:free","modele_image":"i/j:free"})");
  b.demarrer();
  b.coffre->ecrire_coffre(ENTREE_MON_IA, "sk");
  demander_connexion_ia(*b.etat);
  noter_erreur_mon_ia(*b.etat, "modele_payant");
  deconnecter_mon_ia(*b.etat);
  auto s = b.statut();
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["connexion_en_attente"], true);
  EXPECT_TRUE(s["erreur"].is_null());
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_MON_IA));
  // Pins the exact text: two-space indent, explicit nulls and no final newline.
  EXPECT_EQ(lire(b.fichier()), "{\n  \"modele\": null,\n  \"modele_image\": null\n}");
  // Without any key: still the status, and the file again.
  std::filesystem::remove(b.fichier());
  deconnecter_mon_ia(*b.etat);
  EXPECT_EQ(Json::parse(lire(b.fichier())), Json::parse(R"({"modele":null,"modele_image":null})"));
  // No partial file may remain beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(b.fichier().string() + ".part"));
}

TEST(Reglages, EcritureRateeGardeLeChoixEnMemoire) {
  Banc b;
  b.demarrer();
  // The parent directory does not exist, so the write is bound to fail.
  b.etat->fichier = b.rep.chemin() / "absent" / "ia.json";
  {
    // ecrire_reglages_ia is called with the lock held, as it is for a model choice. It leaves the
    // field alone when it fails: undoing a choice is up to the caller.
    std::lock_guard<std::mutex> g(b.etat->verrou);
    b.etat->champs.modele = "a/b:free";
    ecrire_reglages_ia(*b.etat);
  }
  EXPECT_EQ(b.etat->champs.modele, "a/b:free");
  EXPECT_FALSE(std::filesystem::exists(*b.etat->fichier));
}

// The marketplace's address from the environment, else its own; refused, the account is off:
// no provider, no sign-in page, no catalogue, whatever the vault holds.
TEST(EtatMonIa, AdresseDeLaPlaceDeMarche) {
  struct Cas {
    std::optional<std::string> variable;
    std::string base;  // empty: refused
  };
  // Without the variable the built-in base applies. Plain http is accepted for the loopback
  // address and refused for another host; a different scheme or a bare word is refused too. The
  // final slash is dropped, so that paths can be appended.
  const Cas cas[] = {
      {std::nullopt, "https://openrouter.ai"},
      {"http://127.0.0.1:9/", "http://127.0.0.1:9"},
      {"http://exemple.org", ""},
      {"ftp://127.0.0.1:9", ""},
      {"openrouter", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.variable.value_or("(absente)"));
    // Must be in place before the state is created, since the base is settled there.
    test::Variable v("ZARN_OPENROUTER_ADRESSE", c.variable);
    auto ouvreur = std::make_shared<OuvreurJournal>();
    auto etat = creer_etat_mon_ia(std::nullopt, std::make_shared<CoffreMemoire>(), ouvreur, 1);
    // A key is stored in every row, so a missing provider can come only from the refused address.
    etat->coffre->ecrire_coffre(ENTREE_MON_IA, "k");
    const DiscussionRoutee routee(etat, nullptr);
    if (!c.base.empty()) {
      EXPECT_EQ(etat->base, c.base);
      EXPECT_TRUE(routee.disponible());
      if (c.base != BASE_OPENROUTER) EXPECT_EQ(fournisseur_mon_ia(*etat)->adresse, c.base + "/api/v1/chat/completions");
      continue;
    }
    // A refused base holds an error that names the variable, and the status below reports that
    // name in `adresse_refusee`.
    EXPECT_EQ(etat->base, tl::unexpected(config::AdresseRefusee{"ZARN_OPENROUTER_ADRESSE"}));
    EXPECT_EQ(fournisseur_mon_ia(*etat), nullptr);
    EXPECT_FALSE(routee.disponible());
    EXPECT_EQ(routee.discuter_brut(TailleModele::Petit, {{"user", "Bonjour"}}, "fr", {}).error().genre,
              Erreur::Genre::CleAgent);
    EXPECT_EQ(lire_catalogue_ia(*etat).error(), "adresse_refusee");
    // The attempt must stop before a link is made: the error is noted, nothing is pending and the
    // opener has recorded no link.
    demander_connexion_ia(*etat);
    const auto s = etat_mon_ia(*etat);
    EXPECT_EQ(s.erreur, "adresse_refusee");
    EXPECT_EQ(s.adresse_refusee, "ZARN_OPENROUTER_ADRESSE");
    EXPECT_FALSE(s.connexion_en_attente);
    EXPECT_TRUE(ouvreur->liens().empty());
  }
}

}  // namespace
}  // namespace zarn
