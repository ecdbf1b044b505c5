#pragma once
// A broadcast ring shared by the event streams: one sender, any number of subscribers, each with
// its own read position. A fixed number of slots: a subscriber that falls behind skips to the
// oldest event still held instead of holding the others back or growing memory. Events sent
// while nobody is subscribed are dropped.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace zarn {

template <class T>
class AnneauDiffusion {
  struct Partage {
    explicit Partage(std::size_t n) : capacite(n) {}
    const std::size_t capacite;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<T> tenus;
    std::uint64_t premier = 0;  // sequence number of tenus.front()
    std::size_t abonnes = 0;
    bool ferme = false;
    std::uint64_t suivant() const { return premier + tenus.size(); }
  };

 public:
  explicit AnneauDiffusion(std::size_t capacite) : p_(std::make_shared<Partage>(capacite ? capacite : 1)) {}
  ~AnneauDiffusion() { fermer(); }
  AnneauDiffusion(const AnneauDiffusion&) = delete;
  AnneauDiffusion& operator=(const AnneauDiffusion&) = delete;

  // Receives the events sent after it was made. Ending its life unsubscribes it.
  class Abonne {
   public:
    Abonne(Abonne&& o) noexcept : p_(std::move(o.p_)), curseur_(o.curseur_) {}
    Abonne& operator=(Abonne&&) = delete;
    Abonne(const Abonne&) = delete;
    ~Abonne() {
      if (!p_) return;
      std::lock_guard l(p_->mutex);
      --p_->abonnes;
    }
    // The next event, waiting at most `delai`; nothing on time-out or once the ring is closed and
    // read to its end (then `ferme()` tells).
    std::optional<T> recevoir(std::chrono::milliseconds delai) {
      std::unique_lock l(p_->mutex);
      p_->cv.wait_for(l, delai, [&] { return p_->ferme || curseur_ < p_->suivant(); });
      if (curseur_ < p_->premier) curseur_ = p_->premier;  // fell behind: the oldest still held
      if (curseur_ >= p_->suivant()) return std::nullopt;
      return p_->tenus[static_cast<std::size_t>(curseur_++ - p_->premier)];
    }
    bool ferme() const {
      std::lock_guard l(p_->mutex);
      return p_->ferme && curseur_ >= p_->suivant();
    }

   private:
    friend class AnneauDiffusion;
    explicit Abonne(std::shared_ptr<Partage> p) : p_(std::move(p)) {
      std::lock_guard l(p_->mutex);
      ++p_->abonnes;
      curseur_ = p_->suivant();
    }
    std::shared_ptr<Partage> p_;
    std::uint64_t curseur_ = 0;
  };

  Abonne abonner() { return Abonne(p_); }

  // False when nobody was subscribed (the event is dropped) or the ring is closed.
  bool envoyer(T valeur) {
    {
      std::lock_guard l(p_->mutex);
      if (p_->ferme || p_->abonnes == 0) return false;
      p_->tenus.push_back(std::move(valeur));
      if (p_->tenus.size() > p_->capacite) {
        p_->tenus.pop_front();
        ++p_->premier;
      }
    }
    p_->cv.notify_all();
    return true;
  }

  std::size_t abonnes() const {
    std::lock_guard l(p_->mutex);
    return p_->abonnes;
  }

  // Subscribers read what is left, then end.
  void fermer() {
    {
      std::lock_guard l(p_->mutex);
      p_->ferme = true;
    }
    p_->cv.notify_all();
  }

 private:
  std::shared_ptr<Partage> p_;
};

}  // namespace zarn
