// Watches rows of an X window and reports the moment they change, for the real-input tests'
// timings: a shell loop around xwd looks far too seldom to time a change to the millisecond.
//
//   realinput_rowwatch WINDOW Y HEIGHT TIMEOUT_MS
//
// It reads the rows once, prints "ready" and then reads them again every two milliseconds; when
// they differ it prints the time of the change (milliseconds since the epoch) and exits 0. It
// exits 1 when nothing changed within the time-out, 2 on bad arguments or an X error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool readRows(Display *display, Window window, int y, unsigned width, unsigned height,
              std::vector<char> &pixels)
{
    XImage *image = XGetImage(display, window, 0, y, width, height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const size_t size = size_t(image->bytes_per_line) * image->height;
    pixels.assign(image->data, image->data + size);
    XDestroyImage(image);
    return true;
}

int quietErrors(Display *, XErrorEvent *)
{
    return 0;
}

int watch(Display *display, Window window, int y, int height, long long timeout)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || y < 0 ||
        y + height > attributes.height) {
        std::fprintf(stderr, "no such window or rows\n");
        return 2;
    }
    const auto width = unsigned(attributes.width);
    std::vector<char> before;
    std::vector<char> now;
    if (!readRows(display, window, y, width, unsigned(height), before)) {
        std::fprintf(stderr, "cannot read the window\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const long long deadline = nowMs() + timeout;
    while (nowMs() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!readRows(display, window, y, width, unsigned(height), now))
            return 2;
        if (now != before) {
            std::printf("%lld\n", nowMs());
            return 0;
        }
    }
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s WINDOW Y HEIGHT TIMEOUT_MS\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int y = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const long long timeout = std::atoll(argv[4]);
    if (height <= 0)
        return 2;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(quietErrors);
    const int status = watch(display, window, y, height, timeout);
    XCloseDisplay(display);
    return status;
}
