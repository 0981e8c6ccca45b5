"""One file, one tab, at 1366x768. Started with t.mkv, the chapters open in the Matroska editor and
the tags in the tags editor; "Open file(s)" in the tags editor on the same file shows that tab
instead of a second one, and the status line says so. Shift+D copies a tab with its file, and the
status line says that the file is open in two tabs. The copy saves an added SimpleTag; the first
tab changes ARTIST and saves: the save asks, naming the file. Escape, the title bar's close
button and Cancel keep the file byte for byte (mkvextract still shows the copy's tags);
"Overwrite file" writes the first tab's tags. The same with a rename in the Matroska editor, and,
after a switch to German at run time, in the OGG editor, whose file another program wrote. In
between, the Matroska editor: a link to an open file shows its tab, and "Save file as" onto a file
another tab holds takes the file from that tab, so that an open shows the tab that wrote it."""
import os

import disc_help
import e2elib

CHAPTERS = [("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")]
TAGS = ('<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>'
        "<Simple><Name>TITLE</Name><String>Film</String></Simple>"
        "<Simple><Name>ARTIST</Name><String>Someone</String></Simple></Tag></Tags>")


def global_tags(mkv):
    """(name, value) of the SimpleTags of the file's first tag (the one the test gave it; the video
    brings an ENCODER tag of its own, mkvmerge the tracks' statistics)."""
    tags = e2elib.extracted_tags(mkv)
    return tags[0][1] if tags else []


def tab_bar(s, pages):
    return s.wait(lambda: next((w for w in s.widgets(cls="QTabBar") if w.get("parent") == pages), None),
                  f"the tabs of {pages}")


def show_tab(s, pages, index):
    s.click({"rect": tab_bar(s, pages)["tabs"][index]["rect"]})
    s.wait(lambda: tab_bar(s, pages)["current"] == index, f"tab {index + 1} of {pages} shown")


def tree_row(s, cls, column, text):
    return s.wait(lambda: next((r for r in s.rows_of_class(cls) if r["texts"][column] == text), None),
                  f"{text!r} in the {cls}")


def focus_tree(s, cls, column, text):
    s.click(tree_row(s, cls, column, text))
    s.wait(lambda: s.dump().get("focusClass") == cls, f"the focus in the {cls}")


def asks_and_keeps(s, cls, column, row, path, cancel):
    """Save File (Shift+S in the tree) asks, naming the file; Escape, the title bar's close button
    and the Cancel button each close the question and keep the file byte for byte."""
    before = e2elib.digest(path)
    for way in ("Escape", "title", cancel):
        focus_tree(s, cls, column, row)
        s.key("shift+s")
        text = s.question()
        assert path in text, text
        s.screenshot(f"question-{os.path.basename(path)}")
        s.answer(way)
        assert e2elib.digest(path) == before, f"{way} changed {path}"
    s.wait(lambda: path in s.dump().get("status", ""), "the status line to name the file left as it is")


def overwrite(s, cls, column, row, button):
    focus_tree(s, cls, column, row)
    s.key("shift+s")
    s.question()
    s.answer(button)


