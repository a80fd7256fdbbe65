/* A clipboard owner that misbehaves, for the watcher's tests. It takes CLIPBOARD, prints
 * "owned" and then either never answers a request ("silent") or answers every one with no
 * text ("refuse", as a program that emptied the clipboard does). Runs until killed.
 * Usage: clip_owner silent|refuse */
#include <stdio.h>
#include <string.h>

#include <X11/Xlib.h>

int main(int argc, char** argv) {
    if (argc != 2 || (strcmp(argv[1], "silent") != 0 && strcmp(argv[1], "refuse") != 0)) {
        fprintf(stderr, "usage: clip_owner silent|refuse\n");
        return 2;
    }
    const int refuse = strcmp(argv[1], "refuse") == 0;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XSync(d, False);
    if (XGetSelectionOwner(d, clipboard) != w) return 1;
    printf("owned\n");
    fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionClear) {  /* another client took the clipboard */
            XCloseDisplay(d);
            return 0;
        }
        if (e.type != SelectionRequest || !refuse) continue;
        XSelectionEvent reply;
        memset(&reply, 0, sizeof reply);
        reply.type = SelectionNotify;
        reply.requestor = e.xselectionrequest.requestor;
        reply.selection = e.xselectionrequest.selection;
        reply.target = e.xselectionrequest.target;
        reply.property = None;
        reply.time = e.xselectionrequest.time;
        XSendEvent(d, reply.requestor, False, 0, (XEvent*)&reply);
        XFlush(d);
    }
}
