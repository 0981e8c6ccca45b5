"""Drives the built program on its own X server with real X input (xdotool).

Each test gets a fresh Xvfb display (picked by the server itself), a window manager, and its own
HOME and XDG folders. Controls are found through the geometry dump the program writes when
MORVANE_GEOMETRY_DUMP is set. Every wait has a deadline; nothing waits a fixed time and then
asserts. A failing test leaves a screenshot of the screen and the last dump next to its output.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

# Generous bounds: the suite has to pass on a loaded two-core machine.
WAIT = float(os.environ.get("MORVANE_E2E_WAIT", "60"))
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")


class E2EFailure(AssertionError):
    pass


def run_tool(args, **kw):
    """Runs a peer tool; its failure fails the test with its output."""
    p = subprocess.run(args, capture_output=True, text=True, **kw)
    warned = p.returncode == 1 and os.path.basename(args[0]).startswith("mkv")  # warnings only
    if p.returncode != 0 and not warned:
        raise E2EFailure(f"{args[0]} exited {p.returncode}: {p.stdout}\n{p.stderr}")
    return p.stdout


def make_mkv(path, chapters_xml=None, tags_xml=None, seconds=2):
    """A short Matroska file with one video track, with chapters and tags when given."""
    work = os.path.dirname(path)
    raw = os.path.join(work, "raw.mkv")
    if not os.path.exists(raw):
        run_tool(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  f"testsrc=size=64x48:rate=25:duration={seconds}", "-c:v", "ffv1", raw])
    args = ["mkvmerge", "-q", "-o", path]
    if chapters_xml:
        cf = path + ".chapters.xml"
        with open(cf, "w", encoding="utf-8") as f:
            f.write(chapters_xml)
        args += ["--chapters", cf]
    if tags_xml:
        tf = path + ".tags.xml"
        with open(tf, "w", encoding="utf-8") as f:
            f.write(tags_xml)
        args += ["--global-tags", tf]
    run_tool(args + [raw])
    return path


def _ebml_element(data, pos):
    """(id, id length, size length, size) of the EBML element at pos."""
    def marker(b):
        return next(i + 1 for i in range(8) if b & (0x80 >> i))
    id_len = marker(data[pos])
    size_len = marker(data[pos + id_len])
    size = data[pos + id_len] & (0xFF >> size_len)
    for b in data[pos + id_len + 1:pos + id_len + size_len]:
        size = (size << 8) | b
    return int.from_bytes(data[pos:pos + id_len], "big"), id_len, size_len, size


def mkv_with_chapters_size(path, chapters, declared):
    """A Matroska file (mkvmerge) whose Chapters element is moved behind everything else and
    declares `declared` bytes, past the end of the file: a broken writer's size, which the
    readers take up to the end."""
    work = os.path.dirname(path)
    source = make_mkv(os.path.join(work, "undamaged.mkv"), chapters)
    data = bytearray(open(source, "rb").read())
    _, id_len, size_len, size = _ebml_element(data, 0)
    seg_pos = id_len + size_len + size
    seg_id, seg_id_len, seg_size_len, seg_size = _ebml_element(data, seg_pos)
    assert seg_id == 0x18538067, "no Segment in the mkvmerge file"
    seg_data = seg_pos + seg_id_len + seg_size_len
    children, pos = [], seg_data
    while pos < len(data):
        el = _ebml_element(data, pos)
        children.append((pos,) + el)
        pos += el[1] + el[2] + el[3]
    chapters_el = next(c for c in children if c[1] == 0x1043A770)
    seek_position = None
    for c_pos, c_id, c_il, c_sl, c_size in children:
        if c_id != 0x114D9B74 or seek_position:
            continue
        q = c_pos + c_il + c_sl
        while q < c_pos + c_il + c_sl + c_size:
            s_id, s_il, s_sl, s_size = _ebml_element(data, q)
            r, found_id, found_pos = q + s_il + s_sl, None, None
            while r < q + s_il + s_sl + s_size:
                e_id, e_il, e_sl, e_size = _ebml_element(data, r)
                if e_id == 0x53AB:
                    found_id = bytes(data[r + e_il + e_sl:r + e_il + e_sl + e_size])
                elif e_id == 0x53AC:
                    found_pos = (r + e_il + e_sl, e_size)
                r += e_il + e_sl + e_size
            if found_id == bytes.fromhex("1043A770") and found_pos:
                seek_position = found_pos
            q += s_il + s_sl + s_size
    assert seek_position, "no SeekHead entry for the Chapters"
    c_pos, _, c_il, c_sl, c_size = chapters_el
    body = bytes(data[c_pos + c_il + c_sl:c_pos + c_il + c_sl + c_size])
    total = c_il + c_sl + c_size
    # A Void of the same length where the Chapters stood.
    void_sl = 1 if total - 2 <= 126 else 2
    void_size = total - 1 - void_sl
    data[c_pos:c_pos + total] = bytes([0xEC]) + ((0x80 >> (void_sl - 1)) << (8 * (void_sl - 1)) | void_size).to_bytes(void_sl, "big") + bytes(void_size)
    size8 = (0x01 << 56 | declared).to_bytes(8, "big")
    element = bytes.fromhex("1043A770") + size8 + body
    new_pos = len(data)
    data += element
    seg_size += len(element)
    data[seg_pos + seg_id_len:seg_data] = ((0x80 >> (seg_size_len - 1)) << (8 * (seg_size_len - 1)) | seg_size).to_bytes(seg_size_len, "big")
    sp, sn = seek_position
    data[sp:sp + sn] = (new_pos - seg_data).to_bytes(sn, "big")
    with open(path, "wb") as f:
        f.write(data)
    return path


def chapters_xml(names_and_times):
    atoms = "".join(
        f"<ChapterAtom><ChapterTimeStart>{t}</ChapterTimeStart><ChapterDisplay>"
        f"<ChapterString>{n}</ChapterString><ChapterLanguage>eng</ChapterLanguage>"
        f"</ChapterDisplay></ChapterAtom>" for n, t in names_and_times)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<Chapters><EditionEntry>'
            f"{atoms}</EditionEntry></Chapters>\n")


class Session:
    """One X server, window manager and program run; use as a context manager."""

    def __init__(self, name, screen="1280x1024", other_screens=()):
        self.name = name
        self.screen = screen
        # X screens besides the first (sizes "WxH"); the program and the window manager run on
        # the first, the primary one.
        self.other_screens = list(other_screens)
        self.out_dir = os.environ.get("MORVANE_E2E_OUT", os.getcwd())
        self.program = os.environ["MORVANE_PROGRAM"]
        self.root = tempfile.mkdtemp(prefix=f"morvane-e2e-{name}-")
        self.home = os.path.join(self.root, "home")
        self.files = os.path.join(self.root, "files")
        for d in (self.home, self.files):
            os.makedirs(d)
        self.dump_file = os.path.join(self.root, "geometry.json")
        self.procs = []
        self.program_procs = []
        self.display = None
        self.env = dict(os.environ)
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb",
            "MORVANE_GEOMETRY_DUMP": self.dump_file,
            # every text shown on the status line, in a message box, a hint or a log
            "MORVANE_SHOWN_TEXTS": os.path.join(self.root, "shown.jsonl"),
        })
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        for k in ("QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "SESSION_MANAGER"):
            self.env.pop(k, None)

    # ---- set-up and tear-down -------------------------------------------------------------
    def __enter__(self):
        r, w = os.pipe()
        screens = ["-screen", "0", f"{self.screen}x24"]
        for i, size in enumerate(self.other_screens, 1):
            screens += ["-screen", str(i), f"{size}x24"]
        # No auto-repeat: under load xdotool may hold a key past the repeat delay, and the server
        # typed "VIDEO_---TS" for "VIDEO_TS".
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), *screens,
                                 "-nolisten", "tcp", "-noreset", "-r"], pass_fds=(w,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        self.procs.append(xvfb)
        number = b""
        with os.fdopen(r, "rb") as f:
            number = f.readline().strip()
        if not number:
            raise E2EFailure("Xvfb did not report a display")
        self.display = ":" + number.decode()
        self.env["DISPLAY"] = self.display
        wm_log = open(os.path.join(self.root, "openbox.log"), "w")
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                           stdout=wm_log, stderr=wm_log))
        self.wait(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
            text=True).stdout, "the window manager")
        # The first key the server gets from xdotool moves its keyboard to the test device; the
        # window manager takes its key bindings anew on the mapping change that follows, and a key
        # pressed then was lost (the first Alt+F4 of 2 in 16 fresh servers under load). A key
        # that does nothing goes first, while no program runs.
        self.xdo("key", "shift")
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None:
            self.keep_evidence()
        for p in reversed(self.program_procs + self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if exc_type is None:
            shutil.rmtree(self.root, ignore_errors=True)
        return False

    def screenshot(self, tag):
        """With MORVANE_E2E_SHOTS set, a picture of the screen beside the test's output, to look at
        what a user sees; nothing otherwise."""
        if not os.environ.get("MORVANE_E2E_SHOTS"):
            return
        shot = os.path.join(self.out_dir, f"e2e-{self.name}-{tag}.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", shot], env=self.env,
                       capture_output=True, timeout=60)

    def keep_evidence(self):
        shot = os.path.join(self.out_dir, f"e2e-{self.name}-failure.png")
        try:
            subprocess.run(["import", "-display", self.display, "-window", "root", shot],
                           env=self.env, capture_output=True, timeout=60)
            print(f"screenshot of the failing test: {shot}", file=sys.stderr)
        except Exception as e:  # the failure itself matters more than its picture
            print(f"no screenshot: {e}", file=sys.stderr)
        if os.path.exists(self.dump_file):
            kept = os.path.join(self.out_dir, f"e2e-{self.name}-failure.json")
            shutil.copyfile(self.dump_file, kept)
            print(f"last geometry dump: {kept}", file=sys.stderr)
        for log in sorted(os.listdir(self.root)):
            if (log.startswith("program") and log.endswith(".log")) or log == "wine-runs.log":
                with open(os.path.join(self.root, log), errors="replace") as f:
                    text = f.read()[-4000:]
                if text.strip():
                    print(f"--- {log} ---\n{text}", file=sys.stderr)
        print(f"work folder kept: {self.root}", file=sys.stderr)

    # ---- the program ---------------------------------------------------------------------
    def start(self, *args, wait_window=True, cwd=None):
        n = len(self.program_procs)
        log = open(os.path.join(self.root, f"program{n}.log"), "w")
        env = dict(self.env)
        if n and any(q.poll() is None for q in self.program_procs):
            # A second program at the same time keeps its own dump; the test reads the first's.
            env["MORVANE_GEOMETRY_DUMP"] = os.path.join(self.root, f"geometry{n}.json")
        else:
            self.clear_dump()
        p = subprocess.Popen([self.program, *args], env=env, stdout=log, stderr=log,
                             cwd=cwd or self.files)
        self.program_procs.append(p)
        if wait_window:
            self.wait_window("Morvane")
        return p

    def start_stopped_at(self, step):
        """Starts the program with MORVANE_STOP_AT naming step and waits until it has stopped
        itself there: the road looks at that very point instead of polling for a moment that a busy
        machine lets pass."""
        saved = self.env
        self.env = dict(saved, MORVANE_STOP_AT=step)
        try:
            program = self.start(wait_window=False)
        finally:
            self.env = saved
        self.wait(lambda: process_state(program.pid) == "T" or program.poll() is not None,
                  f"the program to stop at {step}")
        assert program.poll() is None, (step, "the program ended instead of stopping", program.returncode)
        return program

    def kill(self, program):
        """Kills a run of the program on purpose: its death fails no later wait."""
        program.send_signal(signal.SIGKILL)
        program.wait()
        self.program_procs.remove(program)

    def wait_exit(self, proc, what="the program to end"):
        self.wait(lambda: proc.poll() is not None, what)
        return proc.returncode

    # ---- the geometry dump --------------------------------------------------------------
    def clear_dump(self):
        """A new run starts without the last run's controls."""
        if os.path.exists(self.dump_file):
            os.remove(self.dump_file)

    def dump(self):
        try:
            with open(self.dump_file, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {"widgets": [], "active": "", "focus": ""}

    def wait(self, predicate, what, timeout=WAIT, poll=0.1):
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            for p in self.program_procs:
                if p.poll() is not None and p.returncode not in (0, None) and p.returncode < 0:
                    raise E2EFailure(f"the program died ({p.returncode}) waiting for {what}")
            if time.monotonic() > deadline:
                raise E2EFailure(f"timed out after {timeout:.0f}s waiting for {what}")
            time.sleep(poll)

    def widgets(self, name=None, cls=None, title=None):
        out = []
        for w in self.dump().get("widgets", []):
            if name is not None and w.get("name") != name:
                continue
            if cls is not None and w.get("class") != cls:
                continue
            if title is not None and title not in w.get("title", ""):
                continue
            out.append(w)
        return out

    def widget(self, name, **kw):
        found = self.widgets(name=name, **kw)
        return found[0] if found else None

    def wait_widget(self, name, what=None, check=None, **kw):
        def pred():
            for w in self.widgets(name=name, **kw):
                if check is None or check(w):
                    return w
            return None
        return self.wait(pred, what or f"control {name!r}")

    def wait_window(self, title, active=True):
        def pred():
            d = self.dump()
            for w in d.get("widgets", []):
                if "title" in w and title in w["title"]:
                    if not active or title in d.get("active", ""):
                        return w
            return None
        return self.wait(pred, f"window {title!r}" + (" to be active" if active else ""))

    def wait_wm_active(self, title="Morvane"):
        """Waits until the window manager has given the focus to a window whose name holds title:
        right after the start it may not have yet, and keys would go nowhere."""
        def active():
            p = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=self.env, capture_output=True,
                               text=True)
            return p.returncode == 0 and title in p.stdout
        self.wait(active, "the window manager to activate the window")

    def button(self, text, window=None):
        """A visible button by its caption (& marks removed)."""
        for w in self.dump().get("widgets", []):
            if w.get("text", "").replace("&", "") == text and w["class"].endswith("Button"):
                return w
        return None

    def wait_button(self, text):
        return self.wait(lambda: self.button(text), f"button {text!r}")

    # ---- real input -----------------------------------------------------------------------
    def xdo(self, *args):
        subprocess.run(["xdotool", *[str(a) for a in args]], env=self.env, check=True,
                       capture_output=True)

    @staticmethod
    def center(item):
        x, y, w, h = item["rect"]
        return x + w // 2, y + h // 2

    def pointer(self):
        """Where the pointer is: (x, y)."""
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env, check=True,
                             capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        """Moves the pointer to (x, y) and waits until the server has it there. A move with --sync
        waits for the pointer to leave where it is: to the spot it already holds, xdotool polls for
        a motion that never comes, some 15 s, and only then goes on. There is nothing to move then."""
        if self.pointer() != (x, y):
            self.xdo("mousemove", "--sync", x, y)

    def click(self, item, button=1, repeat=1):
        self.move(*self.center(item))
        self.xdo("click", "--repeat", repeat, "--delay", 80, button)

    def tick(self, box):
        """Clicks a check box on its mark (the box reacts on its mark and caption only)."""
        x, y, w, h = box["rect"]
        self.click({"rect": [x, y, min(w, 16), h]})

    def key(self, *keys):
        self.xdo("key", "--delay", 60, *keys)

    def type(self, text):
        # Plain ASCII at xdotool's own pace: the keys wait in the server's queue in their order,
        # nothing drops one. A character the keyboard map lacks is typed by mapping a spare key
        # for it and back, and a program that reads the key before the new map takes the old one:
        # those go slowly.
        self.xdo("type", "--delay", 12 if text.isascii() else 40, text)

    def drag(self, source, target, below=False):
        """Presses on source, moves in steps (a drag starts only after a distance), releases
        on target (on its lower part with below, to drop after it)."""
        sx, sy = self.center(source)
        tx, ty = self.center(target)
        if below:
            ty = target["rect"][1] + target["rect"][3] - 3
        self.move(sx, sy)
        self.xdo("mousedown", 1)
        steps = 12
        for i in range(1, steps + 1):
            self.move(sx + (tx - sx) * i // steps, sy + (ty - sy) * i // steps)
            time.sleep(0.05)  # pacing of the pointer, like a hand; nothing is asserted on it
        self.move(tx, ty)
        self.xdo("mouseup", 1)

    def rows(self, name):
        w = self.widget(name)
        return w.get("rows", []) if w else []

    def rows_of_class(self, cls):
        """The rows of the first visible item view of class cls (views a tab makes have no name)."""
        found = self.widgets(cls=cls)
        return found[0].get("rows", []) if found else []

    def row_texts(self, name, column=0):
        return [r["texts"][column] if len(r["texts"]) > column else "" for r in self.rows(name)]

    def wait_row(self, name, text, column=0):
        def pred():
            for r in self.rows(name):
                if len(r["texts"]) > column and r["texts"][column] == text:
                    return r
            return None
        return self.wait(pred, f"row {text!r} in {name!r}")

    def wait_focus(self, name):
        return self.wait(lambda: self.dump().get("focus") == name, f"focus on {name!r}")

    def type_into(self, name, text):
        """Types text over what the field name holds, as a user does: a click on it, the keys once
        it has the keyboard focus (keys before that go to whatever had it); waits until the field
        shows text. The field's window must be the active one: a window the program has just
        shown is in the dump before the window manager has mapped it, and a click then lands on
        what lies below."""
        self.click(self.wait_widget(name, check=lambda w: w["enabled"]))
        self.wait_focus(name)
        self.key("ctrl+a")
        self.type(text)
        self.wait_widget(name, f"{text!r} in {name!r}", check=lambda w: w["text"] == text)

    def wait_file(self, path, check=None, what=None):
        def pred():
            if not os.path.exists(path):
                return False
            return check(path) if check else True
        return self.wait(pred, what or f"file {path}")

    def open_through_dialog(self, button, path):
        """Opens a file as a user does: the button's Open dialog, the path typed over what the
        name field holds, Return."""
        self.click(self.wait_widget(button))
        self.wait_focus("fileNameEdit")
        self.key("ctrl+a")
        self.type(path)
        self.key("Return")

    def open_tags_editor(self):
        """The tags editor, through the side bar's Matroska tools."""
        self.click(self.wait_widget("SpB_Sidebar_Matroska"))
        self.click(self.wait_widget("SpB_MToolBar_Tags"))
        self.wait_window("Matroska Tags")

    def close_window(self):
        """Closes the active window the way a user does: the window manager's Alt+F4."""
        self.key("alt+F4")

    def active_frame(self):
        """The active window as the X server has it: {"frame": (x, y, w, h) with the window
        manager's frame, "client": (x, y, w, h) without it, "extents": (left, right, top, bottom)};
        None while no window is active or the window manager has not framed it yet."""
        wid = subprocess.run(["xdotool", "getactivewindow"], env=self.env, capture_output=True,
                             text=True).stdout.strip()
        if not wid:
            return None
        info = subprocess.run(["xwininfo", "-id", wid], env=self.env, capture_output=True, text=True).stdout
        values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        extents = subprocess.run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], env=self.env,
                                 capture_output=True, text=True).stdout
        if "=" not in extents:
            return None
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        w, h = int(values["Width"]), int(values["Height"])
        return {"frame": (x - left, y - top, w + left + right, h + top + bottom), "client": (x, y, w, h),
                "extents": (left, right, top, bottom)}

    def wait_box_active(self, what):
        """Waits until a message box shows and the window manager has made it the active window
        (it may place the box after the first dump that shows it: the box is read anew)."""
        def active():
            box = next(iter(self.widgets(cls="QMessageBox")), None)
            return box if box and (self.active_frame() or {}).get("client", (None,))[:2] == tuple(box["rect"][:2]) \
                else None
        return self.wait(active, f"{what} to be active")

    def save_file_as(self, target):
        """Save File As (S in the focused tree of an editor): target typed over the file dialog's
        name, Return."""
        self.key("s")
        self.wait_focus("fileNameEdit")
        self.key("ctrl+a")
        self.type(target)
        self.key("Return")

    def question(self, what="the question"):
        """The text of the question that shows, once the window manager has made it active."""
        self.wait_box_active(what)
        return self.wait_widget("qt_msgbox_label")["text"]

    def answer(self, way):
        """Closes the question that shows as a user does: "Escape", "title" (the title bar's close
        button) or the caption of one of its buttons; waits until it has gone (a box that follows
        it is another one)."""
        text = (self.widget("qt_msgbox_label") or {}).get("text")
        if way == "Escape":
            self.key("Escape")
        elif way == "title":
            self.click_title_close()
        else:
            self.click(self.wait_button(way))
        self.wait(lambda: (self.widget("qt_msgbox_label") or {}).get("text") != text, f"{way} to close the question")

    def click_title_close(self):
        """Clicks the close button at the right end of the active window's title bar."""
        f = self.wait(self.active_frame, "a framed active window")
        x, y, w, _ = f["client"]
        left, right, top, _ = f["extents"]
        self.click({"rect": [x + w + right - top, y - top, top, top]})


