#include "noyau/journal.hpp"

int main() {
  zarn::journal::installer();
  return 0;
}
