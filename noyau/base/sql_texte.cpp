/*
 * Wraps text in SQL quotes and doubles the quotes found inside, through one helper shared by names
 * and string values.
 */
#include "noyau/base/sql_texte.hpp"

namespace zarn {

namespace {

std::string entre(std::string_view texte, char guillemet) {
  std::string s(1, guillemet);
  for (char ch : texte) {
    // Doubling keeps an inner quote from ending the token early: l'an becomes 'l''an'. Empty text
    // still yields the two outer quotes.
    if (ch == guillemet) s += guillemet;
    s += ch;
  }
  return s + guillemet;
}

}  // namespace

std::string identifiant_sql(std::string_view nom) { return entre(nom, '"'); }

std::string litteral_sql(std::string_view texte) { return entre(texte, '\''); }

}  // namespace zarn
