#pragma once
// The life of a fake service run as a program of its own by the browser tests.
#include <signal.h>

namespace zarn::test {

// Blocks SIGTERM and SIGINT; call it first, before any thread starts, so that every thread
// inherits the mask and only `attendre_arret` takes them.
sigset_t bloquer_arret();

// Returns on SIGTERM or SIGINT, or once standard input closes when it is a pipe or a socket (Node
// gives its children socket pairs): the test that started the program ended, or died.
void attendre_arret(const sigset_t& arret);

}  // namespace zarn::test
