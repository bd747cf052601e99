// What the end-to-end scripts do to the player's window that xdotool cannot, straight through
// the X protocol:
//
//   e2e-window-tool drop WINDOW X Y FILE...   drops the files on the window at the screen point
//                                             X,Y as a file manager's drag does (the XDND
//                                             protocol, offering "text/uri-list" for a copy).
//                                             Prints "dropped" once the window has taken them.
//   e2e-window-tool close WINDOW              asks the window to close as a window manager does
//                                             for Alt+F4 (a WM_DELETE_WINDOW message).
//   e2e-window-tool ping WINDOW SECONDS       pings the window as a window manager does to see
//                                             whether it hangs (_NET_WM_PING), one ping after
//                                             the other for SECONDS. Prints a line "SENT WAIT"
//                                             per answer (SENT on the monotonic clock in
//                                             seconds, WAIT the round trip in milliseconds),
//                                             then "unanswered SENT WAIT" for a ping still
//                                             waiting at the end, and "longest WAIT".
//
// Exit status: 0 done, 1 failed (no display, the window refused the drop or did not answer
// within 30 s, or does not take pings), 2 wrong arguments.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace {

constexpr long XdndVersion = 5;
constexpr auto AnswerTime = std::chrono::seconds(30);

Window windowArgument(const char* text)
{
    char* end = nullptr;
    const unsigned long window = std::strtoul(text, &end, 0);
    return end && !*end ? Window(window) : Window(0);
}

void sendClientMessage(Display* display, Window to, Atom type, const long (&data)[5])
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

// Handles the display's events until `done` answers true for one; false after AnswerTime.
bool waitFor(Display* display, const std::function<bool(XEvent&)>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + AnswerTime;
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (done(event))
                return true;
        }
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, 100);
    }
    return false;
}

// A server time stamp: the time of a property change on our own window.
Time serverTime(Display* display, Window window)
{
    const Atom stamp = XInternAtom(display, "_E2E_TIME_STAMP", False);
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    Time time = CurrentTime;
    waitFor(display, [&](XEvent& event) {
        if (event.type != PropertyNotify || event.xproperty.atom != stamp)
            return false;
        time = event.xproperty.time;
        return true;
    });
    return time;
}

// Answers a request for the dragged files: the list is written where the window asked for it.
void answerRequest(Display* display, const XSelectionRequestEvent& request, Atom selection,
                   Atom uris, const std::string& uriList)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (request.selection == selection && request.target == uris) {
        XChangeProperty(display, request.requestor, request.property, uris, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uriList.data()),
                        int(uriList.size()));
        reply.xselection.property = request.property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

int drop(Display* display, Window target, int x, int y, const std::string& uriList)
{
    const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    const Atom enter = atom("XdndEnter"), position = atom("XdndPosition"),
               status = atom("XdndStatus"), dropped = atom("XdndDrop"),
               finished = atom("XdndFinished"), selection = atom("XdndSelection"),
               copy = atom("XdndActionCopy"), uris = atom("text/uri-list");
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window source = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0,
                                        InputOnly, CopyFromParent, CWEventMask, &attributes);
    const Time time = serverTime(display, source);
    XSetSelectionOwner(display, selection, source, time);
    const long s = long(source);
    // The window may ask for the files at any time from the enter on.
    const auto answering = [&](const std::function<bool(XEvent&)>& done) {
        return waitFor(display, [&](XEvent& event) {
            if (event.type == SelectionRequest) {
                answerRequest(display, event.xselectionrequest, selection, uris, uriList);
                return false;
            }
            return done(event);
        });
    };

    sendClientMessage(display, target, enter, {s, XdndVersion << 24, long(uris), 0, 0});
    sendClientMessage(display, target, position,
                      {s, 0, (long(x) << 16) | long(y), long(time), long(copy)});
    bool accepted = false;
    if (!answering([&](XEvent& event) {
            if (event.type != ClientMessage || event.xclient.message_type != status)
                return false;
            accepted = event.xclient.data.l[1] & 1;
            return true;
        })) {
        std::fprintf(stderr, "e2e-window-tool: the window did not answer the drag\n");
        return 1;
    }
    if (!accepted) {
        std::fprintf(stderr, "e2e-window-tool: the window does not take the files there\n");
        sendClientMessage(display, target, atom("XdndLeave"), {s, 0, 0, 0, 0});
        return 1;
    }

    sendClientMessage(display, target, dropped, {s, 0, long(time), 0, 0});
    bool taken = false;
    const bool answered = answering([&](XEvent& event) {
        if (event.type != ClientMessage || event.xclient.message_type != finished)
            return false;
        taken = event.xclient.data.l[1] & 1;
        return true;
    });
    if (!answered || !taken) {
        std::fprintf(stderr, "e2e-window-tool: the window did not take the drop\n");
        return 1;
    }
    std::printf("dropped\n");
    return 0;
}

