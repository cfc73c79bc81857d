// win-probe: one pass over each Win32 path that dialwise.exe relies on, with every
// step and its result written to a report file (a GUI program has no console).
//   win-probe.exe REPORT FONT.ttf HTTP-PORT [COMn]
// It stays up, window shown, answering HTTP on the port, until a request for
// /quit or the window is closed. Exit code 0 when every step worked, else 1.
#include <winsock2.h>
#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Runs a series of independent checks in order and writes each result to one report file. A failed
// check sets a shared flag and the run goes on, so one report shows as many results as possible;
// the flag decides the exit code. The picture is filled first, FreeType then draws a glyph into
// it, and the window procedure paints it. After the checks, main alternates between window
// messages and the HTTP listener on a single thread, so neither may block for long.
HANDLE report_file = INVALID_HANDLE_VALUE;
bool failed = false;

// One line per step, handed to the file at once so a test can follow it.
void report(const char *format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line - 2, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length the text would have had, so a long line must be cut before n is
  // used as an index. A 2000-character text is cut to 1021, and CR and LF then go to 1021 and
  // 1022, inside the 1024 bytes.
  if (n > int(sizeof line) - 3) n = sizeof line - 3;
  line[n++] = '\r';
  line[n++] = '\n';
  DWORD written = 0;
  WriteFile(report_file, line, DWORD(n), &written, nullptr);
}

// Call it straight after the failing Windows call, before anything else can change the last error.
void fail(const char *step) {
  failed = true;
  report("FAIL %s: error %lu", step, GetLastError());
}

// ---- version record ---------------------------------------------------------

using size_fn = DWORD(WINAPI *)(LPCSTR, LPDWORD);
using info_fn = BOOL(WINAPI *)(LPCSTR, DWORD, DWORD, LPVOID);
using query_fn = BOOL(WINAPI *)(LPCVOID, LPCSTR, LPVOID *, PUINT);

