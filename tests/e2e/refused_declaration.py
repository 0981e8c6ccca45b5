"""A chapters file whose XML declaration names two encodings, UTF-8 and then IBM037, with the
document in IBM037 and 200,000 attributes on its edition: the checks once read the first encoding
and the platform's readers the last, which kept the window without an answer for many seconds.
Named on the command line, opened through the Open dialog with real keys, and opened and appended
in the tags editor (a tags file of the same form), it is refused each time with a message box that
names the line of the declaration; the window answers again once the box is closed."""
import os
import time

import e2elib

OPEN = "SpB_mV_FiBa_Open_Files"
TAGS_OPEN = "SpB_MT_FiBa_OpenFiles"
SAYS = "The XML declaration in line 1 is not written as XML prescribes"
DECLARATION = b'<?xml version="1.0" encoding="UTF-8" encoding="IBM037"?>'


def attributes(count):
    return "".join(f' a{i}="1"' for i in range(count))


def write(path, document):
    with open(path, "wb") as f:
        f.write(DECLARATION + document.encode("cp037"))
    return path


def typed(s, button, path, right=False):
    """The button's Open dialog with the path typed, before the Return that opens it."""
    # A move to where the pointer rests waits for motion that never comes: it moves off first.
    s.move(5, 5)
    s.click(s.wait_widget(button), button=3 if right else 1)
    s.wait_focus("fileNameEdit")
    s.key("ctrl+a")
    s.type(path)


def refused(s, what, act, says=SAYS):
    """Does act (the last key or the start) and waits for the box that refuses the file with
    `says`; closes it with Return. The time from the act to the box is printed (for the record,
    not checked)."""
    start = time.monotonic()
    act()
    box = s.wait(lambda: next((w for w in s.widgets(name="qt_msgbox_label") if says in w.get("text", "")), None),
                 f"the message that refuses {what}")
    print(f"{what}: refused after {time.monotonic() - start:.2f}s: {box['text']!r}")
    s.screenshot(what.replace(" ", "-"))
    s.wait_box_active(what)
    s.key("Return")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), f"the message about {what} to close")


def test(s):
    chapters = write(os.path.join(s.files, "two-encodings.xml"),
                     "\n<Chapters>\n<EditionEntry" + attributes(200000) + ">\n<ChapterAtom><ChapterTimeStart>"
                     "00:00:00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>One</ChapterString>"
                     "</ChapterDisplay></ChapterAtom>\n</EditionEntry>\n</Chapters>\n")
    tags = write(os.path.join(s.files, "two-encodings-tags.xml"),
                 "\n<Tags>\n<Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>\n<Simple"
                 + attributes(200000) + "><Name>TITLE</Name><String>x</String></Simple>\n</Tag>\n</Tags>\n")
    every_route(s, chapters, tags, SAYS)


def every_route(s, chapters, tags, says):
    """The chapters file on the command line and through the Open dialog, the tags file opened and
    appended in the tags editor: each refused with `says`."""
    refused(s, "the file on the command line", lambda: s.start(chapters, wait_window=False), says)
    s.wait_wm_active()
    typed(s, OPEN, chapters)
    refused(s, "the file through the Open dialog", lambda: s.key("Return"), says)
    name = os.path.basename(chapters)
    if any(t["text"] == name for w in s.widgets(cls="QTabBar") for t in w.get("tabs", [])):
        raise e2elib.E2EFailure("a tab was opened for the refused file")

    s.open_tags_editor()
    typed(s, TAGS_OPEN, tags)
    refused(s, "the tags file in the tags editor", lambda: s.key("Return"), says)
    # Appended (the Open button released with the right mouse button) to a tab of the editor.
    good = os.path.join(s.files, "good-tags.xml")
    with open(good, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue>'
                "</Targets><Simple><Name>TITLE</Name><String>Kept</String></Simple></Tag></Tags>\n")
    s.open_through_dialog(TAGS_OPEN, good)
    s.wait(lambda: any(r["texts"][2] == "TITLE" for r in s.rows_of_class("TTagsTreeView")), "the good tags")

    def sets():
        return [r["texts"][0] for r in s.rows_of_class("TTagsTreeView") if "." not in r["texts"][0]]

    typed(s, TAGS_OPEN, tags, right=True)
    refused(s, "the tags file appended in the tags editor", lambda: s.key("Return"), says)
    if sets() != ["1"]:
        raise e2elib.E2EFailure(f"the refused append changed the tab: {sets()}")


if __name__ == "__main__":
    e2elib.main(test)
