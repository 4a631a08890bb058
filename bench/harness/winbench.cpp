// SPDX-License-Identifier: MIT
// The benchmark's driver. Runs on a private X server that run.sh starts, launches the
// floor and each program in turn (A B A B ...), and measures from the outside:
//
//  - launch to mapped: from just before the process is spawned to the MapNotify of its
//    top-level window (the root window's SubstructureNotify; no window manager runs);
//  - launch to first paint: to the moment the whole client area has been drawn on the
//    screen. One XDamage object on the root window reports every rectangle the server
//    draws, at the moment it draws it; a Qt window's first frame is one put-image of its
//    backing store, and the figure is taken when the union of rectangles drawn inside
//    the window since it was mapped covers the window;
//  - peak resident memory: VmHWM from /proc/PID/status once the window is shown and
//    has settled;
//  - press to changed pixels: an XTest button press on a grid cell, pixel button or the
//    floor's cell, to the moment the drawn rectangles cover that cell. The cell's pixels
//    are read (XGetImage) before the press and after, and a run whose pixels did not
//    change is reported;
//  - a whole command-line process: spawn to exit, output to /dev/null.
//
// It prints medians and min/max per program and, per figure, the median of the ratios
// to the floor computed round by round. Raw numbers go to a CSV file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool intersects(const Rect &o) const
    {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

struct DamageRecord
{
    Clock::time_point when;
    Rect area; // root coordinates
};

[[noreturn]] void die(const std::string &message)
{
    std::fprintf(stderr, "winbench: %s\n", message.c_str());
    std::exit(1);
}

// ----- the X side -------------------------------------------------------------------

class XServer
{
public:
    XServer()
    {
        m_dpy = XOpenDisplay(nullptr);
        if (!m_dpy)
            die("cannot open the display");
        m_root = DefaultRootWindow(m_dpy);
        int error = 0, major = 0, minor = 0;
        if (!XDamageQueryExtension(m_dpy, &m_damageEvent, &error))
            die("the X server has no DAMAGE extension");
        int eventBase = 0;
        if (!XTestQueryExtension(m_dpy, &eventBase, &error, &major, &minor))
            die("the X server has no XTEST extension");
        XSelectInput(m_dpy, m_root, SubstructureNotifyMask);
        m_damage = XDamageCreate(m_dpy, m_root, XDamageReportRawRectangles);
        m_wmProtocols = XInternAtom(m_dpy, "WM_PROTOCOLS", False);
        m_wmDelete = XInternAtom(m_dpy, "WM_DELETE_WINDOW", False);
        XSync(m_dpy, False);
    }
    ~XServer()
    {
        XDamageDestroy(m_dpy, m_damage);
        XCloseDisplay(m_dpy);
    }

    Display *display() const { return m_dpy; }

    // Forgets what was seen so far; call right before a launch or a press.
    void reset()
    {
        pump(0);
        m_damage_log.clear();
        m_mapped.reset();
    }

    // Handles events until pred() holds or the timeout passes; true when pred() held.
    bool waitFor(const std::function<bool()> &pred, double timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::microseconds(long(timeoutMs * 1000));
        while (!pred()) {
            const auto now = Clock::now();
            if (now >= deadline)
                return false;
            pump(msSince(now, deadline));
        }
        return true;
    }

    // Handles events for this long, whatever comes.
    void idle(double ms)
    {
        waitFor([] { return false; }, ms);
    }

    struct Mapped
    {
        Window window;
        Clock::time_point when;
        Rect rect;
    };
    const std::optional<Mapped> &mapped() const { return m_mapped; }
    const std::vector<DamageRecord> &damageLog() const { return m_damage_log; }

    // When the rectangles drawn since `since` first covered `target`, if they have.
    std::optional<Clock::time_point> coveredAt(const Rect &target, Clock::time_point since) const
    {
        Region covered = XCreateRegion();
        std::optional<Clock::time_point> result;
        for (const DamageRecord &d : m_damage_log) {
            if (d.when < since || !d.area.intersects(target))
                continue;
            XRectangle r { short(d.area.x), short(d.area.y), (unsigned short)d.area.w,
                           (unsigned short)d.area.h };
            XUnionRectWithRegion(&r, covered, covered);
            if (XRectInRegion(covered, target.x, target.y, unsigned(target.w), unsigned(target.h))
                == RectangleIn) {
                result = d.when;
                break;
            }
        }
        XDestroyRegion(covered);
        return result;
    }

    std::vector<unsigned long> pixels(const Rect &r)
    {
        std::vector<unsigned long> out;
        XImage *image = XGetImage(m_dpy, m_root, r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes,
                                  ZPixmap);
        if (!image)
            return out;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                out.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return out;
    }

    void motion(int x, int y)
    {
        XTestFakeMotionEvent(m_dpy, -1, x, y, CurrentTime);
        XFlush(m_dpy);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(m_dpy, 1, down ? True : False, CurrentTime);
        XFlush(m_dpy);
    }
    void key(KeySym sym)
    {
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        if (!code)
            die("no key code for a key the benchmark types");
        XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
        XFlush(m_dpy);
    }
    void focus(Window w)
    {
        XSetInputFocus(m_dpy, w, RevertToPointerRoot, CurrentTime);
        XFlush(m_dpy);
    }
    void close(Window w)
    {
        XEvent ev {};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = m_wmProtocols;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(m_wmDelete);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_dpy, w, False, NoEventMask, &ev);
        XFlush(m_dpy);
    }
    std::string title(Window w)
    {
        char *name = nullptr;
        std::string out;
        if (XFetchName(m_dpy, w, &name) && name) {
            out = name;
            XFree(name);
        }
        return out;
    }

private:
    void pump(double timeoutMs)
    {
        if (XPending(m_dpy) == 0) {
            XFlush(m_dpy);
            pollfd p { ConnectionNumber(m_dpy), POLLIN, 0 };
            poll(&p, 1, int(std::ceil(std::max(0.0, timeoutMs))));
        }
        while (XPending(m_dpy) > 0) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            const auto now = Clock::now();
            if (ev.type == m_damageEvent + XDamageNotify) {
                const auto &d = reinterpret_cast<const XDamageNotifyEvent &>(ev);
                m_damage_log.push_back(
                        { now, { d.area.x, d.area.y, d.area.width, d.area.height } });
            } else if (ev.type == CreateNotify) {
                const XCreateWindowEvent &c = ev.xcreatewindow;
                m_geometry[c.window] = { c.x, c.y, c.width, c.height };
            } else if (ev.type == ConfigureNotify) {
                const XConfigureEvent &c = ev.xconfigure;
                m_geometry[c.window] = { c.x, c.y, c.width, c.height };
            } else if (ev.type == DestroyNotify) {
                m_geometry.erase(ev.xdestroywindow.window);
            } else if (ev.type == MapNotify) {
                const XMapEvent &m = ev.xmap;
                if (!m.override_redirect && !m_mapped && m_geometry.count(m.window))
                    m_mapped = Mapped { m.window, now, m_geometry[m.window] };
            }
        }
    }

    Display *m_dpy = nullptr;
    Window m_root = 0;
    int m_damageEvent = 0;
    Damage m_damage = 0;
    Atom m_wmProtocols = 0, m_wmDelete = 0;
    std::map<Window, Rect> m_geometry;
    std::vector<DamageRecord> m_damage_log;
    std::optional<Mapped> m_mapped;
};