def process_state(pid):
    """The state letter of a process ("R", "S", "T", "Z" ...), None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def alive(pid):
    return process_state(pid) not in (None, "Z")


def children_named(parent, name):
    """The live processes of that name whose parent is parent (read from /proc: quicker than a tool)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                head, tail = f.read().rsplit(")", 1)
        except OSError:
            continue
        fields = tail.split()
        if head.split("(", 1)[1] == name and int(fields[1]) == parent and fields[0] != "Z":
            found.append(int(entry))
    return found


class HeldMkvmerge:
    """MKVToolNix for the program in a folder of its own (the real tools): mkvmerge behind a script
    that runs a mux (an options file with "--output") whole and then waits for the road's word
    before it ends, its exit code kept. The road acts on the program's mkvmerge while it surely
    runs and its file aside is written, however slow the machine: it never races the tool's own
    length. Other runs (identification) go straight to the real mkvmerge."""

    def __init__(self, s):
        self.folder = os.path.join(s.root, "mkvtoolnix")
        self.words = os.path.join(s.root, "mkvmerge-words")
        os.makedirs(self.folder)
        os.makedirs(self.words)
        for tool in ("mkvextract", "mkvpropedit", "mkvinfo"):
            if shutil.which(tool):
                os.symlink(shutil.which(tool), os.path.join(self.folder, tool))
        script = os.path.join(self.folder, "mkvmerge")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n"
                    f"real={shutil.which('mkvmerge')}\n"
                    "case \"$1\" in @*) grep -q -- '\"--output\"' \"${1#@}\" || exec \"$real\" \"$@\" ;;\n"
                    "*) exec \"$real\" \"$@\" ;; esac\n"
                    "\"$real\" \"$@\"\n"
                    "code=$?\n"
                    f"word={self.words}/$$\n"
                    "mkfifo \"$word\" && read _ < \"$word\"\n"
                    "rm -f \"$word\"\n"
                    "exit $code\n")
        os.chmod(script, 0o755)

    def held(self, s, program):
        """The program's mkvmerge once its mux is done and it waits for the word; waits for that."""
        def waiting():
            return next((pid for pid in children_named(program.pid, "mkvmerge")
                         if os.path.exists(os.path.join(self.words, str(pid))) and not children_named(pid, "mkvmerge")),
                        None)
        return s.wait(waiting, "mkvmerge to finish its mux and wait")

    def release(self, s, pid):
        """Lets the waiting mkvmerge end, with the real one's exit code."""
        import errno

        def said():
            try:
                fd = os.open(os.path.join(self.words, str(pid)), os.O_WRONLY | os.O_NONBLOCK)
            except OSError as e:
                if e.errno == errno.ENXIO:  # not listening yet
                    return False
                raise
            os.write(fd, b"go\n")
            os.close(fd)
            return True
        s.wait(said, "mkvmerge to take the word", poll=0.01)


