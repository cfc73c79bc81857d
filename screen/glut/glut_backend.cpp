// The freeglut window: creation, the recording callbacks, sizes, title and icon.
#include "screen/glut/glut_backend.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>

#include "core/base/cp437.h"
#include "screen/glut/glut_keys.h"
#include "screen/glut/message_box_window.h"
#include "screen/glut/program_icon.h"
#include "screen/glut/system_fonts.h"

namespace dialwise {
namespace {

bool g_glut_started = false;  // freeglut starts once per process

}  // namespace

// freeglut calls these with the main window current; each only records.
struct GlutBackend::Callbacks {
  static GlutBackend* backend() { return static_cast<GlutBackend*>(glutGetWindowData()); }
  static void reshape(int width, int height) {
    if (GlutBackend* b = backend()) b->on_reshape(width, height);
  }
  static void display() {
    if (GlutBackend* b = backend()) b->on_display();
  }
  static void keyboard(unsigned char key, int, int) {
    if (GlutBackend* b = backend()) b->on_key(normal_key(key));
  }
  static void special(int key, int, int) {
    if (GlutBackend* b = backend()) b->on_key(glut_special_key(key));
  }
  static void close() {
    if (GlutBackend* b = backend()) b->on_close();
  }
  static void register_all() {
    glutReshapeFunc(reshape);
    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(special);
    glutCloseFunc(close);
  }
};

GlutBackend::GlutBackend() = default;

GlutBackend::~GlutBackend() {
  if (!alive()) return;
  make_current();
  picture_.release();
  glutSetWindowData(nullptr);  // freeglut calls the close callback as it destroys
  glutDestroyWindow(window_);
  glutMainLoopEvent();         // freeglut destroys windows while it handles events
  x_window::flush(display_);
}

void GlutBackend::start_glut() {
  if (g_glut_started) return;
  // freeglut ends the process when it cannot reach the display; ask first so the
  // program can end in its own way, with the reason.
  Display* probe = XOpenDisplay(nullptr);
  if (probe == nullptr) {
    std::fputs("dialwise: cannot open the X display (is DISPLAY set?)\n", stderr);
    throw ProgramEnd{};
  }
  // freeglut takes its options from the arguments it is given: it gets a made-up
  // command line, so the program's own arguments stay untouched.
  static char name[] = "dialwise";
  static char* argv[] = {name, nullptr};
  int argc = 1;
  glutInit(&argc, argv);
  // The probe goes only now: an X server that sees a client leave and the next one
  // arrive in the same instant may drop the newcomer (Xvfb does, now and then), and
  // freeglut would then end the process.
  XCloseDisplay(probe);
  // The close button ends the program through its own path (files and port closed).
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
  g_glut_started = true;
}

void GlutBackend::make_current() {
  if (alive() && glutGetWindow() != window_) glutSetWindow(window_);
}

CellFont& GlutBackend::font() {
  if (!font_) font_ = std::make_unique<CellFont>(monospace_font_file());
  return *font_;
}

std::string GlutBackend::monospace_font_file() {
  if (!monospace_file_) monospace_file_ = fontconfig_match_file("monospace");
  return *monospace_file_;
}

void GlutBackend::create_window(WindowSize size) {
  // With no window manager nothing would place the window: put it in the corner.
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(size.width, size.height);
  window_ = glutCreateWindow(title_.c_str());
  glutSetWindowData(this);
  Callbacks::register_all();
  display_ = x_window::current_display();
  xwindow_ = x_window::current_window();
  client_ = size;
  last_set_ = size;
  size_pending_ = true;
  requested_.clear();
  x_window::set_process_id(display_, xwindow_);
  x_window::set_utf8_title(display_, xwindow_, cp437_to_utf8(title_));
  if (icon_wanted_) apply_icon();
}

void GlutBackend::request_size(WindowSize size) {
  constexpr size_t kRememberedRequests = 4;
  // A size the window has (or is about to have) anyway brings no change to wait for.
  const WindowSize coming = requested_.empty() ? client_ : requested_.back();
  if (!(size == coming)) requested_.push_back(size);
  if (requested_.size() > kRememberedRequests) requested_.pop_front();
  last_set_ = size;
  size_pending_ = !requested_.empty();
  make_current();
  glutReshapeWindow(size.width, size.height);
}

void GlutBackend::screen_changed(int width, int height) {
  start_glut();
  if (closed_ || width <= 0 || height <= 0) return;
  if (!alive()) {
    create_window({width, height});
  } else {
    request_size({width, height});
  }
}

void GlutBackend::draw_picture() {
  picture_.draw(client_.width, client_.height);
  glutSwapBuffers();
  x_window::flush(display_);
}

void GlutBackend::display_text(const TextGrid& grid) {
  if (!alive()) return;
  shown_ = Shown::kText;
  make_current();
  picture_.upload(compose_text_grid(grid, font()));
  draw_picture();
}

void GlutBackend::display_surface(const Surface& surface) {
  if (!alive()) return;
  const WindowSize size{surface.width, surface.height};
  if (!size_pending_) {
    if (auto corrected = aspect_corrected_size(client_, last_set_, size)) request_size(*corrected);
  }
  shown_ = Shown::kSurface;
  make_current();
  picture_.upload(compose_surface(surface));
  draw_picture();
}

void GlutBackend::apply_title() {
  make_current();
  glutSetWindowTitle(title_.c_str());
  x_window::set_utf8_title(display_, xwindow_, cp437_to_utf8(title_));
}

void GlutBackend::set_title(const std::string& cp437) {
  title_ = cp437;
  if (alive()) apply_title();
}

void GlutBackend::apply_icon() { x_window::set_icon(display_, xwindow_, kProgramIcon, kProgramIconWords); }

void GlutBackend::set_icon() {
  icon_wanted_ = true;
  if (alive()) apply_icon();
}

void GlutBackend::centre() {
  start_glut();
  if (!alive()) return;
  const WindowSize size = size_pending_ ? last_set_ : client_;
  make_current();
  glutPositionWindow(std::max(0, (desktop_width() - size.width) / 2),
                     std::max(0, (desktop_height() - size.height) / 2));
}

int GlutBackend::desktop_width() {
  start_glut();
  return glutGet(GLUT_SCREEN_WIDTH);
}

int GlutBackend::desktop_height() {
  start_glut();
  return glutGet(GLUT_SCREEN_HEIGHT);
}

bool GlutBackend::window_exists() {
  if (!alive()) return false;
  process_events();  // freeglut maps a new window while it handles events
  return alive() && x_window::is_viewable(display_, xwindow_);
}

void GlutBackend::beep() {
  if (alive()) x_window::bell(display_);
}

void GlutBackend::process_events() {
  if (g_glut_started) glutMainLoopEvent();
}

std::string GlutBackend::take_key() { return keys_.take(); }

bool GlutBackend::take_resize(int& width, int& height) {
  if (!resized_) return false;
  resized_ = false;
  width = client_.width;
  height = client_.height;
  return true;
}

bool GlutBackend::close_requested() { return close_requested_; }

bool GlutBackend::ask_continue(const std::string& title, const std::string& message) {
  start_glut();
  modal_ = true;
  const BoxChoice choice = run_message_box(title, message, BoxKind::kYesNo, font(), xwindow_);
  modal_ = false;
  make_current();
  return choice == BoxChoice::kYes;
}

void GlutBackend::show_message(const std::string& title, const std::string& message) {
  start_glut();
  modal_ = true;
  run_message_box(title, message, BoxKind::kOk, font(), xwindow_);
  modal_ = false;
  make_current();
}

bool GlutBackend::program_asked_for(WindowSize size) {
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

void GlutBackend::on_reshape(int width, int height) {
  glViewport(0, 0, width, height);
  client_ = {width, height};
  // Sizes the program asked for are not news to it; any other size is the user's.
  if (!program_asked_for(client_)) resized_ = true;
  // No reshape to the surface's shape while a size of the program's own is on its way.
  size_pending_ = !requested_.empty();
}

void GlutBackend::on_display() {
  if (shown_ == Shown::kNothing) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
    return;
  }
  draw_picture();
}

void GlutBackend::on_key(std::string key) {
  if (modal_) return;  // the message box has the keyboard
  keys_.push(std::move(key));
}

void GlutBackend::on_close() {
  // freeglut destroys the window right after this call.
  close_requested_ = true;
  closed_ = true;
  window_ = 0;
  xwindow_ = 0;
  picture_.forget();
}

}  // namespace dialwise
