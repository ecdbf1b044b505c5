#include "types/jour.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zarn {
namespace {

TEST(JourDepuisDate, TextesAcceptesEtRefuses) {
  const std::optional<std::int64_t> aucun;
  const std::pair<std::string, std::optional<std::int64_t>> cas[] = {
      {"1970-01-01", 0},
      {"1969-12-31", -1},
      {"2024-01-05", 19727},
      {"2024-02-29", 19782},
      {"2023-02-29", 19417},  // rolls into 1 March
      {"2023-02-30", 19418},
      {"  2024-01-05\t\n", 19727},
      {"\u3000\u00a02024-01-05\u2028", 19727},  // Unicode white space
      {"+2024-+1-05", 19727},
      {"2024-1-05", 19727},
      {"2024-001-05", 19727},
      {"0-03-01", -719468},
      {"0-01-01", -719528},
      {"2024-01-05xyz", 19727},
      {"2024-01-05T10:00", 19727},
      {"2024-01-05 matin", 19727},
      {"2024-01-+5", 19727},
      {"2024-01-05\xc3\xa9", 19727},  // a whole character after the day
      {"2024-01-0\xc3\xa9", aucun},
      {"2024-01-05\xa9", aucun},  // the third byte does not begin a character
      {"2024-13-01", aucun},
      {"2024-00-10", aucun},
      {"2024-01-00", aucun},
      {"2024-01-32", aucun},
      {"2024-01-5", aucun},
      {"2024-01", aucun},
      {"2024/01/05", aucun},
      {"-2024-01-05", aucun},
      {"2024--01-05", aucun},
      {"2024-01--5", aucun},
      {"+-01-05", aucun},
      {"2024-+-05", aucun},
      {"20 24-01-05", aucun},
      {"２０２４-01-05", aucun},  // digits outside ASCII
      {"", aucun},
      {"   ", aucun},
      {"9223372036854775807-01-01", aucun},  // beyond 64 bits once counted in days
      {"9223372036854775808-01-01", aucun},  // beyond 64 bits as a year
      {"26000000000000000-01-01", aucun},
      {"9999-12-31", 2932896},
      {"1000000000000-01-01", 365242499280472},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(jour_depuis_date(texte), attendu) << texte;
}

TEST(JourDepuisDate, JoursConsecutifs) {
  // Across month ends, leap days and the epoch, consecutive texts give consecutive numbers.
  const char* suite[] = {"1999-12-31", "2000-01-01", "2000-02-28", "2000-02-29", "2000-03-01"};
  EXPECT_EQ(*jour_depuis_date(suite[1]) - *jour_depuis_date(suite[0]), 1);
  EXPECT_EQ(*jour_depuis_date(suite[3]) - *jour_depuis_date(suite[2]), 1);
  EXPECT_EQ(*jour_depuis_date(suite[4]) - *jour_depuis_date(suite[3]), 1);
  EXPECT_EQ(*jour_depuis_date("2100-03-01") - *jour_depuis_date("2100-02-28"), 1);  // no 29th in 2100
}

TEST(CleJour, DixPremiersOctetsDuTexteRogne) {
  const std::pair<std::string, std::string> cas[] = {
      {"2024-01-05", "2024-01-05"},
      {"2024-01-05T10:00", "2024-01-05"},
      {"2024-01-05 matin", "2024-01-05"},
      {"2024-1-05", "2024-1-05"},  // the same day under another key
      {"  2024-05-01", "2024-05-01"},
      {"2024-05-01 ", "2024-05-01"},
      {"\u30002024-05-01\u3000", "2024-05-01"},
      {"202-01-05\xc3\xa9", "202-01-05\xc3\xa9"},  // the tenth byte ends inside a character
      {"+2024-+1-05", "+2024-+1-0"},
  };
  for (const auto& [texte, cle] : cas) EXPECT_EQ(cle_jour(texte), cle) << texte;
}

}  // namespace
}  // namespace zarn
