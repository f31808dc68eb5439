#!/usr/bin/python3
"""Small X11 helpers for the demo, on Debian's python3-xlib (run with /usr/bin/python3).

  xpointer.py watch        print the pointer's path and its button presses and releases as they
                           happen, until stopped (SIGTERM or Ctrl-C)
  xpointer.py close WINDOW ask a top-level window to close, as a window manager's close box does
"""
import signal
import sys
import time

from Xlib import X, display, protocol


def watch():
    d = display.Display()
    root = d.screen().root
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    start = time.monotonic()
    last_pos = None
    last_buttons = None
    last_print = 0.0
    names = ((X.Button1Mask, "left"), (X.Button3Mask, "right"))
    while True:
        p = root.query_pointer()
        now = time.monotonic() - start
        pos = (p.root_x, p.root_y)
        buttons = {name: bool(p.mask & mask) for mask, name in names}
        if last_buttons is not None:
            for name in ("left", "right"):
                if buttons[name] != last_buttons[name]:
                    state = "down" if buttons[name] else "up"
                    print("%6.2f s  %s button %s at (%d, %d)" % (now, name, state, *pos),
                          flush=True)
        # The path, a point every tenth of a second while the pointer moves.
        if pos != last_pos and now - last_print >= 0.1:
            print("%6.2f s  pointer at (%d, %d)" % (now, *pos), flush=True)
            last_pos, last_print = pos, now
        last_buttons = buttons
        time.sleep(0.01)


def close(window_id):
    d = display.Display()
    w = d.create_resource_object("window", window_id)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event, event_mask=0)
    d.sync()


if __name__ == "__main__":
    try:
        if len(sys.argv) == 2 and sys.argv[1] == "watch":
            watch()
        elif len(sys.argv) == 3 and sys.argv[1] == "close":
            close(int(sys.argv[2], 0))
        else:
            sys.exit(__doc__)
    except KeyboardInterrupt:
        pass
