# A GTK text view that dictated text is delivered into, titled by the first argument. It says
# "ready" once its window is on screen, and obeys commands on standard input:
#   get   -> "text <base64 of the UTF-8 it holds>"
#   clear -> empties the text, answers "cleared"
#   quit
import base64
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

window = Gtk.Window(title=sys.argv[1])
window.set_default_size(600, 300)
view = Gtk.TextView()
window.add(view)
window.connect("destroy", Gtk.main_quit)
pending = b""


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def obey(fd, condition):
    global pending
    chunk = os.read(fd, 4096)
    if not chunk:
        Gtk.main_quit()
        return False
    pending += chunk
    while b"\n" in pending:
        line, pending = pending.split(b"\n", 1)
        command = line.strip()
        text = view.get_buffer()
        if command == b"get":
            held = text.get_text(text.get_start_iter(), text.get_end_iter(), True)
            say("text " + base64.b64encode(held.encode("utf-8")).decode("ascii"))
        elif command == b"clear":
            text.set_text("")
            say("cleared")
        elif command == b"quit":
            Gtk.main_quit()
            return False
    return True


def shown(widget, event):
    say("ready")
    window.disconnect(announcing)
    return False


GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, obey)
announcing = window.connect("map-event", shown)
window.show_all()
view.grab_focus()
Gtk.main()
