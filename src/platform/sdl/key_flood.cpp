#include "platform/sdl/key_flood.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/x11_window.h"

namespace vs {

namespace {

// A bound on the work of one clearing, should the events never stop coming.
constexpr int kMostDroppedAtOnce = 1 << 20;

}  // namespace

KeyFlood::KeyFlood(SDL_Window* window) {
  display_ = x11DisplayOf(window);
  if (display_ == nullptr) return;
  SDL_SetEventFilter(&KeyFlood::watch, this);
}

KeyFlood::~KeyFlood() {
  if (display_ != nullptr) SDL_SetEventFilter(nullptr, nullptr);
}

bool KeyFlood::takeDropped() {
  const bool was = dropped_;
  dropped_ = false;
  return was;
}

// Called as SDL turns each X event into its own, on the thread reading them,
// between its calls into Xlib. The system's own message about a key is of no
// use to anyone, and SDL's queue keeps every message it ever held.
int KeyFlood::watch(void* self, SDL_Event* e) {
  switch (e->type) {
    case SDL_SYSWMEVENT:
      static_cast<KeyFlood*>(self)->dropIfFlooded();
      if (e->syswm.msg != nullptr && e->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const int type = e->syswm.msg->msg.x11.event.type;
        if (type == KeyPress || type == KeyRelease) return 0;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      static_cast<KeyFlood*>(self)->dropIfFlooded();
      break;
    default:
      break;
  }
  return 1;
}

void KeyFlood::dropIfFlooded() {
  auto* display = static_cast<Display*>(display_);
  if (XEventsQueued(display, QueuedAlready) <= kMostWaiting) return;
  XEvent e;
  int n = 0;
  while (n < kMostDroppedAtOnce && XCheckMaskEvent(display, KeyPressMask | KeyReleaseMask, &e)) ++n;
  if (n > 0) dropped_ = true;
}

}  // namespace vs
