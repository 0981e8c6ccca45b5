"""The program's own files as another program leaves them, each tried at a start and a close with
the settings folder's listing and sha256 as the oracle:
- "Hotkeys.mvh" of 100,000 nested arrays, or the built-in bindings with one more member nested so
  deep (every start used to end in SIGSEGV before any window), and "[]" (every shortcut silently
  gone): a box names the file and why, the built-in bindings
  serve, and the close leaves the folder byte for byte;
- a UTF-16 "Morvane.ini" with one stray byte at its end (read as 8-bit, its settings missed, and
  8-bit lines appended at the close): the start's question names it, in the file's language, and
  the close says it was not saved; the folder stays byte for byte;
- a pipe and a link to /dev/zero as the tags profiles' order file (never named): the Tags
  Profiles page names it when it opens, and leaves it."""
import os
import re

import e2elib


def listing(folder):
    """Each name with the SHA-256 of a file, or what else it is."""
    out = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.islink(path):
            out.append((name, "link", os.readlink(path)))
        elif os.path.isfile(path):
            out.append((name, e2elib.digest(path)))
        else:
            out.append((name, oct(os.lstat(path).st_mode)))
    return out


def test(s):
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    program = s.start()
    s.wait_wm_active()
    s.close_window()
    assert s.wait_exit(program) == 0
    hotkeys, ini = os.path.join(config, "Hotkeys.mvh"), os.path.join(config, "Morvane.ini")
    with open(hotkeys, "rb") as f:
        built_in = f.read()

    nested = b"[" * 100000 + b"]" * 100000
    for name, text, says in (("bindings and a nested member", built_in.rstrip()[:-1] + b', "More" : ' + nested + b"}",
                              "deeper than 64 levels"),
                             ("nested", nested, "deeper than 64 levels"),
                             ("empty", b"[]", "holds no key bindings")):
        with open(hotkeys, "wb") as f:
            f.write(text)
        before = listing(config)
        program = s.start(wait_window=False)
        question = s.question(f"the box about the key bindings ({name})")
        assert hotkeys in question and says in question and "built-in key bindings are used" in question, question
        s.screenshot(f"hotkeys-{name.split()[0]}")
        s.answer("OK")
        s.wait_window("Morvane")
        s.wait_wm_active()
        s.close_window()
        assert s.wait_exit(program) == 0, (name, program.returncode)
        assert listing(config) == before, (name, before, listing(config))
    with open(hotkeys, "wb") as f:
        f.write(built_in)

    with open(ini, encoding="utf-8") as f:
        text = re.sub(r"(?m)^Language=.*$", "Language=ger_def", f.read())
    with open(ini, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le") + b"x")
    before = listing(config)
    program = s.start(wait_window=False)
    question = s.question("the start's question about the settings file")
    assert ini in question and "UTF-16-Text" in question, question
    s.screenshot("utf16-start")
    s.key("Return")  # its first button goes on with the defaults
    s.wait_window("Morvane")
    s.wait_wm_active()
    s.close_window()
    box = s.question("the close's box about the settings file")
    assert ini in box and "UTF-16" in box, box
    s.key("Return")
    assert s.wait_exit(program) == 0, program.returncode
    assert listing(config) == before, (before, listing(config))
    os.remove(ini)

    for kind in ("pipe", "link to /dev/zero"):
        folder = os.path.join(s.root, "profiles-" + kind.split()[0])
        os.makedirs(folder)
        order = os.path.join(folder, "__MatroskaTagsProfiles.txt")
        if kind == "pipe":
            os.mkfifo(order)
        else:
            os.symlink("/dev/zero", order)
        with open(ini, "w", encoding="utf-8") as f:
            f.write(f"[Matroska_Tags_Profiles]\nFolder={folder}\n")
        before = listing(folder)
        program = s.start()
        s.wait_wm_active()
        s.open_tags_editor()
        bar = next(w for w in s.widgets(name="qt_tabwidget_tabbar") if w.get("parent") == "PgC_MT_Edit_Settings")
        x, y, w, h = next(t for t in bar["tabs"] if t["text"] == "Tags Profiles")["rect"]
        s.move(x + w // 2, y + h // 2)
        s.xdo("click", "1")
        s.click(s.wait_widget("SpB_MkTagsProfilesStart"))
        box = s.question(f"the box about the order file ({kind})")
        assert order in box and "no regular file" in box, box
        s.screenshot("profiles-" + kind.split()[0])
        s.answer("OK")
        s.wait_wm_active()
        s.close_window()
        assert s.wait_exit(program) == 0, (kind, program.returncode)
        assert listing(folder) == before, (kind, before, listing(folder))


if __name__ == "__main__":
    e2elib.main(test)
