"""Text chapter lists opened in the window, in English and at a German start.

Lists with a line in another form (an OGG name line without its time line, a multiAVCHD row
without the blank between its tabs, a time list's comma) or an impossible time (second 99 of a
BSPlayer list) are not loaded short: the box names each file with the line that could not be read.
An OGG list in the forms mkvmerge reads (a comma and six fraction digits, one-digit fields, blanks
around "=", an empty name) opens whole, the empty name as mkvmerge writes it."""
import os

import e2elib
from command_line_files import own_text, start_in

REFUSED = {
    "orphan.txt": ("CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\nCHAPTER02=00:00:01.000\nCHAPTER02NAME=Two\n"
                   "CHAPTER03NAME=Three\nCHAPTER04=00:00:03.000\nCHAPTER04NAME=Four\n", 5),
    "rows.txt": ("00:00:00.000\t \tOne\t00:00:02.000\n00:00:02.000\t\tTwo\t00:00:04.000\n"
                 "00:00:04.000\t \tThree\t00:00:06.000\n", 2),
    "times.txt": ("00:00:00.000\n00:00:02,000\n00:00:04.000\n", 2),
    "player.ini": ("[ChaptersX]\n1=00:00:00 One\n2=00:01:99 Two\n", 3),
}
FORMS = ("CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\nCHAPTER02 = 0:0:01,500000\nCHAPTER02NAME=Two\n"
         "CHAPTER03=00:00:03.5\nCHAPTER03NAME=\n")


def tree_names(s):
    tree = next(iter(s.widgets(cls="TMatroskaTreeView")), None)
    return [r["texts"][1] for r in (tree or {}).get("rows", [])]


def write_lists(s, lists):
    """Writes each list (name: text) into the road's folder."""
    for name, text in lists.items():
        with open(os.path.join(s.files, name), "w", encoding="utf-8") as f:
            f.write(text)


def refusals_said(s, refused, language, timed=(), separator=":\n- "):
    """The text of the box that shows: it names each refused file (name: (text, line)) with the head of
    its refusal and that line; those in timed with the time refusal's."""
    s.wait_box_active("the box of the refused lists")
    text = s.wait(lambda: (s.widget("qt_msgbox_label") or {}).get("text"), "the box's text")
    s.screenshot(f"refused-{language}")
    line = own_text("Line %1 of the chapter list could not be read (%2): \"%3\". The list is not loaded.", language)
    time = own_text("Line %1 of the chapter list holds the time \"%2\", which is out of range or no time: minutes and "
                    "seconds up to 59, from 0 to 2562047:47:16.854775807, as in a chapters XML. The list is not "
                    "loaded.", language)
    for name, (_, number) in refused.items():
        said = time if name in timed else line
        head = said.split("%1", 1)[0] + str(number) + said.split("%1", 1)[1].split("%2", 1)[0]
        assert f"{name}{separator}{head}" in text, (name, head, text)
    return text


def whole_list_opens(s, program, names, what, language):
    """The box answered, the list that is read whole shows its chapters last in the tree; then the
    program ends."""
    s.key("Return")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), "the box to close")
    s.wait(lambda: tree_names(s)[-len(names):] == names, f"the chapters of {what} ({language})")
    s.screenshot(f"{what.split('.')[0]}-{language}")
    s.close_window()
    s.wait_exit(program)


def lines_named(s, language):
    files = [os.path.join(s.files, name) for name in REFUSED] + [os.path.join(s.files, "forms.txt")]
    program = start_in(s, language, *files)
    text = refusals_said(s, REFUSED, language, timed=("player.ini",))
    assert "forms.txt" not in text, text
    # The list mkvmerge reads opened whole, its empty name as mkvmerge writes it.
    whole_list_opens(s, program, ["One", "Two", "Chapter 03"], "forms.txt", language)


def test(s):
    write_lists(s, {name: text for name, (text, _) in REFUSED.items()})
    write_lists(s, {"forms.txt": FORMS})
    for language in ("eng", "ger"):
        lines_named(s, language)


if __name__ == "__main__":
    e2elib.main(test, screen="1366x768")
