#pragma once
// The author's SVG pictures as the screens show them: drawn by the server into a PNG, never handed
// to the page to draw. A browser's renderer follows whatever an SVG asks of it (markers on
// markers, filters, masks, animations changing it after any check) and a picture of a few
// kilobytes can drown the page; here the drawing happens in a child process (the program
// `zarn_rendu_svg` beside this one) that the system bounds in memory and CPU time, under a wall
// deadline, into a raster of bounded size. What it could not draw within its bounds is said as
// such, once: the outcome is kept by the picture's digest, beside the drawings
// (cache_rendus.hpp).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/abandon.hpp"
#include "noyau/enfant_borne.hpp"
#include "serveur/plateforme/cache_rendus.hpp"

namespace zarn {

inline constexpr std::string_view PROGRAMME_RENDU_SVG = "zarn_rendu_svg";
// The drawings' folder in the data directory.
inline constexpr std::string_view DOSSIER_RENDUS = "rendus";
// The long side of the largest drawing: 64 MiB of pixels in the child and in the page that shows
// it, whatever size the picture says it has.
inline constexpr int COTE_RENDU_MAX = 4096;

struct TailleRendu {
  int largeur = 0;
  int hauteur = 0;
  bool operator==(const TailleRendu&) const = default;
};

// The drawing's size for a picture of that size: its own aspect, the long side at most `cote`
// (itself at most COTE_RENDU_MAX) and never larger than the picture, at least one pixel each way.
TailleRendu taille_rendu(double largeur, double hauteur, int cote);

struct ReglagesRendu {
  std::filesystem::path programme;  // the renderer's program
  // A hostile picture spends these; an ordinary map is drawn in well under a second and 100 MB.
  BornesEnfant bornes{.memoire = 1ull << 30,
                      .processeur = std::chrono::seconds(15),
                      .delai = std::chrono::milliseconds(60'000),
                      .sortie_max = 96ull << 20};
  std::filesystem::path cache;             // empty: nothing kept, every drawing made again
  std::uint64_t cache_max = 512ull << 20;  // bytes of drawings kept on disk
  std::size_t en_meme_temps = 2;           // children at once; the other drawings wait their turn
  AbandonPartage arret;                    // raised at closing: the children are stopped
};

// The renderer beside the running program, its drawings kept in `cache` (none when empty).
ReglagesRendu reglages_rendu_du_programme(std::filesystem::path cache = {}, AbandonPartage arret = {});

class RenduSvg {
 public:
  explicit RenduSvg(ReglagesRendu reglages);
  RenduSvg(const RenduSvg&) = delete;
  RenduSvg& operator=(const RenduSvg&) = delete;

  // Stored bytes as a read may serve them: as they are when they are known to be the cleaner's
  // writing, else cleaned now (and known from then on when cleaning changes nothing); nothing
  // when the cleaner refuses them. Whatever wrote the row (an older version, another program).
  std::optional<std::string> propre(std::string octets) const;
  // Bytes fresh from the cleaner, known as such from now on.
  void noter_propre(std::string_view octets_propres) const;
  // The picture drawn at that size, as a PNG: the kept drawing, or one made now from its cleaned
  // bytes (those stored, cleaned first unless known clean). Nothing when it cannot be drawn: the
  // cleaner refuses it, or the renderer could not finish within its bounds. Blocks for as long as
  // the drawing takes: never on the network thread.
  std::optional<std::string> dessiner(std::string_view octets, TailleRendu taille) const;

 private:
  struct EnCours;
  std::optional<std::string> dessiner_maintenant(const std::string& empreinte, std::string_view octets,
                                                 TailleRendu taille) const;

  ReglagesRendu reglages_;
  CacheRendus cache_;
  mutable std::mutex verrou_;
  mutable std::condition_variable place_libre_;
  mutable std::size_t enfants_ = 0;
  // The drawings being made, by name: a second request for one waits for its outcome.
  mutable std::map<std::string, std::shared_ptr<EnCours>> en_cours_;
};

using RenduSvgPartage = std::shared_ptr<const RenduSvg>;

}  // namespace zarn