class GatedTools:
    """MKVToolNix in a folder of its own: each tool of held notes its start in "<tool>.started"
    and waits at the gate the road opens, then becomes the real tool; the others are the real
    ones. once: each run takes the gate away with it, so that the next run waits again. hold: it
    waits only while that file exists (otherwise it goes straight on)."""

    def __init__(self, s, name, held, once=False, hold=False):
        self.folder = os.path.join(s.root, name)
        os.makedirs(self.folder)
        self.gate = os.path.join(self.folder, "gate")
        self.hold = os.path.join(self.folder, "hold") if hold else None
        wait = (f'while ! mv "{self.gate}" "{self.gate}.$$" 2>/dev/null; do sleep 0.05; done\n' if once
                else f'while [ ! -e "{self.gate}" ]; do sleep 0.05; done\n')
        for tool in ("mkvmerge", "mkvextract", "mkvpropedit"):
            path = os.path.join(self.folder, tool)
            if tool not in held:
                os.symlink(f"/usr/bin/{tool}", path)
                continue
            gated = f'echo "$@" >> "{path}.started"\n{wait}'
            if self.hold:
                gated = f'if [ -e "{self.hold}" ]; then\n{gated}fi\n'
            with open(path, "w") as f:
                f.write(f'#!/bin/sh\n{gated}exec /usr/bin/{tool} "$@"\n')
            os.chmod(path, 0o755)

    def starts(self, tool):
        """How often tool has waited at the gate (or passed it) so far."""
        try:
            with open(os.path.join(self.folder, f"{tool}.started")) as f:
                return len(f.readlines())
        except OSError:
            return 0

    def open(self):
        with open(self.gate, "w"):
            pass


