"""A typo in a UID field of the Matroska editor keeps the UID, at 1366x768. t.mkv holds the chapters
Begin, Middle, End (ChapterUID 101, 102, 103) in edition 1001 and a tag that targets Middle. In the
chapter UID field of Middle "102x" and Tab: the box "Invalid UID"; Escape, the title bar's close
button and "Keep the previous UID" each put 102 back. The same typo in the edition's UID field
keeps 1001. Only "A new UID will be generate." gives End a new UID. Shift+S saves, and mkvextract
finds Middle with 102 (the tag still targets a chapter) and edition 1001. Then, in German after a
switch at run time, the box in German keeps the UID too."""
import os

import command_line_files
import disc_help
import e2elib

CHAPTERS = ('<?xml version="1.0"?><Chapters><EditionEntry><EditionUID>1001</EditionUID>'
            + "".join(f"<ChapterAtom><ChapterUID>{uid}</ChapterUID><ChapterTimeStart>00:00:0{i}.000</ChapterTimeStart>"
                      f"<ChapterDisplay><ChapterString>{name}</ChapterString><ChapterLanguage>eng</ChapterLanguage>"
                      "</ChapterDisplay></ChapterAtom>"
                      for i, (name, uid) in enumerate((("Begin", 101), ("Middle", 102), ("End", 103))))
            + "</EditionEntry></Chapters>")
TAGS = ('<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>30</TargetTypeValue><ChapterUID>102</ChapterUID>'
        "</Targets><Simple><Name>TITLE</Name><String>The middle part</String></Simple></Tag></Tags>")
CHAPTER_UID = "LaE_ChapSet_Matroska_Chapter_UID"
EDITION_UID = "LaE_mV_XML_Edition_UID"


def names(s):
    return [r["texts"][1] for r in s.rows_of_class("TMatroskaTreeView")]


def choose(s, name):
    """Clicks the tree row of an edition or chapter; its fields show it."""
    s.click(s.wait(lambda: next((r for r in s.rows_of_class("TMatroskaTreeView") if r["texts"][1] == name), None),
                   f"{name} in the tree"))


def typo(s, field, uid, way, title, kept, button_texts):
    """Types x after the UID in the field and leaves it with Tab: the box asks; `way` closes it.
    Answers the UID the field holds afterwards."""
    s.click(s.wait_widget(field, check=lambda w: w["text"] == uid))
    s.wait_focus(field)
    s.key("End")
    s.type("x")
    s.wait_widget(field, check=lambda w: w["text"] == uid + "x")
    s.key("Tab")
    text = s.question("the UID question")
    box = next(iter(s.widgets(cls="QMessageBox")))
    assert box.get("title") == title, box
    buttons = [b["text"] for b in s.widgets(cls="QPushButton") if b["text"] in button_texts]
    assert sorted(buttons) == sorted(button_texts), buttons
    s.screenshot(f"uid-{way.replace(' ', '-').replace('.', '')}")
    s.answer(way)
    if kept:
        s.wait_widget(field, check=lambda w: w["text"] == uid, what=f"{uid} back after {way}")
        return uid
    w = s.wait_widget(field, check=lambda w: w["text"] not in (uid, uid + "x") and w["text"].isdigit(),
                      what="a new UID")
    return w["text"]


def chapter_uids(mkv):
    root = e2elib.extracted_xml(mkv, "chapters")
    return {a.findtext("ChapterDisplay/ChapterString"): a.findtext("ChapterUID") for a in root.iter("ChapterAtom")}


def test(s):
    mkv = e2elib.make_mkv(os.path.join(s.files, "t.mkv"), CHAPTERS, TAGS)
    s.start(mkv)
    s.wait_wm_active()
    s.wait(lambda: names(s) == ["Edition entry", "Begin", "Middle", "End"], "the chapters of the start")
    keep, new = "Keep the previous UID", "A new UID will be generate."
    choose(s, "Middle")
    for way in ("Escape", "title", keep):
        typo(s, CHAPTER_UID, "102", way, "Invalid UID", True, [keep, new])
    choose(s, "Edition entry")
    typo(s, EDITION_UID, "1001", "Escape", "Invalid UID", True, [keep, new])
    choose(s, "End")
    renewed = typo(s, CHAPTER_UID, "103", new, "Invalid UID", False, [keep, new])

    choose(s, "Middle")
    s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "the focus in the tree")
    s.key("shift+s")
    s.wait(lambda: s.dump().get("status") == "The chapters were saved successfully in the Matroska file.", "the save")
    uids = chapter_uids(mkv)
    assert uids == {"Begin": "101", "Middle": "102", "End": renewed}, uids
    assert e2elib.edition_uids(mkv) == ["1001"], e2elib.edition_uids(mkv)
    tag = e2elib.extracted_xml(mkv, "tags").find("Tag/Targets/ChapterUID")
    assert tag is not None and tag.text in uids.values(), "the tag targets no chapter"

    disc_help.switch_to_german(s)
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    choose(s, "Middle")
    german_keep = command_line_files.own_text(keep, "ger")
    german_new = disc_help.table("dialogs", "ger")[20]
    typo(s, CHAPTER_UID, "102", "Escape", disc_help.table("dialogs", "ger")[17], True, [german_keep, german_new])
    e2elib.expect_no_english_words(s, data=(mkv, s.files, "t.mkv"))


if __name__ == "__main__":
    e2elib.main(test, screen="1366x768")
