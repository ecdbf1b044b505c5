/*
 * Checks, by tables of input and expected output, three conversions used for dictation events: a
 * language tag to the engine's language code, an error code to a known one, and an event to its
 * JSON text. None of them needs an engine or a session.
 */
#include "serveur/dictee/evenement.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace zarn::dictee;

TEST(EvenementDictee, LangueMoteur) {
  // The first two bytes decide, whatever their case, and "fr" is the fallback. The cut must fall
  // between UTF-8 characters: "de\xC3\xA9" gives "de" because 0xC3 starts a new character, while
  // "en\x80" gives "fr" because 0x80 continues one.
  const std::pair<std::string_view, std::string_view> cas[] = {
      {"en", "en"},    {"EN", "en"}, {"en-GB", "en"},     {"En-us", "en"},     {"es", "es"},
      {"pt-BR", "pt"}, {"de", "de"}, {"it", "it"},        {"fr", "fr"},        {"", "fr"},
      {"e", "fr"},     {"ja", "fr"}, {"日本", "fr"},      {"en\x80", "fr"},    {"de\xC3\xA9", "de"},
      {"ende", "en"},  {"xx", "fr"}, {"e\xC3\xA9", "fr"}, {"\xC3\xA9n", "fr"},
  };
  for (const auto& [langue, code] : cas) EXPECT_EQ(langue_moteur(langue), code) << langue;
}

TEST(EvenementDictee, NomCodeErreur) {
  for (std::string_view code : {"rien", "langue_absente", "quota", "confidentialite", "hors_ligne", "micro_refuse",
                                "micro_absent", "micro_occupe", "moteur_absent", "echec"})
    EXPECT_EQ(nom_code_erreur(std::string(code)), code);
  // Only an exact match counts: other case, a trailing space or a mere prefix such as "micro" all
  // become "echec".
  for (std::string_view autre : {"", "RIEN", "rien ", "inconnu", "micro"}) EXPECT_EQ(nom_code_erreur(autre), "echec");
}

TEST(EvenementDictee, Json) {
  // The initialisers follow the order session, type, texte, niveau, code, ms. An unset optional
  // leaves its key out, whatever the type. NaN and infinity, which JSON cannot express, keep the
  // key with null. 0.1f must print as 0.1, not with the digits of its conversion to double, and
  // the largest 64-bit session must keep every digit.
  const std::pair<EvenementDictee, std::string_view> cas[] = {
      {{3, TypeEvenement::Pret, {}, {}, {}, {}}, R"({"session":3,"type":"pret"})"},
      {{1, TypeEvenement::Partiel, "il dit \"oui\"\n", {}, {}, {}},
       R"({"session":1,"type":"partiel","texte":"il dit \"oui\"\n"})"},
      {{2, TypeEvenement::Final, "é", {}, {}, 70000}, R"({"session":2,"type":"final","texte":"é","ms":70000})"},
      {{4, TypeEvenement::Niveau, {}, 0.1f, {}, {}}, R"({"session":4,"type":"niveau","niveau":0.1})"},
      {{4, TypeEvenement::Niveau, {}, 1.0f, {}, {}}, R"({"session":4,"type":"niveau","niveau":1})"},
      {{4, TypeEvenement::Niveau, {}, std::numeric_limits<float>::quiet_NaN(), {}, {}},
       R"({"session":4,"type":"niveau","niveau":null})"},
      {{4, TypeEvenement::Niveau, {}, std::numeric_limits<float>::infinity(), {}, {}},
       R"({"session":4,"type":"niveau","niveau":null})"},
      {{5, TypeEvenement::Fin, {}, {}, {}, {}}, R"({"session":5,"type":"fin"})"},
      {{5, TypeEvenement::Fin, {}, {}, {}, 12}, R"({"session":5,"type":"fin","ms":12})"},
      {{18446744073709551615u, TypeEvenement::Erreur, {}, {}, "micro_refuse", {}},
       R"({"session":18446744073709551615,"type":"erreur","code":"micro_refuse"})"},
      // Every optional key together, in field order.
      {{6, TypeEvenement::Final, "a", 0.5f, "c", 7},
       R"({"session":6,"type":"final","texte":"a","niveau":0.5,"code":"c","ms":7})"},
  };
  for (const auto& [e, attendu] : cas) EXPECT_EQ(json_evenement_dictee(e), attendu);
}