def start_disc_run(s, page, source, target):
    """Open a disc page (DVD or BD) from the side bar, type its source and target with real keys
    and press Start."""
    bar = {"DVD": "SpB_D2mkvBar_DVD", "BD": "SpB_D2mkvBar_Bluray"}[page]
    s.click(s.wait_widget("SpB_Sidebar_Disk2mkv"))
    s.click(s.wait_widget(bar))
    for field, text in (("PathSource", source), ("PathTarget", target)):
        name = f"LaE_D2m_{page}_{field}"
        s.click(s.wait_widget(name))
        s.wait_focus(name)
        s.type(text)
    s.wait_widget(f"LaE_D2m_{page}_PathTarget", check=lambda w: w["text"] == target)
    s.click(s.wait_widget(f"SpB_D2m_{page}_Start"))


def made_files(folder, ext):
    """The files below folder ending in ext that the program has named, in order: a file still in
    a save's folder aside (".morvane-save-") is not made yet, and is gone once renamed."""
    found = []
    for d, subfolders, files in os.walk(folder):
        subfolders[:] = sorted(f for f in subfolders if ".morvane-save-" not in f)
        found += [os.path.join(d, f) for f in sorted(files) if f.endswith(ext)]
    return found


def main(test, **session):
    """Runs test(session) and turns its outcome into the exit code ctest reads; session: what
    Session takes besides the name (the screen's size)."""
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    for tool in ("Xvfb", "openbox", "xdotool", "xprop"):
        if shutil.which(tool) is None:
            print(f"missing {tool}: run tools/install-deps.sh test", file=sys.stderr)
            sys.exit(1)
    start = time.monotonic()
    try:
        with Session(name, **session) as s:
            test(s)
    except Exception:
        traceback.print_exc()
        print(f"{name}: FAILED after {time.monotonic() - start:.1f}s", file=sys.stderr)
        sys.exit(1)
    print(f"{name}: passed in {time.monotonic() - start:.1f}s")


