#include "serveur/communs/passages.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "serveur/memoire/tests/memoire_outils.hpp"
#include "types/utf8.hpp"

using namespace zarn;
using test::BaseMemoire;

namespace {

using Mots = std::vector<std::string>;

const std::string TITRE = "## Passages retrouvés dans le manga pour cette demande\n";
const std::string NOTE =
    "(Cite l'origine entre crochets quand tu t'en sers. « Ce qu'on s'est dit » n'est pas un fait établi.)\n";

Resultat<std::string> section(const BaseMemoire& b, std::string_view demande, const Regard& regard,
                              std::size_t limite = 4000) {
  return b.lire([&](Connexion& c) { return section_passages(c, 1, demande, regard, limite); });
}

std::string idee(std::int64_t id, std::string_view texte, std::optional<std::int64_t> fiche = std::nullopt,
                 std::string_view statut = "brouillon") {
  return "INSERT INTO idee (id, manga_id, texte, origine, statut, fiche_id) VALUES (" + std::to_string(id) + ", 1, '" +
         std::string(texte) + "', 'auteur', '" + std::string(statut) + "', " +
         (fiche ? std::to_string(*fiche) : "NULL") + ");";
}

}  // namespace

TEST(Passages, MotsDeRecherche) {
  struct Cas {
    const char* texte;
    Mots mots;
  };
  const std::vector<Cas> cas{
      {"Que fait le dragon dans l'arc du tournoi ?", {"dragon", "arc", "tournoi"}},
      {"et toi ?", {"et", "toi"}},  // only stop words: all kept
      {"le dragon le dragon dragon", {"dragon"}},
      {"dragon ile dragon", {"dragon", "ile", "dragon"}},
      {"un deux trois quatre cinq six sept huit neuf dix onze douze",
       {"deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf", "dix", "onze"}},
      {"L'Épée du Roi-Soleil", {"epee", "roi", "soleil"}},
      {"São Ñandú, ÇA VA ?", {"são", "ñandu", "va"}},
      {"Œuvre  d’AKI", {"oeuvre", "aki"}},
      {"\"dragon\" NEAR(a b) -x :y ^z AND *", {"dragon", "near", "b", "x", "z", "and"}},  // "a" and "y" are stop words
      {"", {}},
      {"!!! ... ???", {}},
  };
  for (const auto& c : cas) EXPECT_EQ(mots_de_recherche(c.texte), c.mots) << c.texte;
  EXPECT_EQ(MOTS_VIDES_RECHERCHE.size(), 130u);
  EXPECT_EQ(MOTS_VIDES_RECHERCHE[96], "moi");
  EXPECT_EQ(MOTS_VIDES_RECHERCHE[121], "moi");
}

TEST(Passages, RequeteDeRecherche) {
  struct Cas {
    const char* texte;
    bool tous;
    bool vides;
    std::optional<std::string> requete;
  };
  const std::vector<Cas> cas{
      {"Que fait le dragon dans l'arc du tournoi ?", false, false, R"("dragon"* OR "arc"* OR "tournoi"*)"},
      {"Que fait le dragon dans l'arc du tournoi ?", true, false, R"("dragon"* AND "arc"* AND "tournoi"*)"},
      {"et toi ?", false, false, std::nullopt},
      {"et toi ?", true, true, R"("et" AND "toi"*)"},
      {"Kai et le roi", false, true, R"("kai"* OR "roi"*)"},  // stop words go when others remain
      {"", true, true, std::nullopt},
      {"\"dragon\" NEAR(a b) -x :y ^z AND *", false, false, R"("dragon"* OR "near"* OR "b" OR "x" OR "z" OR "and"*)"},
  };
  for (const auto& c : cas) EXPECT_EQ(requete_recherche(c.texte, c.tous, c.vides), c.requete) << c.texte;
}

