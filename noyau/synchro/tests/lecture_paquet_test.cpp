// A packet read into changes, and into the receive's compact form: the same changes, and the
// same refusals, as a whole document read element by element with the change's own rules.
#include <gtest/gtest.h>

#include "noyau/synchro/lecture_paquet.hpp"
#include "noyau/synchro/recus.hpp"
#include "types/base64.hpp"

namespace zarn::synchro {
namespace {

// The reference: the packet read whole, then each element as a change.
tl::expected<std::vector<Changement>, std::string> par_document(std::string_view texte) {
  auto tableau = json::lire(texte);
  if (!tableau) return tl::unexpected(tableau.error());
  if (!tableau->is_array()) return tl::unexpected(std::string("un paquet est un tableau de changements"));
  std::vector<Changement> v;
  for (auto& element : *tableau) {
    auto ch = changement_de_json(std::move(element));
    if (!ch) return tl::unexpected(ch.error().texte);
    v.push_back(std::move(*ch));
  }
  return v;
}

// Values compared with their JSON types: 1, 1u and 1.0 are equal to nlohmann, not here.
std::string empreinte(const std::vector<Changement>& v) {
  std::string s;
  for (const auto& ch : v) {
    s += ecrire_changement(ch) + "\n";
    for (const auto& [nom, valeur] : ch.colonnes)
      s += nom + ":" + std::to_string(static_cast<int>(valeur.type())) + ";";
    s += "\n";
  }
  return s;
}

Changement exemple(int i) {
  Changement ch{
      "fiche", "0123456789abcdef0123456789abcde" + std::to_string(i % 10), "0000000000000005-000000-ab", false, {}};
  ch.colonnes["nom"] = "Aki \"le\" rapide\n\xC3\xA9";
  ch.colonnes["manga_id"] = json::Json::object({{"ref", "ffffffffffffffffffffffffffffffff"}});
  ch.colonnes["rang"] = -i;
  ch.colonnes["grand"] = std::uint64_t{18446744073709551615u};
  ch.colonnes["x"] = 0.25;
  ch.colonnes["image"] = json::Json::object({{"b64", "AAEC"}});
  ch.colonnes["vide"] = nullptr;
  ch.colonnes["drapeau"] = true;
  return ch;
}

TEST(LecturePaquet, MemesChangementsMemesRefusQuUnDocumentEntier) {
  std::string ecrit = "[";
  for (int i = 0; i < 3; ++i) ecrit += (i ? "," : "") + ecrire_changement(exemple(i));
  ecrit += "," + ecrire_changement(Changement{"idee", "u", "h", true, {}}) + "]";
  const std::string cas[] = {
      ecrit,
      "[]",
      " [ ] ",
      // Keys in another order, spaces, escapes, no efface or colonnes.
      R"( [ {"hlc":"h", "colonnes":{"b":"\u00e9\n","a":[1,[2,{"c":null}]],"e":1e3,"f":-0.0}, "uuid":"u","table":"t"} ,
          {"table":"t","uuid":"v","hlc":"h","efface":false} ] )",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"r":{"ref":"x","autre":{"b64":""}}}}])",
      // Read the general way: a key this engine does not write is ignored.
      R"([{"table":"t","uuid":"u","hlc":"h","autre":{"a":[1]},"colonnes":{"a":1}}])",
      // The version a change was made from, anywhere among its keys.
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":1},"remplace":"g"},{"remplace":"","table":"t","uuid":"v","hlc":"h"}])",
      // Its history, anywhere among its keys.
      R"([{"garde":true,"table":"t","base":"g","uuid":"u","rang":"r","hlc":"h","redatee":true,"colonnes":{"a":1}},)"
      R"({"table":"t","uuid":"v","hlc":"h","base":"","redatee":false,"garde":false}])",
      // Refused.
      R"([{"table":"t","uuid":"u","hlc":"h","base":null}])",
      R"([{"table":"t","uuid":"u","hlc":"h","redatee":1}])",
      R"([{"table":"t","uuid":"u","hlc":"h","garde":"g"}])",
      R"([{"table":"t","uuid":"u","hlc":"h","rang":"r","rang":"r"}])",
      R"([{"table":"t","uuid":"u","hlc":"h","remplace":null}])",
      R"([{"table":"t","uuid":"u","hlc":"h","remplace":"g","remplace":"g"}])",
      "",
      "   ",
      "{}",
      "[1]",
      "[[]]",
      R"([{"table":"t","uuid":"u","hlc":"h"},])",
      R"([{"table":"t","uuid":"u","hlc":"h"}] [])",
      R"([{"table":"t","uuid":"u","hlc":"h"})",
      R"([{"table":"t","uuid":"u"}])",
      R"([{"table":"t","hlc":"h","uuid":"u"},{"uuid":"u","hlc":"h"}])",
      R"([{"table":1,"uuid":"u","hlc":"h"}])",
      R"([{"table":"t","uuid":"u","hlc":"h","efface":"oui"}])",
      R"([{"table":"t","uuid":"u","hlc":"h","efface":null}])",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":[]}])",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":null}])",
      R"([{"table":"t","table":"t","uuid":"u","hlc":"h"}])",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":1,"a":1}}])",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":{"ref":"x","ref":"y"}}}])",
      R"([{"table":"t","uuid":"u","hlc":"h","autre":1,"autre":2}])",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":1e999}}])",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":01}}])",
      std::string(R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":"x)") + "\xC3" + R"("}}])",
      std::string(R"([{"table":"t","uuid":"u","hlc":"h"}])") + '\0',
      std::string("\xEF\xBB\xBF") + "[]",
      // Deeper than any column value of ours: read the general way, up to its own limit.
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":)" + std::string(40, '[') + std::string(40, ']') + "}}]",
      "[" + std::string(1200, '[') + std::string(1200, ']') + "]",
  };
  for (const auto& texte : cas) {
    SCOPED_TRACE(texte.substr(0, 120));
    const auto attendu = par_document(texte);
    std::vector<Changement> lus = {Changement{"deja", "la", "h", true, {}}};
    const auto r = lire_paquet(texte, lus);
    ASSERT_EQ(r.has_value(), attendu.has_value()) << (r ? "" : r.error()) << (attendu ? "" : attendu.error());
    if (!r) {
      EXPECT_EQ(r.error(), attendu.error());
      // Nothing of a refused packet is kept.
      EXPECT_EQ(lus.size(), 1u);
      continue;
    }
    ASSERT_EQ(lus.size(), attendu->size() + 1);
    EXPECT_EQ(lus.front().table, "deja");
    lus.erase(lus.begin());
    EXPECT_EQ(lus, *attendu);
    EXPECT_EQ(empreinte(lus), empreinte(*attendu));
  }
  std::vector<Changement> lus;
  ASSERT_TRUE(lire_paquet(ecrit, lus));
  ASSERT_EQ(lus.size(), 4u);
  EXPECT_EQ(lus[1], exemple(1));
  EXPECT_TRUE(lus[3].efface);
}

// The compact form gives back each change as it travelled, and views its columns as the
// conversion of the change's own JSON values would; a picture's canonical base64 is viewed as its
// bytes, however long, or written with escapes.
TEST(LecturePaquet, FormeCompacteMemesChangementsMemesRefus) {
  std::string grande;
  for (int i = 0; i < 100'000; ++i)
    grande += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
  std::string ecrit = "[";
  for (int i = 0; i < 3; ++i) ecrit += (i ? "," : "") + ecrire_changement(exemple(i));
  ecrit += "," + ecrire_changement(Changement{"idee", "u", "h", true, {}}) + "]";
  const std::string cas[] = {
      ecrit,
      " [ ] ",
      // Columns out of order, each of a shape this engine writes.
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"z":1,"a":{"ref":"x"},"m":"t","b":{"b64":"AA=="},"c":-2}}])",
      // Columns out of order, a value of another shape, a key this engine does not write.
      R"([{"hlc":"h","colonnes":{"b":"\u00e9\n","a":[1,[2,{"c":null}]],"e":1e3,"f":-0.0,"g":{"b64":1}},"uuid":"u","table":"t"},
          {"table":"t","uuid":"v","hlc":"h","efface":false,"colonnes":{"r":{"ref":"x","autre":1},"s":{},"t":{"ref":null}}}])",
      R"([{"table":"t","uuid":"u","hlc":"h","autre":{"a":[1]},"colonnes":{"a":1}}])",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":1},"remplace":"g"},{"remplace":"","table":"t","uuid":"v","hlc":"h"}])",
      R"([{"garde":true,"table":"t","base":"g","uuid":"u","rang":"r","hlc":"h","redatee":true,"colonnes":{"a":1}}])",
      // Pictures: a long one, one with escapes, base64 that is not canonical, an empty one.
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":{"b64" : ")" + grande +
          R"("},"b":{"b64":"QU\/+\u0041A=="},"c":{"b64":"QR=="},"d":{"b64":""},"e":"apr\u00e8s"}}])",
      // Refused, whole.
      "{}",
      R"([{"table":"t","uuid":"u","hlc":"h"},{"table":"t","uuid":"u"}])",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":1,"a":{"ref":"x"}}}])",
      R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":{"ref":"x","ref":"y"}}}])",
      R"([{"table":"t","uuid":"u","hlc":"h","base":"g","garde":null}])",
      std::string(R"([{"table":"t","uuid":"u","hlc":"h","colonnes":{"a":"x)") + "\xC3" + R"("}}])",
  };
  for (const auto& texte : cas) {
    SCOPED_TRACE(texte.substr(0, 120));
    const auto attendu = par_document(texte);
    ChangementsRecus recus;
    recus.ajouter(Changement{"deja", "la", "h", true, {}});
    const auto r = recus.lire_paquet(texte);
    ASSERT_EQ(r.has_value(), attendu.has_value()) << (r ? "" : r.error());
    if (!r) {
      EXPECT_EQ(r.error(), attendu.error());
      EXPECT_EQ(recus.size(), 1u);
      continue;
    }
    ASSERT_EQ(recus.size(), attendu->size() + 1);
    std::vector<Changement> lus;
    std::vector<ColonneVue> vues;
    for (std::size_t i = 1; i < recus.size(); ++i) {
      lus.push_back(recus.changement(i));
      const auto vue = recus.vue(i);
      EXPECT_EQ(vue.table, lus.back().table);
      EXPECT_EQ(vue.uuid, lus.back().uuid);
      EXPECT_EQ(vue.hlc, lus.back().hlc);
      EXPECT_EQ(vue.efface, lus.back().efface);
      EXPECT_EQ(vue.remplace, lus.back().remplace);
      EXPECT_EQ(vue.base, lus.back().base);
      EXPECT_EQ(vue.rang, lus.back().rang);
      EXPECT_EQ(vue.redatee, lus.back().redatee);
      EXPECT_EQ(vue.garde, lus.back().garde);
      recus.colonnes(i, vues);
      ASSERT_EQ(vues.size(), lus.back().colonnes.size());
      auto colonne = lus.back().colonnes.begin();
      for (const auto& v : vues) {
        const VueValeur du_json = vue_valeur(colonne->second);
        EXPECT_EQ(v.nom, colonne->first);
        EXPECT_EQ(v.valeur.genre, du_json.genre) << v.nom;
        // Only canonical base64 stands for bytes.
        const auto octets =
            du_json.genre == VueValeur::Genre::Image ? lire_base64_standard(du_json.texte) : std::nullopt;
        EXPECT_EQ(v.valeur.octets, octets.has_value()) << v.nom;
        EXPECT_EQ(v.valeur.texte, octets ? std::string_view(*octets) : du_json.texte) << v.nom;
        EXPECT_EQ(v.valeur.entier, du_json.entier) << v.nom;
        EXPECT_EQ(v.valeur.non_signe, du_json.non_signe) << v.nom;
        if (v.valeur.autre) {
          EXPECT_EQ(*v.valeur.autre, *du_json.autre) << v.nom;
        }
        ++colonne;
      }
    }
    EXPECT_EQ(lus, *attendu);
    EXPECT_EQ(empreinte(lus), empreinte(*attendu));
    EXPECT_EQ(recus.changement(0), (Changement{"deja", "la", "h", true, {}}));
  }
}

}  // namespace
}  // namespace zarn::synchro
