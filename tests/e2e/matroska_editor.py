"""Matroska editor: rename a chapter in the name field, add one with its key, delete one, save
into a copy of the file; mkvextract finds exactly those edits. Then, at a German start with a
chapter text (conv.txt), "Save file as" (S) into a Matroska file that holds two editions: the
question names the file and what it holds; Escape and the title bar's close button keep the file
byte for byte, "Replace chapters" writes the text's chapters (mkvextract)."""
import os
import shutil

import command_line_files
import e2elib

TWO_EDITIONS = ('<?xml version="1.0"?><Chapters>'
                + "".join("<EditionEntry>" + "".join(
                    f"<ChapterAtom><ChapterTimeStart>00:00:0{i}.000</ChapterTimeStart><ChapterDisplay>"
                    f"<ChapterString>{e}{i}</ChapterString></ChapterDisplay></ChapterAtom>" for i in range(n))
                    + "</EditionEntry>" for e, n in (("A", 3), ("B", 2)))
                + "</Chapters>")


def save_as_into_matroska(s):
    """The German start with conv.txt; S saves as into movie.mkv, which holds 2 editions / 5 chapters."""
    conv = os.path.join(s.files, "conv.txt")
    with open(conv, "w", encoding="utf-8") as f:
        f.write("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Eins\nCHAPTER02=00:00:00.500\nCHAPTER02NAME=Zwei\n"
                "CHAPTER03=00:00:01.000\nCHAPTER03NAME=Drei\n")
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), TWO_EDITIONS)
    assert len(e2elib.edition_uids(movie)) == 2
    program = command_line_files.start_in(s, "ger", conv)
    s.wait_wm_active()
    s.wait(lambda: names(s)[1:] == ["Eins", "Zwei", "Drei"], "the text's chapters in the tree")
    # The start gives the tree the focus, and the dialog and the question give it back.
    holds = command_line_files.own_text("This Matroska file already holds chapters:", "ger")
    e2elib.save_as_asks(s, "TMatroskaTreeView", movie, "the question before the chapters are replaced",
                        f"{holds}\n{movie}\nEditionen: 2, Kapitel: 5\n", "Kapitel ersetzen", "replace-chapters-ger")
    s.wait(lambda: [n for n, _ in e2elib.extracted_chapters(movie)] == ["Eins", "Zwei", "Drei"],
           "mkvextract to show the text's chapters")
    assert len(e2elib.edition_uids(movie)) == 1
    e2elib.expect_no_english_words(s, data=(movie, conv, s.files, "movie.mkv", "conv.txt"))
    s.close_window()
    s.wait_exit(program)


def tree_of(s):
    return next((w for w in s.dump()["widgets"] if w["class"] == "TMatroskaTreeView"), None)


def names(s):
    t = tree_of(s)
    return [r["texts"][1] for r in t["rows"]] if t else []


def select(s, name):
    row = s.wait(lambda: next((r for r in (tree_of(s) or {}).get("rows", []) if r["texts"][1] == name), None),
                 f"chapter {name!r} in the tree")
    s.click(row)
    s.wait(lambda: any(r["selected"] and r["texts"][1] == name for r in tree_of(s)["rows"]),
           f"chapter {name!r} selected")


def test(s):
    original = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(
        [("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")]))
    copy = os.path.join(s.files, "copy.mkv")
    shutil.copyfile(original, copy)
    s.start(copy)
    s.wait(lambda: names(s) == ["Edition entry", "One", "Two", "Three"], "the file's chapters in the tree")

    # Rename: Enter in the tree goes to the name field, Escape comes back.
    select(s, "Two")
    s.key("Return")
    s.wait_focus("Edt_ChapSet_Matroska_ChapterNamesName")
    s.key("ctrl+a")
    s.type("Renamed")
    s.wait_widget("Edt_ChapSet_Matroska_ChapterNamesName", check=lambda w: w["text"] == "Renamed")
    s.key("Escape")
    s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "focus back in the tree")
    s.wait(lambda: "Renamed" in names(s), "the new name in the tree")

    # "Add Chapter last" is R in the tree; "Delete Element" is Delete.
    s.key("r")
    s.wait(lambda: len(names(s)) == 5, "a fifth row")
    added = names(s)[4]
    select(s, "Three")
    s.key("Delete")
    expected = ["Edition entry", "One", "Renamed", added]
    s.wait(lambda: names(s) == expected, f"rows {expected}")

    # "Save File" is Shift+S in the tree: the chapters go into the open file.
    s.key("shift+s")
    want = ["One", "Renamed", added]
    seen = []

    def saved():
        seen[:] = [n for n, _ in e2elib.extracted_chapters(copy)]
        return seen == want
    try:
        s.wait(saved, f"mkvextract to show {want}")
    except e2elib.E2EFailure as e:
        raise e2elib.E2EFailure(f"{e}; it shows {seen}")
    starts = [t for _, t in e2elib.extracted_chapters(copy)]
    assert starts[:2] == ["00:00:00.000000000", "00:00:00.500000000"], starts
    # The file that was not opened keeps its chapters.
    assert [n for n, _ in e2elib.extracted_chapters(original)] == ["One", "Two", "Three"]
    s.close_window()
    s.wait_exit(s.program_procs[-1])
    save_as_into_matroska(s)


if __name__ == "__main__":
    e2elib.main(test)