// ----- processes --------------------------------------------------------------------

pid_t spawn(const std::vector<std::string> &argv, const std::string &outPath,
            const std::string &errPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        die("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

// Peak resident set (VmHWM) of a live process, in KiB.
double peakRssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6);
    return NAN;
}

bool waitExit(pid_t pid, double timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::microseconds(long(timeoutMs * 1000));
    while (Clock::now() < deadline) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || r < 0)
            return true;
        usleep(2000);
    }
    return false;
}

// ----- one window run ---------------------------------------------------------------

struct Target
{
    std::string name;
    std::string path;
    int width, height; // client size it must map with
    // Client rectangles pressed, one a measured press; a first, unmeasured press warms up.
    std::vector<Rect> presses;
    // Brings the window to the state in which presses are measured (may do nothing).
    std::function<void(XServer &, const Rect &)> prepare;
};

struct WindowRun
{
    double mappedMs = NAN;
    double firstPaintMs = NAN;
    double peakKiB = NAN;
    double pressMs = NAN; // median of the measured presses
    double peakAfterPressesKiB = NAN;
    int unchangedPresses = 0;
    std::vector<double> pressSamples;
};

void clickAt(XServer &screen, int x, int y)
{
    screen.motion(x, y);
    screen.idle(20);
    screen.button(true);
    screen.idle(20);
    screen.button(false);
    screen.idle(60);
}

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double d) { return std::isnan(d); }), v.end());
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

