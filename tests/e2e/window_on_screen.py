"""The window opens whole on small screens (1366x768 and 1280x720, the window manager's frame
included): at the first start with its default place and size, and with a place and size stored
on a larger monitor or on one that is gone. A stored place that fits stays as it is. With two
screens and a stored place on neither, the window opens whole on the primary one. The frame is
read from the X server, the status line (where help, results and errors show) from the window."""
import os

import e2elib

DEFAULT = (200, 200, 990, 620)  # the first start's place and size (frame position, client size)


def inside(rect, width, height):
    x, y, w, h = rect
    return x >= 0 and y >= 0 and x + w <= width and y + h <= height


def start_with(s, stored):
    """Starts the program with the stored place and size (None: a first start) and waits until
    the window manager has framed it and the window has settled on the screen."""
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    ini = os.path.join(config, "Morvane.ini")
    if os.path.exists(ini):
        os.remove(ini)
    if stored:
        x, y, w, h = stored
        with open(ini, "w") as f:
            f.write(f"[Morvane]\nwsNormal=1\nFrmLeft={x}\nFrmTop={y}\nFrmWidht={w}\nFrmHeight={h}\n")
    program = s.start()
    s.wait_wm_active()
    return program


def check(s, width, height, stored):
    program = start_with(s, stored)
    seen = [None]

    def placed():
        seen[0] = s.active_frame()
        return seen[0] and inside(seen[0]["frame"], width, height)
    try:
        s.wait(placed, "the whole window on the screen")
    except e2elib.E2EFailure:
        raise e2elib.E2EFailure(f"{width}x{height}, stored {stored}: the window is {seen[0]}")
    outer, client = seen[0]["frame"], seen[0]["client"][2:]
    # The dump follows the window a moment later than the X server.
    s.wait_widget("StB_mrv", "the status line on the screen", check=lambda w: inside(w["rect"], width, height))
    x, y, w, h = stored or DEFAULT
    if x >= 0 and x + w < width:
        # Moved up only as far as it must, keeping its size and its left edge.
        assert (outer[0], client) == (x, (w, h)), (width, height, stored, seen[0])
        if y + h < height - 40:
            assert outer[1] == y, (width, height, stored, seen[0])
    else:
        # Moved on and shrunk to the screen, never below the size the window needs.
        assert client[0] >= DEFAULT[2] and client[1] >= DEFAULT[3], (width, height, stored, client)
    s.close_window()
    s.wait_exit(program)


def walk(s, width, height):
    check(s, width, height, None)  # the first start
    check(s, width, height, (1700, 900, 1500, 1000))  # from a larger monitor beyond this one
    check(s, width, height, (-1400, 100, 990, 620))  # from a monitor left of this one that is gone
    check(s, width, height, (40, 30, 1000, 640))  # a place that fits is kept


def on_primary(s, stored, width, height):
    """Started with a stored place beside two X screens, the primary one width x height and a
    larger one: the window comes whole onto the primary screen, shrunk to it."""
    program = start_with(s, stored)
    seen = [None]

    def placed():
        seen[0] = s.active_frame()
        return seen[0] and inside(seen[0]["frame"], width, height)
    try:
        s.wait(placed, "the whole window on the primary screen")
    except e2elib.E2EFailure:
        raise e2elib.E2EFailure(f"stored {stored}: the window is {seen[0]}, the primary screen {width}x{height}")
    s.wait_widget("StB_mrv", "the status line on the screen", check=lambda w: inside(w["rect"], width, height))
    s.close_window()
    s.wait_exit(program)


def test(s):
    walk(s, 1280, 720)
    with e2elib.Session(s.name + "-1366x768", screen="1366x768") as other:
        walk(other, 1366, 768)
    # Two screens, the primary one the smaller: a place and size from a monitor that is gone,
    # on neither screen, and one reaching onto both from the left.
    with e2elib.Session(s.name + "-two-screens", screen="1280x720", other_screens=["1920x1080"]) as two:
        on_primary(two, (-3000, 100, 1500, 900), 1280, 720)
        on_primary(two, (-1400, 100, 1500, 900), 1280, 720)


if __name__ == "__main__":
    e2elib.main(test, screen="1280x720")
