// The level page on one seeded story: the frame of each level with its neighbours across arcs
// and parts, which ideas each level shows, the link events, the characters concerned and the
// stars, the newest ideas when there are too many, and a fixed number of statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_test/compteur_requetes.hpp"
#include "serveur/carte_histoire/niveau.hpp"
#include "serveur/personnages/idees_squelette.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::BaseHistoire;

namespace {

// Manga 1, in story order:
//   part P1 "Avant": arc A1 "Départ" (c1 "Le port", c2 "La tempête")
//   arc A2 "Retour", top level (c3 "L'île")
//   part P2 "Après": arc A3 "Fin" (c4 "Le phare"), arc A4 "Vide" (no chapter)
//   part P3 "Seule" (no arc)
// Sheets: Rin, Kai, Mei (characters), Ville (universe). Ideas: i1 on c1 (Ville), i2 on A1
// (Rin), i3 on P1, i4 proposed on c1, i5 on c3 (Kai), i6 discarded on c2, i7 on P3. Links:
// Rin→Kai born at c1 and changed at c1; Kai→Mei without a start, broken at c2; Mei→Rin born at c4.
// Stars: plan on c2, combat on c3. c1 carries the mark "fini"; no stored cursor, so c2 is current.
struct Histoire {
  BaseHistoire b;
  std::int64_t m, p1, p2, p3, a1, a2, a3, a4, c1, c2, c3, c4;
  std::int64_t rin, kai, mei, ville;
  std::int64_t i1, i2, i3, i4, i5, i6, i7;

  Histoire() {
    m = b.manga("Essai");
    p1 = b.partie(m, 1, "Avant");
    p2 = b.partie(m, 3, "Après");
    p3 = b.partie(m, 4, "Seule");
    a1 = b.arc(m, 1, p1, "Départ");
    a2 = b.arc(m, 2, std::nullopt, "Retour");
    a3 = b.arc(m, 1, p2, "Fin");
    a4 = b.arc(m, 2, p2, "Vide");
    c1 = b.chapitre(a1, 1, "Le port");
    c2 = b.chapitre(a1, 2, "La tempête");
    c3 = b.chapitre(a2, 1, "L'île");
    c4 = b.chapitre(a3, 1, "Le phare");
    b.sql("UPDATE chapitre SET marque = 'fini', resume = 'Ils partent.' WHERE id = " + std::to_string(c1));
    b.sql("UPDATE partie SET resume = 'Le début.' WHERE id = " + std::to_string(p1));
    rin = b.fiche(m, "Rin");
    kai = b.fiche(m, "Kai");
    mei = b.fiche(m, "Mei");
    ville = b.fiche(m, "Ville", "univers");
    i1 = b.idee(m, "Le port est vide.", "brouillon", ville);
    i2 = b.idee(m, "Rin hésite.", "carnet", rin);
    i3 = b.idee(m, "Tout commence ici.", "reserve");
    i4 = b.idee(m, "Proposée.", "propose", kai);
    i5 = b.idee(m, "Kai trahit.", "canon", kai);
    i6 = b.idee(m, "Écartée.", "ecarte", mei);
    i7 = b.idee(m, "Une partie seule.", "brouillon");
    b.placer(i1, "chapitre_id", c1);
    b.placer(i2, "arc_id", a1);
    b.placer(i3, "partie_id", p1);
    b.placer(i4, "chapitre_id", c1);
    b.placer(i5, "chapitre_id", c3);
    b.placer(i6, "chapitre_id", c2);
    b.placer(i7, "partie_id", p3);
    b.etat(b.lien(m, rin, kai, c1, "sœurs"), c1, "rivales");
    const auto rupture = b.etat(b.lien(m, kai, mei, std::nullopt, "amis"), c2, "");
    b.sql("UPDATE relation_etat SET rompue = 1, ton = 'rival' WHERE id = " + std::to_string(rupture));
    b.lien(m, mei, rin, c4, "mentor");
    b.sql("UPDATE relation SET ton = 'amour' WHERE de = " + std::to_string(mei));
    b.sql("INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'etapes.plan', " + std::to_string(c2) +
          "), (1, 'etapes.combat', " + std::to_string(c3) + ")");
    // Another manga, whose elements no page of manga 1 may reach.
    const auto autre = b.manga("Autre");
    const auto ac = b.chapitre(b.arc(autre, 1, std::nullopt, "Ailleurs"), 1, "Loin");
    b.placer(b.idee(autre, "Ailleurs."), "chapitre_id", ac);
  }

