#pragma once
// TRY(expr): the value of a tl::expected, or an early return of its error.
//
//   auto manga = TRY(lire_manga(c, id));      // Resultat<MangaLu> -> MangaLu
//   TRY(verifier(c, id));                     // Resultat<void>
//
// The enclosing function returns a tl::expected whose error type accepts that error, or a type
// built from tl::unexpected<E> (an HTTP handler's ReponseHttp takes an extraction refusal or an
// Erreur that way). Uses a statement expression (GCC and Clang).
#include <type_traits>
#include <utility>

#include <tl/expected.hpp>

namespace zarn::detail {

// The value taken out of a result known to hold one (nothing for a void result).
template <class X>
auto valeur_essai(X&& r) {
  using Valeur = typename std::remove_cvref_t<X>::value_type;
  if constexpr (std::is_void_v<Valeur>)
    return;
  else
    return Valeur(*std::forward<X>(r));
}

}  // namespace zarn::detail

#define TRY(...)                                                               \
  ({                                                                           \
    auto&& zarn_essai_ = (__VA_ARGS__);                                        \
    if (!zarn_essai_) return ::tl::unexpected(std::move(zarn_essai_).error()); \
    ::zarn::detail::valeur_essai(std::move(zarn_essai_));                      \
  })
