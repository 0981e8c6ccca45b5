"""Tags editor: open an MKV's tags (a SimpleTag nested in another, tag languages, nested ones with
an empty language beside a legacy code, an empty legacy code alone and no language at all, which
mkvmerge keeps as written, and five levels of nesting whose parents hold no value of their own,
as mkvmerge writes them), change a value,
add a SimpleTag, save into a copy: the copy holds tags, so "Save file as" asks first, naming the
file and what it holds; Escape and the title bar's close button keep the copy byte for byte;
"Replace tags" writes, and the whole mkvextract output of the copy is that of a file made from
the expected tags, so nothing is dropped, changed or written twice. Then the tab emptied, by
Delete on each "Tag" and then on "Tags": Ctrl+S and Shift+S write nothing and say why, in English
and in German."""
import json
import os
import shutil
import subprocess
import xml.etree.ElementTree as ET

import disc_help
import e2elib

TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "texts")


def own_text(english, language):
    with open(os.path.join(TEXTS, "own_components.json"), encoding="utf-8") as f:
        return dict(json.load(f)["rows"])[english] if language == "ger" else english


TAGS = ('<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>'
        "<Simple><Name>TITLE</Name><String>Old title</String><TagLanguage>eng</TagLanguage></Simple>"
        "<Simple><Name>ARTIST</Name><String>Someone</String>"
        "<Simple><Name>SORT_WITH</Name><String>One, Some</String><TagLanguage>ger</TagLanguage>"
        "<TagLanguageIETF>de</TagLanguageIETF></Simple>"
        "<Simple><Name>LABEL</Name><String>Kept</String><TagLanguage>ger</TagLanguage>"
        "<TagLanguageIETF></TagLanguageIETF></Simple>"
        "<Simple><Name>URL</Name><String>Kept too</String><TagLanguage></TagLanguage></Simple>"
        "</Simple></Tag>"
        # Parents without a String or Binary: read, shown and saved without a value.
        "<Tag><Targets><TargetTypeValue>30</TargetTypeValue></Targets>"
        "<Simple><Name>PART</Name><TagLanguage>ger</TagLanguage>"
        "<Simple><Name>SIDE</Name>"
        "<Simple><Name>COVER</Name><Binary format=\"hex\">0a0b</Binary>"
        "<Simple><Name>TRACKS</Name>"
        "<Simple><Name>SUBTITLE</Name><String>Fifth level</String></Simple>"
        "</Simple></Simple></Simple></Simple></Tag></Tags>")


def expected_tags(extracted):
    """The file's whole tags as mkvextract wrote them, with the edits the test makes: the new
    title, and a COMMENT as the last SimpleTag of the first tag; nothing else changed, no value
    given to a SimpleTag that had none."""
    root = ET.fromstring(extracted.lstrip("\ufeff").encode())
    first = root.find("Tag")
    title = next(t for t in first.findall("Simple") if t.findtext("Name") == "TITLE")
    title.find("String").text = "New title"
    added = ET.SubElement(first, "Simple")
    ET.SubElement(added, "Name").text = "COMMENT"
    ET.SubElement(added, "String").text = "Added by hand"
    # The languages of nested SimpleTags stay as mkvmerge keeps them: as written.
    return '<?xml version="1.0"?>\n' + ET.tostring(root, encoding="unicode")


def extracted_text(mkv):
    p = subprocess.run(["mkvextract", mkv, "tags", "-"], capture_output=True, text=True)
    return p.stdout if p.returncode == 0 else ""


def rows(s):
    t = next((w for w in s.dump()["widgets"] if w["class"] == "TTagsTreeView"), None)
    return t["rows"] if t else []