  VueNiveau page(NiveauPlace n, std::int64_t id) const {
    auto v = b.faire([&](Connexion& c) { return charger_niveau(c, m, {n, id}); });
    if (!v) throw std::runtime_error(debug_erreur(v.error()));
    return *v;
  }
};

std::string texte(const Place& p) { return std::string(cle(p.niveau)).substr(0, 1) + std::to_string(p.id); }

std::string texte(const std::optional<RepereNiveau>& r) {
  if (!r) return "-";
  std::string s = texte(r->place) + ":" + r->titre;
  if (r->numero) s += "#" + std::to_string(*r->numero);
  if (r->etat) s += "/" + std::string(cle(*r->etat));
  return s;
}

std::string texte(const std::vector<RepereNiveau>& liste) {
  std::string s = "[";
  for (const auto& r : liste) s += (s.size() > 1 ? " " : "") + texte(std::optional<RepereNiveau>(r));
  return s + "]";
}

// The frame of a page in one line.
std::string cadre(const VueNiveau& v) {
  auto etat = [](const std::optional<EtatChapitre>& e) { return e ? std::string(cle(*e)) : std::string("-"); };
  return v.titre + " | partie " + texte(v.partie) + " | arc " + texte(v.arc) + " | n " +
         (v.numero ? std::to_string(*v.numero) : "-") + " " + etat(v.etat) + " " + etat(v.marque) +
         (v.courant ? " courant" : "") + " | arcs " + texte(v.arcs) + " | chapitres " + texte(v.chapitres) + " | " +
         texte(v.precedent) + " < > " + texte(v.suivant);
}

}  // namespace

TEST(Niveau, CadreEtVoisinsDeChaqueNiveau) {
  Histoire h;
  struct Cas {
    NiveauPlace niveau;
    std::int64_t id;
    std::string attendu;
  };
  const std::vector<Cas> cas{
      {NiveauPlace::Partie, h.p1,
       "Avant | partie - | arc - | n - - - | arcs [a1:Départ] | chapitres [c1:Le port#1/fini c2:La tempête#2/en_cours] "
       "| - < > p2:Après"},
      {NiveauPlace::Partie, h.p2,
       "Après | partie - | arc - | n - - - | arcs [a3:Fin a4:Vide] | chapitres [c4:Le phare#4/a_venir] "
       "| p1:Avant < > p3:Seule"},
      {NiveauPlace::Partie, h.p3, "Seule | partie - | arc - | n - - - | arcs [] | chapitres [] | p2:Après < > -"},
      // Arcs in story order across the whole manga: A1 (in P1), A2 (top), A3, A4 (in P2).
      {NiveauPlace::Arc, h.a1,
       "Départ | partie p1:Avant | arc - | n - - - | arcs [] | chapitres [c1:Le port#1/fini c2:La tempête#2/en_cours] "
       "| - < > a2:Retour"},
      {NiveauPlace::Arc, h.a2,
       "Retour | partie - | arc - | n - - - | arcs [] | chapitres [c3:L'île#3/fini] | a1:Départ < > a3:Fin"},
      {NiveauPlace::Arc, h.a4, "Vide | partie p2:Après | arc - | n - - - | arcs [] | chapitres [] | a3:Fin < > -"},
      // Chapters: neighbours across arcs and parts; the mark is the state.
      {NiveauPlace::Chapitre, h.c1,
       "Le port | partie p1:Avant | arc a1:Départ | n 1 fini fini | arcs [] | chapitres [] | - < > "
       "c2:La tempête#2/en_cours"},
      {NiveauPlace::Chapitre, h.c2,
       "La tempête | partie p1:Avant | arc a1:Départ | n 2 en_cours - courant | arcs [] | chapitres [] | "
       "c1:Le port#1/fini < > c3:L'île#3/fini"},
      {NiveauPlace::Chapitre, h.c3,
       "L'île | partie - | arc a2:Retour | n 3 fini - | arcs [] | chapitres [] | c2:La tempête#2/en_cours < > "
       "c4:Le phare#4/a_venir"},
      {NiveauPlace::Chapitre, h.c4,
       "Le phare | partie p2:Après | arc a3:Fin | n 4 a_venir - | arcs [] | chapitres [] | c3:L'île#3/fini < > -"},
  };
  for (const auto& c : cas) {
    const auto v = h.page(c.niveau, c.id);
    EXPECT_EQ(cadre(v), c.attendu);
    EXPECT_EQ(v.place, (Place{c.niveau, c.id}));
    EXPECT_EQ(v.total, 4u);
    EXPECT_EQ(v.fiches.size(), 4u) << "every sheet, whatever the element";
    EXPECT_EQ(v.manga.titre, "Essai");
  }
  EXPECT_EQ(h.page(NiveauPlace::Partie, h.p1).resume, "Le début.");
  EXPECT_EQ(h.page(NiveauPlace::Chapitre, h.c1).resume, "Ils partent.");
}

