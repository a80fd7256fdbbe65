/* A clipboard owner for the watcher's tests. It takes CLIPBOARD, prints "owned" and then:
 *   silent          never answers a request;
 *   refuse          answers every one with no text (as a program that emptied the clipboard);
 *   now TEXT MS     answers each UTF8_STRING request with TEXT, MS milliseconds after it came;
 *   late TEXT MS    prints "asked" at the first request, holds its answer until another client
 *                   has taken the clipboard, and sends it MS milliseconds after that.
 * Other targets are refused. It ends when it loses the clipboard (a late owner once it has
 * answered), or when killed.
 * Usage: clip_owner silent|refuse | clip_owner now|late TEXT MS */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <X11/Xlib.h>

static void sleep_ms(long ms) {
    const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

static void answer(Display* d, const XSelectionRequestEvent* request, Atom utf8, const char* text) {
    XSelectionEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.type = SelectionNotify;
    reply.requestor = request->requestor;
    reply.selection = request->selection;
    reply.target = request->target;
    reply.property = None;
    reply.time = request->time;
    if (text && request->target == utf8 && request->property != None) {
        XChangeProperty(d, request->requestor, request->property, utf8, 8, PropModeReplace,
                        (const unsigned char*)text, (int)strlen(text));
        reply.property = request->property;
    }
    XSendEvent(d, reply.requestor, False, 0, (XEvent*)&reply);
    XFlush(d);
}

int main(int argc, char** argv) {
    const char* mode = argc >= 2 ? argv[1] : "";
    const int refuse = strcmp(mode, "refuse") == 0, now = strcmp(mode, "now") == 0, late = strcmp(mode, "late") == 0;
    if (!((argc == 2 && (refuse || strcmp(mode, "silent") == 0)) || (argc == 4 && (now || late)))) {
        fprintf(stderr, "usage: clip_owner silent|refuse | clip_owner now|late TEXT MS\n");
        return 2;
    }
    const char* text = argc == 4 ? argv[2] : NULL;
    const long delay = argc == 4 ? strtol(argv[3], NULL, 10) : 0;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XSync(d, False);
    if (XGetSelectionOwner(d, clipboard) != w) return 1;
    printf("owned\n");
    fflush(stdout);
    XSelectionRequestEvent held;
    int holding = 0;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionClear) {  /* another client took the clipboard */
            if (holding) {
                sleep_ms(delay);
                answer(d, &held, utf8, text);
            }
            XCloseDisplay(d);
            return 0;
        }
        if (e.type != SelectionRequest) continue;
        if (refuse) {
            answer(d, &e.xselectionrequest, utf8, NULL);
        } else if (now) {
            sleep_ms(delay);
            answer(d, &e.xselectionrequest, utf8, text);
        } else if (late && !holding) {
            held = e.xselectionrequest;
            holding = 1;
            printf("asked\n");
            fflush(stdout);
        }
    }
}