def save_as_asks(s, tree_class, target, what, starts, replace, shot):
    """Save File As from the editor's tree into target, which holds what the save replaces, three
    times: the question (what) starts with starts; Escape and the title bar's close button keep
    target byte for byte and the status line names it; the button replace writes."""
    kept = digest(target)
    for way in ("Escape", "title", replace):
        s.wait(lambda: s.dump().get("focusClass") == tree_class, "the focus in the tree")
        s.save_file_as(target)
        text = s.question(what)
        assert text.startswith(starts), text
        s.screenshot(shot)
        s.answer(way)
        if way != replace:
            assert digest(target) == kept, f"{way} changed {target}"
            s.wait(lambda: target in s.dump().get("status", ""), "the status line to name the file left as it is")


def digest(path):
    """The SHA-256 of a file's bytes: a file kept byte for byte keeps it."""
    import hashlib
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def extracted_chapters(mkv):
    """(name, start) of every top-level chapter mkvextract finds in mkv, in file order."""
    import xml.etree.ElementTree as ET
    p = subprocess.run(["mkvextract", mkv, "chapters", "-"], capture_output=True, text=True)
    if p.returncode != 0 or not p.stdout.strip():
        return []
    root = ET.fromstring(p.stdout.lstrip("\ufeff").encode())
    return [(a.findtext("ChapterDisplay/ChapterString"), a.findtext("ChapterTimeStart"))
            for e in root.iter("EditionEntry") for a in e.findall("ChapterAtom")]


