// The least a monitor can do per reading, to measure the program against: a 960x768
// window that 20 times a second repaints an 8-bit frame (a background and a moving
// block), converts it through a 256-entry palette to the server's pixels and puts it
// whole with MIT-SHM. Nothing else: no fonts, no meter, no logs. Prints its frames
// and its processor time per frame when it ends.
//
//   reference_blit [SECONDS] [WIDTH HEIGHT]     (defaults: 10, 960 768)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

int channel_shift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && ((mask >> shift) & 1) == 0) ++shift;
  return shift;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int width = argc > 3 ? std::atoi(argv[2]) : 960;
  const int height = argc > 3 ? std::atoi(argv[3]) : 768;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || !XShmQueryExtension(display)) {
    std::fputs("reference_blit: needs an X display with MIT-SHM\n", stderr);
    return 1;
  }
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, depth, InputOutput, visual,
                    CWBackPixmap | CWEventMask, &attributes);
  XStoreName(display, window, "reference_blit");
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);

  XShmSegmentInfo segment{};
  XImage* image =
      XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);

  // The palette of the program's surfaces: the 16 standard colours.
  const uint8_t standard[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                   {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                   {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                   {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  std::array<uint32_t, 256> pixels{};
  const int rs = channel_shift(visual->red_mask), gs = channel_shift(visual->green_mask),
            bs = channel_shift(visual->blue_mask);
  for (int i = 0; i < 16; ++i) {
    pixels[i] = (uint32_t{standard[i][0]} << rs) | (uint32_t{standard[i][1]} << gs) |
                (uint32_t{standard[i][2]} << bs);
  }

  std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
  const double cpu_start = cpu_ms();
  const int64_t start = now_ms();
  int64_t due = start;
  long frames = 0;
  while (now_ms() - start < seconds * 1000) {
    // Repaint: the background, then a block that moves a little every frame.
    std::memset(frame.data(), 0, frame.size());
    const int block_x = static_cast<int>(frames * 7 % (width / 2));
    for (int y = height / 3; y < 2 * height / 3; ++y) {
      std::memset(&frame[static_cast<size_t>(y) * width + block_x], 2,
                  static_cast<size_t>(width / 2));
    }
    // Convert and put the whole frame.
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = &frame[static_cast<size_t>(y) * width];
      uint32_t* out =
          reinterpret_cast<uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
      for (int x = 0; x < width; ++x) out[x] = pixels[in[x]];
    }
    XShmPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), False);
    XFlush(display);
    ++frames;
    // Sleep until the next frame is due, taking (and dropping) what the server sent.
    due += 50;
    for (int64_t wait = due - now_ms(); wait > 0; wait = due - now_ms()) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
      }
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(wait));
    }
  }
  const double cpu = cpu_ms() - cpu_start;
  std::printf("frames %ld cpu_ms %.3f cpu_ms_per_frame %.4f\n", frames, cpu, cpu / frames);
  XShmDetach(display, &segment);
  XCloseDisplay(display);
  shmdt(segment.shmaddr);
  return 0;
}
