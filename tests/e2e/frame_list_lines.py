"""Frame-counted chapter lists opened in the window, in English and at a German start.

A Premiere marker list with a word among its rows, a Scenarist BD table whose label has no mark
type after it and a Scenarist SD list with two rows on one line wait in the source FPS window as
any frame list does; loaded there, the box names each with the line that could not be read,
where they used to load with that line glued into a name or passed over. An EDIUS marker list
with a comment line among its rows loads whole beside them."""
import os

import e2elib
from command_line_files import start_in
from text_list_lines import refusals_said, whole_list_opens, write_lists

REFUSED = {
    "premiere.csv": ("Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type\n"
                     "One\ta\t00:00:10:00\t00:00:20:00\t00:00:10:00\tComment\nfoo\n"
                     "Two\tb\t00:01:00:00\t00:01:10:00\t00:00:10:00\tChapter\n", 3),
    "scenarist.tsv": ("Timecode Format\t25\tNonDrop\t\nChapter Number\tTimecode\tChapter Label\tMark Type\n"
                      "01\t00:00:10:00\tOne\n02\t00:01:00:00\tTwo\t1\n", 3),
    "scenarist.csv": ("01,One,00:00:10;00,02,Two,00:01:00;00\n", 1),
}
EDIUS = ("# EDIUS Marker list\n# Format Version 3\n# Created Date : Mon Jan 01 10:00:00 2024\n#\n"
         "# No, Anchor, Position, Duration, Comment\n1,\"ON\",\"00:00:10:00\",\"00:00:05:00\",\"Eins\"\n"
         "# a note\n2,\"OFF\",\"00:01:00:00\", ,\"Zwei\"\n")


def lines_named(s, language):
    files = [os.path.join(s.files, name) for name in REFUSED] + [os.path.join(s.files, "edius.csv")]
    program = start_in(s, language, *files)
    s.wait(lambda: len(s.rows("LiV_Frames_Files")) == 4, f"the four frame lists waiting for their rate ({language})")
    s.screenshot(f"waiting-{language}")
    # The window may show its rows before the window manager has mapped and activated it: a click
    # then lands on the main window under it and is lost.
    title = "Quell-FPS-Dateien" if language == "ger" else "Source FPS files"
    s.wait_wm_active(title)
    s.wait_window(title)
    s.click(s.wait_widget("SpB_FrameFiles_XBar_All"))
    text = refusals_said(s, REFUSED, language, separator="\n")
    assert "edius.csv" not in text, text
    whole_list_opens(s, program, ["Eins", "Zwei"], "edius.csv", language)


def test(s):
    write_lists(s, {name: text for name, (text, _) in REFUSED.items()})
    write_lists(s, {"edius.csv": EDIUS})
    for language in ("eng", "ger"):
        lines_named(s, language)


if __name__ == "__main__":
    e2elib.main(test, screen="1366x768")
