/*
 * Turns hybrid clocks into sortable text and back, and picks the clock that a local change
 * receives. estampiller_borne discards or caps inputs that run too far ahead, passes the rest to
 * estampiller, then compares the result with the row's own clock; both step past an existing clock
 * through juste_apres. No state is shared, and the current time comes in as a parameter, so
 * results depend on the arguments alone except in heure_murale_ms.
 */
#include "noyau/synchro/horloge.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>

#include "noyau/synchro/decimal.hpp"

namespace zarn::synchro {

namespace {

// Pads on the left with zeros and never cuts: 3 at width 6 gives 000003, while 1234567 stays
// whole. A 64-bit number has at most 20 digits, so to_chars always fits in the buffer.
void ajouter_chiffres(std::string& s, std::uint64_t n, std::size_t largeur) {
  char tampon[24];
  const auto fin = std::to_chars(tampon, tampon + sizeof tampon, n).ptr;
  const auto longueur = static_cast<std::size_t>(fin - tampon);
  if (longueur < largeur) s.append(largeur - longueur, '0');
  s.append(tampon, fin);
}

}  // namespace

std::string texte_hlc(const Hlc& h) {
  std::string s;
  s.reserve(24 + h.appareil.size());
  ajouter_chiffres(s, h.ms, 16);
  s += '-';
  ajouter_chiffres(s, h.compteur, 6);
  s += '-';
  s += h.appareil;
  return s;
}

std::optional<Hlc> lire_hlc(std::string_view texte) {
  const auto premier = texte.find('-');
  if (premier == std::string_view::npos) return std::nullopt;
  const auto second = texte.find('-', premier + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto ms = lire_decimal<std::uint64_t>(texte.substr(0, premier));
  auto compteur = lire_decimal<std::uint32_t>(texte.substr(premier + 1, second - premier - 1));
  if (!ms || !compteur) return std::nullopt;
  return Hlc{*ms, *compteur, std::string(texte.substr(second + 1))};
}

std::uint64_t heure_murale_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

bool trop_en_avance(const Hlc& h, std::uint64_t maintenant_ms) {
  // The first test keeps the unsigned subtraction from wrapping: a clock at 5 seen at time 10
  // would otherwise look hugely ahead.
  return h.ms > maintenant_ms && h.ms - maintenant_ms > AVANCE_MAX_MS;
}

Hlc borner_compteur(Hlc h) {
  h.compteur = std::min(h.compteur, COMPTEUR_MAX);
  return h;
}

Hlc juste_apres(const Hlc& h) {
  if (h.compteur < COMPTEUR_MAX) return Hlc{h.ms, h.compteur + 1, {}};
  // A clock at the last millisecond waits on every device: nothing was stamped after it.
  if (h.ms == std::numeric_limits<std::uint64_t>::max()) return Hlc{h.ms, h.compteur, {}};
  return Hlc{h.ms + 1, 0, {}};
}

Hlc estampiller(const std::optional<Hlc>& precedente, std::int64_t modifie_ms, std::string_view appareil) {
  const auto m = static_cast<std::uint64_t>(modifie_ms > 0 ? modifie_ms : 0);
  // With a previous clock at 100 and counter 4, a change time of 101 gives 101 and counter 0,
  // while 100 or 90 gives 100 and counter 5.
  if (!precedente || precedente->ms < m) return Hlc{m, 0, std::string(appareil)};
  Hlc h = juste_apres(*precedente);
  h.appareil = appareil;
  return h;
}

Hlc estampiller_borne(const std::optional<Hlc>& precedente, std::int64_t modifie_ms, const std::optional<Hlc>& propre,
                      std::string_view appareil, std::uint64_t maintenant_ms) {
  const bool precedente_sure = precedente && !trop_en_avance(*precedente, maintenant_ms);
  // The sign is tested before the cast, since a negative time would become a huge unsigned one.
  if (modifie_ms > 0 && static_cast<std::uint64_t>(modifie_ms) > maintenant_ms &&
      static_cast<std::uint64_t>(modifie_ms) - maintenant_ms > AVANCE_MAX_MS)
    modifie_ms = static_cast<std::int64_t>(maintenant_ms);
  Hlc h = estampiller(precedente_sure ? precedente : std::nullopt, modifie_ms, appareil);
  // Equality counts too, as the change must sort strictly after the version it replaces.
  if (propre && *propre >= h && (propre->appareil != appareil || !trop_en_avance(*propre, maintenant_ms))) {
    h = juste_apres(*propre);
    h.appareil = appareil;
  }
  return h;
}

}  // namespace zarn::synchro
