#pragma once
// The author's SVG pictures as the screens show them: drawn by the server into a PNG, never handed
// to the page to draw. A browser's renderer follows whatever an SVG asks of it (markers on
// markers, filters, masks, animations changing it after any check) and a picture of a few
// kilobytes can drown the page; here the drawing happens in a child process (the program
// `zarn_rendu_svg` beside this one) that the system bounds in memory and CPU time, under a wall
// deadline, into a raster of bounded size. What the picture itself causes (its CPU bound, a crash
// or an allocation refused, the library's refusal, an output too large) is said as such, once:
// the outcome is kept by the picture's digest, beside the drawings (cache_rendus.hpp). What the
// moment causes (a signal from elsewhere, the deadline on a busy machine, the studio closing,
// every asker gone) is answered as a drawing to try again, and tried again at the next ask.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "noyau/abandon.hpp"
#include "noyau/enfant_borne.hpp"
#include "noyau/erreur.hpp"
#include "serveur/plateforme/cache_rendus.hpp"

namespace zarn {

inline constexpr std::string_view PROGRAMME_RENDU_SVG = "zarn_rendu_svg";
// The drawings' folder in the data directory.
inline constexpr std::string_view DOSSIER_RENDUS = "rendus";
// The long side of the largest drawing: 64 MiB of pixels in the child and in the page that shows
// it, whatever size the picture says it has.
inline constexpr int COTE_RENDU_MAX = 4096;
// The size at which a picture must draw within the bounds to be taken in (a map as authors draw
// them), and at which the screens that work on the whole picture ask for it. The map's screen
// draws what it shows closer in by tiles (below), each within the same bounds: a hostile picture
// is stopped by its bounds at this size, a large harmless one is not.
inline constexpr int COTE_TRAVAIL = 1600;
// The side of a tile: a tile costs the reading of the whole picture (most of a second for a map
// of a few megabytes), and the page holds the tiles in view, 1 MiB of pixels each.
inline constexpr int COTE_TUILE = 512;
// The whole picture's side at a tile's scale, within what the drawing library places exactly.
inline constexpr double COTE_ENTIER_MAX = 1 << 21;
// Tiles are drawn at the picture's size times 2^(niveau / NIVEAUX_PAR_OCTAVE): a screen takes the
// first level as fine as its pixels, and steps of a quarter of an octave keep what it holds within
// a fifth of what it shows, along each side.
inline constexpr int NIVEAUX_PAR_OCTAVE = 4;
inline constexpr int NIVEAU_MIN = -16 * NIVEAUX_PAR_OCTAVE;
inline constexpr int NIVEAU_MAX = 16 * NIVEAUX_PAR_OCTAVE;

struct TailleRendu {
  int largeur = 0;
  int hauteur = 0;
  bool operator==(const TailleRendu&) const = default;
};

// The drawing's size for a picture of that size: its own aspect, the long side `cote` (at most
// COTE_RENDU_MAX), at least one pixel each way.
TailleRendu taille_rendu(double largeur, double hauteur, int cote);

// The part at (x, y) of the picture fitted into a box of `largeur` by `hauteur` pixels.
struct PartieRendu {
  double largeur = 0;
  double hauteur = 0;
  double x = 0;
  double y = 0;
  bool operator==(const PartieRendu&) const = default;
};

// What a drawing shows: the whole picture at `taille`, or, with `partie`, that part of a larger
// drawing at `taille` (a tile).
struct CadreDessin {
  TailleRendu taille;
  std::optional<PartieRendu> partie;
  CadreDessin(TailleRendu t, std::optional<PartieRendu> p = {}) : taille(t), partie(p) {}  // NOLINT: a size is a frame
  CadreDessin(int largeur, int hauteur) : taille{largeur, hauteur} {}
  bool operator==(const CadreDessin&) const = default;
};

// Tile (x, y), COTE_TUILE pixels square (less at the right and bottom edges), of the picture drawn
// at its size (`largeur` by `hauteur`) times the level's scale. Nothing when the level is out of
// range, the whole drawing would pass COTE_ENTIER_MAX, or the tile lies outside it.
std::optional<CadreDessin> tuile_rendu(double largeur, double hauteur, int niveau, std::uint64_t x, std::uint64_t y);

struct ReglagesRendu {
  std::filesystem::path programme;  // the renderer's program
  // A hostile picture spends these; an ordinary map is drawn in a second or two of CPU and
  // 100 MB. The wall deadline is far above what the CPU bound allows on a loaded machine (ten
  // processes for each core): what it ends is the moment's doing, never kept as the picture's.
  BornesEnfant bornes{.memoire = 1ull << 30,
                      .processeur = std::chrono::seconds(15),
                      .delai = std::chrono::milliseconds(300'000),
                      .sortie_max = 96ull << 20};
  std::filesystem::path cache;             // empty: nothing kept, every drawing made again
  std::uint64_t cache_max = 512ull << 20;  // bytes of drawings kept on disk
  std::size_t en_meme_temps = 2;           // children at once; the other drawings wait their turn
  // Drawings waiting for a child, past which a new one is answered as one to try again: what
  // waits holds its request's memory (an upload's body).
  std::size_t en_attente_max = 8;
  AbandonPartage arret;  // raised at closing: the children are stopped
};

// The renderer beside the running program, its drawings kept in `cache` (none when empty).
ReglagesRendu reglages_rendu_du_programme(std::filesystem::path cache = {}, AbandonPartage arret = {});

// Whoever waits for a drawing: raised once it has gone (its client closed the request). None: an
// asker that never goes.
using DemandeurDessin = std::shared_ptr<const Abandon>;

class RenduSvg {
 public:
  explicit RenduSvg(ReglagesRendu reglages);
  ~RenduSvg();
  RenduSvg(const RenduSvg&) = delete;
  RenduSvg& operator=(const RenduSvg&) = delete;

