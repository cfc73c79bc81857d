// The Xlib window: the connection on first need, the window, sizes, title and icon,
// the events, the pictures and the wait between passes.
#include "screen/x11/window_backend.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "screen/x11/keys.h"
#include "screen/x11/message_box_window.h"
#include "screen/x11/program_icon.h"
#include "screen/x11/system_fonts.h"
#include "screen/x11/window_painter.h"
#include "screen/x11/window_picture.h"
#include "screen/x11/window_properties.h"
#include "screen/x11/x_connection.h"

namespace dialwise {
namespace {

constexpr long kMainWindowEvents = KeyPressMask | ExposureMask | StructureNotifyMask;
// How long the pointer stays on a full screen without moving.
constexpr int64_t kPointerHideMs = 3000;

int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

X11Backend::X11Backend(XFeatures features) : features_(features) {}

X11Backend::~X11Backend() {
  question_.reset();
  if (!x_) return;
  destroy_window();
  box_font_.reset();
  x_.reset();
}

XConnection& X11Backend::connect() {
  if (x_) return *x_;
  std::string why;
  x_ = XConnection::open(features_, why);
  if (!x_) {
    std::fprintf(stderr, "dialwise: %s\n", why.c_str());
    throw ProgramEnd{1};  // nothing can be shown: the program did not run
  }
  return *x_;
}

CellFont& X11Backend::box_font() {
  if (!box_font_) box_font_ = std::make_unique<CellFont>(monospace_font_file());
  return *box_font_;
}

std::string X11Backend::monospace_font_file() {
  if (!monospace_file_) monospace_file_ = fontconfig_match_file("monospace");
  return *monospace_file_;
}

// ---- The window ----

void X11Backend::create_window(WindowSize size) {
  XConnection& x = connect();
  Display* display = x.display();
  XSetWindowAttributes attributes{};
  // No background: the server never paints the window before the program does, so
  // nothing flickers; whatever it uncovers it reports, and that is put again.
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.colormap = x.colormap();
  attributes.bit_gravity = ForgetGravity;
  attributes.event_mask = kMainWindowEvents;
  // With no window manager nothing would place the window: it starts in the corner.
  window_ = XCreateWindow(display, x.root(), 0, 0, static_cast<unsigned>(size.width),
                          static_cast<unsigned>(size.height), 0, x.depth(), InputOutput, x.visual(),
                          CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask,
                          &attributes);
  window_properties::set_identity(x, window_);
  window_properties::set_title(x, window_, title_);
  if (icon_wanted_) window_properties::set_icon(x, window_, kProgramIcon, kProgramIconWords);
  window_properties::set_initial_states(x, window_, fullscreen_, on_top_);
  select_events();
  held_ = std::make_unique<X11WindowPicture>(x);
  painter_ = std::make_unique<WindowPainter>(x, window_);
  pixels_made_ = false;
  client_ = size;
  last_set_ = size;
  size_pending_ = false;
  requested_.clear();
  XMapWindow(display, window_);
  XFlush(display);
}

void X11Backend::destroy_window() {
  painter_.reset();
  held_.reset();
  if (window_ != 0) {
    XDestroyWindow(x_->display(), window_);
    XFlush(x_->display());
  }
  window_ = 0;
}

void X11Backend::request_size(WindowSize size) {
  // Full screen, the window manager decides the size; the window keeps the one it had
  // before for its return.
  if (fullscreen_) return;
  constexpr size_t kRememberedRequests = 4;
  // A size the window has (or is about to have) anyway brings no change to wait for.
  const WindowSize coming = requested_.empty() ? client_ : requested_.back();
  // The size the window has, with nothing else on its way, is asked of nobody: after
  // leaving full screen a window manager would take it for the window's new size.
  if (requested_.empty() && size == client_) {
    last_set_ = size;
    return;
  }
  if (!(size == coming)) requested_.push_back(size);
  if (requested_.size() > kRememberedRequests) requested_.pop_front();
  last_set_ = size;
  size_pending_ = !requested_.empty();
  XResizeWindow(x_->display(), window_, static_cast<unsigned>(size.width),
                static_cast<unsigned>(size.height));
  XFlush(x_->display());
}

void X11Backend::screen_changed(int width, int height) {
  connect();
  if (closed_ || width <= 0 || height <= 0) return;
  if (!alive()) {
    create_window({width, height});
  } else {
    request_size({width, height});
  }
}

bool X11Backend::window_exists() { return alive(); }

void X11Backend::set_title(const std::string& cp437) {
  title_ = cp437;
  if (!alive()) return;
  // Sent with the frame at the end of the pass: every wait sends what is waiting.
  window_properties::set_title(*x_, window_, title_);
}

void X11Backend::set_icon() {
  icon_wanted_ = true;
  if (!alive()) return;
  window_properties::set_icon(*x_, window_, kProgramIcon, kProgramIconWords);
  XFlush(x_->display());
}

void X11Backend::centre() {
  XConnection& x = connect();
  if (!alive()) return;
  const WindowSize size = size_pending_ ? last_set_ : client_;
  XMoveWindow(x.display(), window_, std::max(0, (x.desktop_width() - size.width) / 2),
              std::max(0, (x.desktop_height() - size.height) / 2));
  XFlush(x.display());
}

int X11Backend::desktop_width() { return connect().desktop_width(); }
int X11Backend::desktop_height() { return connect().desktop_height(); }

void X11Backend::beep() {
  if (!x_) return;
  // The bell at the base volume, naming the window it rings for (XkbBell rings the
  // core bell, XBell, where the server has no keyboard extension).
  XkbBell(x_->display(), window_, 0, None);
  XFlush(x_->display());
}

void X11Backend::set_fullscreen(bool on) {
  fullscreen_ = on;
  if (!alive()) return;
  window_properties::request_state(*x_, window_, x_->atoms().net_wm_state_fullscreen, on);
  select_events();
  pointer_moved();
}

// Pointer motion only matters on a full screen: elsewhere it would only wake the loop.
void X11Backend::select_events() {
  XSelectInput(x_->display(), window_, kMainWindowEvents | (fullscreen_ ? PointerMotionMask : 0));
}

void X11Backend::pointer_moved() {
  pointer_moved_ms_ = steady_ms();
  if (!pointer_hidden_) return;
  XUndefineCursor(x_->display(), window_);
  XFlush(x_->display());
  pointer_hidden_ = false;
}

int64_t X11Backend::pointer_hides_in_ms() const {
  if (!fullscreen_ || pointer_hidden_ || !alive()) return -1;
  return std::max<int64_t>(0, pointer_moved_ms_ + kPointerHideMs - steady_ms());
}

// A cursor of one transparent pixel stands for no pointer.
void X11Backend::follow_pointer() {
  if (!alive()) return;
  if (!fullscreen_) {
    if (pointer_hidden_) pointer_moved();
    return;
  }
  if (pointer_hidden_ || pointer_hides_in_ms() > 0) return;
  Display* display = x_->display();
  if (blank_cursor_ == 0) {
    const Pixmap empty = XCreatePixmap(display, window_, 1, 1, 1);
    XColor black{};
    blank_cursor_ = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display, empty);
  }
  XDefineCursor(display, window_, blank_cursor_);
  XFlush(display);
  pointer_hidden_ = true;
}

void X11Backend::set_on_top(bool on) {
  on_top_ = on;
  if (alive()) window_properties::request_state(*x_, window_, x_->atoms().net_wm_state_above, on);
}

// ---- The picture ----

void X11Backend::show_picture(const Surface& picture, const PictureChanges& changes,
                              PictureKind kind) {
  if (!alive()) return;
  if (kind == PictureKind::kSurface && !size_pending_) {
    // The user changed the window's shape: it goes back to the surface's.
    if (auto corrected =
            aspect_corrected_size(client_, last_set_, {picture.width, picture.height})) {
      request_size(*corrected);
    }
  }
  bool whole =
      changes.everything || held_->width() != picture.width || held_->height() != picture.height;
  if (!pixels_made_ || picture.palette != pixels_for_) {
    pixels_ = x_->format().lookup(picture.palette);
    pixels_for_ = picture.palette;
    pixels_made_ = true;
    whole = true;
  }
  PictureChanges shown = changes;
  if (whole) {
    if (!held_->resize(picture.width, picture.height)) return;
    held_->convert(picture, picture.bounds(), pixels_);
    shown = PictureChanges{};
    shown.everything = true;
  } else {
    if (changes.scroll) held_->scroll(*changes.scroll);
    for (const PixelRect& rect : changes.rects) held_->convert(picture, rect, pixels_);
  }
  painter_->changed(*held_, shown, client_.width, client_.height);
}

// ---- Events ----

void X11Backend::process_events() {
  if (!x_) return;
  Display* display = x_->display();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (question_ && question_->handle(event)) continue;
    handle_event(event);
  }
  follow_pointer();
  // Ctrl+Break typed into the box ends the program as it does in the window.
  if (question_ && question_->ctrl_break()) end_requested_ = true;
}

