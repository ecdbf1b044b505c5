/*
 * Checks, as pure functions, the decisions taken from the environment and the command line at
 * start: the data folder, the port, the project file to open and the windowless mode. Values are
 * passed in as arguments, so no test touches the real environment. A value can be unset, empty,
 * readable or unreadable, and the tables keep these cases apart because the answers differ.
 * Refusals come back as French sentences, compared in full except for an invalid port, where only
 * the start is checked.
 */
#include "app/entree.hpp"

#include <gtest/gtest.h>

using namespace zarn::entree;
using zarn::VariableIllisible;
using zarn::VariableLue;
using Opt = std::optional<std::string>;

namespace {

// The name given here travels inside the error, which is how the expected sentences can tell which
// variable was unreadable.
VariableLue illisible(const char* nom) { return tl::unexpected(VariableIllisible{nom}); }

}  // namespace

TEST(Entree, DossierDeDonnees) {
  // Only the opening name varies. The remedy still points to ZARN_DONNEES when HOME or
  // XDG_DATA_HOME is at fault, since setting it settles the folder before either is consulted.
  const auto illisible_msg = [](const std::string& nom) {
    return nom +
           " illisible (valeur illisible : ce n'est pas du texte UTF-8) : donnez le dossier de données en UTF-8 dans "
           "ZARN_DONNEES, ou corrigez la variable";
  };
  const std::string VIDE =
      "ZARN_DONNEES vide : donnez-y le chemin du dossier de données, ou retirez la variable pour le dossier par "
      "défaut";
  struct Cas {
    VariableLue zarn_donnees, xdg, home;
    std::string attendu;  // the folder, or the sentence that stops the start
    bool refuse = false;
  };
  // Order of decision: ZARN_DONNEES as given, even relative; then an absolute XDG_DATA_HOME plus
  // "zarn"; then an absolute HOME plus ".local/share/zarn"; then "donnees". In the last row "rel"
  // is passed over, so the unreadable HOME decides and is refused, whereas "/x" two rows above
  // settles the matter first.
  const std::vector<Cas> cas{{"/d", "/x", "/h", "/d"},
                             {{}, "/x/", "/h", "/x/zarn"},
                             // XDG: a relative or empty value is ignored.
                             {{}, "rel", "/h", "/h/.local/share/zarn"},
                             {{}, "", "/h", "/h/.local/share/zarn"},
                             {{}, {}, "/h", "/h/.local/share/zarn"},
                             {{}, {}, "", "donnees"},
                             {{}, {}, "rel", "donnees"},
                             {{}, {}, {}, "donnees"},
                             {"rel", {}, {}, "rel"},
                             // Set but empty: most likely a setting gone wrong, which must not open another set of
                             // projects than the one it meant.
                             {"", "/x", "/h", VIDE, true},
                             {"", illisible("XDG_DATA_HOME"), illisible("HOME"), VIDE, true},
                             // A variable that does not read stops the start where it decides, and only there.
                             {illisible("ZARN_DONNEES"), "/x", "/h", illisible_msg("ZARN_DONNEES"), true},
                             {"/d", illisible("XDG_DATA_HOME"), illisible("HOME"), "/d"},
                             {{}, illisible("XDG_DATA_HOME"), "/h", illisible_msg("XDG_DATA_HOME"), true},
                             {{}, "/x", illisible("HOME"), "/x/zarn"},
                             {{}, "rel", illisible("HOME"), illisible_msg("HOME"), true}};
  for (const auto& c : cas) {
    // Several rows share an expected text, so this trace alone may not single out the failing row.
    SCOPED_TRACE(c.attendu);
    const auto lu = choisir_donnees(c.zarn_donnees, c.xdg, c.home);
    if (c.refuse)
      EXPECT_EQ(lu, tl::unexpected(c.attendu));
    else
      EXPECT_EQ(lu, std::filesystem::path(c.attendu));
  }
}

