/*
 * Registers global shortcuts and sends the paste keystroke through X11. Each registration has its
 * own connection, on which the key is grabbed and a thread then turns key events into calls of the
 * handler. Sending keys uses a connection for the one call and needs the XTEST extension.
 */
#include "dorsk/platform/desktop_input.h"

#include <array>

#include "dorsk/base/scope.h"
#include "dorsk/base/thread.h"
#include "linux/x11/clipboard.h"
#include "linux/x11/connection.h"

// These need Xlib's own header first.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace dorsk::platform {
namespace {

using x11::Connection;

// Owns the connection that holds the grab; closing the connection gives the key back to other
// programs.
class KeyGrab final : public ShortcutRegistration {
 public:
  KeyGrab(std::unique_ptr<Connection> x, KeyCode key, ShortcutHandler handler)
      : x_(std::move(x)),
        key_(key),
        handler_(std::move(handler)),
        thread_("shortcut", [this](const std::stop_token& stop) { listen(stop); }) {}

 private:
  void listen(const std::stop_token& stop) {
    KeyState state = KeyState::Released;
    const auto enter = [&](KeyState next) {
      // Calls the handler on changes only. Press, press, press, release gives one Pressed and one
      // Released.
      if (std::exchange(state, next) != next) (void)catch_panic([&] { handler_(next, stop); });
    };
    // While the key is down the whole keyboard comes here, so its release is never missed.
    while (const auto event = x_->next_event(stop)) {
      if (event->type == KeyPress && event->xkey.keycode == key_) enter(KeyState::Pressed);
      if (event->type == KeyRelease && event->xkey.keycode == key_) enter(KeyState::Released);
    }
    // Without this, a handler that has seen Pressed would never learn of the end. After a
    // requested stop no such call is made.
    if (!stop.stop_requested()) enter(KeyState::Released);  // The display has gone.
  }

  std::unique_ptr<Connection> x_;
  KeyCode key_;
  ShortcutHandler handler_;
  // Declared last, because listen uses the members above from its start.
  Thread thread_;
};

// X has no fixed Alt or Super bit; by convention they are Mod1 and Mod4.
unsigned modifier_mask(const Shortcut& shortcut) {
  return (shortcut.control ? ControlMask : 0) | (shortcut.shift ? ShiftMask : 0) |
         (shortcut.alt ? Mod1Mask : 0) | (shortcut.super ? Mod4Mask : 0);
}

bool has_xtest(const Connection& x) {
  int unused = 0;
  return XTestQueryExtension(x.display(), &unused, &unused, &unused, &unused);
}

/// Fingers that still rest on the shortcut's modifiers would make another command of Ctrl+V.
void release_modifiers(const Connection& x) {
  // One bit for each of the 256 key codes.
  std::array<char, 32> down{};
  XQueryKeymap(x.display(), down.data());
  const CHandle<XModifierKeymap, XFreeModifiermap> modifiers(XGetModifierMapping(x.display()));
  if (!modifiers) return;
  // There are eight modifiers with max_keypermod slots each. Empty slots hold 0, which is no valid
  // key code, so its bit is never set.
  for (const KeyCode key :
       std::span(modifiers->modifiermap, std::size_t{8} * modifiers->max_keypermod)) {
    // Key code 37 is bit 5 of byte 4: 37 / 8 is 4, 37 % 8 is 5, and the mask is 32.
    if (down[key / 8] & (1 << key % 8)) XTestFakeKeyEvent(x.display(), key, False, CurrentTime);
  }
}

class X11Input final : public DesktopInput {
 public:
  Result<std::unique_ptr<ShortcutRegistration>> register_shortcut(
      const Shortcut& shortcut, ShortcutHandler handler) override {
    std::unique_ptr<Connection> x = TRY(Connection::open());
    const KeyCode key = XKeysymToKeycode(x->display(), shortcut.key);
    if (key == 0) return fail("the keyboard has no such key");
    // Otherwise a held key would seem to be released before each repetition.
    XkbSetDetectableAutoRepeat(x->display(), True, nullptr);
    constexpr unsigned kCapsLock = LockMask;
    constexpr unsigned kNumLock = Mod2Mask;
    // A grab matches the modifiers exactly, and the lock keys count among them. With only the
    // first grab, Ctrl+D would stop working while Caps Lock is on. Num Lock is Mod2 by convention.
    for (const unsigned locks : {0U, kCapsLock, kNumLock, kCapsLock | kNumLock}) {
      XGrabKey(x->display(), key, modifier_mask(shortcut) | locks, x->root(), False, GrabModeAsync,
               GrabModeAsync);
    }
    // XGrabKey itself reports nothing; a refusal of any of the four grabs shows here. Returning
    // then closes the connection, which also drops the grabs that succeeded.
    if (!x->sync()) return fail("another application uses it");
    return std::make_unique<KeyGrab>(std::move(x), key, std::move(handler));
  }

  Result<std::unique_ptr<Clipboard>> open_clipboard() override { return x11::open_clipboard(); }

  bool can_send_keys() override {
    const auto x = Connection::open();
    return x && has_xtest(**x);
  }

  Result<> send_paste_keystroke() override {
    const std::unique_ptr<Connection> x = TRY(Connection::open());
    if (!has_xtest(*x)) return fail("the display takes no synthetic keys");
    const KeyCode control = XKeysymToKeycode(x->display(), XK_Control_L);
    const KeyCode v = XKeysymToKeycode(x->display(), XK_v);
    if (control == 0 || v == 0) return fail("the keyboard layout has no Ctrl+V");
    // Comes after the checks, so a call that cannot paste leaves the held keys alone.
    release_modifiers(*x);
    // Control goes down first and comes up last, so that V is never seen alone and typed as a
    // letter.
    for (const KeyCode key : {control, v}) XTestFakeKeyEvent(x->display(), key, True, CurrentTime);
    for (const KeyCode key : {v, control}) XTestFakeKeyEvent(x->display(), key, False, CurrentTime);
    // The key events may still be buffered; this sends them and waits for a refusal.
    if (!x->sync()) return fail("the display refused the keys");
    return {};
  }
};

}  // namespace

std::shared_ptr<DesktopInput> system_desktop_input() { return std::make_shared<X11Input>(); }

}  // namespace dorsk::platform