def test(s):
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), tags_xml=TAGS)
    copy = os.path.join(s.files, "copy.mkv")
    shutil.copyfile(movie, copy)
    before = extracted_text(movie)
    assert "SORT_WITH" in before and "<TagLanguage>ger</TagLanguage>" in before, before
    assert "<TagLanguageIETF></TagLanguageIETF>" in before and "<TagLanguage></TagLanguage>" in before, before
    assert "<Name>SIDE</Name>\n" in before and "Fifth level" in before, before
    # The oracle: a copy of the file whose tags mkvpropedit replaced by the expected ones, as
    # mkvextract writes them.
    oracle = os.path.join(s.files, "expected.mkv")
    shutil.copyfile(movie, oracle)
    with open(oracle + ".tags.xml", "w", encoding="utf-8") as f:
        f.write(expected_tags(before))
    e2elib.run_tool(["mkvpropedit", "-q", oracle, "--tags", "all:" + oracle + ".tags.xml"])
    expected = extracted_text(oracle)
    assert "Added by hand" in expected and "SORT_WITH" in expected, expected

    s.start()
    s.open_tags_editor()
    s.open_through_dialog("SpB_MT_FiBa_OpenFiles", movie)
    title = s.wait(lambda: next((r for r in rows(s) if r["texts"][2] == "TITLE"), None), "the TITLE tag")
    s.wait(lambda: next((r for r in rows(s) if r["texts"][2] == "PART"), None), "the PART tag without a value")
    s.screenshot("opened")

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
    # The tree is taller than its view, which shows only some rows: the new one by its index.
    assert not any(r["texts"][0] == "1.1.4" for r in rows(s))
    s.key("e")
    s.wait(lambda: any(r["texts"][0] == "1.1.4" for r in rows(s)), "a new SimpleTag row")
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

    # "Save File As" is S in the tree; the dialog takes the copy, which holds tags: asked first.
    e2elib.save_as_asks(s, "TTagsTreeView", copy, "the question before the copy's tags are replaced",
                        f"This Matroska file already holds tags:\n{copy}\nTag elements: ", "Replace tags", "replace-tags")

    seen = []

    def saved():
        seen[:] = [extracted_text(copy)]
        return seen[0] == expected
    try:
        s.wait(saved, "mkvextract to show the edited tags")
    except e2elib.E2EFailure as e:
        raise e2elib.E2EFailure(f"{e}\nexpected:\n{expected}\nseen:\n{seen[0] if seen else ''}")
    assert extracted_text(movie) == before, "the opened file changed"
    emptied_tab_saves_nothing(s, copy, expected)


def emptied_tab_saves_nothing(s, copy, expected):
    """The tab emptied of its tags, first row by row (Delete on each "Tag", its "Tags" left), then
    by Delete on "Tags": Ctrl+S and Shift+S write nothing and the status line says why, in English
    and after a switch to German; the file keeps its tags (an empty "Tags" written into it would
    have removed them all)."""
    # The dump holds only the rows in view, and the tree is taller than its view: a deletion
    # shows as other rows, not always fewer.
    def delete(row, what):
        before = [r["texts"] for r in rows(s)]
        s.click(row)
        s.wait(lambda: s.dump().get("focusClass") == "TTagsTreeView", "the focus in the tree")
        s.key("Delete")
        s.wait(lambda: [r["texts"] for r in rows(s)] != before, what)

    def tag_rows():
        return [r for r in rows(s) if r["texts"][1] == "Tag"]
    while tag_rows():
        delete(tag_rows()[0], "a Tag row to go")
    assert [r["texts"][1] for r in rows(s)] == ["Tags"], [r["texts"] for r in rows(s)]
    says_why(s, "eng", "rows")
    disc_help.switch_to_german(s)
    s.click(s.wait_widget("SpB_Sidebar_Matroska"))
    s.click(s.wait_widget("SpB_MToolBar_Tags"))
    s.wait_window("Matroska-Tags")
    says_why(s, "ger", "rows")
    delete(rows(s)[0], "the tab emptied")
    assert not rows(s), rows(s)
    says_why(s, "ger", "root")
    assert extracted_text(copy) == expected, "the file lost its tags"


def says_why(s, language, how):
    """Ctrl+S and Shift+S in the tree save nothing; the status line says why."""
    tree = s.wait(lambda: next(iter(s.widgets(cls="TTagsTreeView")), None), "the emptied tab")
    s.click(tree)
    s.wait(lambda: s.dump().get("focusClass") == "TTagsTreeView", "the focus in the tree")
    said = own_text("Nothing was saved: the tab holds no tags.", language)
    for keys in ("ctrl+s", "shift+s"):
        before = len(e2elib.shown_texts(s))
        s.key(keys)
        s.wait(lambda: any(t == said for _, t in e2elib.shown_texts(s)[before:]) and s.dump().get("status") == said,
               f"the status line to say why {keys} saved nothing ({language}, emptied by {how})")
        s.screenshot(f"emptied-{how}-{keys}-{language}")


if __name__ == "__main__":
    e2elib.main(test)