def tags_road(s, mkv):
    s.open_tags_editor()
    s.wait(lambda: len(tab_bar(s, "PgC_MT_Edit_Tags")["tabs"]) == 1, "the tags tab of the start")
    s.open_through_dialog("SpB_MT_FiBa_OpenFiles", mkv)
    s.wait(lambda: s.dump().get("status") == "Already open; its tab is shown: t.mkv", "the word that it is open")
    assert len(tab_bar(s, "PgC_MT_Edit_Tags")["tabs"]) == 1, "a second tab of the same file"

    # The copy: the status line says the file is open twice.
    focus_tree(s, "TTagsTreeView", 2, "TITLE")
    s.key("shift+d")
    s.wait(lambda: len(tab_bar(s, "PgC_MT_Edit_Tags")["tabs"]) == 2, "the copy of the tab")
    s.wait(lambda: s.dump().get("status", "").startswith(f"This file is open in 2 tabs now: {mkv}."), "the word that it is open twice")
    s.screenshot("copied-tab")

    # The copy adds a SimpleTag (E in the tree) and saves.
    focus_tree(s, "TTagsTreeView", 2, "TITLE")
    count = len(s.rows_of_class("TTagsTreeView"))
    s.key("e")
    s.wait(lambda: len(s.rows_of_class("TTagsTreeView")) == count + 1, "a new SimpleTag row")
    s.click(s.widget("CoB_MT_Edit_TagSimpleTag_Name"))
    s.wait_focus("CoB_MT_Edit_TagSimpleTag_Name")
    s.key("ctrl+a")
    s.type("COMMENT")
    s.key("Escape")
    tree_row(s, "TTagsTreeView", 2, "COMMENT")
    focus_tree(s, "TTagsTreeView", 2, "COMMENT")
    s.key("shift+s")
    copy_tags = []

    def saved_copy():
        copy_tags[:] = global_tags(mkv)
        return [n for n, _ in copy_tags] == ["TITLE", "ARTIST", "COMMENT"]
    s.wait(saved_copy, "mkvextract to show the copy's SimpleTag")

    # The first tab changes ARTIST and saves: asked, kept three times, then overwritten.
    show_tab(s, "PgC_MT_Edit_Tags", 0)
    s.click(tree_row(s, "TTagsTreeView", 2, "ARTIST"))
    field = s.wait_widget("LaE_MT_Edit_TagSimpleTag_StringBinary", check=lambda w: w["text"] == "Someone")
    s.click(field)
    s.wait_focus("LaE_MT_Edit_TagSimpleTag_StringBinary")
    s.key("ctrl+a")
    s.type("Changed in tab 1")
    s.key("Escape")
    tree_row(s, "TTagsTreeView", 3, "Changed in tab 1")
    asks_and_keeps(s, "TTagsTreeView", 2, "ARTIST", mkv, "Cancel")
    assert global_tags(mkv) == copy_tags
    overwrite(s, "TTagsTreeView", 2, "ARTIST", "Overwrite file")
    s.wait(lambda: global_tags(mkv) == [("TITLE", "Film"), ("ARTIST", "Changed in tab 1")],
           "mkvextract to show the first tab's tags")


def names(s):
    return [r["texts"][1] for r in s.rows_of_class("TMatroskaTreeView")]


def rename_chapter(s, old, new):
    focus_tree(s, "TMatroskaTreeView", 1, old)
    s.key("Return")
    s.wait_focus("Edt_ChapSet_Matroska_ChapterNamesName")
    s.key("ctrl+a")
    s.type(new)
    s.key("Escape")
    tree_row(s, "TMatroskaTreeView", 1, new)


def matroska_road(s, mkv):
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    s.click(s.wait_widget("SpB_mV_ChapEditsBa_Matroska"))
    s.wait(lambda: names(s) == ["Edition entry", "One", "Two", "Three"], "the chapters of the start")
    focus_tree(s, "TMatroskaTreeView", 1, "One")
    s.key("shift+d")
    s.wait(lambda: len(tab_bar(s, "PgC_ChapsMatroska")["tabs"]) == 2, "the copy of the chapters tab")
    s.wait(lambda: s.dump().get("status", "").startswith(f"This file is open in 2 tabs now: {mkv}."), "the word that it is open twice")
    rename_chapter(s, "Two", "Renamed in the copy")
    focus_tree(s, "TMatroskaTreeView", 1, "One")
    s.key("shift+s")
    s.wait(lambda: [n for n, _ in e2elib.extracted_chapters(mkv)] == ["One", "Renamed in the copy", "Three"],
           "mkvextract to show the copy's rename")
    # The tags' save of the tags road changed the file, never its chapters: no question there.
    show_tab(s, "PgC_ChapsMatroska", 0)
    rename_chapter(s, "Three", "Renamed in tab 1")
    asks_and_keeps(s, "TMatroskaTreeView", 1, "One", mkv, "Cancel")
    overwrite(s, "TMatroskaTreeView", 1, "One", "Overwrite file")
    s.wait(lambda: [n for n, _ in e2elib.extracted_chapters(mkv)] == ["One", "Two", "Renamed in tab 1"],
           "mkvextract to show the first tab's chapters")
    assert global_tags(mkv) == [("TITLE", "Film"), ("ARTIST", "Changed in tab 1")], "the tags went"


def tab_texts(s, pages):
    return [t["text"] for t in tab_bar(s, pages)["tabs"]]


