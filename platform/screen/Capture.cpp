/*
 * Captures the primary monitor, or any rectangle, of an X screen as an RGB Image. CaptureScreen
 * asks PrimaryScreenArea for the primary output's area through RandR and passes it to
 * CaptureScreenRect, which reads the root window's pixels and converts each to 8-bit channels.
 * Each call opens and closes its own display connection. Around the X requests that may fail, a
 * recording error handler is installed in place of the old one, which is put back afterwards.
 */
#include "platform/screen/Capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <vector>

namespace platform::screen {
namespace {

int g_lastError = 0;
// Records the error code; returning 0 lets the failed request come back empty, so Xlib's default
// handler never ends the process.
int RecordError(Display*, XErrorEvent* e) {
    g_lastError = e->error_code;
    return 0;
}

// Closes the connection on every return, thrown errors included.
struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

// Scales the bits of one colour channel to 0..255.
struct Channel {
    // shift is the lowest set bit's position and bits the channel's width: mask 0xF800 gives shift
    // 11 and bits 5.
    unsigned long mask;
    int shift;
    int bits;
    explicit Channel(unsigned long m)
        : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
    std::uint8_t Of(unsigned long pixel) const {
        // A zero mask gives 0, which also keeps the divisor (1 << 0) - 1 = 0 out of the scaling
        // below.
        if (!bits) return 0;
        unsigned long v = (pixel & mask) >> shift;
        // Wider channels drop their low bits: a 10-bit value of 1023 becomes 1023 >> 2 = 255.
        if (bits >= 8) return std::uint8_t(v >> (bits - 8));
        // Narrower channels are stretched: a 5-bit value of 16 gives 16 * 255 / 31 = 131.
        return std::uint8_t(v * 255 / ((1ul << bits) - 1));
    }
};

} // namespace

Image CaptureScreenRect(int left, int top, int width, int height, const std::string& displayName) {
    Image image;
    if (width <= 0 || height <= 0) return image;
    if (width > kMaxCaptureSide || height > kMaxCaptureSide) throw CaptureError("Capture rectangle too large");

    std::unique_ptr<Display, DisplayCloser> display(
        XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display) throw CaptureError("Cannot open display " + displayName);
    Display* d = display.get();
    const int screen = DefaultScreen(d);
    const long screenW = DisplayWidth(d, screen), screenH = DisplayHeight(d, screen);

    image.width = width;
    image.height = height;
    // The buffer starts zeroed, so parts off the screen stay black.
    image.rgb.assign(std::size_t(width) * std::size_t(height) * 3, 0);

    // Only the part on the screen is read; the rest stays black.
    long x0 = std::max<long>(left, 0), y0 = std::max<long>(top, 0);
    // Sums are taken in long so that left + width cannot overflow int. With left -10, width 100
    // and a 1920-wide screen, x0 = 0 and x1 = 90.
    long x1 = std::min<long>(long(left) + width, screenW), y1 = std::min<long>(long(top) + height, screenH);
    if (x1 <= x0 || y1 <= y0) return image;

    // Flushes earlier requests so that only XGetImage's errors reach RecordError. The sync after
    // it delivers any such error before the old handler returns.
    XSync(d, False);
    g_lastError = 0;
    XErrorHandler old = XSetErrorHandler(RecordError);
    XImage* xi = XGetImage(d, RootWindow(d, screen), int(x0), int(y0), unsigned(x1 - x0),
                           unsigned(y1 - y0), AllPlanes, ZPixmap);
    XSync(d, False);
    XSetErrorHandler(old);
    if (!xi) throw CaptureError("Cannot read the screen");
    auto destroy = [](XImage* image) { XDestroyImage(image); };
    std::unique_ptr<XImage, decltype(destroy)> holder(xi, destroy);

    Visual* visual = DefaultVisual(d, screen);
    const bool direct = visual->c_class == TrueColor || visual->c_class == DirectColor;
    std::vector<XColor> palette;
    if (!direct) {
        // A palette screen: pixel values index the colour map.
        palette.resize(std::size_t(std::clamp(visual->map_entries, 1, 4096)));
        for (std::size_t i = 0; i < palette.size(); ++i) palette[i].pixel = i;
        XQueryColors(d, DefaultColormap(d, screen), palette.data(), int(palette.size()));
    }
    const Channel red(visual->red_mask), green(visual->green_mask), blue(visual->blue_mask);

    for (long y = y0; y < y1; ++y) {
        std::uint8_t* row =
            image.rgb.data() + (std::size_t(y - top) * std::size_t(width) + std::size_t(x0 - left)) * 3;
        for (long x = x0; x < x1; ++x, row += 3) {
            unsigned long p = XGetPixel(xi, int(x - x0), int(y - y0));
            if (direct) {
                row[0] = red.Of(p), row[1] = green.Of(p), row[2] = blue.Of(p);
            } else if (p < palette.size()) {
                // XColor channels are 16-bit; the high byte is kept.
                row[0] = std::uint8_t(palette[p].red >> 8);
                row[1] = std::uint8_t(palette[p].green >> 8);
                row[2] = std::uint8_t(palette[p].blue >> 8);
            }
        }
    }
    return image;
}

ScreenArea PrimaryScreenArea(const std::string& displayName) {
    std::unique_ptr<Display, DisplayCloser> display(
        XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display) throw CaptureError("Cannot open display " + displayName);
    Display* d = display.get();
    const int screen = DefaultScreen(d);
    const ScreenArea whole{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // The current configuration and the primary output came with RandR 1.3.
    if (!XRRQueryExtension(d, &eventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor) ||
        (major == 1 && minor < 3))
        return whole;

    // Outputs and CRTCs may change while they are read; a stale one is passed over.
    XSync(d, False);
    g_lastError = 0;
    XErrorHandler old = XSetErrorHandler(RecordError);
    // Stays the whole screen when no output shows a picture.
    ScreenArea area = whole;
    const Window root = RootWindow(d, screen);
    if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, root)) {
        // The area an output shows, when it shows one.
        auto shownBy = [&](RROutput output) -> std::optional<ScreenArea> {
            XRROutputInfo* info = XRRGetOutputInfo(d, resources, output);
            if (!info) return std::nullopt;
            const RRCrtc crtc = info->crtc;
            XRRFreeOutputInfo(info);
            // An output driven by no CRTC (switched off) shows nothing.
            XRRCrtcInfo* shown = crtc == None ? nullptr : XRRGetCrtcInfo(d, resources, crtc);
            if (!shown) return std::nullopt;
            std::optional<ScreenArea> result;
            if (shown->width > 0 && shown->height > 0)
                result = ScreenArea{shown->x, shown->y, int(shown->width), int(shown->height)};
            XRRFreeCrtcInfo(shown);
            return result;
        };
        // The primary output first, then the others in the server's order.
        std::vector<RROutput> outputs(resources->outputs, resources->outputs + resources->noutput);
        auto primary = std::find(outputs.begin(), outputs.end(), XRRGetOutputPrimary(d, root));
        // Moves the primary output to the front and keeps the others in order: A, B, C with C
        // primary become C, A, B. When the primary is not among them, the order is unchanged.
        if (primary != outputs.end()) std::rotate(outputs.begin(), primary, primary + 1);
        for (RROutput output : outputs) {
            if (auto shown = shownBy(output)) {
                area = *shown;
                break;
            }
        }
        XRRFreeScreenResources(resources);
    }
    XSync(d, False);
    XSetErrorHandler(old);
    return area;
}

Image CaptureScreen(const std::string& displayName) {
    const ScreenArea area = PrimaryScreenArea(displayName);
    return CaptureScreenRect(area.left, area.top, area.width, area.height, displayName);
}

} // namespace platform::screen
