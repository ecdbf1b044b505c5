#pragma once
// A slow link on 127.0.0.1: a TCP relay (ephemeral port) in front of a service listening on
// 127.0.0.1, through which every byte goes on in both directions, each direction paced at a given
// number of bytes a second, as over an ordinary connection; a large transfer then takes as long
// as it would there. Silenced, it takes connections and reads what comes but lets nothing through
// either way, as a service that went quiet (a connection in flight stalls where it is). The same
// relay runs as the program build/kit_test/zarn_relais_lent for browser tests.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zarn::test {

// A link of two megabytes a second.
inline constexpr std::size_t DEUX_MO_PAR_SECONDE = 2'000'000;

class RelaisLent {
 public:
  // `octets_par_seconde`: each direction's pace; 0 lets bytes through as they come.
  RelaisLent(std::uint16_t port_cible, std::size_t octets_par_seconde);
  ~RelaisLent();
  RelaisLent(const RelaisLent&) = delete;
  RelaisLent& operator=(const RelaisLent&) = delete;

  // "http://127.0.0.1:<port>", without a trailing slash: the service's address through the link.
  std::string adresse() const;
  std::uint16_t port() const { return port_; }

  void debit(std::size_t octets_par_seconde);
  void silence(bool silencieux);
  // Bytes let through so far, both directions together.
  std::uint64_t octets_relayes() const;
  // Waits until at least `n` bytes were let through in all; false when the limit passes first.
  bool attendre_octets(std::uint64_t n, std::chrono::milliseconds limite) const;

 private:
  struct Etat;
  std::unique_ptr<Etat> etat_;
  std::uint16_t port_ = 0;
};

}  // namespace zarn::test