WindowRun runWindow(XServer &screen, const Target &t, const std::string &logDir)
{
    WindowRun run;
    screen.reset();
    // Park the pointer away from any window, so that no hover repaint mixes in.
    screen.motion(1279, 1023);
    screen.idle(5);
    screen.reset();
    const auto launch = Clock::now();
    const pid_t pid = spawn({ t.path }, "/dev/null", logDir + "/" + t.name + ".stderr.log");

    if (!screen.waitFor([&] { return screen.mapped().has_value(); }, 10000)) {
        std::fprintf(stderr, "winbench: %s mapped no window\n", t.name.c_str());
        kill(pid, SIGKILL);
        waitExit(pid, 2000);
        return run;
    }
    const XServer::Mapped m = *screen.mapped();
    run.mappedMs = msSince(launch, m.when);
    if (m.rect.w != t.width || m.rect.h != t.height)
        std::fprintf(stderr, "winbench: %s mapped %dx%d, expected %dx%d\n", t.name.c_str(),
                     m.rect.w, m.rect.h, t.width, t.height);
    std::optional<Clock::time_point> painted;
    screen.waitFor([&] { return (painted = screen.coveredAt(m.rect, m.when)).has_value(); }, 10000);
    if (painted)
        run.firstPaintMs = msSince(launch, *painted);
    else
        std::fprintf(stderr, "winbench: %s never painted its whole window\n", t.name.c_str());

    // Shown: let it settle, then take the high-water mark.
    screen.idle(250);
    run.peakKiB = peakRssKiB(pid);

    // A window manager would give the window the keyboard focus; none runs here.
    screen.focus(m.window);
    screen.idle(50);
    if (t.prepare)
        t.prepare(screen, m.rect);

    for (size_t i = 0; i < t.presses.size(); ++i) {
        const Rect cell { m.rect.x + t.presses[i].x, m.rect.y + t.presses[i].y, t.presses[i].w,
                          t.presses[i].h };
        screen.motion(cell.x + cell.w / 2, cell.y + cell.h / 2);
        screen.idle(40);
        const std::vector<unsigned long> before = screen.pixels(cell);
        screen.reset();
        const auto pressed = Clock::now();
        screen.button(true);
        std::optional<Clock::time_point> shown;
        screen.waitFor([&] { return (shown = screen.coveredAt(cell, pressed)).has_value(); }, 3000);
        const std::vector<unsigned long> after = screen.pixels(cell);
        screen.button(false);
        screen.idle(80);
        if (i == 0)
            continue; // the warm-up press
        if (!shown || before == after) {
            ++run.unchangedPresses;
            continue;
        }
        run.pressSamples.push_back(msSince(pressed, *shown));
    }
    run.pressMs = median(run.pressSamples);
    run.peakAfterPressesKiB = peakRssKiB(pid);

    screen.close(m.window);
    if (!waitExit(pid, 5000)) {
        std::fprintf(stderr, "winbench: %s did not close; killed\n", t.name.c_str());
        kill(pid, SIGKILL);
        waitExit(pid, 2000);
    }
    screen.idle(30);
    return run;
}

// ----- one command-line run ---------------------------------------------------------

double runProcess(const std::vector<std::string> &argv, const std::string &errLog)
{
    const auto start = Clock::now();
    const pid_t pid = spawn(argv, "/dev/null", errLog);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(argv[0] + " failed; see " + errLog);
    return msSince(start, end);
}

// ----- the report -------------------------------------------------------------------

struct Series
{
    std::vector<double> floor, program;
    void add(double f, double p)
    {
        floor.push_back(f);
        program.push_back(p);
    }
};