int close(Display* display, Window window)
{
    sendClientMessage(
        display, window, XInternAtom(display, "WM_PROTOCOLS", False),
        {long(XInternAtom(display, "WM_DELETE_WINDOW", False)), CurrentTime, 0, 0, 0});
    XSync(display, False);
    return 0;
}

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A window that goes away while it is pinged ends the pings instead of the program.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

int ping(Display* display, Window window, double seconds)
{
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    Atom* offered = nullptr;
    int count = 0;
    bool takesPings = false;
    if (XGetWMProtocols(display, window, &offered, &count)) {
        for (int i = 0; i < count; ++i)
            takesPings = takesPings || offered[i] == pingAtom;
        XFree(offered);
    }
    if (!takesPings) {
        std::fprintf(stderr, "e2e-window-tool: the window does not take _NET_WM_PING\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    // The answer goes to the root window, to those who listen to its structure.
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const double end = monotonicSeconds() + seconds;
    double longest = 0;
    long serial = 0;
    while (monotonicSeconds() < end) {
        ++serial;
        const double sent = monotonicSeconds();
        sendClientMessage(display, window, protocols, {long(pingAtom), serial, long(window), 0, 0});
        bool answered = false;
        while (!answered && monotonicSeconds() < end) {
            while (!answered && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                answered = event.type == ClientMessage && event.xclient.message_type == protocols &&
                           Atom(event.xclient.data.l[0]) == pingAtom &&
                           event.xclient.data.l[1] == serial;
            }
            if (!answered) {
                pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
                poll(&descriptor, 1, 5);
            }
        }
        const double wait = (monotonicSeconds() - sent) * 1000;
        longest = std::max(longest, wait);
        if (!answered) {
            std::printf("unanswered %.3f %.1f\n", sent, wait);
            break;
        }
        std::printf("%.3f %.1f\n", sent, wait);
        std::fflush(stdout);
        // The next ping a little later: the window is not kept busy by the pings themselves.
        const double next = monotonicSeconds() + 0.01;
        while (monotonicSeconds() < next) {
            pollfd none{-1, 0, 0};
            poll(&none, 1, 2);
        }
    }
    std::printf("longest %.1f\n", longest);
    return 0;
}

// "file://" and the path, with every byte but the unreserved ones and "/" percent-encoded.
std::string fileUri(const char* path)
{
    std::string uri = "file://";
    for (const char* c = path; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (std::strchr("-._~/", byte) || (byte >= '0' && byte <= '9') ||
            (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
            uri += char(byte);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            uri += escaped;
        }
    }
    return uri;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view command = argc >= 3 ? argv[1] : "";
    const Window window = argc >= 3 ? windowArgument(argv[2]) : Window(0);
    if (!window || !((command == "close" && argc == 3) || (command == "drop" && argc >= 6) ||
                     (command == "ping" && argc == 4 && std::atof(argv[3]) > 0))) {
        std::fprintf(stderr, "usage: e2e-window-tool drop WINDOW X Y FILE... | close WINDOW | "
                             "ping WINDOW SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "e2e-window-tool: no display\n");
        return 1;
    }
    int status = 0;
    if (command == "close") {
        status = close(display, window);
    } else if (command == "ping") {
        status = ping(display, window, std::atof(argv[3]));
    } else {
        std::string uriList;
        for (int i = 5; i < argc; ++i)
            uriList += fileUri(argv[i]) + "\r\n";
        status = drop(display, window, std::atoi(argv[3]), std::atoi(argv[4]), uriList);
    }
    XCloseDisplay(display);
    return status;
}
