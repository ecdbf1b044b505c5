// Stands in for the PDF reader's child: the first line of its input says how to misbehave, and
// the rest of the input is left unread unless the order is to echo it. Only the supervision
// of the child is under test here, so each way of failing is a real one (a fault, a CPU loop,
// memory, silence, a flood), never a simulated status.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first line, read byte by byte so that nothing after it is consumed.
std::string lire_ordre() {
  std::string s;
  char c;
  while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') s += c;
  return s;
}

std::string lire_reste() {
  std::string s;
  char tampon[4096];
  ssize_t n;
  while ((n = ::read(STDIN_FILENO, tampon, sizeof tampon)) > 0) s.append(tampon, static_cast<std::size_t>(n));
  return s;
}

void ecrire(const std::string& s) {
  std::size_t fait = 0;
  while (fait < s.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data() + fait, s.size() - fait);
    if (n <= 0) std::_Exit(4);
    fait += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main() {
  const std::string ordre = lire_ordre();
  if (ordre == "plante") {
    volatile int* nul = nullptr;
    *nul = 1;
  }
  if (ordre == "boucle") {
    volatile unsigned long long n = 0;
    for (;;) n = n + 1;
  }
  if (ordre == "memoire") {
    std::vector<char*> blocs;
    for (;;) {
      char* b = static_cast<char*>(std::malloc(1 << 20));
      if (!b) std::abort();
      std::memset(b, 1, 1 << 20);
      blocs.push_back(b);
    }
  }
  if (ordre == "muet") {
    for (;;) ::pause();
  }
  if (ordre == "deborde") {
    const std::string bloc(1 << 16, 'x');
    ecrire("T");
    for (;;) ecrire(bloc);
  }
  if (ordre == "statut") {
    ecrire("Tpresque");
    return 3;
  }
  if (ordre == "inconnu") {
    ecrire("Z");
    return 0;
  }
  // "echo": the rest of the input back as the text.
  ecrire("T" + lire_reste());
  return 0;
}