std::string stats(const std::vector<double> &v, int decimals)
{
    std::vector<double> clean;
    for (double d : v)
        if (!std::isnan(d))
            clean.push_back(d);
    if (clean.empty())
        return "n/a";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*f [%.*f–%.*f]", decimals, median(clean), decimals,
                  *std::min_element(clean.begin(), clean.end()), decimals,
                  *std::max_element(clean.begin(), clean.end()));
    return buf;
}

double ratioMedian(const Series &s)
{
    std::vector<double> r;
    for (size_t i = 0; i < s.floor.size(); ++i)
        if (!std::isnan(s.floor[i]) && !std::isnan(s.program[i]) && s.floor[i] > 0)
            r.push_back(s.program[i] / s.floor[i]);
    return median(r);
}

struct Row
{
    std::string figure, unit;
    Series series;
    double bar;
    int decimals;
};

std::string usage()
{
    return "usage: winbench --rounds N --out CSV --logs DIR --floor EXE --rasterim EXE "
           "--pixlet EXE --print-floor EXE --rastercode EXE --picture FILE";
}

} // namespace

int main(int argc, char *argv[])
{
    std::map<std::string, std::string> opt;
    for (int i = 1; i + 1 < argc; i += 2)
        opt[argv[i]] = argv[i + 1];
    for (const char *k : { "--rounds", "--out", "--logs", "--floor", "--rasterim", "--pixlet",
                           "--print-floor", "--rastercode", "--picture" })
        if (!opt.count(k))
            die(usage());
    const int rounds = std::atoi(opt["--rounds"].c_str());
    if (rounds < 1)
        die(usage());
    const std::string logs = opt["--logs"];

    XServer screen;

    // Presses, client coordinates. The first of each list is the unmeasured warm-up.
    const auto gridCell = [](int c, int r) {
        return Rect { 22 + 17 * c, 148 + 17 * r, 16, 16 };
    };
    const auto pixelButton = [](int row, int col) {
        return Rect { 137 - 19 * col, 19 * row, 19, 19 };
    };
    const int measuredPresses = 5;

    Target floor { "floor", opt["--floor"], 538, 529, {}, {} };
    for (int i = 0; i <= measuredPresses; ++i)
        floor.presses.push_back(gridCell(0, 0));

    Target rasterim { "Rasterim",
                      opt["--rasterim"],
                      538,
                      529,
                      { gridCell(1, 1), gridCell(3, 2), gridCell(8, 5), gridCell(12, 9),
                        gridCell(5, 13), gridCell(15, 15) },
                      {} };
    rasterim.prepare = [](XServer &s, const Rect &w) {
        // 16 in both size boxes, then Create_SG: a 16 x 16 matrix.
        const auto typeInto = [&](int x, int y) {
            clickAt(s, w.x + x, w.y + y);
            s.key(XK_End);
            for (int i = 0; i < 4; ++i)
                s.key(XK_BackSpace);
            s.key(XK_1);
            s.key(XK_6);
            s.idle(40);
        };
        typeInto(184, 50); // Horizont_N: group box (16,16) + (152,24), 33 x 21
        typeInto(184, 74); // Vertical_N: group box (16,16) + (152,48)
        clickAt(s, w.x + 104, w.y + 100); // Create_SG
        s.idle(150);
    };

    Target pixlet { "Pixlet",
                    opt["--pixlet"],
                    336,
                    272,
                    { pixelButton(1, 4), pixelButton(2, 0), pixelButton(4, 2), pixelButton(5, 3),
                      pixelButton(7, 1), pixelButton(8, 4) },
                    {} };

    Row rows[] = {
        { "Rasterim launch → mapped", "ms", {}, NAN, 1 },
        { "Rasterim launch → first paint", "ms", {}, 1.00, 1 },
        { "Rasterim peak RSS (VmHWM)", "MiB", {}, 1.10, 1 },
        { "Rasterim press → changed pixels (grid cell)", "ms", {}, 1.20, 2 },
        { "Pixlet launch → mapped", "ms", {}, NAN, 1 },
        { "Pixlet launch → first paint", "ms", {}, 1.00, 1 },
        { "Pixlet peak RSS (VmHWM)", "MiB", {}, 1.10, 1 },
        { "Pixlet press → changed pixels (pixel button)", "ms", {}, 1.20, 2 },
        { "rastercode encode --mode 0, 16×16 picture", "ms", {}, 1.50, 2 },
    };

    std::ofstream csv(opt["--out"]);
    csv << "round,program,mapped_ms,first_paint_ms,vmhwm_kib,press_ms,vmhwm_after_presses_kib,"
           "unchanged_presses,process_ms\n";
    const auto csvWindow = [&](int round, const std::string &name, const WindowRun &r) {
        csv << round << ',' << name << ',' << r.mappedMs << ',' << r.firstPaintMs << ','
            << r.peakKiB << ',' << r.pressMs << ',' << r.peakAfterPressesKiB << ','
            << r.unchangedPresses << ",\n";
        if (r.unchangedPresses)
            std::fprintf(stderr, "winbench: round %d, %s: %d press(es) showed no change\n", round,
                         name.c_str(), r.unchangedPresses);
    };
    const auto addWindow = [&](int base, const WindowRun &f, const WindowRun &p) {
        rows[base].series.add(f.mappedMs, p.mappedMs);
        rows[base + 1].series.add(f.firstPaintMs, p.firstPaintMs);
        rows[base + 2].series.add(f.peakKiB / 1024, p.peakKiB / 1024);
        rows[base + 3].series.add(f.pressMs, p.pressMs);
    };

    const std::vector<std::string> printArgs { opt["--print-floor"] };
    const std::vector<std::string> encodeArgs { opt["--rastercode"], "encode", "--mode", "0",
                                                opt["--picture"] };
    const int processPairs = 5;
    // One of each first, unmeasured: the first launch of anything pays for cold caches.
    runProcess(printArgs, logs + "/print-floor.stderr.log");
    runProcess(encodeArgs, logs + "/rastercode.stderr.log");
    runWindow(screen, floor, logs);

    for (int round = 1; round <= rounds; ++round) {
        const WindowRun f1 = runWindow(screen, floor, logs);
        const WindowRun r = runWindow(screen, rasterim, logs);
        const WindowRun f2 = runWindow(screen, floor, logs);
        const WindowRun p = runWindow(screen, pixlet, logs);
        csvWindow(round, "floor", f1);
        csvWindow(round, "Rasterim", r);
        csvWindow(round, "floor", f2);
        csvWindow(round, "Pixlet", p);
        addWindow(0, f1, r);
        addWindow(4, f2, p);

        std::vector<double> a, b;
        for (int i = 0; i < processPairs; ++i) {
            a.push_back(runProcess(printArgs, logs + "/print-floor.stderr.log"));
            b.push_back(runProcess(encodeArgs, logs + "/rastercode.stderr.log"));
            csv << round << ",print-floor,,,,,,," << a.back() << '\n';
            csv << round << ",rastercode,,,,,,," << b.back() << '\n';
        }
        rows[8].series.add(median(a), median(b));
        std::fprintf(stderr,
                     "round %d/%d: first paint floor %.0f / Rasterim %.0f ms, floor %.0f / Pixlet "
                     "%.0f ms\n",
                     round, rounds, f1.firstPaintMs, r.firstPaintMs, f2.firstPaintMs,
                     p.firstPaintMs);
    }
    csv.close();

    std::printf("\n%d rounds (A B A B: floor, program). Floor: one 538×529 Qt window with a label "
                "and a 16×16 cell;\nfor rastercode, a C++ program printing a fixed line "
                "(median of %d runs per round).\n\n",
                rounds, processPairs);
    std::printf("| figure | unit | floor median [min–max] | program median [min–max] | "
                "median ratio, pair by pair | bar |\n|---|---|---|---|---|---|\n");
    for (const Row &row : rows) {
        char bar[16] = "–";
        if (!std::isnan(row.bar))
            std::snprintf(bar, sizeof bar, "≤ %.2f", row.bar);
        const double ratio = ratioMedian(row.series);
        std::printf("| %s | %s | %s | %s | %.2f | %s |\n", row.figure.c_str(), row.unit.c_str(),
                    stats(row.series.floor, row.decimals).c_str(),
                    stats(row.series.program, row.decimals).c_str(), ratio, bar);
    }
    return 0;
}