// Whatever the author types, the search answers: the MATCH text holds only quoted letters and digits.
TEST(Passages, TextesHostilesSansErreur) {
  BaseMemoire b;
  b.sql(idee(1, "Le dragon AND le roi: NEAR la forêt") + idee(2, "Une épée ^ brisée"));
  const std::vector<std::string> textes{"\"",
                                        "\"\"",
                                        "*",
                                        "NEAR(",
                                        "NEAR(dragon roi, 2)",
                                        "-",
                                        "-dragon",
                                        ":",
                                        "titre:dragon",
                                        "^",
                                        "^dragon",
                                        "AND",
                                        "OR",
                                        "NOT dragon",
                                        "dragon AND",
                                        "( dragon",
                                        ")",
                                        "dragon\"*",
                                        "\"unbalanced",
                                        "{titre texte}: roi",
                                        "d'\"épée\"",
                                        "½ ² ³",
                                        "ͅ ٰ",
                                        "dragon*roi",
                                        "+",
                                        "a OR b AND NOT c",
                                        "roi -- ; DROP TABLE idee"};
  for (const auto& t : textes) {
    SCOPED_TRACE(t);
    for (const auto& [tous, vides] : {std::pair{true, true}, std::pair{false, false}}) {
      const auto requete = requete_recherche(t, tous, vides);
      if (!requete) continue;
      const auto hits = b.lire([&](Connexion& c) { return chercher_passages(c, 1, *requete, 60); });
      EXPECT_TRUE(hits) << *requete << " : " << debug_erreur(hits.error());
    }
    const auto s = section(b, t, Regard{std::nullopt, {1}, t});
    EXPECT_TRUE(s) << debug_erreur(s.error());
  }
  const auto hits =
      b.valeur([](Connexion& c) { return chercher_passages(c, 1, *requete_recherche("NEAR", true, true), 60); });
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].rowid, 16 + 1);
}

TEST(Passages, Recherche) {
  BaseMemoire b;
  b.sql(idee(1, "Un dragon garde le pont") + idee(2, "Le dragonnier dort") + idee(3, "Rien à voir") +
        idee(4, "dragon écarté", std::nullopt, "ecarte") +
        "INSERT INTO idee (manga_id, texte, origine, statut) VALUES (2, 'Un dragon ailleurs', 'auteur', 'brouillon');"
        "UPDATE fiche SET nom = 'Dragon' WHERE id = 3;");
  const auto hits = b.valeur([](Connexion& c) { return chercher_passages(c, 1, "\"dragon\"*", 60); });
  std::vector<std::int64_t> rowids;
  for (const auto& h : hits) rowids.push_back(h.rowid);
  // The sheet's name weighs four times a text; another manga's idea and a discarded one are absent.
  ASSERT_EQ(rowids.size(), 3u);
  EXPECT_EQ(rowids[0], 48 + 2);
  EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end(), [](const auto& a, const auto& c) { return a.rang < c.rang; }));
  EXPECT_NE(hits[1].extrait.find("\x02"), std::string::npos);
  EXPECT_EQ(b.valeur([](Connexion& c) { return chercher_passages(c, 1, "\"dragon\"*", 1); }).size(), 1u);
}

// A common word matches hundreds or thousands of rows: the search gives the rows, ranks and order
// of ranking every match of the project with bm25, best first and ties by row, wherever the best
// of them were written, however many matches of the same count come before them, and when other
// projects' matches outnumber this one's.
TEST(Passages, RechercheSurDeNombreusesCorrespondances) {
  // n rows from the row id `premier` on, kind 1 (an idea) unless said, of manga `manga`.
  const auto lignes = [](int n, int premier, const std::string& titre, const std::string& texte, int manga = 1,
                         int sorte = 1) {
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n - 1) +
           ")\n INSERT INTO cherche (rowid, titre, texte, manga_id) SELECT 16 * (" + std::to_string(premier) +
           " + i) + " + std::to_string(sorte) + ", " + titre + ", " + texte + ", " + std::to_string(manga) + " FROM n;";
  };
  // Longer as they are newer: among rows of one occurrence, the oldest rank best.
  const std::string allonge = "'dragon' || replace(hex(zeroblob(i / 10)), '00', ' mot')";
  // Shorter as they are newer: the newest rank best.
  const std::string raccourcit = "'dragon' || replace(hex(zeroblob((2000 - i) / 100)), '00', ' mot')";
  struct Cas {
    const char* nom;
    std::string lignes;
    std::int64_t limite;
    std::optional<std::int64_t> premier = std::nullopt;  // the best row, where the case is about it
  };
  const Cas cas[] = {
      {"moins de correspondances que la coupe", lignes(40, 1000, "''", allonge), 60},
      {"la coupe pleine, les meilleurs écrits en dernier",
       lignes(1500, 1000, "''", allonge) + lignes(30, 5000, "''", "'dragon, encore dragon' || ' mot mot mot'") +
           lignes(3, 6000, "'Dragon'", "''", 1, 2),
       40},
      {"la coupe pleine d'un autre projet",
       lignes(1500, 1000, "'Dragon'", "''", 2, 2) + lignes(5, 5000, "''", allonge) +
           lignes(20, 6000, "''", "'un dragon'", 2),
       60},
      {"plus de 300 correspondances d'un mot, puis une plus courte",
       lignes(301, 1000, "''", "'dragon marche longtemps sous la pluie, numero ' || i") +
           lignes(1, 5000, "''", "'dragon'"),
       60, 16 * 5000 + 1},
      {"2001 correspondances d'un mot, les plus récentes meilleures", lignes(2001, 1000, "''", raccourcit), 60,
       16 * (1000 + 1901) + 1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseMemoire b;
    b.sql(c.lignes);
    const auto hits = b.valeur([&](Connexion& cx) { return chercher_passages(cx, 1, "\"dragon\"*", c.limite); });
    const auto attendus = b.valeur([&](Connexion& cx) -> Resultat<std::vector<std::pair<std::int64_t, double>>> {
      SQLite::Statement st(cx,
                           "SELECT rowid, bm25(cherche, 4.0, 1.0) AS r FROM cherche WHERE cherche MATCH '\"dragon\"*'"
                           " AND manga_id = 1 ORDER BY r, rowid LIMIT ?1");
      st.bind(1, c.limite);
      std::vector<std::pair<std::int64_t, double>> v;
      while (st.executeStep()) v.emplace_back(st.getColumn(0).getInt64(), st.getColumn(1).getDouble());
      return v;
    });
    ASSERT_FALSE(attendus.empty());
    if (c.premier) {
      EXPECT_EQ(attendus.front().first, *c.premier);
    }
    std::vector<std::pair<std::int64_t, double>> lus;
    for (const auto& h : hits) {
      lus.emplace_back(h.rowid, h.rang);
      EXPECT_NE(h.extrait.find("\x02"), std::string::npos) << h.rowid;
    }
    EXPECT_EQ(lus, attendus);
  }
}

