#pragma once
// The network threads answer a few routes themselves (the health probe): such an answer must never
// wait on the database, the vault or the disk, any of which can take seconds (a busy database, a
// locked keyring asking the author, a slow fsync) while the thread's other connections wait. The
// thread says so for the length of the answer, and every way in to those checks it: there, an
// access is a fault of the program, logged, and fatal in the test programs.
#include <string_view>

namespace zarn {

// How the log line of a fault begins; what it reached follows.
inline constexpr std::string_view FAUTE_FIL_RESEAU = "une route du fil réseau atteint ";

// Marks the calling thread as answering on the network side for the object's lifetime.
class ReponseFilReseau {
 public:
  ReponseFilReseau();
  ~ReponseFilReseau();
  ReponseFilReseau(const ReponseFilReseau&) = delete;
  ReponseFilReseau& operator=(const ReponseFilReseau&) = delete;

 private:
  bool avant_;
};

// Called where the database, the vault or the disk is reached; `quoi` names it in the log. On a
// marked thread: an error in the log, or the end of a test program.
void verifier_hors_fil_reseau(std::string_view quoi);

// The test programs make a fault end the process (called once, before any test runs), so that no
// test can pass while a network-thread route reaches the database, the vault or the disk.
void rendre_fatales_fautes_fil_reseau();

}  // namespace zarn
