#pragma once
// The content policy of an interface page.
#include <string>
#include <string_view>

namespace zarn::http {

// That of every answer, which runs scripts of the studio's own files only, plus the digest of the
// page's import map (an inline element that runs nothing). No other inline script of the page runs.
std::string politique_contenu_page(std::string_view page);

}  // namespace zarn::http
