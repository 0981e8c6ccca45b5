"""The question at the end of the program with one MKV changed in two editors: its chapters in the
Matroska editor and its tags in the tags editor. The question names the editor of each tab, in
English and after a switch to German at run time; Escape and the title bar's close button keep the
program with its changes (the answer that changes nothing), and Discard ends it."""
import os

import disc_help
import e2elib

CHAPTERS = [("One", "00:00:00.000"), ("Two", "00:00:00.500")]
TAGS = ('<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>'
        "<Simple><Name>TITLE</Name><String>Road</String></Simple></Tag></Tags>")


def question(s):
    """The text of the open question (its label), once the window manager has made it active."""
    s.wait_box_active("the question at the end")
    return s.wait_widget("qt_msgbox_label")["text"]


def ask_and_keep(s, close, lines):
    """Alt+F4 on the window asks; the question lists lines; close (a key, or "title" for the title
    bar's close button) closes it and the window stays with its tabs."""
    s.wait(lambda: "Morvane" in s.dump().get("active", "") and not s.widgets(cls="QMessageBox"),
           "the window without a question")
    s.close_window()
    text = question(s)
    for line in lines:
        assert "\n    " + line in text.replace("\r\n", "\n"), (line, text)
    if close == "title":
        s.click_title_close()
    else:
        s.key(close)
    s.wait(lambda: not s.widgets(cls="QMessageBox"), f"{close} to close the question")
    assert s.widget("StB_mrv"), "the window went"


def test(s):
    road = e2elib.make_mkv(os.path.join(s.files, "road.mkv"), e2elib.chapters_xml(CHAPTERS), TAGS)
    program = s.start(road)
    s.wait_wm_active()

    # The chapters: a chapter added in the Matroska editor.
    tree = s.wait(lambda: next((w for w in s.widgets(cls="TMatroskaTreeView") if len(w["rows"]) == 3), None),
                  "the file's chapters in the tree")
    s.click(tree["rows"][1])
    s.click(s.wait_widget("SpB_mV_CtrlBa_XML_Chap_addFirst"))
    s.wait(lambda: any(len(w["rows"]) == 4 for w in s.widgets(cls="TMatroskaTreeView")), "the added chapter")

    # The tags: the same file in the tags editor, a SimpleTag added ("E" in its tree). The start
    # read its tags there already, so the open only shows that tab: its word on the status line
    # says the dialog has gone. Rows seen before that word were the start's, and a click on them
    # while the dialog still stood (a busy machine) went to the dialog: the focus stayed away.
    s.open_tags_editor()
    s.open_through_dialog("SpB_MT_FiBa_OpenFiles", road)
    s.wait(lambda: s.dump().get("status") == "Already open; its tab is shown: road.mkv", "the word that it is open")
    s.wait(lambda: "Matroska Tags" in s.dump().get("active", "") and not s.widget("fileNameEdit"),
           "the window active again without the dialog")
    title = s.wait(lambda: next((r for r in s.rows_of_class("TTagsTreeView") if r["texts"][2] == "TITLE"), None),
                   "the TITLE tag")
    s.click(title)
    s.wait(lambda: s.dump().get("focusClass") == "TTagsTreeView", "the focus in the tags tree")
    count = len(s.rows_of_class("TTagsTreeView"))
    s.key("e")
    s.wait(lambda: len(s.rows_of_class("TTagsTreeView")) == count + 1, "a new SimpleTag row")

    ask_and_keep(s, "Escape", ["road.mkv (Matroska)", "road.mkv (Matroska Tags)"])
    disc_help.switch_to_german(s)
    ask_and_keep(s, "title", ["road.mkv (Matroska)", "road.mkv (Matroska-Tags)"])

    # Discard ends the program.
    s.close_window()
    question(s)
    s.click(s.wait_button("Verwerfen"))
    assert s.wait_exit(program) == 0


if __name__ == "__main__":
    e2elib.main(test)
