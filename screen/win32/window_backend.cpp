// The Win32 window: its class and procedure, the screens' sizes, the picture, the
// title, the keys and the message boxes.
#include "screen/win32/window_backend.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "screen/win32/keys.h"
#include "screen/win32/message_box_window.h"
#include "screen/win32/system_fonts.h"

namespace dialwise {
namespace {

constexpr wchar_t kWindowClass[] = L"dialwise";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;  // a frame the user can resize
// Full screen, the pointer hides after this long without moving.
constexpr UINT kPointerHideMs = 3000;
constexpr int kIconResource = 1;  // the icon group in the resources

HICON program_icon(int size_metric_x, int size_metric_y) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource),
                                       IMAGE_ICON, GetSystemMetrics(size_metric_x),
                                       GetSystemMetrics(size_metric_y), LR_DEFAULTCOLOR));
}

void register_window_class(WNDPROC procedure) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;  // a stretched picture changes everywhere
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hIcon = program_icon(SM_CXICON, SM_CYICON);
  window_class.hIconSm = program_icon(SM_CXSMICON, SM_CYSMICON);
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  window_class.lpszClassName = kWindowClass;
  registered = RegisterClassExW(&window_class) != 0;
}

// The program's text is code page 437 (the micro sign is 230, the ohm sign 234);
// Windows shows titles in Unicode.
std::wstring from_cp437(const std::string& cp437) {
  if (cp437.empty()) return {};
  const int length =
      MultiByteToWideChar(437, 0, cp437.data(), static_cast<int>(cp437.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
  if (length > 0) {
    MultiByteToWideChar(437, 0, cp437.data(), static_cast<int>(cp437.size()), wide.data(), length);
  }
  return wide;
}

}  // namespace

struct Win32Backend::Question {
  std::string title;
  std::string message;
  HANDLE done = nullptr;  // set when the box has its answer
  HANDLE thread = nullptr;
  DWORD thread_id = 0;
  volatile LONG answer = -1;  // -1 while up, then 1 Yes, 0 No
};

Win32Backend::Win32Backend() { register_window_class(&Win32Backend::window_procedure); }

Win32Backend::~Win32Backend() {
  end_question();
  if (window_ != nullptr) DestroyWindow(window_);
}

// ---- The window procedure: it records and repaints, nothing else ----

LRESULT CALLBACK Win32Backend::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (backend == nullptr || backend->window_ != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return backend->handle(message, wparam, lparam);
}

LRESULT Win32Backend::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  const auto virtual_key = static_cast<uint32_t>(wparam);
  switch (message) {
    case WM_SIZE:
      // A minimised window has no client area to speak of; restoring brings its size back.
      if (wparam != SIZE_MINIMIZED) on_size({LOWORD(lparam), HIWORD(lparam)});
      return 0;
    case WM_CHAR:
      on_key(key_for_character(virtual_key));
      return 0;
    case WM_SYSCHAR:
      // Alt with a character gives the character, as on X11; Alt+Space stays the
      // window menu's.
      if (wparam == ' ') break;
      on_key(key_for_character(virtual_key));
      return 0;
    case WM_KEYDOWN:
      if (is_ctrl_break(virtual_key)) {
        end_requested_ = true;
      } else {
        on_key(key_for_virtual_key(virtual_key));
      }
      return 0;
    case WM_SYSKEYDOWN: {
      // F10 arrives here, and so does every key held with Alt; Alt+F4 closes the window.
      const bool alt_f4 = virtual_key == VK_F4 && (lparam & (1 << 29)) != 0;
      std::string key = alt_f4 ? std::string() : key_for_virtual_key(virtual_key);
      if (key.empty()) break;
      on_key(std::move(key));
      return 0;
    }
    case WM_CLOSE:
      // The window stays until the program has ended through its own end.
      end_requested_ = true;
      return 0;
    case WM_MOUSEMOVE:
      pointer_moved();
      break;
    case WM_TIMER:
      if (wparam == kPointerTimer) {
        KillTimer(window_, kPointerTimer);
        if (fullscreen_ && !pointer_hidden_) {
          ShowCursor(FALSE);
          pointer_hidden_ = true;
        }
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the picture covers the whole client area
    case WM_PAINT:
      paint();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

void Win32Backend::on_size(WindowSize client) {
  if (client == client_) return;
  client_ = client;
  // Sizes the program gave the window are not news to it; any other is the user's.
  if (!setting_size_ && !(client == last_set_)) resized_ = true;
}

void Win32Backend::on_key(std::string key) {
  if (modal_ || key.empty()) return;  // the message box has the keyboard
  keys_.push(std::move(key));
}

void Win32Backend::paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  RECT client{};
  GetClientRect(window_, &client);
  if (picture_.empty()) {
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  } else {
    picture_.paint(dc, client.right, client.bottom);
  }
  EndPaint(window_, &paint);
}

// ---- Sizes and places ----

WindowSize Win32Backend::frame_size(WindowSize client) const {
  RECT frame{0, 0, client.width, client.height};
  AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

RECT Win32Backend::work_area() const {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return area;
}

void Win32Backend::create_window(WindowSize client) {
  const WindowSize frame = frame_size(client);
  setting_size_ = true;
  last_set_ = client;
  window_ = CreateWindowExW(0, kWindowClass, from_cp437(title_).c_str(), kWindowStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, frame.width, frame.height, nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
  if (window_ != nullptr) {
    RECT actual{};
    GetClientRect(window_, &actual);
    client_ = {actual.right, actual.bottom};
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
  }
  setting_size_ = false;
  if (window_ != nullptr && on_top_) set_on_top(true);
  if (window_ != nullptr && fullscreen_) apply_fullscreen();
}

// The size that full screen brings is the user's doing as far as the program is
// concerned: it is reported, and the layout follows it.
void Win32Backend::apply_fullscreen() {
  const HWND order = on_top_ ? HWND_TOPMOST : HWND_NOTOPMOST;
  if (fullscreen_) {
    GetWindowRect(window_, &windowed_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& m = monitor.rcMonitor;
    SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(window_, order, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, kWindowStyle | WS_VISIBLE);
    const RECT& w = windowed_;
    SetWindowPos(window_, order, w.left, w.top, w.right - w.left, w.bottom - w.top,
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  }
}

// Each movement shows the pointer again and starts its time anew; only a full
// screen counts the time.
void Win32Backend::pointer_moved() {
  if (pointer_hidden_) {
    ShowCursor(TRUE);
    pointer_hidden_ = false;
  }
  if (fullscreen_) {
    SetTimer(window_, kPointerTimer, kPointerHideMs, nullptr);
  } else {
    KillTimer(window_, kPointerTimer);
  }
}

void Win32Backend::set_fullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  if (window_ == nullptr) return;
  apply_fullscreen();
  pointer_moved();
}

void Win32Backend::set_on_top(bool on) {
  on_top_ = on;
  if (window_ == nullptr) return;
  SetWindowPos(window_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Backend::set_client_size(WindowSize client) {
  last_set_ = client;
  if (fullscreen_) return;  // the monitor decides the size
  const WindowSize frame = frame_size(client);
  setting_size_ = true;
  SetWindowPos(window_, nullptr, 0, 0, frame.width, frame.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  setting_size_ = false;
}

void Win32Backend::screen_changed(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (window_ == nullptr) {
    create_window({width, height});
  } else {
    set_client_size({width, height});
  }
}

void Win32Backend::centre() {
  if (window_ == nullptr || fullscreen_) return;
  RECT frame{};
  GetWindowRect(window_, &frame);
  const RECT area = work_area();
  const int x =
      area.left + std::max<LONG>(0, (area.right - area.left - (frame.right - frame.left)) / 2);
  const int y =
      area.top + std::max<LONG>(0, (area.bottom - area.top - (frame.bottom - frame.top)) / 2);
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int Win32Backend::desktop_width() {
  const RECT area = work_area();
  return area.right - area.left;
}

int Win32Backend::desktop_height() {
  const RECT area = work_area();
  return area.bottom - area.top;
}

bool Win32Backend::window_exists() {
  process_events();
  return window_ != nullptr;
}

// ---- The picture ----

void Win32Backend::invalidate(const PixelRect& rect) {
  RECT client{};
  GetClientRect(window_, &client);
  const RECT area =
      picture_.client_rect_of(rect.x, rect.y, rect.width, rect.height, client.right, client.bottom);
  InvalidateRect(window_, &area, FALSE);
}

void Win32Backend::show_picture(const Surface& picture, const PictureChanges& changes,
                                PictureKind kind) {
  if (window_ == nullptr) return;
  if (kind == PictureKind::kSurface && !setting_size_ && !IsZoomed(window_)) {
    // The user changed the window's shape: it goes back to the surface's.
    if (auto corrected =
            aspect_corrected_size(client_, last_set_, {picture.width, picture.height})) {
      set_client_size(*corrected);
    }
  }
  const bool whole = changes.everything || picture_.empty() || picture_.width() != picture.width ||
                     picture_.height() != picture.height || !picture_.has_palette(picture.palette);
  if (whole) {
    picture_.take(picture.width, picture.height, picture.pixels.data(), picture.palette);
    InvalidateRect(window_, nullptr, FALSE);
  } else {
    if (changes.scroll) {
      picture_.scroll(*changes.scroll);
      invalidate(
          {0, changes.scroll->top, picture.width, changes.scroll->bottom - changes.scroll->top});
    }
    for (const PixelRect& rect : changes.rects) {
      picture_.take_rect(rect.x, rect.y, rect.width, rect.height, picture.pixels.data(),
                         picture.width);
      invalidate(rect);
    }
  }
  UpdateWindow(window_);  // painted now: the frame is on the screen when this returns
}

std::string Win32Backend::monospace_font_file() {
  if (!monospace_file_) monospace_file_ = windows_monospace_font_file();
  return *monospace_file_;
}

// ---- Title, icon, beep ----

void Win32Backend::apply_title() { SetWindowTextW(window_, from_cp437(title_).c_str()); }

void Win32Backend::set_title(const std::string& cp437) {
  title_ = cp437;
  if (window_ != nullptr) apply_title();
}

void Win32Backend::set_icon() {
  // The window class carries the icon; a window made before is given it as well.
  if (window_ == nullptr) return;
  SendMessageW(window_, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(program_icon(SM_CXICON, SM_CYICON)));
  SendMessageW(window_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(program_icon(SM_CXSMICON, SM_CYSMICON)));
}

void Win32Backend::beep() { MessageBeep(MB_OK); }

// ---- Events ----

void Win32Backend::process_events() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      end_requested_ = true;  // nobody of ours posts it: the system wants us gone
      continue;
    }
    // Ctrl+Break is no key: its character (3) is not made.
    if (!(message.message == WM_KEYDOWN && is_ctrl_break(static_cast<uint32_t>(message.wParam)))) {
      TranslateMessage(&message);
    }
    DispatchMessageW(&message);
  }
}

void Win32Backend::wait_for_events(int64_t timeout_ms, std::span<const platform::Waitable> also) {
  // Wakes for any message, for one that came before and has not been taken yet, and
  // for the program's own event handles (the web's sockets).
  const DWORD wait =
      timeout_ms < 0 ? INFINITE : static_cast<DWORD>(std::min<int64_t>(timeout_ms, INFINITE - 1));
  HANDLE handles[MAXIMUM_WAIT_OBJECTS - 1];
  DWORD count = 0;
  if (question_ != nullptr && question_->done != nullptr) handles[count++] = question_->done;
  for (const platform::Waitable& w : also) {
    if (count == std::size(handles)) break;
    handles[count++] = reinterpret_cast<HANDLE>(w.handle);
  }
  MsgWaitForMultipleObjectsEx(count, count > 0 ? handles : nullptr, wait, QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
}

std::string Win32Backend::take_key() { return keys_.take(); }

bool Win32Backend::take_resize(int& width, int& height) {
  if (!resized_) return false;
  resized_ = false;
  width = client_.width;
  height = client_.height;
  return true;
}

// ---- Message boxes: Windows' own, modal to the window ----

namespace {
bool* g_box_end = nullptr;  // while a box is up: where the filter records Ctrl+Break
}  // namespace

// Sees the box's messages before it does: Ctrl+Break typed into the box is recorded
// and closes the box, and the program then ends as it would from its window.
LRESULT CALLBACK Win32Backend::box_message_filter(int code, WPARAM wparam, LPARAM lparam) {
  const auto* message = reinterpret_cast<const MSG*>(lparam);
  if (code >= 0 && g_box_end != nullptr && message->message == WM_KEYDOWN &&
      is_ctrl_break(static_cast<uint32_t>(message->wParam))) {
    *g_box_end = true;
    EndDialog(GetAncestor(message->hwnd, GA_ROOT), IDNO);
    return TRUE;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

template <typename Box>
auto Win32Backend::run_box(Box box) {
  modal_ = true;
  g_box_end = &end_requested_;
  HHOOK filter = SetWindowsHookExW(WH_MSGFILTER, &Win32Backend::box_message_filter, nullptr,
                                   GetCurrentThreadId());
  const auto answer = box();
  if (filter != nullptr) UnhookWindowsHookEx(filter);
  g_box_end = nullptr;
  modal_ = false;
  // An end asked for while the box was up (Ctrl+Break in it) ends the program now.
  if (end_check_) end_check_();
  return answer;
}

// ---- The yes/no box that lets the loop go on: MessageBoxA on a thread of its own ----
//
// A thread rather than a modeless dialog: Windows' own box keeps its look, its keys and
// its texts, and the loop needs no dialog of ours to feed with IsDialogMessage. The
// thread touches nothing of the program's but the texts it was given, its answer and
// the event that tells the loop.

namespace {

// Ctrl+Break typed into the box answers No, which ends the program as it would from
// the window.
LRESULT CALLBACK question_message_filter(int code, WPARAM wparam, LPARAM lparam) {
  const auto* message = reinterpret_cast<const MSG*>(lparam);
  if (code >= 0 && message->message == WM_KEYDOWN &&
      is_ctrl_break(static_cast<uint32_t>(message->wParam))) {
    EndDialog(GetAncestor(message->hwnd, GA_ROOT), IDNO);
    return TRUE;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

DWORD WINAPI question_thread(void* parameter) {
  auto* question = static_cast<Win32Backend::Question*>(parameter);
  HHOOK filter =
      SetWindowsHookExW(WH_MSGFILTER, &question_message_filter, nullptr, GetCurrentThreadId());
  const bool yes = ask_yes_no_box_on_its_own(question->title, question->message);
  if (filter != nullptr) UnhookWindowsHookEx(filter);
  InterlockedExchange(&question->answer, yes ? 1 : 0);
  SetEvent(question->done);
  return 0;
}

BOOL CALLBACK answer_no(HWND window, LPARAM) {
  PostMessageW(window, WM_COMMAND, IDNO, 0);
  return TRUE;
}

}  // namespace

void Win32Backend::open_question(const std::string& title, const std::string& message) {
  end_question();
  auto* question = new Question{title, message};
  question->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  question->thread = question->done == nullptr ? nullptr
                                               : CreateThread(nullptr, 0, &question_thread,
                                                              question, 0, &question->thread_id);
  if (question->thread == nullptr) {
    // No thread to spare: the box waits for its answer here.
    if (question->done != nullptr) CloseHandle(question->done);
    question->answer = ask_continue(title, message) ? 1 : 0;
    question->done = nullptr;
  }
  question_ = question;
  modal_ = true;  // the box has the keyboard
}

std::optional<bool> Win32Backend::take_answer() {
  if (question_ == nullptr) return std::nullopt;
  const LONG answer = InterlockedCompareExchange(&question_->answer, -1, -1);
  if (answer < 0) return std::nullopt;
  end_question();
  return answer == 1;
}

void Win32Backend::end_question() {
  if (question_ == nullptr) return;
  Question* question = question_;
  question_ = nullptr;
  modal_ = false;
  if (question->thread != nullptr) {
    // A box still up when the program ends is answered No and waited for a moment.
    if (question->answer < 0) EnumThreadWindows(question->thread_id, &answer_no, 0);
    if (WaitForSingleObject(question->thread, 2000) != WAIT_OBJECT_0) {
      CloseHandle(question->thread);
      return;  // the thread still holds the texts: they stay with it
    }
    CloseHandle(question->thread);
  }
  if (question->done != nullptr) CloseHandle(question->done);
  delete question;
}

bool Win32Backend::ask_continue(const std::string& title, const std::string& message) {
  return run_box([&] { return ask_yes_no_box(window_, title, message); });
}

void Win32Backend::show_message(const std::string& title, const std::string& message) {
  run_box([&] {
    show_ok_box(window_, title, message);
    return true;
  });
}

}  // namespace dialwise
