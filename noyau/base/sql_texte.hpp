#pragma once
// Quoting for the few statements whose table or column names come from the schema itself (the
// journal and sync triggers, schema checks), never from a request.
#include <string>
#include <string_view>

namespace zarn {

// "nom" with every double quote doubled.
std::string identifiant_sql(std::string_view nom);
// 'texte' with every single quote doubled.
std::string litteral_sql(std::string_view texte);

}  // namespace zarn
