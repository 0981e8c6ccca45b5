"""Split chapters in the window, and a save into a Matroska file whose chapters hold what a tab
cannot keep.

The split panel cuts a chapters file at chapter 3: the nested chapter moves with its parent, start
and end, and a chapter that starts before its part's start is said in the result (with the
success), not set to 0 without a word; the parts are written beside the file. Then a Matroska file
whose chapters hold an edition's names and a skip type (mkvmerge keeps both) is opened and saved
with Shift+S without an edit: the save asks first; Escape keeps the file byte for byte and the
status line says why nothing was saved; "Replace chapters" writes the tab's chapters."""
import os
import xml.etree.ElementTree as ET

import e2elib


def atom(start, name, inside="", end=None):
    end_xml = f"<ChapterTimeEnd>{end}</ChapterTimeEnd>" if end else ""
    return (f"<ChapterAtom><ChapterTimeStart>{start}</ChapterTimeStart>{end_xml}<ChapterDisplay>"
            f"<ChapterString>{name}</ChapterString></ChapterDisplay>{inside}</ChapterAtom>")


SPLIT_SOURCE = ('<?xml version="1.0" encoding="UTF-8"?>\n<Chapters><EditionEntry>'
                + atom("00:00:00.000", "one") + atom("00:05:00.000", "one-b")
                + atom("00:10:00.000", "two", atom("00:15:00.000", "two-sub", end="00:16:00.000"), end="00:20:00.000")
                + atom("00:20:00.000", "three") + atom("00:01:00.000", "early")
                + "</EditionEntry></Chapters>\n")

NAMED = ('<?xml version="1.0" encoding="UTF-8"?>\n<Chapters><EditionEntry>'
         "<EditionDisplay><EditionString>Director</EditionString><EditionLanguageIETF>en</EditionLanguageIETF>"
         "</EditionDisplay>"
         + atom("00:00:00.000", "One")
         + "<ChapterAtom><ChapterTimeStart>00:00:01.000</ChapterTimeStart><ChapterSkipType>1</ChapterSkipType>"
           "<ChapterDisplay><ChapterString>Two</ChapterString></ChapterDisplay></ChapterAtom>"
         + "</EditionEntry></Chapters>\n")


def tree_names(s):
    t = next((w for w in s.dump()["widgets"] if w["class"] == "TMatroskaTreeView"), None)
    return [r["texts"][1] for r in t["rows"]] if t else []


def split(s):
    film = os.path.join(s.files, "film.xml")
    with open(film, "w", encoding="utf-8") as f:
        f.write(SPLIT_SOURCE)
    program = s.start(film)
    s.wait_wm_active()
    s.wait(lambda: tree_names(s)[:2] == ["Edition entry", "one"], "the file's chapters in the tree")
    s.click(s.wait_widget("SpB_mV_FeatBa_ChapSplit"))
    s.wait_widget("BiB_SplitChaps_Split")
    # Individual chapters: the second entry of the mode box.
    s.click(s.wait_widget("CoB_SplitChaps_Options"))
    s.key("Down")
    s.key("Return")
    # The mode's list shows in place of the count.
    s.wait_widget("VST_SplitChaps")
    s.type_into("SpE_SplitChaps_Start", "3")
    s.click(s.wait_widget("SpB_SplitChaps_Add"))
    s.wait(lambda: s.row_texts("VST_SplitChaps") == ["3"], "split point 3 in the list")
    s.tick(s.wait_widget("ChB_SplitChaps_Save"))
    s.wait_widget("ChB_SplitChaps_Save", check=lambda w: w.get("checked"))
    s.click(s.wait_widget("BiB_SplitChaps_Split"))
    text = s.question("the result of the split")
    s.screenshot("split-result")
    assert text.startswith("Chapters have been successfully splitted"), text
    assert "The parts differ from their source:" in text, text
    assert ("ChapterAtom 1.5 - ChapterTimeStart 00:01:00.000 lies before the start of part 2 (00:10:00.000): "
            "the part holds it at 00:00:00.000.") in text, text
    s.answer("OK")

    part = os.path.join(s.files, "film_2.xml")
    s.wait_file(part)
    root = ET.parse(part).getroot()
    tops = root.findall("EditionEntry/ChapterAtom")
    assert [(a.findtext("ChapterDisplay/ChapterString"), a.findtext("ChapterTimeStart")) for a in tops] == [
        ("two", "00:00:00.000000000"), ("three", "00:10:00.000000000"), ("early", "00:00:00.000000000")], \
        ET.tostring(root)
    sub = tops[0].find("ChapterAtom")
    assert (sub.findtext("ChapterTimeStart"), sub.findtext("ChapterTimeEnd")) == (
        "00:05:00.000000000", "00:06:00.000000000"), ET.tostring(sub)
    s.close_window()
    # The parts loaded into tabs of their own may be asked about as unsaved; they are not kept.
    s.wait(lambda: program.poll() is not None or s.widgets(cls="QMessageBox"), "the end or the unsaved question")
    if program.poll() is None:
        s.question("the unsaved question")
        s.answer("Discard")
    s.wait_exit(program)


def save_over_kept_elements(s):
    movie = e2elib.make_mkv(os.path.join(s.files, "named.mkv"), NAMED)
    assert e2elib.extracted_xml(movie, "chapters").find("EditionEntry/EditionDisplay") is not None
    program = s.start(movie)
    s.wait_wm_active()
    s.wait(lambda: tree_names(s) == ["Edition entry", "One", "Two"], "the file's chapters in the tree")
    # The open's notes name what the tab left out, in the status line.
    s.wait(lambda: "EditionDisplay" in s.dump().get("status", ""), "the open's note in the status line")
    kept = e2elib.digest(movie)
    lead = "The chapters in this file hold elements this tab cannot keep:"
    for way in ("Escape", "Replace chapters"):
        s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "the focus in the tree")
        s.key("shift+s")
        text = s.question("the question before the save drops elements")
        assert text.startswith(f"{lead}\n{movie}\n2 elements that mkvmerge takes but the chapters editor cannot keep"), \
            text
        assert "EditionDisplay" in text, text
        s.screenshot("save-drops-" + way.split()[0].lower())
        s.answer(way)
        if way == "Escape":
            assert e2elib.digest(movie) == kept, "Escape changed the file"
            s.wait(lambda: "Not saved: the file's chapters hold elements this tab cannot keep." in
                   s.dump().get("status", ""), "the status line to say why nothing was saved")
    s.wait(lambda: e2elib.extracted_xml(movie, "chapters").find("EditionEntry/EditionDisplay") is None,
           "mkvextract to show the tab's chapters without the edition's names")
    assert [n for n, _ in e2elib.extracted_chapters(movie)] == ["One", "Two"]
    s.close_window()
    s.wait_exit(program)


def test(s):
    split(s)
    save_over_kept_elements(s)


if __name__ == "__main__":
    e2elib.main(test)