  // One child's turn, held for its scope: given back however the holder ends.
  class Place {
   public:
    Place(Place&& autre) noexcept : rendu_(std::exchange(autre.rendu_, nullptr)) {}
    Place& operator=(Place&&) = delete;
    ~Place();

   private:
    friend class RenduSvg;
    explicit Place(const RenduSvg* rendu) : rendu_(rendu) {}
    const RenduSvg* rendu_;
  };
  // A child's turn, in the order asked: at once when one is free, else once one is given back.
  // DessinInterrompu when too many wait already, when the asker goes or the studio closes first.
  Resultat<Place> prendre_place(const DemandeurDessin& demandeur = {}) const;

  // Stored bytes as a read may serve them: as they are when they are known to be the cleaner's
  // writing, else cleaned now (and known from then on when cleaning changes nothing); nothing
  // when the cleaner refuses them. Whatever wrote the row (an older version, another program).
  std::optional<std::string> propre(std::string octets) const;
  // Bytes fresh from the cleaner, known as such from now on.
  void noter_propre(std::string_view octets_propres) const;

  // The picture drawn at that size, as a PNG: the kept drawing, or one made now from its cleaned
  // bytes (those given, cleaned first unless known clean). NonDessinee when the picture cannot be
  // drawn (the cleaner refuses it, or it spent the renderer's bounds), DessinInterrompu when it was
  // not drawn this time for another cause. Blocks for as long as the drawing takes: never on the
  // network thread. `place`: a turn the caller holds already (else one is taken when a child must
  // draw).
  Resultat<std::string> dessiner(std::string_view octets, const CadreDessin& cadre,
                                 const DemandeurDessin& demandeur = {}, const Place* place = nullptr) const;
  // The same for stored bytes whose digest is known: `lire` gives them (as stored) only once a
  // child must draw them, so that a kept drawing costs no read of the picture and a drawing that
  // waits for its turn holds none of it.
  Resultat<std::string> dessiner_stockee(const std::string& empreinte, const CadreDessin& cadre,
                                         const std::function<Resultat<std::string>()>& lire,
                                         const DemandeurDessin& demandeur = {}) const;

  // Stops every drawing at once and answers those that wait (the studio is closing).
  void arreter() const;

 private:
  struct EnCours;
  struct Attente;
  using Source = std::function<Resultat<std::string_view>(std::string& stockage)>;
  Resultat<std::string> dessiner_nomme(const std::string& empreinte, const CadreDessin& cadre, const Source& source,
                                       const DemandeurDessin& demandeur, const Place* place) const;
  Resultat<std::string> dessiner_maintenant(const std::string& empreinte, const CadreDessin& cadre,
                                            const Source& source, const std::shared_ptr<EnCours>& en_cours,
                                            const Place* place) const;
  // A turn as prendre_place gives it; `parti` is asked under the lock.
  Resultat<Place> prendre_place_si(const std::function<bool()>& parti) const;
  bool arret_demande() const;
  void rendre_place() const;

  ReglagesRendu reglages_;
  CacheRendus cache_;
  // Raised by arreter(): at the closing's start, before its deadline raises `reglages_.arret`.
  std::shared_ptr<Abandon> arret_propre_ = std::make_shared<Abandon>();
  mutable std::mutex verrou_;
  mutable std::condition_variable changement_;
  mutable std::size_t enfants_ = 0;
  // The drawings waiting for a child, first come first served.
  mutable std::deque<std::shared_ptr<Attente>> file_;
  // The drawings being made, by name: a second request for one waits for its outcome.
  mutable std::map<std::string, std::shared_ptr<EnCours>> en_cours_;
};

using RenduSvgPartage = std::shared_ptr<const RenduSvg>;

}  // namespace zarn
