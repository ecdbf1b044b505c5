#pragma once
// The exchange a sign-in's return makes with its service, one at a time. The return routes need no
// session, so any page can send the browser there: a return that comes while another one's
// exchange is in flight (the author's own while a stranger's is refused) waits for its outcome,
// rather than finding nothing pending and saying the sign-in failed.
#include <condition_variable>
#include <mutex>

#include "noyau/attente_longue.hpp"

namespace zarn {

class EchangeRetour {
 public:
  // The caller holds the state's lock in `l`. Waits while another return's exchange is in flight
  // (its pool seat lent meanwhile); true when it waited and the last exchange that ended then
  // signed in.
  bool attendre_issue(std::unique_lock<std::mutex>& l) {
    if (!en_cours_) return false;
    AttenteLongue attente;
    fin_.wait(l, [&] { return !en_cours_; });
    return reussi_;
  }
  // Under the state's lock: this return's exchange starts.
  void commencer() { en_cours_ = true; }
  // Under the state's lock, once the outcome is settled (the attempt given back or not): the
  // waiting returns go on.
  void finir(bool reussi) {
    en_cours_ = false;
    reussi_ = reussi;
    fin_.notify_all();
  }

 private:
  std::condition_variable fin_;
  bool en_cours_ = false;
  bool reussi_ = false;
};

}  // namespace zarn
