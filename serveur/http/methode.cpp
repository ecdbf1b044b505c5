/*
 * Translates HTTP method names to enum values and back; a method added to the enum needs its line
 * in both functions.
 */
#include "serveur/http/methode.hpp"

namespace zarn::http {

std::string_view nom_methode(Methode m) {
  switch (m) {
    case Methode::Get: return "GET";
    case Methode::Head: return "HEAD";
    case Methode::Post: return "POST";
    case Methode::Put: return "PUT";
    case Methode::Delete: return "DELETE";
    case Methode::Patch: return "PATCH";
    case Methode::Options: return "OPTIONS";
    // Gives the empty string: a method read as Autre, such as "TRACE", has lost its original name.
    case Methode::Autre: break;
  }
  return "";
}

Methode lire_methode(std::string_view t) {
  if (t == "GET") return Methode::Get;
  if (t == "HEAD") return Methode::Head;
  if (t == "POST") return Methode::Post;
  if (t == "PUT") return Methode::Put;
  if (t == "DELETE") return Methode::Delete;
  if (t == "PATCH") return Methode::Patch;
  if (t == "OPTIONS") return Methode::Options;
  return Methode::Autre;
}

}  // namespace zarn::http