def extracted_tags(mkv):
    """Per tag of mkv, its targets and the (name, string) of its simple tags, as mkvextract
    writes them."""
    import xml.etree.ElementTree as ET
    p = subprocess.run(["mkvextract", mkv, "tags", "-"], capture_output=True, text=True)
    if p.returncode != 0 or not p.stdout.strip():
        return []
    root = ET.fromstring(p.stdout.lstrip("\ufeff").encode())
    return [(ET.tostring(t.find("Targets")).decode().strip() if t.find("Targets") is not None else "",
             [(s.findtext("Name"), s.findtext("String")) for s in t.findall("Simple")])
            for t in root.findall("Tag")]


def extracted_xml(mkv, what):
    """mkvextract's chapters or tags of mkv as an element tree; None when it has none."""
    import xml.etree.ElementTree as ET
    p = subprocess.run(["mkvextract", mkv, what, "-"], capture_output=True, text=True)
    if p.returncode != 0 or not p.stdout.strip():
        return None
    return ET.fromstring(p.stdout.lstrip("\ufeff").encode())


def edition_uids(mkv):
    root = extracted_xml(mkv, "chapters")
    return [e.findtext("EditionUID") for e in root.iter("EditionEntry")] if root is not None else []


def edition_tags(mkv):
    """Per tag of mkv that targets an edition: its edition UID, its target type as the tags tab
    shows it (mkvextract leaves out the default value 50) and the (name, value, language) of its
    simple tags."""
    root = extracted_xml(mkv, "tags")
    out = []
    for tag in root.findall("Tag") if root is not None else []:
        targets = tag.find("Targets")
        uids = targets.findall("EditionUID") if targets is not None else []
        if not uids:
            continue
        kind = f'{targets.findtext("TargetType")} ({targets.findtext("TargetTypeValue") or "50"})'
        out.append((uids[0].text, len(uids), kind,
                    [(t.findtext("Name"), t.findtext("String"), t.findtext("TagLanguageIETF") or t.findtext("TagLanguage"))
                     for t in tag.findall("Simple")]))
    return out


