#pragma once
#include <cstdint>
#include <string_view>

namespace zarn::http {

enum class Methode : std::uint8_t { Get, Head, Post, Put, Delete, Patch, Options, Autre };

std::string_view nom_methode(Methode m);
// Exact, case-sensitive: HTTP methods are case-sensitive tokens.
Methode lire_methode(std::string_view texte);

}  // namespace zarn::http
