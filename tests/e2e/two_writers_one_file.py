"""Two writers of one file in one program: while one writes, the other is refused in words. The
MKVToolNix folder of the settings holds a stand-in mkvpropedit that waits at a gate, one pass of
the gate for each run, and then becomes the real tool (mkvextract and mkvmerge are the real ones).
ep1.mkv, read by the Multi-MKV page with one edition of its segments, is also open in the chapters
editor. The editor's save (Shift+S after a chapter deleted) waits at the gate; meanwhile the
Multi-MKV page's Create on the same file is refused on the status line and starts no tool. Once
the save has gone through, the file holds the editor's chapters only. Then the other way round:
Create waits at the gate, the editor's save of a further edit is refused in words; once through,
the file holds the Multi-MKV editions and not that edit."""
import os

import e2elib

REFUSED = 'mkvpropedit is still working on "ep1.mkv": nothing else is started on it until it has ended or is stopped.'
WORKING = 'mkvpropedit is working on "ep1.mkv"'
MADE = "The Multi-MKV file was created successfully."


def row_text(s):
    return (s.widget("ToolRunText") or {}).get("text", "")


def tree(s):
    return next(iter(s.widgets(cls="TMatroskaTreeView")), None)


def tree_rows(s):
    return (tree(s) or {}).get("rows", [])


def status(s):
    return s.dump().get("status", "")


def read_on_page(s, film, parts):
    """The Multi-MKV page reads film and makes one edition of all its segments."""
    s.click(s.wait_widget("SpB_Sidebar_Matroska"))
    s.click(s.wait_widget("SpB_MToolBar_MultiMKV"))
    if not s.wait_widget("SpB_MT_MultiMKVStart")["enabled"]:
        s.click(s.wait_widget("SpB_MT_MultiMKVReset"))
    s.type_into("LaE_MT_MultiMKV_PathMKV", film)
    s.click(s.wait_widget("SpB_MT_MultiMKVStart", check=lambda w: w["enabled"]))
    s.wait(lambda: len(s.rows("VST_MT_MultiMKV_Parts")) == parts, f"the film's {parts} segments")
    s.click(s.rows("VST_MT_MultiMKV_Parts")[0])
    s.key("ctrl+a")
    s.click(s.wait_widget("SpB_MT_MultiMKVAddEdition"))
    s.wait(lambda: len(s.rows("VST_MT_MultiMKV_Editions")) >= 1, "the edition")


def to_editor(s, rows):
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    s.wait(lambda: len(tree_rows(s)) == rows, "the editor's chapters")
    s.click(tree_rows(s)[0])
    s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "the focus on the chapter tree")


def delete_last_and_save(s, rows):
    """In the editor's tree: End, Delete, Shift+S."""
    s.key("End")
    s.key("Delete")
    s.wait(lambda: len(tree_rows(s)) == rows - 1, "the chapter deleted")
    s.key("shift+s")


def test(s):
    # mkvpropedit waits at the gate, one pass of it for each run.
    tools = e2elib.GatedTools(s, "mtx", ("mkvpropedit",), once=True)
    film = e2elib.make_mkv(os.path.join(s.files, "ep1.mkv"), e2elib.chapters_xml(
        [("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")]))
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Morvane]\n[MKVToolNix]\nFolder={tools.folder}\n")
    program = s.start(film)
    s.wait_wm_active()
    s.wait(lambda: len(tree_rows(s)) == 4, "the file's chapters in the editor")
    read_on_page(s, film, 3)

    # The editor writes; Create is refused and starts nothing.
    to_editor(s, 4)
    before = tools.starts("mkvpropedit")
    delete_last_and_save(s, 4)
    s.wait(lambda: tools.starts("mkvpropedit") > before, "the editor's mkvpropedit to start")
    s.wait(lambda: row_text(s) == WORKING, "the status bar to name the save")
    s.click(s.wait_widget("SpB_Sidebar_Matroska"))
    s.click(s.wait_widget("SpB_MT_MultiMKV_Create", check=lambda w: w["enabled"]))
    s.wait(lambda: status(s) == REFUSED, "Create to be refused in words")
    s.screenshot("create-refused")
    assert tools.starts("mkvpropedit") == before + 1, "Create started mkvpropedit while the save wrote"
    assert not s.widgets(cls="QMessageBox"), "a box after the refused Create"
    tools.open()
    s.wait(lambda: s.widget("ToolRunText") is None, "the save to end")
    assert [n for n, _ in e2elib.extracted_chapters(film)] == ["One", "Two"], e2elib.extracted_chapters(film)
    assert len(e2elib.edition_uids(film)) == 1, "the refused Create wrote its editions"
    assert not os.path.exists(os.path.join(s.files, "chapters.xml")), "the refused Create wrote beside the file"
    saved = e2elib.digest(film)

    # The other way round: Create writes; the editor's save is refused.
    read_on_page(s, film, 2)
    before = tools.starts("mkvpropedit")
    s.click(s.wait_widget("SpB_MT_MultiMKV_Create", check=lambda w: w["enabled"]))
    s.wait(lambda: tools.starts("mkvpropedit") > before, "Create's mkvpropedit to start")
    s.wait(lambda: row_text(s) == WORKING, "the status bar to name Create")
    to_editor(s, 3)
    delete_last_and_save(s, 3)
    s.wait(lambda: status(s) == REFUSED, "the save to be refused in words")
    s.screenshot("save-refused")
    assert tools.starts("mkvpropedit") == before + 1, "the save started mkvpropedit while Create wrote"
    assert e2elib.digest(film) == saved, "the file changed while both waited"
    tools.open()
    s.wait_box_active("the box that the file was made")
    text = s.wait_widget("qt_msgbox_label")["text"]
    s.screenshot("made")
    assert MADE in text, text
    s.key("Escape")
    chapters = e2elib.run_tool(["mkvextract", film, "chapters", "-"])
    assert chapters.count("<EditionEntry>") == 2, chapters
    assert chapters.count("<EditionFlagHidden>1</EditionFlagHidden>") == 1, chapters
    assert chapters.count("<ChapterString>Two</ChapterString>") >= 1, "the refused save's edit reached the file"
    assert "Three" not in chapters, chapters
    assert program.poll() is None


if __name__ == "__main__":
    e2elib.main(test)