def tab_texts(s):
    return [t["text"] for w in s.widgets(cls="QTabBar") for t in w.get("tabs", [])]


def tags_tab_rows(s):
    """The rows of the tags editor's tree below its root: (kind, name, value, language)."""
    t = next((w for w in s.widgets(cls="TTagsTreeView")), None)
    return [tuple(r["texts"][1:5]) for r in t["rows"]][1:] if t else []


# ---- the Tab key ----------------------------------------------------------------------------
def focus_id(s):
    """The object the keyboard focus is on (empty: none)."""
    return s.dump().get("focusId", "")


def describe(s, wid):
    """A control by its name, or by its class and its nearest named parent."""
    d = s.dump()
    w = next((w for w in d.get("widgets", []) if w.get("id") == wid), None)
    if w is None:
        return f'{d.get("focus") or "?"} ({d.get("focusClass")})' if d.get("focusId") == wid else wid
    if w["name"] and not w["name"].startswith("qt_"):
        return w["name"]
    return f'{w["class"]} of {w.get("parent", "?")}'


def tab_stops(s):
    """The visible, enabled controls the Tab key is to reach, by object."""
    return {w["id"]: w for w in s.dump().get("widgets", []) if w.get("tabStop") and w.get("enabled")}


def focus_place(s):
    """The focused object and, in a date edit (which takes Tab from section to section before
    it lets the focus go), its section."""
    d = s.dump()
    return d.get("focusId", ""), d.get("focusSection", -1)