TEST(Entree, Port) {
  struct Cas {
    Opt valeur;
    std::optional<std::uint16_t> port;  // nothing: refused
  };
  // Kept out of the table, whose optional text cannot represent an unreadable value.
  const auto illisible_port = lire_port(illisible("ZARN_PORT"));
  ASSERT_FALSE(illisible_port);
  EXPECT_EQ(illisible_port.error(),
            "ZARN_PORT illisible (valeur illisible : ce n'est pas du texte UTF-8) : donnez un nombre de 0 à 65535 (0 : "
            "n'importe quel port libre), ou retirez la variable pour le port 4710");
  // Unset and empty alike mean the default; every other text is a port or a refusal.
  for (const auto& c : std::vector<Cas>{{{}, 4710},
                                        {"", 4710},
                                        {"4711", 4711},
                                        {"+4711", 4711},
                                        {"65535", 65535},
                                        {"0", 0},
                                        {"+0", 0},
                                        {" 4711", {}},
                                        {"4711 ", {}},
                                        {"-1", {}},
                                        {"65536", {}},
                                        {"80800", {}},
                                        {"abc", {}},
                                        {"+", {}},
                                        {"++1", {}},
                                        {"4711a", {}},
                                        {"99999999999999999999", {}}}) {
    SCOPED_TRACE(c.valeur.value_or("(absente)"));
    const auto lu = lire_port(c.valeur);
    if (c.port) {
      EXPECT_EQ(lu, *c.port);
    } else {
      // Must stop the test here: reading the error of a successful result is not allowed.
      ASSERT_FALSE(lu);
      // Dereferencing the text relies on each refused row having one; the unset row expects 4710.
      // The quotes keep stray spaces visible, as in « 4711 ».
      EXPECT_NE(lu.error().find("ZARN_PORT invalide : « " + *c.valeur + " »"), std::string::npos) << lu.error();
    }
  }
}

TEST(Entree, FichierDeProjetSurLaLigneDeCommande) {
  struct Cas {
    std::vector<std::string> args;
    std::string fragment;
  };
  // The first argument ending in ".zarn", in either case, wins: "notes.txt" is passed over and
  // "b.zarn" ignored. A relative path is joined to the current folder, normalised, then
  // percent-encoded, slashes included: "../x/./p.zarn" under "/courant" becomes "/x/p.zarn", then
  // "%2Fx%2Fp.zarn". A bare ".zarn" has no name before the extension and gives nothing.
  std::vector<Cas> cas{
      {{"zarn"}, ""},
      {{"zarn", "notes.txt", "/p/a.zarn", "/p/b.zarn"}, "#/ouvrir-zarn?f=%2Fp%2Fa.zarn"},
      {{"zarn", "/p/.zarn"}, ""},
      {{"zarn", "/p/.."}, ""},
      {{"zarn", "projet.Zarn"}, "#/ouvrir-zarn?f=%2Fcourant%2Fprojet.Zarn"},
      {{"zarn", "mon projet.ZARN"}, "#/ouvrir-zarn?f=%2Fcourant%2Fmon%20projet.ZARN"},
      {{"zarn", "a.b.zarn"}, "#/ouvrir-zarn?f=%2Fcourant%2Fa.b.zarn"},
      {{"zarn", "../x/./p.zarn"}, "#/ouvrir-zarn?f=%2Fx%2Fp.zarn"},
      {{"zarn", "p.zarnx"}, ""},
  };
  for (const auto& c : cas) EXPECT_EQ(fragment_fichier_zarn(c.args, "/courant"), c.fragment) << c.args.back();
}

TEST(Entree, ModeSansFenetre) {
  EXPECT_TRUE(sans_fenetre("1"));
  // The match is exact: "true" and even "1 " with a trailing space leave the window on.
  for (Opt v : {Opt{}, Opt{"0"}, Opt{"true"}, Opt{"1 "}, Opt{""}}) EXPECT_FALSE(sans_fenetre(v));
}
