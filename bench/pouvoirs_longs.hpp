#pragma once
// Power systems for a long-story fixture: systems with their branches, techniques and rules,
// users among the story's characters with their rises, and a free tree of rubriques and power
// sheets whose emblems may carry pictures. Texts are drawn from a thousand made-up words, each with
// its own five-letter stem, so that they share few stems, as an author's texts do.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/histoire_longue.hpp"
#include "noyau/base/base.hpp"
#include "types/pouvoir/elements.hpp"
#include "types/pouvoir/systeme.hpp"

namespace zarn::bench {

struct ParametresPouvoirs {
  int systemes = 12;
  int branches = 12;       // per system
  int techniques = 200;    // per system
  int regles = 50;         // per system
  int utilisateurs = 100;  // the story's characters (at most as many), spread over the systems
  int montees = 20;        // per user, on the first chapters
  int arbre = 500;         // rubriques and power sheets together
  int rubriques = -1;      // how many of them are rubriques (the first ones); -1: one in two
  std::size_t image = 0;   // bytes of each tree emblem's picture
};

inline std::string phrase_pouvoir(int graine, int longueur) {
  static constexpr const char* SYLLABES[] = {"ka", "ri", "mo", "te", "sa", "vu", "lo", "an", "qi", "de"};
  std::string s;
  for (int i = 0; i < longueur; ++i) {
    if (i) s += ' ';
    std::uint64_t h = static_cast<std::uint64_t>(graine) * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(i);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    const auto mot = static_cast<unsigned>(h % 1000u);
    s += SYLLABES[mot / 100];
    s += SYLLABES[mot / 10 % 10];
    s += SYLLABES[mot % 10];
  }
  return s;
}

// In one write transaction on the caller's connection, in the story's manga.
inline void ajouter_pouvoirs_longs(Connexion& c, const banc::HistoireLongue& h, const ParametresPouvoirs& p) {
  const auto phrase = phrase_pouvoir;
  const auto& fiches = h.personnages;
  const std::int64_t manga = h.manga_id;
  const auto chapitre = [&](int i) { return h.chapitres[static_cast<std::size_t>(i) % h.chapitres.size()]; };
  std::vector<std::int64_t> systemes;
  TransactionEcriture t(c);
  SQLite::Statement systeme(c, "INSERT INTO pouvoir_systeme (manga_id, nom, donnees) VALUES (?1, ?2, ?3)");
  SQLite::Statement element(c, "INSERT INTO pouvoir_branche (systeme_id, donnees) VALUES (?1, ?2)");
  SQLite::Statement technique(c, "INSERT INTO pouvoir_technique (systeme_id, donnees) VALUES (?1, ?2)");
  SQLite::Statement regle(c, "INSERT INTO pouvoir_regle (systeme_id, donnees) VALUES (?1, ?2)");
  const auto inserer = [](SQLite::Statement& st, std::int64_t s, const std::string& donnees) {
    st.bind(1, s);
    st.bind(2, donnees);
    st.exec();
    st.reset();
  };
  for (int s = 0; s < p.systemes; ++s) {
    Systeme sys;
    sys.nom = "Système " + std::to_string(s);
    sys.durete = static_cast<Durete>(s % 3);
    sys.effet = phrase(s, 12);
    sys.cout = s % 2 ? phrase(s + 1, 6) : "";
    sys.paliers = {{"Éveil", ""}, {"Maîtrise", phrase(s, 4)}, {"Légende", ""}};
    sys.embleme.symbole = "sceau";
    systeme.bind(1, manga);
    systeme.bind(2, sys.nom);
    systeme.bind(3, ecrire_systeme_json(sys));
    systeme.exec();
    systeme.reset();
    const auto id = c.getLastInsertRowid();
    systemes.push_back(id);
    for (int b = 0; b < p.branches; ++b)
      inserer(element, id, donnees_element(Branche{0, 0, "Branche " + std::to_string(b), phrase(b, 20)}));
    for (int i = 0; i < p.techniques; ++i) {
      Technique tech{0,
                     0,
                     std::nullopt,
                     "Technique " + phrase(i, 2),
                     phrase(i, 25),
                     i % 3 ? "" : phrase(i, 5),
                     i % 4 ? "" : phrase(i + 2, 5),
                     static_cast<std::uint32_t>(i % 11),
                     chapitre(i),
                     i % 5 ? std::nullopt : std::optional(chapitre(i * 3))};
      inserer(technique, id, donnees_element(tech));
    }
    for (int i = 0; i < p.regles; ++i)
      inserer(regle, id,
              donnees_element(Regle{0, 0, (i % 4 ? "" : "Jamais ") + phrase(i, 8), static_cast<SorteRegle>(i % 3)}));
  }
  SQLite::Statement utilisateur(c,
                                "INSERT INTO pouvoir_utilisateur (systeme_id, fiche_id, donnees) VALUES (?1, ?2, ?3)");
  for (int i = 0; i < p.utilisateurs; ++i) {
    Utilisateur u;
    u.palier = 1;
    for (int m = 0; m < p.montees; ++m)
      u.montees.push_back({chapitre(m), static_cast<std::uint32_t>(1 + m % 10), m % 2 ? "" : phrase(m, 6)});
    utilisateur.bind(1, systemes[static_cast<std::size_t>(i % p.systemes)]);
    utilisateur.bind(2, fiches[static_cast<std::size_t>(i) % fiches.size()]);
    utilisateur.bind(3, donnees_element(u));
    utilisateur.exec();
    utilisateur.reset();
  }
  Embleme embleme{"plume", "#336699", CadreEmbleme::Bouclier, ContourEmbleme::Double, "data:image/png;base64,"};
  constexpr std::string_view BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; embleme.image.size() < p.image; ++i) embleme.image += BASE64[i % BASE64.size()];
  const std::string texte_embleme = ecrire_embleme_nettoye(embleme);
  SQLite::Statement rubrique(c,
                             "INSERT INTO pouvoir_rubrique (systeme_id, nom, regle, rang, valeurs, embleme) "
                             "VALUES (?1, ?2, ?3, ?4, '{\"_origine\":\"branche\"}', ?5)");
  SQLite::Statement pouvoir(c,
                            "INSERT INTO pouvoir_fiche (systeme_id, nom, valeurs, rang, embleme) "
                            "VALUES (?1, ?2, ?3, ?4, ?5)");
  SQLite::Statement porteur(c, "INSERT INTO pouvoir_porteur (pouvoir_id, fiche_id, rang) VALUES (?1, ?2, 0)");
  for (int i = 0; i < p.arbre; ++i) {
    const auto s = systemes[static_cast<std::size_t>(i % p.systemes)];
    if (p.rubriques < 0 ? i % 2 == 0 : i < p.rubriques) {
      rubrique.bind(1, s);
      rubrique.bind(2, "Rubrique " + std::to_string(i));
      rubrique.bind(3, phrase(i, 6));
      rubrique.bind(4, i);
      rubrique.bind(5, texte_embleme);
      rubrique.exec();
      rubrique.reset();
    } else {
      pouvoir.bind(1, s);
      pouvoir.bind(2, "Pouvoir " + std::to_string(i));
      pouvoir.bind(3, R"({"capacites":")" + phrase(i, 5) + R"(","effet":")" + phrase(i, 9) + R"("})");
      pouvoir.bind(4, i);
      pouvoir.bind(5, texte_embleme);
      pouvoir.exec();
      pouvoir.reset();
      porteur.bind(1, c.getLastInsertRowid());
      porteur.bind(2, fiches[static_cast<std::size_t>(i) % fiches.size()]);
      porteur.exec();
      porteur.reset();
    }
  }
  t.valider();
}

// The large power screen: a story of 50 chapters and 125 sheets (100 characters) holding the
// power data of `p`. Gives the manga.
inline Resultat<std::int64_t> remplir_ecran_pouvoir(Connexion& c, const ParametresPouvoirs& p) {
  banc::ParametresHistoire histoire;
  histoire.parties = 2;
  histoire.arcs = 10;
  histoire.chapitres = 50;
  histoire.fiches = 125;
  histoire.idees = histoire.placements = histoire.liens = histoire.reponses = 0;
  histoire.cartes = histoire.epingles = 0;
  const auto h = TRY(banc::remplir_histoire_longue(c, histoire));
  ajouter_pouvoirs_longs(c, h, p);
  return h.manga_id;
}

}  // namespace zarn::bench
