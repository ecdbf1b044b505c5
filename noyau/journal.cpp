/*
 * Turns each log event into one escaped line and decides where it goes. A filter, a logger and an
 * optional observer live in one process-wide state behind a mutex. ecrire copies all three under
 * that lock, then works on the copies: the observer gets the event whatever the filter says, the
 * logger only when the filter passes it. Until installer has run there is no logger, so events can
 * reach an observer alone. Capture is such an observer, storing events for later inspection.
 */
#include "noyau/journal.hpp"
#include "noyau/environnement.hpp"
#include "types/texte.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

namespace zarn::journal {

namespace {

struct Global {
  std::mutex verrou;
  Filtre filtre;
  std::shared_ptr<spdlog::logger> sortie;
  Observateur observateur;
};

Global& global() {
  static Global g;
  return g;
}

// Ranks follow the order of Niveau, since laisse_passer compares them as integers. "off" is 5, one
// above Error, so no event reaches it; -1 marks a word that is no level.
int niveau_de(std::string_view mot) {
  std::string m(mot);
  std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return std::tolower(c); });
  if (m == "trace") return 0;
  if (m == "debug") return 1;
  if (m == "info") return 2;
  if (m == "warn" || m == "warning") return 3;
  if (m == "error") return 4;
  if (m == "off") return 5;
  return -1;
}

