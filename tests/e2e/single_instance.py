"""Single instance: a second start, from another working folder with a relative path, hands its
file to the first window and ends; the first opens that file, not one of the same name in its own
working folder."""
import os

import e2elib


def test(s):
    other = os.path.join(s.files, "other")
    os.makedirs(other)
    e2elib.make_mkv(os.path.join(other, "movie.mkv"), e2elib.chapters_xml(
        [("Handed", "00:00:00.000"), ("Over", "00:00:01.000")]))
    # The same name in the first window's working folder.
    e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(
        [("Wrong", "00:00:00.000"), ("File", "00:00:01.000")]))
    first = s.start()
    s.key("alt+p")
    s.wait_window("Preferences")
    s.tick(s.wait_widget("ChB_Set_GUI_GeneralUnique"))
    s.wait_widget("ChB_Set_GUI_GeneralUnique", check=lambda w: w["checked"], what="the option ticked")
    second = s.start("movie.mkv", wait_window=False, cwd=other)
    assert s.wait_exit(second, "the second start to end") == 0, second.returncode
    tree = s.wait(lambda: next((w for w in s.dump()["widgets"] if w["class"] == "TMatroskaTreeView"
                                and [r["texts"][1] for r in w["rows"]][1:] == ["Handed", "Over"]), None),
                  "the handed-over file's chapters in the first window")
    assert first.poll() is None, "the first window ended"
    windows = [w for w in s.dump()["widgets"] if w.get("title", "").startswith("Morvane")]
    assert len(windows) == 1, windows
    tabs = [t["text"] for w in s.widgets(name="qt_tabwidget_tabbar") for t in w["tabs"]]
    assert "movie.mkv" in tabs, tabs
    assert tree


if __name__ == "__main__":
    e2elib.main(test)
