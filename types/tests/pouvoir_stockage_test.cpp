/*
 * Checks how power records travel between stored JSON text and memory. Two kinds of reader are
 * compared: the ones that load a row take ids from the columns and fall back to an empty record
 * when the text cannot be read, while the strict ones return an error message. The writers are
 * held to exact strings, since key order, escaping and null values are part of the stored form.
 * Several tests write a record and read it back to show that the two sides agree.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "types/pouvoir/arbre.hpp"
#include "types/pouvoir/elements.hpp"
#include "types/pouvoir/systeme.hpp"

namespace zarn {
namespace {

// The default record as a row with id 7 and name "Ki" loads it.
Systeme ligne_7() {
  // Also the expected result whenever the text is refused: the columns survive, everything else is
  // at its default.
  Systeme s;
  s.id = 7;
  s.nom = "Ki";
  return s;
}

// States an expectation as the default row plus the fields that the text must have brought, so any
// other change makes the comparison fail.
template <class F>
Systeme ligne_7_avec(F&& modifier) {
  Systeme s = ligne_7();
  modifier(s);
  return s;
}

TEST(SystemeDepuisLigne, TextesStockesVersEnregistrement) {
  struct Cas {
    std::string nom;
    std::string donnees;
    Systeme attendu;
  };
  // Two outcomes must be kept apart. A soft mistake, such as an unknown nature, resets that field
  // and keeps the others. A hard one, such as a color outside 0 to 255, a repeated known key, a
  // null text or bytes before or after the object, drops the whole text; "perdu" marks valid
  // values lost that way. A color in range is reduced modulo 6, so 13 becomes 1.
  const Cas cas[] = {
      {"défaut de la colonne", "{}", ligne_7()},
      {"pas du JSON", "magie", ligne_7()},
      {"vide", "", ligne_7()},
      {"tronqué", R"({"id":1,"nom":"x","resume":"long)", ligne_7()},
      {"couleur modulo 6", R"({"id":0,"nom":"x","couleur":13})", ligne_7_avec([](Systeme& s) { s.couleur = 1; })},
      {"couleur 300", R"({"id":0,"nom":"x","couleur":300,"resume":"perdu"})", ligne_7()},
      {"couleur -1", R"({"id":0,"nom":"x","couleur":-1})", ligne_7()},
      {"couleur fractionnaire", R"({"id":0,"nom":"x","couleur":1.0})", ligne_7()},
      {"énumérations souples", R"({"id":0,"nom":"x","nature":"Magie","durete":"souple","schema":"cercle"})", ligne_7()},
      {"nature inconnue", R"({"id":0,"nom":"x","nature":"feu","schema":"roue"})",
       ligne_7_avec([](Systeme& s) { s.schema = SchemaSysteme::Roue; })},
      {"accès souples, répétés", R"({"id":0,"nom":"x","acces":["inne","objet","xyz","objet"]})",
       ligne_7_avec([](Systeme& s) {
         // An unknown access is not skipped: "xyz" turns into Inne in its own place. Order and
         // repeats are kept.
         s.acces = {Acces::Inne, Acces::Objet, Acces::Inne, Acces::Objet};
       })},
      {"cadre qui n'est pas une clé", R"({"id":0,"nom":"x","resume":"perdu","embleme":{"cadre":"triangle"}})",
       ligne_7()},
      {"nom en double", R"({"id":0,"nom":"x","nom":"y","resume":"perdu"})", ligne_7()},
      {"clé inconnue en double, ignorée", R"({"id":0,"nom":"x","note":1,"note":2,"resume":"gardé"})",
       ligne_7_avec([](Systeme& s) { s.resume = "gardé"; })},
      {"les colonnes gagnent", R"({"id":0,"nom":"Autre nom","effet":"vole"})",
       ligne_7_avec([](Systeme& s) { s.effet = "vole"; })},
      {"palier sans nom", R"({"id":0,"nom":"x","paliers":[{"condition":"jeûner"}]})", ligne_7()},
      {"palier avec nom seul", R"({"id":0,"nom":"x","paliers":[{"nom":"Éveil"},["Maître","dix ans"]]})",
       ligne_7_avec([](Systeme& s) {
         // A tier may be an object or an array holding the name and then the condition. The
         // condition may be left out; the row above shows that lacking the name refuses the whole
         // text.
         s.paliers = {{"Éveil", ""}, {"Maître", "dix ans"}};
       })},
      {"clé inconnue ignorée", R"({"note":[1,{"a":[]},2.5],"id":0,"nom":"x","impact":"fort"})",
       ligne_7_avec([](Systeme& s) { s.impact = "fort"; })},
      {"forme tableau", R"([3,"x"])", ligne_7()},
      {"forme tableau sans nom", "[3]", ligne_7()},
      {"forme tableau trop longue",
       R"([3,"x","autre","melange",[],0,"flux","","","","","","","","","",false,[],null,{},1])", ligne_7()},
      {"texte null", R"({"id":0,"nom":"x","resume":null})", ligne_7()},
      {"booléen en texte", R"({"id":0,"nom":"x","guide_fini":"oui"})", ligne_7()},
      {"texte après la valeur", R"({"id":0,"nom":"x","resume":"a"} {})", ligne_7()},
      {"marque d'ordre des octets", "\xEF\xBB\xBF{\"id\":0,\"nom\":\"x\",\"resume\":\"a\"}", ligne_7()},
      {"emblème en tableau", R"({"id":0,"nom":"x","embleme":["feu","#ff0000"],"lore_id":4})",
       ligne_7_avec([](Systeme& s) {
         // The array form fills the emblem from its first field on; frame, outline and image keep
         // their defaults.
         s.embleme.symbole = "feu";
         s.embleme.couleur = "#ff0000";
         s.lore_id = 4;
       })},
      {"clés triées (projet importé)",
       R"({"acces":["appris"],"canal":"le souffle","contre":"l'eau","cout":"la fatigue","couleur":2,"durete":"dure","effet":"brûle","embleme":{"cadre":"carre","contour":"double","couleur":"#112233","image":"","symbole":"flamme"},"guide_fini":true,"id":0,"impact":"guerres","limites":"une fois par jour","lore_id":null,"nature":"magie","nom":"x","paliers":[{"condition":"","nom":"Étincelle"}],"progression":"par l'effort","resume":"le feu intérieur","schema":"paliers","source":"le cœur"})",
       ligne_7_avec([](Systeme& s) {
         // The keys arrive in alphabetical order, not in declaration order, and nearly every field
         // has a value of its own, so a key that is skipped or mixed up with another shows here.
         s.nature = NatureSysteme::Magie;
         s.durete = Durete::Dure;
         s.acces = {Acces::Appris};
         s.couleur = 2;
         s.schema = SchemaSysteme::Paliers;
         s.resume = "le feu intérieur";
         s.source = "le cœur";
         s.canal = "le souffle";
         s.effet = "brûle";
         s.cout = "la fatigue";
         s.limites = "une fois par jour";
         s.contre = "l'eau";
         s.progression = "par l'effort";
         s.impact = "guerres";
         s.guide_fini = true;
         s.paliers = {{"Étincelle", ""}};
         s.embleme = Embleme{"flamme", "#112233", CadreEmbleme::Carre, ContourEmbleme::Double, ""};
       })},
  };
  // The id and name always come from the arguments, which is why texts holding id 0, id 3 or
  // "Autre nom" still give 7 and "Ki".
  for (const auto& c : cas) EXPECT_EQ(systeme_depuis_ligne(7, "Ki", c.donnees), c.attendu) << c.nom;
}

TEST(SystemeJson, EcritCompactDansLOrdreEtSeRelit) {
  Systeme s;
  // A negative id must pass through unchanged.
  s.id = -3;
  s.nom = "Souffle \"vif\"";
  s.nature = NatureSysteme::Pacte;
  s.durete = Durete::Douce;
  // The repeat is deliberate: accesses are a list, not a set, and must come back twice.
  s.acces = {Acces::Contrat, Acces::Contrat};
  s.couleur = 5;
  s.resume = "ligne 1\nligne 2";
  s.cout = "\x01";
  s.paliers = {{"Un", "a/b"}};
  s.lore_id = 12;
  s.embleme.symbole = "vent";
  const std::string texte = ecrire_systeme_json(s);
  // Compact text with the fields in declaration order; empty strings and defaults are written too,
  // not left out.
  EXPECT_EQ(texte,
            R"({"id":-3,"nom":"Souffle \"vif\"","nature":"pacte","durete":"douce","acces":["contrat","contrat"],)"
            R"("couleur":5,"schema":"flux","resume":"ligne 1\nligne 2","source":"","canal":"","effet":"",)"
            R"("cout":"\u0001","limites":"","contre":"","progression":"","impact":"","guide_fini":false,)"
            R"("paliers":[{"nom":"Un","condition":"a/b"}],"lore_id":12,)"
            R"("embleme":{"symbole":"vent","couleur":"","cadre":"rond","contour":"plein","image":""}})");
  // The value form (a created system's reply) is the same text.
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(s)), texte);
  // The strict reader must accept what the writer produced, escapes included, and give back an
  // equal record.
  auto relu = lire_systeme_json(texte);
  ASSERT_TRUE(relu.has_value()) << relu.error();
  EXPECT_EQ(*relu, s);

  // The array form: the values in field order, the missing ones at their defaults.
  Systeme court;
  court.id = 3;
  court.nom = "x";
  court.nature = NatureSysteme::Don;
  // Three values are enough because id and nom are the ones that must be present; a single value
  // is refused in the next test.
  EXPECT_EQ(lire_systeme_json(R"([3,"x","don"])").value(), court);
}

TEST(SystemeJson, RefusDuLecteur) {
  // raison is compared in full, so the wording of the messages is fixed as well as the refusal.
  struct Cas {
    std::string texte;
    std::string raison;
  };
  // The strict reader names the problem that the row reader hides behind an empty record. 256 is
  // the first integer that does not fit in an unsigned byte, and null is not accepted in place of
  // a text.
  const Cas cas[] = {
      {R"({"nom":"x"})", "missing field `id`"},
      {R"({"id":1,"nom":"x","nom":"y"})", "duplicate field `nom`"},
      {"[1]", "invalid length 1, expected struct Systeme with 20 elements"},
      {R"({"id":1,"nom":"x","embleme":{"cadre":"triangle"}})",
       "unknown variant `triangle`, expected one of `rond`, `carre`, `losange`, `bouclier`, `hexagone`, `aucun`"},
      {R"({"id":1,"nom":"x","couleur":256})", "invalid value: integer `256`, expected u8"},
      {R"({"id":1,"nom":null})", "invalid type: null, expected a string"},
      {R"("x")", "invalid type: string \"x\", expected struct Systeme"},
  };
  for (const auto& c : cas) {
    auto r = lire_systeme_json(c.texte);
    // Stops here if the text was accepted, because there would be no error to read on the next
    // line.
    ASSERT_FALSE(r.has_value()) << c.texte;
    EXPECT_EQ(r.error(), c.raison) << c.texte;
  }
}

TEST(EmblemeValeur, FormesEtCadresExacts) {
  // An absent key takes its default, so an empty object is a valid emblem. That differs from a
  // frame that is present but unknown, which fails below.
  EXPECT_EQ(lire_embleme(json::JsonOrdonne::object()), Embleme{});
  EXPECT_EQ(lire_embleme(json::JsonOrdonne::array({"a", "b"})),
            (Embleme{"a", "b", CadreEmbleme::Rond, ContourEmbleme::Plein, ""}));
  EXPECT_FALSE(lire_embleme(json::JsonOrdonne{{"cadre", "triangle"}}).has_value());
  EXPECT_EQ(lire_cadre("bouclier").value(), CadreEmbleme::Bouclier);
  // Frames and outlines must match exactly, capitals included, and fail with the list of accepted
  // names.
  EXPECT_EQ(lire_cadre("Rond").error(),
            "unknown variant `Rond`, expected one of `rond`, `carre`, `losange`, `bouclier`, `hexagone`, `aucun`");
  EXPECT_EQ(lire_contour("tirets").error(),
            "unknown variant `tirets`, expected one of `plein`, `double`, `pointille`, `aucun`");
  // Natures are read softly instead: the capital makes "Magie" unknown, and the answer is Autre
  // rather than an error.
  EXPECT_EQ(lire_nature("Magie"), NatureSysteme::Autre);
  EXPECT_EQ(lire_nature("don"), NatureSysteme::Don);
}

TEST(VisionDepuisTexte, LectureSouple) {
  struct Cas {
    std::string donnees;
    Vision attendu;
  };
  // An unknown relation such as "deux" falls back to PasEncore and the role is kept. A repeated
  // key, a number in place of a boolean or text after the object gives a default Vision, and
  // nothing read before the mistake is kept.
  const Cas cas[] = {
      {"pas du JSON", Vision{}},
      {"{}", Vision{}},
      {R"({"relation":"deux","role":"central"})", Vision{RelationPouvoirs::PasEncore, "central", "", "", false}},
      {R"({"relation":"meme","fini":true,"ton":"sombre"})", Vision{RelationPouvoirs::Meme, "", "", "sombre", true}},
      {R"(["plusieurs","r","t"])", Vision{RelationPouvoirs::Plusieurs, "r", "t", "", false}},
      {R"({"role":"a","role":"b"})", Vision{}},
      {R"({"fini":1})", Vision{}},
      {R"({"role":"a"}x)", Vision{}},
  };
  for (const auto& c : cas) EXPECT_EQ(vision_depuis_texte(c.donnees), c.attendu) << c.donnees;
  // The quote in the role makes the round trip depend on escaping.
  const Vision v{RelationPouvoirs::Distincts, "r\"", "t", "", true};
  EXPECT_EQ(ecrire_vision_json(v), R"({"relation":"distincts","role":"r\"","theme":"t","ton":"","fini":true})");
  EXPECT_EQ(vision_depuis_texte(ecrire_vision_json(v)), v);
}

TEST(ElementsDepuisLigne, TextesStockesVersEnregistrement) {
  // The empty record keeps the row's ids whatever the text says.
  EXPECT_EQ(branche_depuis_ligne(4, 2, "{}"), (Branche{4, 2, "", ""}));
  EXPECT_EQ(branche_depuis_ligne(4, 2, "feu"), (Branche{4, 2, "", ""}));
  // The text claims id and system 9, but the row's 4 and 2 are what count; the name and
  // description do come from the text.
  EXPECT_EQ(branche_depuis_ligne(4, 2, R"({"id":9,"systeme_id":9,"nom":"Feu","description":"chaud"})"),
            (Branche{4, 2, "Feu", "chaud"}));

  Technique t = technique_depuis_ligne(5, 2, R"({"id":0,"systeme_id":0,"nom":"Lame","palier":25,"vue_au":3})");
  EXPECT_EQ(t.palier, 25u);
  EXPECT_EQ(t.vue_au, 3);
  EXPECT_EQ(t.branche_id, std::nullopt);
  // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit integer can hold. It is not
  // clamped or wrapped: the record empties, and the name "Lame" goes with it. The negative tier
  // below does the same.
  EXPECT_EQ(technique_depuis_ligne(5, 2, R"({"id":0,"systeme_id":0,"nom":"Lame","palier":4294967296})"),
            (Technique{.id = 5, .systeme_id = 2}));
  EXPECT_EQ(technique_depuis_ligne(5, 2, R"({"id":0,"systeme_id":0,"nom":"Lame","palier":-1})"),
            (Technique{.id = 5, .systeme_id = 2}));

  // "regle" is not a known kind and becomes Loi while the text is kept; an absent kind gives Loi
  // too.
  EXPECT_EQ(regle_depuis_ligne(6, 2, R"({"id":0,"systeme_id":0,"texte":"Jamais deux fois","sorte":"regle"})").sorte,
            SorteRegle::Loi);
  EXPECT_EQ(regle_depuis_ligne(6, 2, R"({"id":0,"systeme_id":0,"texte":"x"})").sorte, SorteRegle::Loi);
  EXPECT_EQ(regle_depuis_ligne(6, 2, R"({"id":0,"systeme_id":0,"texte":"x","sorte":"interdit"})").sorte,
            SorteRegle::Interdit);
  // Lacking its text, the rule is emptied as a whole, so even the valid "interdit" goes back to
  // Loi.
  EXPECT_EQ(regle_depuis_ligne(6, 2, R"({"id":0,"systeme_id":0,"sorte":"interdit"})"),
            (Regle{6, 2, "", SorteRegle::Loi}));

  // The repeated technique 5 must survive, and the second rise has no reason in either form, which
  // reads as an empty string.
  const Utilisateur attendu{8, 2, 31, 4, 1, {{std::nullopt, 3, "un duel"}, {12, 4, ""}}, {5, 5}};
  const std::string objet =
      R"({"id":0,"systeme_id":0,"fiche_id":0,"branche_id":4,"palier":1,)"
      R"("montees":[{"chapitre":null,"palier":3,"raison":"un duel"},{"chapitre":12,"palier":4}],"techniques":[5,5]})";
  // Same record in array form, by position: three ids, branch, tier, rises, techniques. The zeros
  // at the front are replaced by the arguments 8, 2 and 31.
  const std::string tableau = R"([0,0,0,4,1,[[null,3,"un duel"],[12,4]],[5,5]])";
  EXPECT_EQ(utilisateur_depuis_ligne(8, 2, 31, objet), attendu);
  EXPECT_EQ(utilisateur_depuis_ligne(8, 2, 31, tableau), attendu);
  // A rise without its tier empties the whole user.
  EXPECT_EQ(utilisateur_depuis_ligne(8, 2, 31,
                                     R"({"id":0,"systeme_id":0,"fiche_id":0,"palier":2,"montees":[{"raison":"x"}]})"),
            (Utilisateur{.id = 8, .systeme_id = 2, .fiche_id = 31}));
}

TEST(ElementsDonnees, IdsAZeroEtOrdreDeDeclaration) {
  // The ids that the row's columns give back on reading are written as 0, so the text cannot
  // disagree with them: 41 and 4 do not appear.
  EXPECT_EQ(donnees_element(Regle{41, 4, "Jamais \"deux\" fois", SorteRegle::Interdit}),
            R"({"id":0,"systeme_id":0,"texte":"Jamais \"deux\" fois","sorte":"interdit"})");
  EXPECT_EQ(donnees_element(Branche{3, 4, "Feu", ""}), R"({"id":0,"systeme_id":0,"nom":"Feu","description":""})");
  // Links to other records are real data and are not zeroed: branch 3 and chapter 7 stay, and an
  // absent chapter is written as null rather than left out.
  EXPECT_EQ(donnees_element(Technique{9, 4, 3, "Lame", "coupe", "", "", 2, std::nullopt, 7}),
            R"({"id":0,"systeme_id":0,"branche_id":3,"nom":"Lame","effet":"coupe","cout":"","limite":"",)"
            R"("palier":2,"vue_au":null,"decide_au":7})");
  // The sheet id is zeroed too, being a column for users, while the chapter 12 and technique 9
  // inside the lists keep their values.
  EXPECT_EQ(donnees_element(Utilisateur{8, 4, 31, std::nullopt, 1, {{12, 3, "duel"}}, {9}}),
            R"({"id":0,"systeme_id":0,"fiche_id":0,"branche_id":null,"palier":1,)"
            R"("montees":[{"chapitre":12,"palier":3,"raison":"duel"}],"techniques":[9]})");
}

TEST(ElementRequete, GenreEtChamps) {
  // Reads into a variant with the strict reader; genre decides which alternative is built. Unlike
  // the row readers, it takes ids from the text, so systeme_id 4 is kept.
  const auto lire = [](const std::string& texte) { return json::lire_texte_en<Element>(texte); };
  auto regle = lire(R"({"genre":"regle","id":0,"systeme_id":4,"texte":"Rien de gratuit","sorte":"interdit"})");
  ASSERT_TRUE(regle.has_value()) << regle.error();
  EXPECT_EQ(std::get<Regle>(*regle), (Regle{0, 4, "Rien de gratuit", SorteRegle::Interdit}));
  // genre comes last here, so the reader cannot count on seeing it before the other keys.
  auto utilisateur = lire(R"({"systeme_id":4,"fiche_id":2,"id":0,"genre":"utilisateur"})");
  ASSERT_TRUE(utilisateur.has_value()) << utilisateur.error();
  EXPECT_EQ(std::get<Utilisateur>(*utilisateur).fiche_id, 2);
  EXPECT_EQ(lire(R"({"genre":"sort","id":0})").error(),
            "unknown variant `sort`, expected one of `branche`, `technique`, `utilisateur`, `regle`");
  EXPECT_EQ(lire(R"({"id":0,"systeme_id":4,"nom":"x"})").error(), "missing field `genre`");
  // Once the kind is known, the required fields of that kind apply, and the message names the
  // first one lacking.
  EXPECT_EQ(lire(R"({"genre":"branche","id":0,"systeme_id":4})").error(), "missing field `nom`");
}

TEST(ValeursPouvoir, ObjetDeTextesSeulement) {
  struct Cas {
    std::string texte;
    ValeursPouvoir attendu;
  };
  // One value that is not a text empties the whole map, even the good "a". A repeated key is
  // allowed here and the last value wins, so "b" gives "3", whereas a repeated key refuses a
  // system record.
  const Cas cas[] = {
      {"{}", {}},
      {R"({"b":"2","a":"1","b":"3"})", {{"a", "1"}, {"b", "3"}}},
      {R"({"a":"1","n":2})", {}},
      {R"(["a"])", {}},
      {R"({"a":"1"} x)", {}},
      {"", {}},
      {R"({"_origine":"branche","élan":"é","Zèle":"z","zèle":"y"})",
       {{"Zèle", "z"}, {"_origine", "branche"}, {"zèle", "y"}, {"élan", "é"}}},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_valeurs_pouvoir(c.texte), c.attendu) << c.texte;
  // Byte order of keys: capitals, then the underscore, then small letters, then accented ones.
  std::string ecrit;
  // Index 6 is the last row of the table above; a row inserted before it would make this check
  // write another map.
  ecrire_json(ecrit, lire_valeurs_pouvoir(cas[6].texte));
  EXPECT_EQ(ecrit, R"({"Zèle":"z","_origine":"branche","zèle":"y","élan":"é"})");
}

TEST(OptionsChamp, UneParLigne) {
  // Lines are trimmed and blank ones dropped, so leading feeds and stray carriage returns leave
  // just "mot".
  EXPECT_EQ(lire_options_champ("\n  mot \r\n\r"), std::vector<std::string>{"mot"});
  // A carriage return before the feed does not stay on "a", and the empty line between "b" and "c"
  // makes no option.
  EXPECT_EQ(lire_options_champ("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(lire_options_champ("").empty());
}

}  // namespace
}  // namespace zarn
