"""A load through the Open dialog keeps its message: open an MKV whose Chapters size reaches past
the end of the file with the pointer resting on the Open button. When the dialog closes, the
window enters the button under the pointer again; the load's note about the repaired size stays
on the status line. The button's help comes back once the pointer really enters it again."""
import os

import e2elib

OPEN = "SpB_mV_FiBa_Open_Files"
NOTE = "reaches beyond the end of the file"


def test(s):
    mkv = e2elib.mkv_with_chapters_size(
        os.path.join(s.files, "damaged.mkv"),
        e2elib.chapters_xml([("One", "00:00:00.000"), ("Two", "00:00:01.000")]), 1 << 30)
    s.start()
    button = s.wait_widget(OPEN)
    s.click(button)
    s.wait_focus("fileNameEdit")
    s.type(mkv)
    s.key("Return")
    s.wait(lambda: "Morvane" in s.dump().get("active", ""), "the file dialog to close")

    # The loaded tab, and the button entered again under the resting pointer (its enter hooks
    # have run when the dump marks it): the note is still there.
    def settled():
        d = s.dump()
        tabs = [t["text"] for w in d["widgets"] if w["class"] == "QTabBar" for t in w.get("tabs", [])]
        hovered = any(w.get("name") == OPEN and w.get("hover") for w in d["widgets"])
        return d if "damaged.mkv" in tabs and hovered else None
    d = s.wait(settled, "the loaded tab and the pointer on the Open button")
    if NOTE not in d["status"]:
        raise e2elib.E2EFailure(f"the load's note is gone from the status line: {d['status']!r}")

    # A real new entry shows the button's help again.
    other = s.wait_widget("SpB_mV_FiBa_Open_DiskFolder")
    s.move(*s.center(other))
    s.wait(lambda: NOTE not in s.dump()["status"], "the pointer to leave the Open button")
    s.move(*s.center(button))
    s.wait(lambda: s.dump()["status"].startswith("Load one or more supported files"),
           "the Open button's help after the pointer came back")


if __name__ == "__main__":
    e2elib.main(test)