TEST(Niveau, IdeesPersonnagesLiensEtEtoilesDeChaqueNiveau) {
  Histoire h;
  struct Cas {
    NiveauPlace niveau;
    std::int64_t id;
    std::string idees;        // "id@place ou [fiche]"
    std::string personnages;  // names at first mention
    std::string liens;
    std::string etoiles;
  };
  const auto n = [](std::int64_t v) { return std::to_string(v); };
  const std::vector<Cas> cas{
      {NiveauPlace::Partie, h.p1,
       n(h.i1) + "@c" + n(h.c1) + " Chapitre 1 : Le port [Ville]; " + n(h.i2) + "@a" + n(h.a1) +
           " Arc : Départ [Rin]; " + n(h.i3) + "@p" + n(h.p1) + " Partie : Avant []; ",
       "Rin Kai Mei ",
       "Rin>Kai sœurs neutre nait Chapitre 1 : Le port; Rin>Kai rivales neutre change Chapitre 1 : Le port; "
       "Kai>Mei  rival rompt Chapitre 2 : La tempête; ",
       "etapes.plan "},
      {NiveauPlace::Arc, h.a1,
       n(h.i1) + "@c" + n(h.c1) + " Chapitre 1 : Le port [Ville]; " + n(h.i2) + "@a" + n(h.a1) +
           " Arc : Départ [Rin]; ",
       "Rin Kai Mei ",
       "Rin>Kai sœurs neutre nait Chapitre 1 : Le port; Rin>Kai rivales neutre change Chapitre 1 : Le port; "
       "Kai>Mei  rival rompt Chapitre 2 : La tempête; ",
       "etapes.plan "},
      // An idea on an arc does not show on its chapters' pages; a universe sheet is no character.
      {NiveauPlace::Chapitre, h.c1, n(h.i1) + "@c" + n(h.c1) + " Chapitre 1 : Le port [Ville]; ", "Rin Kai ",
       "Rin>Kai sœurs neutre nait Chapitre 1 : Le port; Rin>Kai rivales neutre change Chapitre 1 : Le port; ", ""},
      {NiveauPlace::Chapitre, h.c2, "", "Kai Mei ", "Kai>Mei  rival rompt Chapitre 2 : La tempête; ", "etapes.plan "},
      {NiveauPlace::Arc, h.a2, n(h.i5) + "@c" + n(h.c3) + " Chapitre 3 : L'île [Kai]; ", "Kai ", "", "etapes.combat "},
      {NiveauPlace::Partie, h.p2, "", "Mei Rin ", "Mei>Rin mentor amour nait Chapitre 4 : Le phare; ", ""},
      {NiveauPlace::Arc, h.a4, "", "", "", ""},
      {NiveauPlace::Partie, h.p3, n(h.i7) + "@p" + n(h.p3) + " Partie : Seule []; ", "", "", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(cle(c.niveau)) + " " + n(c.id));
    const auto v = h.page(c.niveau, c.id);
    std::string idees, personnages, liens, etoiles;
    for (const auto& i : v.idees)
      idees += n(i.idee.id) + "@" + texte(i.place) + " " + i.ou + " [" + i.fiche.value_or("") + "]; ";
    for (const auto& f : v.personnages) personnages += f.nom + " ";
    for (const auto& l : v.liens)
      liens += l.de + ">" + l.vers + " " + l.nature + " " + std::string(cle(l.ton)) + " " + std::string(cle(l.genre)) +
               " " + l.chapitre + "; ";
    for (const auto& e : v.etoiles) etoiles += e.cle + " ";
    EXPECT_EQ(idees, c.idees);
    EXPECT_EQ(personnages, c.personnages);
    EXPECT_EQ(liens, c.liens);
    EXPECT_EQ(etoiles, c.etoiles);
  }
}

