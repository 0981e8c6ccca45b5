"""The window answers while mkvpropedit writes. The MKVToolNix folder of the settings holds
stand-ins that wait at a gate the road opens before they become the real tools. Save file
(Shift+S) after an edit: while mkvpropedit waits, the status bar names it and the file with a
busy bar and Stop, a key moves the tree's selection at once, and Escape stops the write: the file
is byte for byte as it was and the status line says so. Saved again, the title bar's close asks
("Keep working" keeps the write going); asked again, "Stop and close" ends the write and the
unsaved tab is asked about; its Save waits in a window of its own that names the write, and once
the gate opens the program ends and mkvextract finds the edit. In English and in German (no
English word in what the German window shows)."""
import os
import stat

import e2elib

TOOLS = ("mkvmerge", "mkvextract", "mkvpropedit")
TEXTS = {
    "eng": {"working": 'mkvpropedit is working on "movie.mkv"', "stopped": "Stopped: ", "stop": "Stop",
            "close": "A run is still going on: mkvpropedit: movie.mkv.", "keep": "Keep working",
            "stop close": "Stop and close", "unsaved": 'The tab "movie.mkv (Matroska)" has changes that were not saved.',
            "save": "Save", "wait": "Please wait"},
    "ger": {"working": 'mkvpropedit arbeitet an "movie.mkv"', "stopped": "Abgebrochen: ", "stop": "Stopp",
            "close": "Ein Lauf ist noch nicht beendet: mkvpropedit: movie.mkv.", "keep": "Weiterarbeiten",
            "stop close": "Abbrechen und schließen",
            "unsaved": "Der Tab „movie.mkv (Matroska)“ hat Änderungen, die nicht gespeichert wurden.",
            "save": "Speichern", "wait": "Bitte warten"},
}


def gated_tools(s, language):
    """The stand-ins: each notes its start, waits for the gate, then becomes the real tool."""
    folder = os.path.join(s.root, f"mtx-{language}")
    os.makedirs(folder)
    gate = os.path.join(folder, "gate")
    for tool in TOOLS:
        path = os.path.join(folder, tool)
        with open(path, "w") as f:
            f.write(f'#!/bin/sh\necho "$@" >> "{path}.started"\n'
                    f'while [ ! -e "{gate}" ]; do sleep 0.05; done\nexec /usr/bin/{tool} "$@"\n')
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
    return folder, gate


def starts(folder, tool):
    try:
        with open(os.path.join(folder, f"{tool}.started")) as f:
            return len(f.readlines())
    except OSError:
        return 0


def tree(s):
    return next(iter(s.widgets(cls="TMatroskaTreeView")), None)


def selected(s):
    return [r["texts"][1] for r in (tree(s) or {}).get("rows", []) if r["selected"]]


def row_text(s):
    return (s.widget("ToolRunText") or {}).get("text", "")


def held_save(s, folder, texts, shot):
    """Shift+S in the tree: mkvpropedit starts and waits; the row says so and offers Stop."""
    before = starts(folder, "mkvpropedit")
    s.key("shift+s")
    s.wait(lambda: starts(folder, "mkvpropedit") > before, "mkvpropedit to start")
    s.wait(lambda: row_text(s) == texts["working"], f"the status bar to say {texts['working']!r}")
    stop = s.wait_widget("ToolRunStop")
    assert stop["text"].replace("&", "") == texts["stop"], stop
    s.screenshot(shot)


def road(s, language):
    texts = TEXTS[language]
    folder, gate = gated_tools(s, language)
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(
        [("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")]))
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(("[Morvane]\nLanguage=ger_def\n" if language == "ger" else "[Morvane]\n")
                + f"[MKVToolNix]\nFolder={folder}\n")
    program = s.start(movie, wait_window=False)
    s.wait_window("Morvane", active=False)
    s.wait_wm_active()
    s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "the focus on the chapter tree")
    s.wait(lambda: len((tree(s) or {}).get("rows", [])) == 4, "the file's chapters in the tree")
    original = e2elib.digest(movie)

    # An edit: the last chapter deleted (Down to it, Delete).
    s.key("Down", "Down", "Down")
    s.wait(lambda: selected(s) == ["Three"], "the last chapter selected")
    s.key("Delete")
    s.wait(lambda: len(tree(s)["rows"]) == 3, "the chapter deleted")

    # Held: a key takes effect at once; Escape stops the write, the file stays as it was.
    held_save(s, folder, texts, f"held-{language}")
    s.key("Up")
    s.wait(lambda: selected(s) == ["One"], "Up to take effect while mkvpropedit waits")
    assert not os.path.exists(gate)
    s.key("Escape")
    s.wait(lambda: s.widget("ToolRunText") is None, "the status bar's row to go after Escape")
    s.wait(lambda: s.dump().get("status", "").startswith(texts["stopped"]), "the status line to say it stopped")
    s.screenshot(f"stopped-{language}")
    assert e2elib.digest(movie) == original, "the file changed after Stop"

    # Held again, the close asks; "Keep working" keeps the write going.
    held_save(s, folder, texts, f"held-again-{language}")
    s.click_title_close()
    question = s.question("the close question")
    s.screenshot(f"close-question-{language}")
    assert question.startswith(texts["close"]), question
    s.answer(texts["keep"])
    assert program.poll() is None
    s.wait(lambda: row_text(s) == texts["working"], "the write still going after Keep working")

    # Asked again, "Stop and close": the write ends, the tab it did not save is asked about, and
    # its Save waits for mkvpropedit in a window that names it.
    s.click_title_close()
    assert s.question("the close question again").startswith(texts["close"])
    s.answer(texts["stop close"])
    unsaved = s.question("the question about the unsaved tab")
    assert unsaved.startswith(texts["unsaved"]), unsaved
    assert e2elib.digest(movie) == original, "the file changed after Stop and close"
    s.answer(texts["save"])
    s.wait(lambda: s.widget("ToolRunWait") and s.widget("ToolRunWait").get("title") == texts["wait"],
           "the window that waits for the save")
    s.wait(lambda: "movie.mkv" in " ".join(w.get("text", "") for w in s.widgets(cls="QLabel")), "the wait naming the file")
    s.screenshot(f"save-waits-{language}")
    if language == "ger":
        e2elib.expect_no_english_words(s, data=(movie, folder, s.files, "movie.mkv", "mkvpropedit"))

    # The gate opens: mkvpropedit writes what the tab holds, and the program ends.
    with open(gate, "w"):
        pass
    s.wait_exit(program)
    assert [n for n, _ in e2elib.extracted_chapters(movie)] == ["One", "Two"], e2elib.extracted_chapters(movie)
    os.remove(movie)


def test(s):
    for language in ("eng", "ger"):
        road(s, language)


if __name__ == "__main__":
    e2elib.main(test)
