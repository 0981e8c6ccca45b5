"""Files named on the command line, in English and at a German start, at 1366x768.

Started with a Matroska file, the keyboard works at once: the focus is on the file's chapter tree
and Down goes to its first chapter, without a click first. Its edition deleted, Ctrl+S writes
nothing and the status line says why. Started with a file cut short and a
chapters file that cannot be read, the box names the refused file and what was said of the cut
one, and the status line still says it when the box has closed. A SIGTERM while that box shows
ends the program as one at any other moment does (exit 143), without the box's answer; the start
used to go on into a loop of its own that only a kill ended."""
import json
import os
import signal

import e2elib

TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "texts")
CHAPTERS = [("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")]


def own_text(english, language):
    with open(os.path.join(TEXTS, "own_components.json"), encoding="utf-8") as f:
        rows = dict(json.load(f)["rows"])
    return rows[english] if language == "ger" else english


def start_in(s, language, *files):
    """Starts the program with files, with the language stored (a fresh settings file)."""
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write("[Morvane]\nLanguage=ger_def\n" if language == "ger" else "[Morvane]\n")
    program = s.start(*files, wait_window=False)
    s.wait_window("Morvane", active=False)
    return program


def tree(s):
    return next(iter(s.widgets(cls="TMatroskaTreeView")), None)


def keys_work_at_once(s, movie, language):
    program = start_in(s, language, movie)
    s.wait_wm_active()
    s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", f"the focus on the chapter tree ({language})")
    s.key("Down")
    s.wait(lambda: [r["texts"][1] for r in (tree(s) or {}).get("rows", []) if r["selected"]] == ["One"],
           f"Down to the first chapter ({language})")
    # The edition deleted, Ctrl+S: nothing is written, and the status line says why.
    before = open(movie, "rb").read()
    s.key("Up", "Delete")
    s.wait(lambda: not (tree(s) or {}).get("rows"), "the tab emptied")
    s.key("ctrl+s")
    said = own_text("Nothing was saved: the tab holds no chapters.", language)
    s.wait(lambda: s.dump().get("status") == said, f"the status line to say why nothing was saved ({language})")
    assert open(movie, "rb").read() == before, "the file changed"
    # The changed tab is asked about at the end: its changes are thrown away.
    s.close_window()
    s.wait_box_active("the question about the changed tab")
    s.click(s.wait(lambda: next((b for b in s.widgets(cls="QPushButton") if b.get("text", "").replace("&", "")
                                 in ("Discard", "Verwerfen")), None), "the discard button"))
    s.wait_exit(program)


def every_word_stays(s, cut, broken, language):
    program = start_in(s, language, cut, broken)
    box = s.wait_box_active("the box of the refused file")
    text = s.wait(lambda: (s.widget("qt_msgbox_label") or {}).get("text"), "the box's text")
    heading = own_text("Loaded with notes", language)
    assert "broken.xml:" in text and f"--- {heading} ---\ncut.mkv: " in text, text
    note = text.split(f"--- {heading} ---\n", 1)[1].strip()
    s.key("Return")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), "the box to close")
    s.wait(lambda: note in s.dump().get("status", ""), "the note of cut.mkv on the status line")
    assert box
    s.close_window()
    s.wait_exit(program)


def terminated_at_the_box(s, broken, language):
    program = start_in(s, language, broken)
    s.wait_box_active("the box of the refused file")
    s.screenshot(f"box-before-sigterm-{language}")
    program.send_signal(signal.SIGTERM)
    assert s.wait_exit(program, f"the program to end on SIGTERM while the box shows ({language})") == 143, \
        program.returncode


def test(s):
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(CHAPTERS))
    data = open(e2elib.make_mkv(os.path.join(s.files, "whole.mkv"), e2elib.chapters_xml(CHAPTERS)), "rb").read()
    cut = os.path.join(s.files, "cut.mkv")
    with open(cut, "wb") as f:
        f.write(data[:len(data) * 2 // 3])  # inside the clusters: the chapters are read
    broken = os.path.join(s.files, "broken.xml")
    with open(broken, "w") as f:
        f.write("<?xml version='1.0'?><Chapters><EditionEntry><ChapterAtom>")
    for language in ("eng", "ger"):
        keys_work_at_once(s, movie, language)
        every_word_stays(s, cut, broken, language)
        terminated_at_the_box(s, broken, language)
    e2elib.expect_no_english_words(s, data=(movie, cut, broken, s.files, "movie.mkv", "cut.mkv", "broken.xml"))


if __name__ == "__main__":
    e2elib.main(test, screen="1366x768")
