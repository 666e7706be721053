// window_check <caption start>: exits with 0 when a visible top-level window of the Wine session
// has a caption that begins with the text, else with 1. The fresh-machine check asks it whether
// the label program's main window is up.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

struct Search {
  const char* start;
  bool found;
};

BOOL CALLBACK look(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  char caption[256];
  if (IsWindowVisible(h) && GetWindowTextA(h, caption, sizeof caption) > 0 &&
      std::strncmp(caption, s->start, std::strlen(s->start)) == 0) {
    std::printf("window: %s\n", caption);
    s->found = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_check <caption start>\n");
    return 2;
  }
  Search s{argv[1], false};
  EnumWindows(look, reinterpret_cast<LPARAM>(&s));
  return s.found ? 0 : 1;
}
