// Saving and removing whole systems: the cleaning of every field, the lore link, the cascade.
#include "serveur/pouvoir/systemes.hpp"

#include <string>

#include <gtest/gtest.h>

#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_plantages.hpp"
#include "serveur/pouvoir/tests/pouvoir_outils.hpp"
#include "types/base64.hpp"
#include "types/image_svg.hpp"

namespace zarn::test {
namespace {

// Saves and removes whole systems and compares the stored record with the one expected after
// trimming, cutting and filtering. Most tests write to system 2 of manga 1 in a new database, then
// decode the stored JSON. Values that do not fit are cut, dropped or replaced by a default, while
// a blank name or a system of another manga is refused and changes nothing. The end covers what
// goes with a removed system and the helper that joins lines.
struct Systemes : BasePouvoir {
  Systemes() { sql(PROJET_COMPLET); }

  Resultat<EtatPouvoir> enregistrer(const Systeme& s, std::int64_t systeme_id = 2, std::int64_t manga_id = 1) const {
    return sous_verrou([&](Connexion& c) { return enregistrer_systeme(c, manga_id, systeme_id, s, std::nullopt); });
  }
  Systeme stocke(std::int64_t id) const {
    return *lire_systeme_json(ligne("SELECT donnees FROM pouvoir_systeme WHERE id = " + std::to_string(id)));
  }
};

// Counts repetitions, not bytes: 120 times "é" is 240 bytes.
std::string fois(std::string_view motif, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += motif;
  return s;
}

TEST(EnregistrerSysteme, NettoieChaqueChamp) {
  struct Cas {
    const char* quoi;
    Systeme donne;
    Systeme attendu;  // the record stored under id 2
  };
  // Both sides of a case start from the same small system, so each one spells out only what it
  // changes. An empty change means the plain system is expected.
  const auto avec = [](auto changer) {
    Systeme s{.id = 2, .nom = "Pactes"};
    changer(s);
    return s;
  };
  // Lengths count characters, and colours wrap: 255 is 42 times 6 plus 3, so 3. The id comes from
  // the path, not the body. A lore link to an entry of another kind, or to none, is dropped while
  // the save still succeeds.
  const Cas cas[] = {
      {"nom rogné", avec([](Systeme& s) { s.nom = " \t Pactes \n"; }), avec([](Systeme&) {})},
      {"130 caractères donnent 120", avec([](Systeme& s) { s.nom = fois("a", 130); }),
       avec([](Systeme& s) { s.nom = fois("a", 120); })},
      {"120 lettres accentuées (240 octets) gardées", avec([](Systeme& s) { s.nom = fois("é", 120); }),
       avec([](Systeme& s) { s.nom = fois("é", 120); })},
      {"couleur modulo 6", avec([](Systeme& s) { s.couleur = 255; }), avec([](Systeme& s) { s.couleur = 3; })},
      {"couleur 6", avec([](Systeme& s) { s.couleur = 6; }), avec([](Systeme& s) { s.couleur = 0; })},
      {"accès triés sans doublon", avec([](Systeme& s) {
         // Objet is given twice and out of order; the result has one of each, in a fixed order.
         s.acces = {Acces::Objet, Acces::Appris, Acces::Objet, Acces::Inne, Acces::Contrat};
       }),
       avec([](Systeme& s) {
         s.acces = {Acces::Appris, Acces::Contrat, Acces::Inne, Acces::Objet};
       })},
      {"centaines d'accès répétés", avec([](Systeme& s) {
         // 300 entries cycle through five values, 60 of each, and must come back as five.
         for (int i = 0; i < 300; ++i) s.acces.push_back(static_cast<Acces>(i % 5));
       }),
       avec([](Systeme& s) {
         s.acces = {Acces::Appris, Acces::Contrat, Acces::Heredite, Acces::Inne, Acces::Objet};
       })},
      {"dix paliers nommés, les blancs ne comptent pas", avec([](Systeme& s) {
         // The blank tier goes, and its condition with it. It takes no place among the ten: P1 to
         // P10 stay, and P11 and P12 are lost. If it counted, P10 would be missing too.
         s.paliers.push_back({"  ", "perdu"});
         for (int i = 1; i <= 12; ++i)
           s.paliers.push_back({" P" + std::to_string(i) + " ", i == 1 ? fois("c", 5000) : ""});
       }),
       avec([](Systeme& s) {
         for (int i = 1; i <= 10; ++i) s.paliers.push_back({"P" + std::to_string(i), i == 1 ? fois("c", 4000) : ""});
       })},
      {"textes rognés et coupés", avec([](Systeme& s) {
         s.resume = "  " + fois("r", 4500);
         s.cout = " \n\t ";
         s.impact = " fin ";
       }),
       avec([](Systeme& s) {
         s.resume = fois("r", 4000);
         s.impact = "fin";
       })},
      {"emblème nettoyé", avec([](Systeme& s) {
         // The symbol loses its angle brackets but keeps the letters between them. The colour is
         // trimmed with its case kept, and an image that is not a picture's data URL becomes
         // empty.
         s.embleme = {"feu<script>", " #A0b1C2 ", CadreEmbleme::Bouclier, ContourEmbleme::Aucun, "javascript:x"};
       }),
       avec([](Systeme& s) {
         s.embleme = {"feuscript", "#A0b1C2", CadreEmbleme::Bouclier, ContourEmbleme::Aucun, ""};
       })},
      {"image SVG de l'emblème nettoyée", avec([](Systeme& s) {
         s.embleme = {"", "", CadreEmbleme::Rond, ContourEmbleme::Plein,
                      "data:image/svg+xml;base64," +
                          base64_standard(R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="fetch('//x')">)s"
                                          R"s(<script>alert(1)</script><style>@import url(//x/a.css);</style>)s"
                                          R"s(<image href="https://x/b.png"/><circle r="4"/></svg>)s")};
       }),
       avec([](Systeme& s) {
         // The event attribute, the script, the style and the outside reference are gone; the
         // image element stays, without its href. The base64 is compared whole, so the rewritten
         // SVG must match byte for byte.
         s.embleme = {"", "", CadreEmbleme::Rond, ContourEmbleme::Plein,
                      "data:image/svg+xml;base64," +
                          base64_standard(R"(<svg xmlns="http://www.w3.org/2000/svg"><image/><circle r="4"/></svg>)")};
       })},
      {"l'id du chemin l'emporte", avec([](Systeme& s) { s.id = 99; }), avec([](Systeme&) {})},
      {"sorte de lore gardée", avec([](Systeme& s) { s.lore_id = 62; }), avec([](Systeme& s) { s.lore_id = 62; })},
      {"lore d'une autre sorte", avec([](Systeme& s) { s.lore_id = 63; }), avec([](Systeme&) {})},
      {"lore inconnu", avec([](Systeme& s) { s.lore_id = 999; }), avec([](Systeme&) {})},
  };
  for (const auto& c : cas) {
    Systemes b;
    auto etat = b.enregistrer(c.donne);
    ASSERT_TRUE(etat.has_value()) << c.quoi << " : " << debug_erreur(etat.error());
    EXPECT_EQ(b.stocke(2), c.attendu) << c.quoi;
    // The name is also held in its own column, which must follow the one in the JSON.
    EXPECT_EQ(b.ligne("SELECT nom FROM pouvoir_systeme WHERE id = 2"), c.attendu.nom) << c.quoi;
    // System 2 is the second of manga 1, and the returned state must show the record as stored,
    // not as sent.
    EXPECT_EQ(etat->systemes[1], c.attendu) << c.quoi;
  }
}

// An emblem's SVG picture is kept as drawing only, whatever drawing it would cost (the screens
// show it only as the bounded renderer draws it): the pictures that once ended the process and
// those that drown a browser are stored, cleaned, with the rest of the emblem.
TEST(EnregistrerSysteme, ImageDEmblemeGardeeCommeDessin) {
  std::vector<std::pair<std::string, std::string>> cas;
  for (auto& p : svg_plantages()) cas.emplace_back(p.nom, std::move(p.svg));
  cas.emplace_back("marqueurs en chaîne", svg_marqueurs_en_chaine());
  cas.emplace_back("découpes imbriquées", svg_decoupes_imbriquees());
  cas.emplace_back("avec un script", R"(<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script><g/></svg>)");
  for (const auto& [nom, svg] : cas) {
    SCOPED_TRACE(nom);
    const std::string image = "data:image/svg+xml;base64," + base64_standard(svg);
    // Each picture must fit the size limit first, so that the result depends on the rewriting
    // alone.
    ASSERT_LE(image.size(), IMAGE_EMBLEME_MAX);
    Systemes b;
    ASSERT_TRUE(b.enregistrer(
        Systeme{.nom = "Souffle", .embleme = {"feu", "#a0b1c2", CadreEmbleme::Rond, ContourEmbleme::Plein, image}}));
    const Embleme gardee = b.stocke(2).embleme;
    EXPECT_EQ(gardee.symbole, "feu");
    // The expected picture comes from assainir_svg itself: this test checks that its output is
    // what gets stored, whatever that output is. It must accept every picture here, since its
    // result is dereferenced.
    EXPECT_EQ(gardee.image, "data:image/svg+xml;base64," + base64_standard(*assainir_svg(svg)));
  }
}

TEST(EnregistrerSysteme, LoreDUnAutreMangaEtRefus) {
  Systemes b;
  b.sql("INSERT INTO lore_fiche (id, manga_id, genre, nom) VALUES (64, 2, 'magie', 'Ailleurs')");
  ASSERT_TRUE(b.enregistrer(Systeme{.nom = "P", .lore_id = 64}).has_value());
  // Entry 64 exists but belongs to manga 2, so the link is dropped and the rest is saved.
  EXPECT_EQ(b.stocke(2).lore_id, std::nullopt);

  const auto avant = b.ligne("SELECT nom, donnees FROM pouvoir_systeme WHERE id = 2");
  EXPECT_EQ(b.enregistrer(Systeme{.nom = " \t\n "}).error(), Erreur::refuse("Donne un nom à ton système."));
  // Another manga's system is not found, even with a blank name; the manga is checked with it.
  EXPECT_EQ(b.enregistrer(Systeme{.nom = " "}, 3).error(), Erreur::introuvable());
  EXPECT_EQ(b.enregistrer(Systeme{.nom = "X"}, 2, 2).error(), Erreur::introuvable());
  EXPECT_EQ(b.enregistrer(Systeme{.nom = "X"}, 2, 77).error(), Erreur::introuvable());
  // None of the four refused saves touched the row.
  EXPECT_EQ(b.ligne("SELECT nom, donnees FROM pouvoir_systeme WHERE id = 2"), avant);
}

TEST(RetirerSysteme, CascadeEtPropriete) {
  Systemes b;
  // Gives system 2 a fiche, so that something must survive the removal of system 1.
  b.sql("INSERT INTO pouvoir_fiche (id, systeme_id, nom) VALUES (143, 2, 'Du pacte')");
  // Either mismatch is enough: system 3 is not in manga 1, and system 1 is not in manga 2.
  EXPECT_EQ(b.sous_verrou([](Connexion& c) { return retirer_systeme(c, 1, 3); }).error(), Erreur::introuvable());
  EXPECT_EQ(b.sous_verrou([](Connexion& c) { return retirer_systeme(c, 2, 1); }).error(), Erreur::introuvable());
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_systeme"), 3);

  auto etat = b.sous_verrou([](Connexion& c) { return retirer_systeme(c, 1, 1); });
  ASSERT_TRUE(etat.has_value()) << debug_erreur(etat.error());
  ASSERT_EQ(etat->systemes.size(), 1u);
  EXPECT_TRUE(etat->interactions.empty());
  EXPECT_TRUE(etat->rubriques.empty());
  // The one left is 143, added above for system 2.
  EXPECT_EQ(etat->fiches.size(), 1u);
  for (const char* table : {"pouvoir_branche", "pouvoir_technique", "pouvoir_utilisateur", "pouvoir_regle",
                            "pouvoir_niveau", "pouvoir_rubrique", "pouvoir_champ", "pouvoir_porteur"})
    EXPECT_EQ(b.entier(std::string("SELECT count(*) FROM ") + table), 0) << table;
  // A pair goes when either end does: the one from 2 to 1 is gone although system 2 remains.
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_interaction"), 0);
  // Proposals without a system are left out of the count, as they do not hang on any system.
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_proposition WHERE systeme_id IS NOT NULL"), 0);
  EXPECT_EQ(b.sous_verrou([](Connexion& c) { return retirer_systeme(c, 1, 1); }).error(), Erreur::introuvable());
}

TEST(AjouterLigne, SautSeulementApresDuTexte) {
  struct Cas {
    std::string texte, ajout, attendu;
  };
  // The added text is trimmed, the existing text never is. Spaces alone do not count as text, so "
  // " gets no line break, while " une " gets one even when nothing is added.
  const Cas cas[] = {{"", "  limite  ", "limite"},
                     {"une", " deux ", "une\ndeux"},
                     {"   ", "deux", "   deux"},
                     {" une ", "", " une \n"}};
  for (const auto& c : cas) {
    // ajouter_ligne changes its first argument in place, so it works on a copy of the constant
    // case.
    std::string t = c.texte;
    ajouter_ligne(t, c.ajout);
    EXPECT_EQ(t, c.attendu) << c.texte;
  }
}

}  // namespace
}  // namespace zarn::test