TEST(Niveau, ElementsHorsDuManga) {
  Histoire h;
  for (const Place& p : {Place{NiveauPlace::Partie, 99}, Place{NiveauPlace::Arc, 5}, Place{NiveauPlace::Chapitre, 5},
                         Place{NiveauPlace::Arc, h.c1 + 100}}) {
    auto v = h.b.faire([&](Connexion& c) { return charger_niveau(c, h.m, p); });
    ASSERT_FALSE(v) << texte(p);
    EXPECT_EQ(v.error(), Erreur::introuvable());
  }
  auto v = h.b.faire([&](Connexion& c) { return charger_niveau(c, 42, {NiveauPlace::Chapitre, h.c1}); });
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), Erreur::introuvable());
}

TEST(Niveau, LesIdeesLesPlusRecentesQuandIlYEnATrop) {
  Histoire h;
  const auto premiere = h.b.entier("SELECT max(id) FROM idee") + 1;
  h.b.sql("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < " +
          std::to_string(IDEES_NIVEAU_MAX + 5) +
          ") INSERT INTO idee (manga_id, texte, origine, statut) SELECT 1, 'idée ' || n, 'auteur', 'carnet' FROM k");
  h.b.sql("INSERT INTO idee_place (idee_id, chapitre_id) SELECT id, " + std::to_string(h.c4) +
          " FROM idee WHERE id >= " + std::to_string(premiere));
  std::vector<std::int64_t> ids;
  for (std::size_t k = 0; k < IDEES_NIVEAU_MAX + 5; ++k) ids.push_back(premiere + static_cast<std::int64_t>(k));
  auto montrees = [&](const VueNiveau& v) {
    std::vector<std::int64_t> s;
    for (const auto& i : v.idees) s.push_back(i.idee.id);
    return s;
  };
  const std::vector<std::int64_t> recentes(ids.end() - IDEES_NIVEAU_MAX, ids.end());
  EXPECT_EQ(montrees(h.page(NiveauPlace::Chapitre, h.c4)), recentes);
  // An idea written on the full page of the part shows at once, last.
  auto v = h.b.faire([&](Connexion& c) -> Resultat<VueNiveau> {
    TRY(noter_idee_ici(c, h.m, {NiveauPlace::Partie, h.p2}, "Une de plus.", std::nullopt));
    return charger_niveau(c, h.m, {NiveauPlace::Partie, h.p2});
  });
  ASSERT_TRUE(v);
  ASSERT_EQ(v->idees.size(), IDEES_NIVEAU_MAX);
  EXPECT_EQ(v->idees.back().idee.texte, "Une de plus.");
  EXPECT_EQ(v->idees.back().ou, "Partie : Après");
  EXPECT_EQ(v->idees.front().idee.id, recentes[1]);
}

TEST(Niveau, NombreDeRequetesFixe) {
  // The map's statements, the element check, the sheets, the ideas and at most one for the
  // links, for a part of many chapters as for one chapter.
  Histoire h;
  for (int a = 0; a < 5; ++a) {
    const auto arc = h.b.arc(h.m, a + 3, h.p2);
    for (int k = 0; k < 5; ++k) {
      const auto ch = h.b.chapitre(arc, k + 1);
      h.b.placer(h.b.idee(h.m, "x"), "chapitre_id", ch);
      h.b.lien(h.m, h.rin, h.mei, ch);
    }
  }
  auto compter = [&](Place p) {
    auto r = h.b.faire([&](Connexion& c) -> Resultat<std::size_t> {
      test::CompteurRequetes compteur(c);
      TRY(charger_niveau(c, h.m, p));
      return compteur.nombre();
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  };
  EXPECT_EQ(compter({NiveauPlace::Partie, h.p2}), 13u);
  EXPECT_EQ(compter({NiveauPlace::Chapitre, h.c1}), 13u);
  EXPECT_EQ(compter({NiveauPlace::Partie, h.p3}), 12u) << "no chapter, no link statement";
}
