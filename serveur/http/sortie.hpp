#pragma once
// A reply's body handed from the handler's thread to its connection in pieces. The handler never
// waits for the client: pieces queue up when the client reads slower than they are written, so a
// handler holding the database lock is never held by a slow reader. The connection writes each
// piece as it comes (chunked) and keeps the queue short whenever the client keeps up.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "serveur/http/reponse.hpp"

namespace zarn::http {

class SortieMorcelee {
 public:
  // Handler side. The first piece fixes the reply's head (`tete`'s status and headers).
  void verser(const ReponseHttp& tete, std::string&& piece);
  // The handler's reply: the whole reply when nothing was poured, else the last piece's holder.
  void finir(ReponseHttp&& reponse);

  // Connection side: what is there since the last call. `tete` is filled once, with the first
  // piece; `fin` once the handler returned.
  void prendre(std::deque<std::string>& pieces, std::optional<ReponseHttp>& tete, std::optional<ReponseHttp>& fin);
  // Called (under the lock) after every change: it must only post.
  void brancher(std::function<void()> reveil);
  // The most bytes that waited at once: what the reply held in memory at its peak.
  std::size_t pic() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> pieces_;
  std::optional<ReponseHttp> tete_;
  bool tete_donnee_ = false;
  std::optional<ReponseHttp> fin_;
  std::size_t en_attente_ = 0, pic_ = 0;
  std::function<void()> reveil_;
};

}  // namespace zarn::http