def walk_tab(s, key="Tab", limit=300):
    """Presses key until the focus is back where it started; answers the controls it stopped at,
    in order. Fails when a press leaves the focus where it was, or the focus goes round without
    coming back."""
    start = s.wait(lambda: focus_id(s), "a control with the focus")
    seen = [start]
    place = focus_place(s)
    for _ in range(limit):
        before = place
        s.key(key)
        try:
            place = s.wait(lambda: (lambda p: p if p[0] and p != before else None)(focus_place(s)),
                           f"{key} to move the focus on", poll=0.02)
        except E2EFailure as e:
            raise E2EFailure(f"{key} does not leave {describe(s, before[0])} ({e})")
        current = place[0]
        if current == before[0]:
            continue  # the next section of a date edit
        if current == start:
            return seen
        if current in seen:
            loop = [describe(s, c) for c in seen[seen.index(current):]]
            raise E2EFailure(f"{key} goes round {loop}, never back to {describe(s, start)}")
        seen.append(current)
    raise E2EFailure(f"{key} does not come back to {describe(s, start)} within {limit} presses")


# ---- the language of what the program shows ---------------------------------------------------
def _words(text):
    return {w for w in re.findall(r"\w+", text) if len(w) >= 2 and w.isalpha()}


_ENGLISH_ONLY = None


def english_only_words():
    """The words of the English texts of the tables that no German text holds, less the names of
    Matroska elements (data in every language)."""
    global _ENGLISH_ONLY
    if _ENGLISH_ONLY is None:
        english, german = set(), set()

        def rows(name):
            with open(os.path.join(DATA, name), encoding="utf-8") as f:
                return json.load(f)["rows"]
        for table in ("components", "dialogs", "help"):
            for row in rows(f"texts/{table}_eng.json"):
                english |= _words(row[1])
            for row in rows(f"texts/{table}_ger.json"):
                german |= _words(row[1])
        for eng, ger in rows("texts/own_components.json"):
            english |= _words(eng)
            german |= _words(ger)
        for row in rows("sources/matroska_element_ids.json"):
            german |= _words(row[1])
        _ENGLISH_ONLY = english - german
    return _ENGLISH_ONLY


def shown_texts(s, german_only=False):
    """What the program showed so far: (place, text) in order; german_only: what it showed while
    German was chosen (a start shows English until it has read the stored language)."""
    try:
        with open(s.env["MORVANE_SHOWN_TEXTS"], encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
    except OSError:
        return []
    # Read while the program writes: a last line without its line end may be half written.
    return [(d["place"], d["text"]) for d in map(json.loads, filter(None, lines[:-1]))
            if d["german"] or not german_only]


def expect_no_english_words(s, data=()):
    """Fails for a text shown while German was chosen whose words, once the data strings (file
    names) are taken out, hold one that only the English texts have."""
    findings = []
    for place, text in shown_texts(s, german_only=True):
        rest = text
        for d in sorted(data, key=len, reverse=True):
            rest = rest.replace(d, " ")
        # A file pattern ("CueSheet (*.cue)") names an extension, no word.
        rest = re.sub(r"\S*\*\.\w+", " ", rest)
        words = sorted(_words(rest) & english_only_words())
        if words:
            findings.append(f"{place}: {text!r} {words}")
    if findings:
        raise E2EFailure("English words in the German window:\n" + "\n".join(findings))