bool X11Backend::uses_shared_memory() const { return held_ && held_->shared(); }
bool X11Backend::stretches_on_server() const { return x_ && x_->server_scaling(); }

void X11Backend::finish() {
  if (x_) XSync(x_->display(), False);
}

void X11Backend::wait_for_events(int64_t timeout_ms, std::span<const platform::Waitable> also) {
  if (!x_) {
    // No window yet: the program's own descriptors and time (or a signal).
    XConnection::wait_on(-1, timeout_ms, also);
    return;
  }
  // The pointer's time on a full screen ends the sleep too.
  const int64_t hide_in = pointer_hides_in_ms();
  if (hide_in >= 0 && (timeout_ms < 0 || hide_in < timeout_ms)) timeout_ms = hide_in;
  x_->wait(timeout_ms, also);
  follow_pointer();
}

void X11Backend::handle_event(XEvent& event) {
  if (!alive() || event.xany.window != window_) return;
  switch (event.type) {
    case ConfigureNotify:
      on_configure(event.xconfigure.width, event.xconfigure.height);
      break;
    case Expose:
      on_expose({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
      break;
    case KeyPress:
      on_key(event);
      break;
    case MotionNotify:
      pointer_moved();
      break;
    case ClientMessage:
      if (event.xclient.message_type == x_->atoms().wm_protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == x_->atoms().wm_delete_window) {
        // The close button: the window goes at once, the program follows.
        end_requested_ = true;
        closed_ = true;
        destroy_window();
      }
      break;
    case DestroyNotify:
      // Someone else destroyed the window: as good as closed.
      end_requested_ = true;
      closed_ = true;
      window_ = 0;
      painter_.reset();
      held_.reset();
      break;
    default:
      break;  // MapNotify, UnmapNotify, ReparentNotify: nothing to do
  }
}

void X11Backend::on_configure(int width, int height) {
  if (width == client_.width && height == client_.height) return;  // moved only
  client_ = {width, height};
  // Sizes the program asked for are not news to it; any other size is the user's.
  if (!program_asked_for(client_)) resized_ = true;
  // No reshape to the surface's shape while a size of the program's own is on its way.
  size_pending_ = !requested_.empty();
}

bool X11Backend::program_asked_for(WindowSize size) {
  for (auto it = requested_.begin(); it != requested_.end(); ++it) {
    if (*it == size) {
      requested_.erase(requested_.begin(), it + 1);  // the ones before it are done too
      return true;
    }
  }
  // The user's change: what the program asked for before it no longer matters (at
  // worst a size it asked for later is taken for the user's and rebuilt once more).
  requested_.clear();
  return size == last_set_;
}

void X11Backend::on_key(XEvent& event) {
  XKeyEvent& key = event.xkey;
  char bytes[8];
  KeySym keysym = NoSymbol;
  const int count = XLookupString(&key, bytes, sizeof bytes, &keysym, nullptr);
  if (is_ctrl_break(keysym, (key.state & ControlMask) != 0)) {
    end_requested_ = true;  // ends the program in any state, as the close button does
    return;
  }
  if (modal_) return;  // the message box has the keyboard
  keys_.push(key_for(keysym, std::string(bytes, static_cast<size_t>(std::max(count, 0)))));
}

void X11Backend::on_expose(const PixelRect& rect) {
  painter_->expose(*held_, rect, client_.width, client_.height);
}

std::string X11Backend::take_key() { return keys_.take(); }

bool X11Backend::take_resize(int& width, int& height) {
  if (!resized_) return false;
  resized_ = false;
  width = client_.width;
  height = client_.height;
  return true;
}

// ---- The message box ----

BoxChoice X11Backend::run_box(const std::string& title, const std::string& message, BoxKind kind) {
  XConnection& x = connect();
  struct ModalWhileUp {
    bool& modal;
    bool before;
    explicit ModalWhileUp(bool& flag) : modal(flag), before(flag) { modal = true; }
    ~ModalWhileUp() { modal = before; }
  } modal_while_up(modal_);
  BoxWait wait;
  wait.other_event = [this](XEvent& event) {
    if (question_ && question_->handle(event)) return;
    handle_event(event);
  };
  wait.on_ctrl_break = [this] { end_requested_ = true; };
  wait.end_check = end_check_;
  return run_message_box(x, title, message, kind, box_font(), window_, wait);
}

bool X11Backend::ask_continue(const std::string& title, const std::string& message) {
  return run_box(title, message, BoxKind::kYesNo) == BoxChoice::kYes;
}

void X11Backend::show_message(const std::string& title, const std::string& message) {
  run_box(title, message, BoxKind::kOk);
}

void X11Backend::open_question(const std::string& title, const std::string& message) {
  XConnection& x = connect();
  question_.reset();
  question_ =
      std::make_unique<MessageBoxWindow>(x, title, message, BoxKind::kYesNo, box_font(), window_);
  modal_ = true;  // the box has the keyboard
}

std::optional<bool> X11Backend::take_answer() {
  process_events();
  if (!question_ || !question_->choice()) return std::nullopt;
  const bool yes = *question_->choice() == BoxChoice::kYes;
  question_.reset();
  modal_ = false;
  return yes;
}

}  // namespace dialwise
