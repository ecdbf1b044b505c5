// Sends a window the close request a window manager sends (WM_DELETE_WINDOW), so that the
// window test needs no window manager. Usage: zarn_fermer_fenetre <window id>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : zarn_fermer_fenetre <fenêtre>\n");
    return 2;
  }
  char* fin = nullptr;
  const Window fenetre = std::strtoul(argv[1], &fin, 0);
  if (fin == argv[1] || *fin != '\0' || fenetre == 0) {
    std::fprintf(stderr, "fenêtre invalide : %s\n", argv[1]);
    return 2;
  }
  Display* affichage = XOpenDisplay(nullptr);
  if (!affichage) {
    std::fprintf(stderr, "affichage inaccessible\n");
    return 1;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = fenetre;
  e.xclient.message_type = XInternAtom(affichage, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(affichage, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const Status envoye = XSendEvent(affichage, fenetre, False, NoEventMask, &e);
  XSync(affichage, False);
  XCloseDisplay(affichage);
  return envoye ? 0 : 1;
}
