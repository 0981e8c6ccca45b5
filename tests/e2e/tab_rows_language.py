"""Tab rows after a switch of the language at run time, and the focus at a fresh start.

At a fresh start without a file the keyboard focus is on a control the user sees, in English and
at a German start. English, a chapter picked, the split tool open, the switch to German, another
MKV opened, the tool left, a chapter picked: every tab row then gives each tab the width it has at
a German start with the same files (the chapter panel's row kept the English widths: "Kommentar"
showed as "(ommenta")."""
import os

import disc_help
import e2elib

CHAPTERS = [("One", "00:00:00.000"), ("Two", "00:00:00.500")]


def check_start_focus(s, language):
    """The focused control of a fresh start is one the dump shows (visible) with a size."""
    d = s.wait(lambda: (lambda d: d if d.get("focusId") else None)(s.dump()), f"the focus at a {language} start")
    w = next((w for w in d["widgets"] if w.get("id") == d["focusId"]), None)
    assert w and w["rect"][2] > 1 and w["rect"][3] > 1, (language, d.get("focusClass"), w)


def open_file(s, path):
    s.open_through_dialog("SpB_mV_FiBa_Open_Files", path)
    name = os.path.basename(path)
    s.wait(lambda: name in e2elib.tab_texts(s), f"the tab of {name}")


def pick_chapter(s, name):
    """Clicks the chapter name in the visible chapter tree."""
    def row():
        for tree in s.widgets(cls="TMatroskaTreeView"):
            for r in tree["rows"]:
                if name in r["texts"]:
                    return r
        return None
    s.click(s.wait(row, f"the chapter {name!r}"))
    s.wait_widget("LaE_ChapSet_Matroska_Chapter_Start")


def tab_widths(s):
    """{(row's control, tab text): width} of every visible tab row."""
    return {(w.get("parent"), t["text"]): t["rect"][2] for w in s.widgets(cls="QTabBar")
            for t in w.get("tabs", []) if t["rect"][2] > 0}


def test(s):
    road = e2elib.make_mkv(os.path.join(s.files, "road.mkv"), e2elib.chapters_xml(CHAPTERS))
    other = e2elib.make_mkv(os.path.join(s.files, "other.mkv"), e2elib.chapters_xml([("Uno", "00:00:00.000")]))

    # English: a fresh start, then the road of the switch.
    program = s.start()
    s.wait_wm_active()
    check_start_focus(s, "English")
    open_file(s, road)
    pick_chapter(s, "Two")
    s.click(s.wait_widget("SpB_mV_FeatBa_ChapSplit"))
    s.wait_widget("BiB_SplitChaps_Exit")
    disc_help.switch_to_german(s)
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    s.wait_widget("BiB_SplitChaps_Exit")
    open_file(s, other)
    s.click(s.wait_widget("BiB_SplitChaps_Exit"))
    pick_chapter(s, "Uno")
    switched = tab_widths(s)
    assert ("PgC_ChapSet_Matroska_Chapter", "Kommentar") in switched, switched
    s.close_window()
    s.wait_exit(program)

    # German, as the settings now say: a fresh start, the same files, a chapter picked.
    program = s.start()
    s.wait_wm_active()
    check_start_focus(s, "German")
    open_file(s, road)
    open_file(s, other)
    pick_chapter(s, "Uno")
    fresh = tab_widths(s)
    differ = {k: (switched[k], fresh[k]) for k in switched.keys() & fresh.keys() if switched[k] != fresh[k]}
    assert not differ, f"tabs (row, text): (width after the switch, width at a German start): {differ}"
    missing = {k for k in fresh if k[0] == "PgC_ChapSet_Matroska_Chapter"} - switched.keys()
    assert not missing, missing
    s.close_window()
    s.wait_exit(program)


if __name__ == "__main__":
    e2elib.main(test)