// The agent's passages rest on the same ranking of every match: its lines follow the exhaustive
// bm25 order of the ideas, however many ideas of the same count were written before the best.
TEST(Passages, SectionSurDeNombreusesCorrespondances) {
  // n ideas of manga 1 from the id `premier` on, their text an SQL expression of i.
  const auto idees = [](int n, int premier, const std::string& texte) {
    return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n - 1) +
           ")\n INSERT INTO idee (id, manga_id, texte, origine, statut) SELECT " + std::to_string(premier) +
           " + i, 1, " + texte + ", 'auteur', 'brouillon' FROM n;";
  };
  struct Cas {
    const char* nom;
    std::string idees;
    std::string meilleure;
  };
  const Cas cas[] = {
      {"plus de 300 idées d'un mot, puis une plus courte",
       idees(301, 1000, "'Sakura marche longtemps sous la pluie, numero ' || i") + idees(1, 5000, "'Sakura'"),
       "Sakura"},
      {"2001 idées d'un mot, les plus récentes meilleures",
       idees(2001, 1000, "'Sakura' || replace(hex(zeroblob((2000 - i) / 100)), '00', ' marche') || ', numero ' || i"),
       "Sakura, numero 1901"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseMemoire b;
    b.sql(c.idees);
    const auto attendue = b.valeur([&](Connexion& cx) -> Resultat<std::string> {
      SQLite::Statement st(cx,
                           "SELECT idee.texte FROM cherche JOIN idee ON idee.id = cherche.rowid >> 4"
                           " WHERE cherche MATCH '\"sakura\"*' AND cherche.manga_id = 1"
                           " ORDER BY bm25(cherche, 4.0, 1.0), cherche.rowid LIMIT 40");
      std::string lignes = TITRE + NOTE;
      while (st.executeStep()) lignes += "- [réserve d'idées] " + st.getColumn(0).getString() + "\n";
      return lignes;
    });
    const auto s = *section(b, "Sakura", Regard{std::nullopt, {}, "Sakura"}, 20000);
    EXPECT_TRUE(s.starts_with(TITRE + NOTE + "- [réserve d'idées] " + c.meilleure + "\n")) << s.substr(0, 400);
    EXPECT_EQ(s, attendue);
  }
}