spdlog::level::level_enum niveau_spd(Niveau n) {
  switch (n) {
    case Niveau::Trace: return spdlog::level::trace;
    case Niveau::Debug: return spdlog::level::debug;
    case Niveau::Info: return spdlog::level::info;
    case Niveau::Warn: return spdlog::level::warn;
    case Niveau::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

// A control character's escape (its name, or its code point), nothing for any other character;
// `longueur` is how many bytes the character takes. C0, DEL, C1 and the two Unicode line and
// paragraph separators: each would let a value start a line of its own.
std::optional<std::string> echappement(std::string_view t, std::size_t i, std::size_t& longueur) {
  const auto c = static_cast<unsigned char>(t[i]);
  longueur = 1;
  if (c == '\n') return "\\n";
  if (c == '\r') return "\\r";
  if (c == '\t') return "\\t";
  std::optional<unsigned> point;
  if (c < 0x20 || c == 0x7F) {
    point = c;
  } else if (c == 0xC2 && i + 1 < t.size()) {
    const auto s = static_cast<unsigned char>(t[i + 1]);
    if (s >= 0x80 && s <= 0x9F) point = s, longueur = 2;
  } else if (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80) {
    const auto s = static_cast<unsigned char>(t[i + 2]);
    // E2 80 A8 gives 0x2000 + 0xA8 - 0x80 = 0x2028, the line separator; A9 gives 0x2029.
    if (s == 0xA8 || s == 0xA9) point = 0x2000u + s - 0x80u, longueur = 3;
  }
  if (!point) return std::nullopt;
  char tampon[16];
  std::snprintf(tampon, sizeof tampon, "\\u{%x}", *point);
  return tampon;
}

bool a_citer(std::string_view v) {
  if (v.empty()) return true;
  for (std::size_t i = 0, n = 0; i < v.size(); ++i)
    if (v[i] == ' ' || v[i] == '"' || v[i] == '=' || echappement(v, i, n)) return true;
  return false;
}

// Appends the text, its control characters escaped; within quotes (`citation`), quotes and
// backslashes too.
void ajouter_echappe(std::string& out, std::string_view v, bool citation) {
  for (std::size_t i = 0; i < v.size();) {
    std::size_t n = 1;
    if (citation && (v[i] == '"' || v[i] == '\\'))
      out += '\\', out += v[i];
    else if (auto e = echappement(v, i, n))
      out += *e;
    else
      out += v[i];
    // Steps by the length echappement reported, so the trailing bytes of an escaped character are
    // not copied after its escape. Ordinary UTF-8 goes through byte by byte, unchanged.
    i += n;
  }
}

std::string citer(std::string_view v) {
  std::string out = "\"";
  ajouter_echappe(out, v, true);
  return out + "\"";
}

}  // namespace

bool Filtre::laisse_passer(Niveau n, std::string_view cible) const {
  int seuil = defaut;
  std::size_t meilleur = 0;
  bool trouve = false;
  for (const auto& [c, niv] : cibles) {
    // The prefix must end at a "::" boundary: `zarn` covers `zarn::x` but not `zarn_serveur`.
    bool correspond =
        cible == c || (cible.size() > c.size() && cible.substr(0, c.size()) == c && cible.substr(c.size(), 2) == "::");
    // With `>=`, the later of two equal targets wins: "a=debug,a=warn" leaves `a` at warn.
    if (correspond && (!trouve || c.size() >= meilleur)) {
      seuil = niv;
      meilleur = c.size();
      trouve = true;
    }
  }
  return static_cast<int>(n) >= seuil;
}

LectureFiltre lire_filtre(std::string_view directives) {
  Filtre f;
  std::size_t debut = 0;
  // "warn,zarn_serveur=debug" sets the default to 3 and adds one target at 1. The `<=` admits a
  // final empty piece (empty text, trailing comma), which is skipped; `fin + 1` then ends the
  // loop.
  while (debut <= directives.size()) {
    auto fin = directives.find(',', debut);
    if (fin == std::string_view::npos) fin = directives.size();
    auto d = directives.substr(debut, fin - debut);
    d = rogner(d, " ");
    if (!d.empty()) {
      auto egal = d.find('=');
      if (egal == std::string_view::npos) {
        int n = niveau_de(d);
        if (n >= 0)
          f.defaut = n;
        else
          f.cibles.emplace_back(std::string(d), 0);  // a bare target enables everything for it
      } else {
        auto cible = d.substr(0, egal);
        int n = niveau_de(d.substr(egal + 1));
        // One bad directive rejects the whole text, dropping those already parsed.
        if (cible.empty() || n < 0) return {false, {}};
        f.cibles.emplace_back(std::string(cible), n);
      }
    }
    debut = fin + 1;
  }
  return {true, f};
}

// A repeated call replaces the logger and starts again from the default filter, but leaves the
// observer in place.
void installer() {
  auto& g = global();
  std::lock_guard lock(g.verrou);
  const char* nc = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  bool couleur = !(nc && *nc);
  auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(couleur ? spdlog::color_mode::automatic
                                                                            : spdlog::color_mode::never);
  auto logger = std::make_shared<spdlog::logger>("zarn", sink);
  logger->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%5l%$ %v", spdlog::pattern_time_type::utc);
  // The logger itself lets everything through, because Filtre has already decided; a higher level
  // here would drop events that a per-target rule allows.
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  g.sortie = logger;
  g.filtre = Filtre{};
  if (const char* v = std::getenv("ZARN_JOURNAL"); v && !utf8_valide(v)) {
    std::cerr << "Ignoring `ZARN_JOURNAL`: not valid UTF-8\n";
  } else if (v) {
    auto lu = lire_filtre(v);
    if (lu.ok)
      g.filtre = lu.filtre;
    else
      std::cerr << "Ignoring `ZARN_JOURNAL`: invalid directives \"" << sans_controles(v) << "\"\n";
  }
}

bool actif(Niveau n, std::string_view cible) {
  auto& g = global();
  std::lock_guard lock(g.verrou);
  // An observer makes every level active, as it receives filtered events too.
  return g.observateur || g.filtre.laisse_passer(n, cible);
}

std::string sans_controles(std::string_view texte) {
  std::string out;
  out.reserve(texte.size());
  ajouter_echappe(out, texte, false);
  return out;
}

std::string formater(const Evenement& e) {
  std::string ligne = e.cible + ": " + sans_controles(e.message);
  for (const auto& [nom, val] : e.champs) ligne += " " + nom + "=" + (a_citer(val) ? citer(val) : val);
  return ligne;
}

void ecrire(Niveau n, std::string_view cible, std::string_view message, Champs champs) {
  auto& g = global();
  Observateur obs;
  std::shared_ptr<spdlog::logger> sortie;
  bool passe;
  {
    // The lock covers only the copies. The mutex is not recursive, so an observer that itself logs
    // would deadlock if called while it was held.
    std::lock_guard lock(g.verrou);
    obs = g.observateur;
    sortie = g.sortie;
    passe = g.filtre.laisse_passer(n, cible);
  }
  if (!obs && !(passe && sortie)) return;
  Evenement e{n, std::string(cible), std::string(message), {}};
  for (const auto& [nom, val] : champs) e.champs.emplace_back(std::string(nom), val);
  if (obs) obs(e);
  // The line is passed as an argument, not as the format string, so braces in a message are
  // printed as they are.
  if (passe && sortie) sortie->log(niveau_spd(n), "{}", formater(e));
}

void observer(Observateur o) {
  auto& g = global();
  std::lock_guard lock(g.verrou);
  g.observateur = std::move(o);
}

struct Capture::Etat {
  mutable std::mutex verrou;
  std::vector<Evenement> evenements;
};

Capture::Capture() : etat_(std::make_shared<Etat>()) {
  // The lambda shares ownership of the state instead of holding `this`: a copy of the observer
  // taken by ecrire may still run after the Capture is destroyed.
  auto etat = etat_;
  observer([etat](const Evenement& e) {
    std::lock_guard lock(etat->verrou);
    etat->evenements.push_back(e);
  });
}

// There is a single observer slot, so this clears it without restoring an earlier one; captures do
// not nest.
Capture::~Capture() { observer(nullptr); }

std::vector<Evenement> Capture::evenements() const {
  std::lock_guard lock(etat_->verrou);
  return etat_->evenements;
}

bool Capture::contient(std::string_view texte) const {
  for (const auto& e : evenements())
    if (formater(e).find(texte) != std::string::npos) return true;
  return false;
}

}  // namespace zarn::journal