// GetProcAddress gives a FARPROC; going through void (*)() keeps
// -Wcast-function-type quiet about the cast to the real signature.
template <typename Function>
Function symbol(HMODULE library, const char *name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

void probe_version() {
  char path[256];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path that does not fit is cut and the buffer size returned, so a length of sizeof path also
  // means failure.
  if (length == 0 || length >= sizeof path) return fail("GetModuleFileNameA");
  report("module %s", path);

  // Loaded at run time, as the program does, so a missing library can be reported.
  HMODULE version = LoadLibraryA("version.dll");
  if (!version) return fail("LoadLibraryA version.dll");
  auto get_size = symbol<size_fn>(version, "GetFileVersionInfoSizeA");
  auto get_info = symbol<info_fn>(version, "GetFileVersionInfoA");
  auto query = symbol<query_fn>(version, "VerQueryValueA");
  if (!get_size || !get_info || !query) return fail("GetProcAddress version.dll");
  report("version.dll loaded");

  DWORD ignored = 0;
  report("GetFileVersionInfoSizeA %lu", get_size(path, &ignored));
  unsigned char record[1024] = {};
  if (!get_info(path, 0, sizeof record, record)) return fail("GetFileVersionInfoA");
  // Sizes in the record are 16-bit with the low byte first. The reads below use the value length
  // as an offset, which works because the fixed part is 52 bytes long and starts at 40, after the
  // header and the padded key. Its file version then lies at 48 to 55: minor at 48, major at 50,
  // revision at 52, build at 54. Only low bytes are read, so a part above 255 would show wrapped.
  unsigned value_length = record[2] | record[3] << 8;
  report("record length %u value length %u key %ls", record[0] | record[1] << 8,
         value_length, reinterpret_cast<const wchar_t *>(record + 6));
  // The fixed part's file version as raw bytes of the record, relative to the
  // value-length field: major, minor, build, revision (low bytes).
  report("version from record bytes %u.%u.%u.%u", record[value_length - 2],
         record[value_length - 4], record[value_length + 2], record[value_length]);

  // The query hands back pointers into `record`, so they need no freeing and must not outlive it.
  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT fixed_size = 0;
  if (!query(record, "\\", reinterpret_cast<void **>(&fixed), &fixed_size) || !fixed)
    return fail("VerQueryValueA \\");
  report("version from VerQueryValueA %u.%u.%u.%u signature %08lx",
         unsigned(HIWORD(fixed->dwFileVersionMS)), unsigned(LOWORD(fixed->dwFileVersionMS)),
         unsigned(HIWORD(fixed->dwFileVersionLS)), unsigned(LOWORD(fixed->dwFileVersionLS)),
         fixed->dwSignature);
  char *text = nullptr;
  UINT text_size = 0;
  // The block name is language 0409 (US English) and code page 04E4, which is 1252. The string is
  // found only if the resource was written under that same pair.
  if (query(record, "\\StringFileInfo\\040904E4\\FileVersion", reinterpret_cast<void **>(&text),
            &text_size) && text)
    report("FileVersion string \"%s\"", text);
  else
    fail("VerQueryValueA FileVersion");
}

// ---- FreeType and the picture -------------------------------------------------

constexpr int dib_width = 160, dib_height = 120, zoom = 3;
// One palette index per pixel. Bitmap rows must fill a multiple of 4 bytes; 160 does, so the rows
// need no padding and a pixel is at y * dib_width + x.
unsigned char pixels[dib_width * dib_height];
// Laid out as a BITMAPINFO with its full colour table, since that type itself declares room for
// one colour only. The header and colours must stay next to each other for the cast in
// window_proc.
struct {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
} dib_info;

// Palette indices; the test checks the screen pixels of the two halves.
constexpr unsigned char upper = 1, lower = 2, ink = 3;

// Must run before probe_freetype, as it fills every pixel and would wipe out the glyph.
void make_picture() {
  dib_info.header.biSize = sizeof dib_info.header;
  dib_info.header.biWidth = dib_width;
  dib_info.header.biHeight = -dib_height;  // top-down rows
  dib_info.header.biPlanes = 1;
  dib_info.header.biBitCount = 8;
  dib_info.header.biCompression = BI_RGB;
  dib_info.header.biClrUsed = 256;
  dib_info.colours[upper] = {0xC0, 0x60, 0x20, 0};  // blue, green, red: #2060C0
  dib_info.colours[lower] = {0x10, 0x80, 0xE0, 0};  // #E08010
  dib_info.colours[ink] = {0xFF, 0xFF, 0xFF, 0};
  // Rows 0 to 59 get the upper colour and 60 to 119 the lower.
  for (int y = 0; y < dib_height; ++y)
    memset(pixels + y * dib_width, y < dib_height / 2 ? upper : lower, dib_width);
}

// Draws into the picture that make_picture has filled. FreeType returns its own error codes, so
// failures here are reported with those and not through the Windows last error.
void probe_freetype(const char *font_path) {
  FT_Library library;
  if (FT_Init_FreeType(&library)) return fail("FT_Init_FreeType");
  FT_Int major, minor, patch;
  FT_Library_Version(library, &major, &minor, &patch);
  FT_Face face;
  FT_Error error = FT_New_Face(library, font_path, 0, &face);
  if (error) {
    failed = true;
    report("FAIL FT_New_Face %s: FreeType error %d", font_path, error);
    return;
  }
  // A width of 0 means the same as the height, so both are 40 pixels.
  FT_Set_Pixel_Sizes(face, 0, 40);
  // Monochrome, as the text grid is drawn: every pixel is ink or not.
  error = FT_Load_Char(face, 0x03A9, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
  if (error) {
    failed = true;
    report("FAIL FT_Load_Char: FreeType error %d", error);
    return;
  }
  const FT_Bitmap &bitmap = face->glyph->bitmap;
  int inked = 0;
  // The glyph is set 4 pixels in from the top left, and the bounds keep it inside the upper half
  // whatever its size: y stops at 55, which is row 59. The bitmap has one bit per pixel, leftmost
  // in the high bit, so x = 10 is byte 1 of the row with mask 0x20.
  for (unsigned y = 0; y < bitmap.rows && y + 4 < dib_height / 2; ++y)
    for (unsigned x = 0; x < bitmap.width && x + 4 < dib_width; ++x)
      if (bitmap.buffer[y * bitmap.pitch + x / 8] & (0x80 >> (x % 8))) {
        pixels[(y + 4) * dib_width + x + 4] = ink;
        ++inked;
      }
  report("FreeType %d.%d.%d face \"%s\" glyph U+03A9 %ux%u pixels, %d inked", major, minor,
         patch, face->family_name, bitmap.width, bitmap.rows, inked);
  if (inked == 0) fail("FreeType rendered an empty glyph");
  // The bitmap and the family name belong to the face, so it is released only after the report,
  // and before the library that owns it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// ---- serial port -------------------------------------------------------------

void probe_serial(const char *port) {
  // The device prefix is needed for COM10 and above; the plain name works only for COM1 to COM9.
  std::string device = std::string("\\\\.\\") + port;
  // A share mode of 0 keeps other programs off the port while it is open, and without the
  // overlapped flag each call finishes before it returns.
  HANDLE com = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (com == INVALID_HANDLE_VALUE) return fail(("CreateFileA " + device).c_str());
  report("CreateFileA %s opened", device.c_str());

  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  // The current settings are read first so that fields not set below keep the driver's values.
  if (!GetCommState(com, &dcb)) fail("GetCommState");
  report("GetCommState baud %lu bits %u parity %u stop %u", dcb.BaudRate, dcb.ByteSize,
         dcb.Parity, dcb.StopBits);
  dcb.BaudRate = CBR_9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  // Windows supports binary mode only, so this must be TRUE.
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  // No flow control of any kind: the meter uses none, and XON/XOFF would eat bytes.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  if (SetCommState(com, &dcb))
    report("SetCommState 9600 8N1, no flow control");
  else
    fail("SetCommState");

  // Reads return at once with what is there; writes give up after a second.
  COMMTIMEOUTS timeouts = {};
  // MAXDWORD here, with both read totals left at 0, is the Windows setting for a read that returns
  // at once with whatever is buffered, even nothing.
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = 1000;
  if (SetCommTimeouts(com, &timeouts))
    report("SetCommTimeouts reads never wait");
  else
    fail("SetCommTimeouts");

  const char question[] = "*IDN?\r\n";
  DWORD written = 0;
  // The closing null is not sent: the array has 8 bytes, the command 7.
  if (!WriteFile(com, question, sizeof question - 1, &written, nullptr))
    return fail("WriteFile *IDN?");
  report("WriteFile *IDN? %lu bytes", written);

  // Poll the pending count as the program's loop does, for at most 3 s.
  std::string received;
  DWORD start = GetTickCount();
  // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 is
  // 0x200, or 512 ms.
  while (received.find('\n') == std::string::npos && GetTickCount() - start < 3000) {
    DWORD errors = 0;
    COMSTAT status = {};
    // Gives the number of bytes waiting and also clears a pending line error, which could
    // otherwise hold up further reads.
    if (!ClearCommError(com, &errors, &status)) {
      fail("ClearCommError");
      break;
    }
    if (status.cbInQue == 0) {
      Sleep(10);
      continue;
    }
    char buffer[256];
    DWORD got = 0;
    // Asks for no more than is waiting and no more than the buffer holds; with 300 waiting, 256
    // are read now and 44 on the next turn.
    DWORD want = status.cbInQue < sizeof buffer ? status.cbInQue : sizeof buffer;
    if (!ReadFile(com, buffer, want, &got, nullptr)) {
      fail("ReadFile");
      break;
    }
    report("ClearCommError pending %lu, ReadFile %lu bytes", status.cbInQue, got);
    received.append(buffer, got);
  }
  // The line ends at the first CR or LF, so "ABC\r\n" gives "ABC". The loop above waits for LF, so
  // a reply ended by CR alone is still accepted, but only after the 3 s.
  size_t end = received.find_first_of("\r\n");
  if (end == std::string::npos) {
    failed = true;
    report("FAIL no reply line from the meter in 3 s (%zu bytes)", received.size());
  } else {
    report("meter reply \"%s\" after %lu ms", received.substr(0, end).c_str(),
           GetTickCount() - start);
  }
  CloseHandle(com);
}

// ---- window ------------------------------------------------------------------

bool painted = false;

// Closing takes one path: WM_CLOSE destroys the window, WM_DESTROY posts the quit message, and
// that ends main's loop. A /quit request joins it by destroying the window directly.
LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      int width = client.right, height = client.bottom;
      // The window opens at three times the picture's size, 480 by 360, so the first paint is
      // normally a stretched one. The plain mode is used when the client area is exactly 160 by
      // 120.
      bool stretched = width != dib_width || height != dib_height;
      // HALFTONE smooths a stretched picture; it needs the brush origin set after it.
      SetStretchBltMode(dc, stretched ? HALFTONE : COLORONCOLOR);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      int lines = StretchDIBits(dc, 0, 0, width, height, 0, 0, dib_width, dib_height, pixels,
                                reinterpret_cast<BITMAPINFO *>(&dib_info), DIB_RGB_COLORS,
                                SRCCOPY);
      EndPaint(window, &paint);
      // Only the first paint is reported, or each repaint would add a line to the file.
      if (!painted) {
        painted = true;
        report("StretchDIBits %dx%d to %dx%d mode %s: %d lines", dib_width, dib_height, width,
               height, stretched ? "HALFTONE" : "COLORONCOLOR", lines);
        if (lines <= 0) fail("StretchDIBits");
      }
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Returns null on failure, already reported. Otherwise the window is shown and painted before it
// returns, so the picture must be ready.
HWND open_window(HINSTANCE instance) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"win-probe";
  if (!RegisterClassExW(&window_class)) {
    fail("RegisterClassExW");
    return nullptr;
  }
  DWORD style = WS_OVERLAPPEDWINDOW;
  // The picture size is wanted for the client area, so the rectangle is grown by the borders and
  // title bar. Its left and top can turn negative, which is why the size is taken as a difference.
  RECT frame = {0, 0, dib_width * zoom, dib_height * zoom};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND window = CreateWindowExW(0, L"win-probe", L"win-probe", style, 40, 40,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
  if (!window) {
    fail("CreateWindowExW");
    return nullptr;
  }

  // The title comes as code page 437 bytes, as the program's text does:
  // 0xE6 is the micro sign, 0xEA the capital omega.
  const char title[] = "win-probe 10 \xE6" "A 4.7 k\xEA";
  wchar_t wide[64];
  // The length of -1 makes the call convert up to and including the closing null, so `wide` can be
  // used as a string straight away.
  int n = MultiByteToWideChar(437, 0, title, -1, wide, 64);
  if (n <= 0) {
    fail("MultiByteToWideChar 437");
  } else {
    // Each byte of this code page becomes one character, so positions do not shift: 13 should show
    // U+00B5 and 21 U+03A9.
    report("title from code page 437: U+%04X U+%04X", unsigned(wide[13]), unsigned(wide[21]));
    if (!SetWindowTextW(window, wide)) fail("SetWindowTextW");
  }
  ShowWindow(window, SW_SHOW);
  // Sends WM_PAINT now instead of waiting for the message loop, so the paint line comes before the
  // client origin in the report.
  UpdateWindow(window);
  POINT origin = {0, 0};
  // Turns the client corner into screen coordinates, which is what a test needs to find the
  // picture's pixels on the screen.
  ClientToScreen(window, &origin);
  RECT client;
  GetClientRect(window, &client);
  report("window client origin %ld %ld size %ld %ld", origin.x, origin.y, client.right,
         client.bottom);
  return window;
}

// ---- HTTP listener -------------------------------------------------------------

SOCKET listener = INVALID_SOCKET;

// Winsock must be started before any socket call. On failure the listener is not used: main then
// skips answer_client.
bool open_listener(int port) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
    fail("WSAStartup");
    return false;
  }
  listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(u_short(port));
  u_long non_blocking = 1;
  // The steps run in order and stop at the first failure. The listener is made non-blocking
  // because accept is called from the window's loop and would freeze it while nobody connects.
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      listen(listener, SOMAXCONN) != 0 || ioctlsocket(listener, FIONBIO, &non_blocking) != 0) {
    failed = true;
    report("FAIL listener on port %d: WSA error %d", port, WSAGetLastError());
    return false;
  }
  report("listening on port %d", port);
  return true;
}