TEST(Passages, Section) {
  BaseMemoire b;
  // Two ideas alike in all but their sheet: the same rank, Kai's first by id.
  b.sql(idee(1, "Le dragon du nord", 2) + idee(2, "Le dragon du nord", 1) + idee(3, "Une cape rouge") +
        "INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * 50 + 1, '', 'fantome perdu', 1);");
  const Regard rien{std::nullopt, {}, ""};

  EXPECT_EQ(*section(b, "et toi ?", rien), "");
  EXPECT_EQ(*section(b, "licorne", rien), TITRE +
                                              "Aucun passage du manga ne parle de ces mots. Appuie-toi sur le reste de "
                                              "la mémoire ; si elle ne répond pas non plus, dis à l'auteur que tu ne "
                                              "trouves rien au lieu d'inventer.\n");
  // A hit whose element is gone is left out silently.
  EXPECT_EQ(*section(b, "fantome", rien), TITRE + NOTE);
  EXPECT_EQ(*section(b, "dragon", rien, 0), "");
  EXPECT_EQ(*section(b, "dragon", rien, 60), TITRE);

  EXPECT_EQ(*section(b, "dragon", rien),
            TITRE + NOTE + "- [fiche Kai] Le dragon du nord\n- [fiche Rin] Le dragon du nord\n");
  // Rin named in the request weighs 1.6 and comes first.
  EXPECT_EQ(*section(b, "dragon", Regard{std::nullopt, {1}, "dragon"}),
            TITRE + NOTE + "- [fiche Rin] Le dragon du nord\n- [fiche Kai] Le dragon du nord\n");
  // The first line that does not fit ends the list, even when a shorter one follows.
  const std::size_t juste = utf8::nombre_caracteres(TITRE + NOTE) + 30;
  EXPECT_EQ(*section(b, "dragon cape", rien, juste), TITRE + NOTE);
  EXPECT_EQ(section(b, "dragon", rien, 200)->find("…"), std::string::npos);
  for (std::size_t limite : {0u, 1u, 54u, 55u, 56u, 154u, 155u, 156u, 190u, 230u, 4000u})
    EXPECT_LE(utf8::nombre_caracteres(*section(b, "dragon cape", rien, limite)), limite);
  // An idea of no sheet, no place and no lesson, whatever its status, is labelled as the reserve's.
  EXPECT_EQ(*section(b, "cape", rien), TITRE + NOTE + "- [réserve d'idées] Une cape rouge\n");
}

TEST(Passages, ProximiteDansLHistoire) {
  BaseMemoire b;
  // The same text placed on chapters 1 and 3, and once on chapter 1 of another arc order.
  b.sql(idee(1, "La tour tombe") + idee(2, "La tour tombe") +
        "INSERT INTO idee_place (idee_id, chapitre_id) VALUES (1, 1), (2, 3);");
  const auto premiere_ligne = [&](const Regard& r) {
    const auto s = *section(b, "tour", r);
    const auto debut = (TITRE + NOTE).size();
    return s.substr(debut, s.find('\n', debut) - debut);
  };
  EXPECT_EQ(premiere_ligne(Regard{Place{NiveauPlace::Chapitre, 3}, {}, "tour"}),
            "- [chapitre 3 — Chapitre trois] La tour tombe");
  EXPECT_EQ(premiere_ligne(Regard{Place{NiveauPlace::Chapitre, 1}, {}, "tour"}),
            "- [chapitre 1 — Chapitre un] La tour tombe");
  // Without a place, the story map's cursor gives the reference; without either, the list order stays.
  EXPECT_EQ(premiere_ligne(Regard{std::nullopt, {}, "tour"}), "- [chapitre 1 — Chapitre un] La tour tombe");
  b.sql("INSERT INTO curseur (manga_id, chapitre_id) VALUES (1, 3)");
  EXPECT_EQ(premiere_ligne(Regard{std::nullopt, {}, "tour"}), "- [chapitre 3 — Chapitre trois] La tour tombe");
  // A place that names nothing of the story gives no bonus, even with a cursor.
  EXPECT_EQ(premiere_ligne(Regard{Place{NiveauPlace::Chapitre, 99}, {}, "tour"}),
            "- [chapitre 1 — Chapitre un] La tour tombe");
  // A cursor that cannot be read is a failure, not a map without cursor.
  b.sql("ALTER TABLE curseur RENAME TO curseur_cache");
  const auto r = section(b, "tour", Regard{std::nullopt, {}, "tour"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
}

TEST(Passages, RechercheCibleeSurLesFichesCitees) {
  BaseMemoire b;
  std::string sql;
  // Forty-five short ideas rank above Rin's long one, which only the focused search brings back.
  for (int i = 1; i <= 45; ++i) sql += idee(100 + i, "orage");
  sql += idee(1, "Un orage au loin, pendant que Rin marche longtemps sous la pluie froide du soir", 1);
  sql += "INSERT INTO relation (id, manga_id, de, vers, nature, detail) VALUES (1, 1, 2, 1, 'orage', '');";
  b.sql(sql);
  const auto sans = *section(b, "orage", Regard{std::nullopt, {}, "orage"}, 20000);
  EXPECT_EQ(sans.find("Rin marche"), std::string::npos);
  const auto avec = *section(b, "orage", Regard{std::nullopt, {1}, "orage"}, 20000);
  EXPECT_NE(avec.find("- [fiche Rin] Un orage au loin"), std::string::npos);
  // The link was found by both searches: listed once.
  const auto lien = avec.find("[lien Kai → Rin]");
  ASSERT_NE(lien, std::string::npos);
  EXPECT_EQ(avec.find("[lien Kai → Rin]", lien + 1), std::string::npos);
}
