"""Questions about many tabs and files fit a 1366x768 screen. Started with 60 files that cannot be
read and one that can: one box lists all 60, and the readable file's tab is there already (one
load, not 60 boxes one after another). Then the readable file's tab, changed and copied to 60 tabs:
the question at the end lists them in a list that scrolls, each copy told from the others by its
place among the tabs, with its buttons on the screen; the file lies in folders of long names, so
that each line is wider than a box can be: the list and its scroll bar stay inside the box and the
lines wrap within it. Escape keeps the program."""
import os
import re

import e2elib

CHAPTERS = [("One", "00:00:00.000"), ("Two", "00:00:00.500")]
SCREEN_HEIGHT = 768
COPIES = 60


def names(s):
    return [r["texts"][1] for r in s.rows_of_class("TMatroskaTreeView")]


def on_screen(rect):
    x, y, w, h = rect
    return x >= 0 and y >= 0 and x + w <= 1366 and y + h <= SCREEN_HEIGHT


def inside_the_box(s, box):
    """The scrolling list, its scroll bar and its text lie inside the box: nothing is cut at its
    right edge."""
    bx, by, bw, bh = box["rect"]

    def inside(rect):
        x, y, w, h = rect
        return bx <= x and by <= y and x + w <= bx + bw and y + h <= by + bh
    area = s.widget("qt_msgbox_scroll")["rect"]
    label = s.widget("qt_msgbox_label")["rect"]
    bars = [w["rect"] for w in s.widgets(name="qt_scrollarea_vcontainer")
            if w["rect"][1] < area[1] + area[3] and area[1] < w["rect"][1] + w["rect"][3]
            and area[0] < w["rect"][0] + w["rect"][2] and w["rect"][0] < area[0] + area[2]]
    assert inside(area), (area, box["rect"])
    assert bars and all(inside(r) for r in bars), (bars, box["rect"])
    assert label[0] + label[2] <= min(r[0] for r in bars), ("the lines run under the scroll bar", label, bars)


def test(s):
    broken = []
    for i in range(COPIES):
        path = os.path.join(s.files, f"broken{i:02}.xml")
        with open(path, "w", encoding="utf-8") as f:
            f.write("<Chapters><EditionEntry>")
        broken.append(path)
    folder = os.path.join(s.files, "Filme und Serien, die wir im Sommer sehen wollen, sobald es regnet",
                          "Staffel zwei mit allen Folgen, auch denen, die nie gesendet wurden")
    os.makedirs(folder)
    road = os.path.join(folder, "road.xml")
    with open(road, "w", encoding="utf-8") as f:
        f.write(e2elib.chapters_xml(CHAPTERS))
    # The box may come before the window is active: the box is waited for, not the window.
    program = s.start(*broken, road, wait_window=False)

    # One box for the files that could not be read, after the whole load.
    text = s.question("the box of the files not read")
    for path in broken:
        assert os.path.basename(path) in text, (path, text)
    assert names(s) == ["Edition entry", "One", "Two"], "the readable file was not loaded before the box"
    box = next(iter(s.widgets(cls="QMessageBox")))
    assert on_screen(box["rect"]), box["rect"]
    s.screenshot("files-not-read")
    s.key("Return")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), "the box to close")
    s.wait(lambda: "Morvane" in s.dump().get("active", ""), "the window active again")
    assert not s.widgets(cls="QMessageBox"), "a second box"

    # The tab changed (a chapter added), then copied: 60 changed tabs of one file.
    tree = s.wait(lambda: next((w for w in s.widgets(cls="TMatroskaTreeView") if len(w["rows"]) == 3), None),
                  "the file's chapters in the tree")
    s.click(tree["rows"][1])
    s.click(s.wait_widget("SpB_mV_CtrlBa_XML_Chap_addFirst"))
    s.wait(lambda: len(names(s)) == 4, "the added chapter")
    s.click(next(r for r in s.rows_of_class("TMatroskaTreeView") if r["texts"][1] == "One"))
    for n in range(2, COPIES + 1):
        s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "the focus in the tree")
        s.key("shift+d")
        s.wait(lambda: len(next(w for w in s.widgets(cls="QTabBar") if w.get("parent") == "PgC_ChapsMatroska")["tabs"]) == n,
               f"tab {n}")

    s.close_window()
    text = s.question("the question at the end").replace("\r\n", "\n")
    lines = [line.strip() for line in text.split("\n") if line.startswith("    ")]
    assert len(lines) == COPIES and len(set(lines)) == COPIES, lines
    pattern = re.compile(re.escape(f"road.xml (Matroska) - {road}, tab ") + r"\d+")
    assert all(pattern.fullmatch(line) for line in lines), lines
    box = next(iter(s.widgets(cls="QMessageBox")))
    assert on_screen(box["rect"]), box["rect"]
    buttons = [b for b in s.widgets(cls="QPushButton") if b["text"] in ("Save", "Discard", "Cancel")]
    assert len(buttons) == 3 and all(on_screen(b["rect"]) for b in buttons), buttons
    assert s.widget("qt_msgbox_scroll"), "the list does not scroll"
    inside_the_box(s, box)
    s.screenshot("question-of-60-tabs")
    s.key("Escape")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), "Escape to close the question")
    assert s.widget("StB_mrv"), "the window went"
    s.close_window()
    s.question("the question at the end")
    s.click(s.wait_button("Discard"))
    assert s.wait_exit(program) == 0


if __name__ == "__main__":
    e2elib.main(test, screen="1366x768")
