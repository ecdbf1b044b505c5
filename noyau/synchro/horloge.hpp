#pragma once
// The hybrid logical clock that orders changes across devices. Its text form
// ("0000001712345678-000003-3f9a0c12d4e5b6a7") sorts byte by byte in clock order as long as the
// milliseconds keep to 16 digits and the counter to 6, so stored clock texts compare directly.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::synchro {

struct Hlc {
  std::uint64_t ms = 0;        // physical part, Unix milliseconds
  std::uint32_t compteur = 0;  // logical counter within one millisecond
  std::string appareil;        // the device that stamped it

  // By ms, then compteur, then appareil byte by byte (a prefix sorts first).
  auto operator<=>(const Hlc&) const = default;
  bool operator==(const Hlc&) const = default;
};

// ms on at least 16 digits, "-", compteur on at least 6 digits, "-", appareil. Numbers longer
// than their width are written in full.
std::string texte_hlc(const Hlc& h);

// Cut at the first two "-": an unsigned 64-bit decimal (one leading "+" allowed), an unsigned
// 32-bit decimal (the same), then the rest (possibly empty, possibly holding more "-") as the
// device. Anything else is no clock.
std::optional<Hlc> lire_hlc(std::string_view texte);

// How far ahead of this machine's wall time a received clock may run. Beyond it (a device whose
// date is wrong by days, a crafted change) the clock would lift this device's own past it: every
// later change stamped here would carry it, and at the counter's end the devices stop ordering
// each other's changes. Such a change waits until the time has come.
inline constexpr std::uint64_t AVANCE_MAX_MS = 24u * 3600u * 1000u;

// The largest counter a clock stamped or lifted here carries: six digits, so that its text keeps
// sorting in clock order. Local stamping passes to the next millisecond instead of going beyond
// it, and a received clock with a larger counter (a crafted change, an older build's) lifts this
// device's own clock to that millisecond and this counter only.
inline constexpr std::uint32_t COMPTEUR_MAX = 999'999;

// The clock a received one lifts this device's to: the same, its counter bounded by COMPTEUR_MAX.
Hlc borner_compteur(Hlc h);

// The first clock after `h` that no device stamps: h's millisecond and the next counter (past
// COMPTEUR_MAX, the next millisecond with counter 0), with no device. Every change stamped
// anywhere after h was seen sorts after it, every change up to h before it.
Hlc juste_apres(const Hlc& h);

// This machine's wall time, Unix milliseconds.
std::uint64_t heure_murale_ms();

// Whether the clock runs more than AVANCE_MAX_MS ahead of `maintenant_ms`.
bool trop_en_avance(const Hlc& h, std::uint64_t maintenant_ms);

// The clock of one change from the previous clock of the run: the row's change time when it is
// later than the previous clock, else the previous time with the next counter; past COMPTEUR_MAX,
// the next millisecond with counter 0, so that two changes never share a clock however high the
// previous counter was. A zero or negative change time counts as 0.
Hlc estampiller(const std::optional<Hlc>& precedente, std::int64_t modifie_ms, std::string_view appareil);

// The clock of a row's local change, bounded as received clocks are: estampiller, except that a
// previous clock more than AVANCE_MAX_MS ahead of `maintenant_ms` is not stamped from, and a change
// time that far ahead counts as `maintenant_ms` (this machine's date once ran ahead: its changes
// would otherwise wait on every device, and its stale edits win meanwhile); past the row's own
// clock `propre` all the same (just after it), so that the change wins over the version it
// replaces, however far that clock lies ahead of this machine's date when another device stamped it
// (this machine's date lags: that version is the world's, as a hybrid clock goes on from it). Only
// a clock of this device's own beyond the bound is not gone past: it was stamped while this date ran
// ahead (or before it went back: the two look alike from here), and going past it would carry it
// on to every later edit of the row. Such a change goes below the version it replaces, and says so
// (Changement::remplace), for the devices that hold that version to take it as its successor.
Hlc estampiller_borne(const std::optional<Hlc>& precedente, std::int64_t modifie_ms, const std::optional<Hlc>& propre,
                      std::string_view appareil, std::uint64_t maintenant_ms);

}  // namespace zarn::synchro