def save_as_road(s, first, second):
    """The Matroska editor opens first.xml, then second.xml; first.xml again under another name
    (a link) shows its tab. "Save file as" of second.xml's tab onto first.xml (the overwrite
    question answered) takes the file from the first tab, which keeps its chapters without a
    file; opening first.xml then shows the tab that wrote it, not a second or the stale one."""
    pages = "PgC_ChapsMatroska"
    before = len(tab_bar(s, pages)["tabs"])
    for path, name in ((first, "Premier"), (second, "Second")):
        s.open_through_dialog("SpB_mV_FiBa_Open_Files", path)
        tree_row(s, "TMatroskaTreeView", 1, name)
    s.wait(lambda: len(tab_bar(s, pages)["tabs"]) == before + 2, "a tab for each file")
    link = os.path.join(os.path.dirname(first), "link.xml")
    os.symlink(first, link)
    s.open_through_dialog("SpB_mV_FiBa_Open_Files", link)
    s.wait(lambda: s.dump().get("status") == "Already open; its tab is shown: link.xml", "the word that it is open")
    s.wait(lambda: tab_bar(s, pages)["current"] == before, "the tab of first.xml shown")
    assert len(tab_bar(s, pages)["tabs"]) == before + 2, "a second tab of one file"

    show_tab(s, pages, before + 1)
    focus_tree(s, "TMatroskaTreeView", 1, "Second")
    s.save_file_as(first)
    assert first in s.question("the overwrite question")
    s.answer("Overwrite file")
    s.wait(lambda: s.dump().get("status", "").endswith(
        "This file was also open in another tab: that tab is no longer bound to it."), "the word that the other tab let go")
    s.screenshot("saved-over-another-tab")
    with open(first, encoding="utf-8") as f:
        assert "Second" in f.read()
    texts = tab_texts(s, pages)
    assert texts[before:] == ["New Matroska XML file", "first.xml"], texts

    show_tab(s, pages, before)
    s.open_through_dialog("SpB_mV_FiBa_Open_Files", first)
    s.wait(lambda: s.dump().get("status") == "Already open; its tab is shown: first.xml", "the word that it is open")
    s.wait(lambda: tab_bar(s, pages)["current"] == before + 1, "the tab that wrote first.xml shown")
    assert len(tab_bar(s, pages)["tabs"]) == before + 2, "a second tab of one file"
    assert names(s)[1:] == ["Second"], names(s)


def ogg_road(s, text):
    """In German: the OGG editor's file, written by another program after the tab read it."""
    disc_help.switch_to_german(s)
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    s.click(s.wait_widget("SpB_mV_ChapEditsBa_OGG"))
    s.wait_window("OGG/OGM")
    for _ in range(2):  # the second time it is the tab of the first
        s.click(s.widget("SpB_mV_FiBa_Open_Files"))
        s.wait_focus("fileNameEdit")
        s.type(text)
        s.key("Return")
        tree_row(s, "TFlatTreeView", 2, "Eins")
    s.wait(lambda: s.dump().get("status") == "Bereits geöffnet; sein Tab wird gezeigt: chapters.txt",
           "the German word that it is open")
    assert len(tab_bar(s, "PgC_ChapsOGG")["tabs"]) == 1, "a second tab of the same file"
    with open(text, "w", encoding="utf-8") as f:
        f.write("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Anderes Programm\n")
    asks_and_keeps(s, "TFlatTreeView", 2, "Eins", text, "Abbrechen")
    with open(text, encoding="utf-8") as f:
        assert "Anderes Programm" in f.read()
    overwrite(s, "TFlatTreeView", 2, "Eins", "Datei überschreiben")
    s.wait_file(text, lambda p: "CHAPTER00NAME=Eins" in open(p, encoding="utf-8").read(), "the tab's chapters in the file")


def test(s):
    mkv = e2elib.make_mkv(os.path.join(s.files, "t.mkv"), e2elib.chapters_xml(CHAPTERS), TAGS)
    text = os.path.join(s.files, "chapters.txt")
    with open(text, "w", encoding="utf-8") as f:
        f.write("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Eins\nCHAPTER02=00:01:00.000\nCHAPTER02NAME=Zwei\n")
    s.start(mkv)
    s.wait_wm_active()
    s.wait(lambda: names(s) == ["Edition entry", "One", "Two", "Three"], "the chapters of the start")
    tags_road(s, mkv)
    matroska_road(s, mkv)
    first = os.path.join(s.files, "first.xml")
    second = os.path.join(s.files, "second.xml")
    for path, name in ((first, "Premier"), (second, "Second")):
        with open(path, "w", encoding="utf-8") as f:
            f.write(e2elib.chapters_xml([(name, "00:00:00.000")]))
    save_as_road(s, first, second)
    ogg_road(s, text)
    e2elib.expect_no_english_words(s, data=(mkv, text, s.files, "t.mkv", "chapters.txt", "first.xml", "second.xml"))


if __name__ == "__main__":
    e2elib.main(test, screen="1366x768")
