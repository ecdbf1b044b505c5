/*
 * Moves a reply from the handler's thread to its connection under one mutex: pouring and finishing
 * store their part and call the wake-up, then the connection collects all that waits at once.
 */
#include "serveur/http/sortie.hpp"

#include <algorithm>

#include "serveur/http/requete.hpp"

namespace zarn::http {

void SortieMorcelee::verser(const ReponseHttp& tete, std::string&& piece) {
  std::lock_guard l(mutex_);
  if (!tete_donnee_ && !tete_) tete_ = ReponseHttp(tete.statut, tete.entetes, std::string());
  en_attente_ += piece.size();
  // Pieces of 3 and 5 bytes poured before a collection give 8; a 4-byte piece after it leaves the
  // peak at 8.
  pic_ = std::max(pic_, en_attente_);
  pieces_.push_back(std::move(piece));
  if (reveil_) reveil_();
}

void SortieMorcelee::finir(ReponseHttp&& reponse) {
  std::lock_guard l(mutex_);
  fin_ = std::move(reponse);
  if (reveil_) reveil_();
}

void SortieMorcelee::prendre(std::deque<std::string>& pieces, std::optional<ReponseHttp>& tete,
                             std::optional<ReponseHttp>& fin) {
  std::lock_guard l(mutex_);
  for (auto& p : pieces_) pieces.push_back(std::move(p));
  pieces_.clear();
  en_attente_ = 0;
  if (tete_) {
    tete = std::move(tete_);
    // A moved-from optional still holds a value, so without the reset the next call would hand out
    // a hollow head.
    tete_.reset();
    tete_donnee_ = true;
  }
  if (fin_) {
    fin = std::move(fin_);
    fin_.reset();
  }
}

void SortieMorcelee::brancher(std::function<void()> reveil) {
  std::lock_guard l(mutex_);
  reveil_ = std::move(reveil);
}

std::size_t SortieMorcelee::pic() const {
  std::lock_guard l(mutex_);
  return pic_;
}

Deversoir deversoir_json(const Requete& r) {
  if (!r.sortie) return {};
  return [sortie = r.sortie, tete = reponse_json_texte(std::string())](std::string&& piece) {
    sortie->verser(tete, std::move(piece));
  };
}

}  // namespace zarn::http
