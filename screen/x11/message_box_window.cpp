// The message box window and its modal wait.
#include "screen/x11/message_box_window.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <optional>

#include "screen/x11/keys.h"
#include "screen/x11/program_icon.h"
#include "screen/x11/window_picture.h"
#include "screen/x11/window_properties.h"

namespace dialwise {
namespace {

// A signal that lands just before the box goes to sleep is seen within this time.
constexpr int64_t kLongestSleepMs = 1000;

// Shows one message box in its own X window and collects its answer. The whole box is composed
// into an off-screen picture, which redraw() renews when a button's state changes and Expose
// events only copy from. Keys, clicks and the close button arrive through handle() and end up in
// one optional choice, where the first answer stands; Ctrl+Break is flagged apart from it.
// run_message_box() owns the window for the length of the wait and polls both after each batch of
// events.
class BoxWindow {
 public:
  BoxWindow(XConnection& x, const std::string& title, const std::string& message, BoxKind kind,
            CellFont& font, Window owner)
      : x_(x), kind_(kind), layout_(layout_message_box(message, kind)), font_(font), image_(x) {
    Display* display = x_.display();
    // Centred, but never left of or above the desktop's corner: a 400 pixel box on a 1920 pixel
    // desktop starts at 760, one wider than the desktop at 0.
    const int left = std::max(0, (x_.desktop_width() - layout_.width) / 2);
    const int top = std::max(0, (x_.desktop_height() - layout_.height) / 2);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    // A window whose visual or depth differs from its parent's needs its own border pixel and
    // colormap, or the server refuses it with BadMatch.
    attributes.border_pixel = 0;
    attributes.colormap = x_.colormap();
    attributes.event_mask =
        KeyPressMask | ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
    window_ = XCreateWindow(display, x_.root(), left, top, static_cast<unsigned>(layout_.width),
                            static_cast<unsigned>(layout_.height), 0, x_.depth(), InputOutput,
                            x_.visual(), CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask,
                            &attributes);
    gc_ = XCreateGC(display, window_, 0, nullptr);
    window_properties::set_title(x_, window_, title);
    window_properties::set_identity(x_, window_);
    window_properties::set_icon(x_, window_, kProgramIcon, kProgramIconWords);
    window_properties::set_dialog_hints(x_, window_, owner, layout_.width, layout_.height);
    window_properties::set_position_hint(x_, window_, left, top, layout_.width, layout_.height);
    image_.resize(layout_.width, layout_.height);
    // Composes the picture before the window is mapped, so that it is ready for the first Expose;
    // drawing to a window not yet mapped shows nothing by itself.
    redraw();
    XMapRaised(display, window_);
    XFlush(display);
  }

  ~BoxWindow() {
    XFreeGC(x_.display(), gc_);
    XDestroyWindow(x_.display(), window_);
    // Sends the destruction now; otherwise the box could stay on the screen until the next call
    // that flushes Xlib's buffer.
    XFlush(x_.display());
  }

  // A copy would free the same GC and window a second time.
  BoxWindow(const BoxWindow&) = delete;
  BoxWindow& operator=(const BoxWindow&) = delete;

  // False when the event belongs to another window.
  bool handle(XEvent& event) {
    if (event.xany.window != window_) return false;
    switch (event.type) {
      case Expose:
        // Window and picture share their coordinates, so the exposed rectangle is both source and
        // target.
        image_.put(window_, gc_,
                   {event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height},
                   event.xexpose.x, event.xexpose.y);
        break;
      case KeyPress:
        on_key(event.xkey);
        break;
      case ButtonPress:
      case ButtonRelease:
        on_button(event.xbutton);
        break;
      case ClientMessage:
        // The first data word of a window manager's protocol message names the protocol, here the
        // request to close.
        if (static_cast<Atom>(event.xclient.data.l[0]) == x_.atoms().wm_delete_window && !choice_) {
          choice_ = box_choice_when_closed(kind_);
        }
        break;
      default:
        break;
    }
    // Events of this window that need no action count as handled too, so they are not passed on to
    // the other windows' handler.
    return true;
  }

  const std::optional<BoxChoice>& choice() const { return choice_; }
  bool ctrl_break() const { return ctrl_break_; }

 private:
  void redraw() {
    image_.convert(compose_message_box(layout_, font_, pressed_));
    image_.put(window_, gc_, image_.bounds(), 0, 0);
  }

  void on_key(XKeyEvent& key) {
    char bytes[8];
    KeySym keysym = NoSymbol;
    const int count = XLookupString(&key, bytes, sizeof bytes, &keysym, nullptr);
    // Tested before the choice, so Ctrl+Break is noticed even when the box already has an answer.
    if (is_ctrl_break(keysym, (key.state & ControlMask) != 0)) {
      ctrl_break_ = true;
      return;
    }
    // Only a key that gives exactly one byte can answer; arrows, Shift and the like give none.
    if (count == 1 && !choice_)
      choice_ = box_choice_for_key(kind_, static_cast<unsigned char>(bytes[0]));
  }

  void on_button(XButtonEvent& button) {
    if (button.button != Button1 || choice_) return;
    const auto& buttons = layout_.buttons;
    if (button.type == ButtonPress) {
      for (size_t i = 0; i < buttons.size(); ++i) {
        // A press outside the buttons selects nothing, so sliding onto a button before the release
        // does not trigger it.
        if (buttons[i].contains(button.x, button.y)) pressed_ = static_cast<int>(i);
      }
    } else {
      // A button acts when it is released over itself, as buttons do elsewhere.
      if (pressed_ >= 0 && buttons[static_cast<size_t>(pressed_)].contains(button.x, button.y)) {
        choice_ = buttons[static_cast<size_t>(pressed_)].choice;
      }
      // Cleared before the redraw, so the button is drawn as released whether or not it acted.
      pressed_ = -1;
    }
    redraw();
  }

  XConnection& x_;
  BoxKind kind_;
  BoxLayout layout_;
  CellFont& font_;
  X11WindowPicture image_;
  Window window_ = 0;
  GC gc_ = nullptr;
  // Index into layout_.buttons of the button held down, -1 for none.
  int pressed_ = -1;
  bool ctrl_break_ = false;
  std::optional<BoxChoice> choice_;
};

}  // namespace

BoxChoice run_message_box(XConnection& x, const std::string& title, const std::string& message,
                          BoxKind kind, CellFont& font, Window owner, const BoxWait& wait) {
  BoxWindow box(x, title, message, kind, font, owner);
  Display* display = x.display();
  for (;;) {
    // The queue is emptied before sleeping: events Xlib has already read no longer make the
    // connection readable, so a sleep could pass over them.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (!box.handle(event) && wait.other_event) wait.other_event(event);
    }
    // Ctrl+Break is reported first, so the end check that follows can already act on it. Both run
    // before the answer is returned, so an end check that throws wins over a choice made in the
    // same pass.
    if (box.ctrl_break() && wait.on_ctrl_break) wait.on_ctrl_break();
    if (wait.end_check) wait.end_check();
    if (box.choice()) return *box.choice();
    // Ctrl+Break with nobody to end the program answers the box as declining does.
    if (box.ctrl_break()) return box_choice_when_closed(kind);
    x.wait(kLongestSleepMs);
  }
}

}  // namespace dialwise
