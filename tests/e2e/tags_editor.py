"""Tags editor: open an MKV's tags, change a value, add a SimpleTag, save into a copy;
mkvextract shows exactly those edits and nothing twice."""
import os
import shutil

import e2elib

TAGS = ('<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>'
        "<Simple><Name>TITLE</Name><String>Old title</String></Simple>"
        "<Simple><Name>ARTIST</Name><String>Someone</String></Simple></Tag></Tags>")


def rows(s):
    t = next((w for w in s.dump()["widgets"] if w["class"] == "TTagsTreeView"), None)
    return t["rows"] if t else []


def test(s):
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), tags_xml=TAGS)
    copy = os.path.join(s.files, "copy.mkv")
    shutil.copyfile(movie, copy)
    before = e2elib.extracted_tags(movie)
    assert before and before[0][1] == [("TITLE", "Old title"), ("ARTIST", "Someone")], before

    s.start()
    s.click(s.wait_widget("SpB_Sidebar_Matroska"))
    s.click(s.wait_widget("SpB_MToolBar_Tags"))
    s.wait_window("Matroska Tags")
    s.click(s.wait_widget("SpB_MT_FiBa_OpenFiles"))
    s.wait_focus("fileNameEdit")
    s.type(movie)
    s.key("Return")
    title = s.wait(lambda: next((r for r in rows(s) if r["texts"][2] == "TITLE"), None), "the TITLE tag")

    # Change the value in the value field.
    s.click(title)
    value = s.wait_widget("LaE_MT_Edit_TagSimpleTag_StringBinary", check=lambda w: w["text"] == "Old title")
    s.click(value)
    s.wait_focus("LaE_MT_Edit_TagSimpleTag_StringBinary")
    s.key("ctrl+a")
    s.type("New title")
    s.key("Escape")
    s.wait(lambda: any(r["texts"][2:4] == ["TITLE", "New title"] for r in rows(s)), "the new value in the tree")
    s.wait(lambda: s.dump().get("focusClass") == "TTagsTreeView", "focus back in the tree")

    # "Add SimpleTag Last" is E in the tree; the new tag is named in the name list, filled in
    # the value field.
    count = len(rows(s))
    s.key("e")
    s.wait(lambda: len(rows(s)) == count + 1, "a new SimpleTag row")
    s.wait_widget("LaE_MT_Edit_TagSimpleTag_StringBinary", check=lambda w: w["text"] == "")
    s.click(s.widget("CoB_MT_Edit_TagSimpleTag_Name"))  # an editable list: the click types
    s.wait_focus("CoB_MT_Edit_TagSimpleTag_Name")
    s.key("ctrl+a")
    s.type("COMMENT")
    s.key("Escape")
    s.wait(lambda: any(r["texts"][2] == "COMMENT" for r in rows(s)), "the new name in the tree")
    s.click(s.widget("LaE_MT_Edit_TagSimpleTag_StringBinary"))
    s.wait_focus("LaE_MT_Edit_TagSimpleTag_StringBinary")
    s.type("Added by hand")
    s.key("Escape")
    s.wait(lambda: any(r["texts"][2:4] == ["COMMENT", "Added by hand"] for r in rows(s)), "the new SimpleTag")

    # "Save File As" is S in the tree; the dialog takes the copy.
    s.wait(lambda: s.dump().get("focusClass") == "TTagsTreeView", "focus back in the tree")
    s.key("s")
    s.wait_focus("fileNameEdit")
    s.key("ctrl+a")
    s.type(copy)
    s.key("Return")

    expected = [(before[0][0], [("TITLE", "New title"), ("ARTIST", "Someone"), ("COMMENT", "Added by hand")])]
    expected += before[1:]
    seen = []

    def saved():
        seen[:] = e2elib.extracted_tags(copy)
        return seen == expected
    try:
        s.wait(saved, "mkvextract to show the edited tags")
    except e2elib.E2EFailure as e:
        raise e2elib.E2EFailure(f"{e}\nexpected {expected}\nseen {seen}")
    assert e2elib.extracted_tags(movie) == before, "the opened file changed"


if __name__ == "__main__":
    e2elib.main(test)