// Answers one waiting client, if any. Returns true when it asked for /quit.
bool answer_client() {
  SOCKET client = accept(listener, nullptr, nullptr);
  // The usual result: nobody is waiting.
  if (client == INVALID_SOCKET) return false;
  u_long non_blocking = 1;
  ioctlsocket(client, FIONBIO, &non_blocking);
  std::string request;
  DWORD start = GetTickCount();
  // Reads up to the blank line that ends the request headers. It also stops after a second, or
  // when the client closes or fails, so a silent client holds the window up for a second at most.
  while (request.find("\r\n\r\n") == std::string::npos && GetTickCount() - start < 1000) {
    char buffer[1024];
    int got = recv(client, buffer, sizeof buffer, 0);
    if (got > 0)
      request.append(buffer, got);
    else if (got == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
      break;
    else
      Sleep(5);
  }
  // Without a line end, find gives npos and substr takes all that came.
  std::string first_line = request.substr(0, request.find("\r\n"));
  const char body[] = "win-probe ok\n";
  char response[256];
  int n = snprintf(response, sizeof response,
                   "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %zu\r\n"
                   "Connection: close\r\n\r\n%s",
                   sizeof body - 1, body);
  // Each request gets this same answer, /quit included, so the client hears back before the window
  // goes. The body is 13 bytes without its closing null.
  int sent = send(client, response, n, 0);
  shutdown(client, SD_BOTH);
  closesocket(client);
  report("HTTP request \"%s\": sent %d of %d bytes", first_line.c_str(), sent, n);
  // Tests only the start of the line, so "GET /quit HTTP/1.1" matches and so would a longer path
  // beginning with /quit.
  return first_line.rfind("GET /quit", 0) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  // With no report file yet, the early failures can only be told by exit codes: 2 for missing
  // arguments, 3 for a report that cannot be created.
  if (argc < 4) return 2;
  // Sharing lets another process read the report while it is still being written.
  report_file = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (report_file == INVALID_HANDLE_VALUE) return 3;
  report("start: %s", GetCommandLineA());

  probe_version();
  make_picture();
  probe_freetype(argv[2]);
  if (argc > 4) probe_serial(argv[4]);

  // Comes after the picture and the glyph, because opening the window paints it at once.
  HWND window = open_window(GetModuleHandleW(nullptr));
  bool listening = open_listener(atoi(argv[3]));
  report(window && listening ? "ready" : "FAIL not ready");

  MSG message;
  // Without a window the loop is skipped and the run ends. With a window but no listener it goes
  // on until the window is closed.
  bool running = window != nullptr;
  while (running) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // PeekMessageW returns true for the quit message too, so it has to be picked out by hand.
      // The break leaves only the inner loop; `running` ends the outer one.
      if (message.message == WM_QUIT) {
        running = false;
        break;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // DestroyWindow runs the WM_DESTROY case before it returns, so the quit message is already
    // queued for the next turn.
    if (running && listening && answer_client()) DestroyWindow(window);
    // Both checks above return at once when idle, and the pause keeps the loop from using a whole
    // processor.
    Sleep(10);
  }
  if (listener != INVALID_SOCKET) closesocket(listener);
  WSACleanup();
  // The last line of the report; a reader that follows the file can take it as the end of the run.
  report("end: %s", failed ? "failed" : "all steps worked");
  CloseHandle(report_file);
  return failed ? 1 : 0;
}
