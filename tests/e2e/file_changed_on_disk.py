"""A file a tab shows, written by another feature or by another program. In English: "Remove
chapters from Matroska files" on the MKV the Matroska editor shows; the status line says that the
tab shows the file as it was. "Open file(s)" of the file asks whether to read it again: "Show the
tab" shows it as it is, "Read again" opens the file as it is now (without chapters) in a new tab,
and the old tab keeps its chapters without the file. In German, the OGG editor's file: another
program saves it, "Save file" asks, and while the question shows the other program saves again;
"Datei überschreiben" keeps that save and says so. The next open offers to read it again, and
the new tab shows the other program's chapters."""
import os

import disc_help
import e2elib
from one_file_one_tab import focus_tree, tab_bar, tree_row

CHAPTERS = [("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")]
SHOWN_AS_IT_WAS = ('"{}" was written while a tab showed it: the tab still shows it as it was read; opening '
                   "the file again offers to read it anew.")


def tab_texts(s, pages):
    return [t["text"] for t in tab_bar(s, pages)["tabs"]]


def menu_item(s, text):
    """An enabled entry of the menu bar or of an open menu, by its text."""
    return s.wait(lambda: next((item for w in s.dump()["widgets"] for item in w.get("items", [])
                                if item["text"].replace("&", "") == text and item["enabled"]), None),
                  f"menu entry {text!r}")


def names(s, cls, column):
    return [r["texts"][column] for r in s.rows_of_class(cls)]


def removed_chapters_road(s, mkv):
    pages = "PgC_ChapsMatroska"
    s.wait(lambda: names(s, "TMatroskaTreeView", 1) == ["Edition entry", "One", "Two", "Three"],
           "the chapters of the start")
    tabs = len(tab_bar(s, pages)["tabs"])
    s.click(menu_item(s, "Matroska"))
    s.click(menu_item(s, "Remove chapters from Matroska files"))
    s.wait_focus("fileNameEdit")
    s.key("ctrl+a")
    s.type(mkv)
    s.key("Return")
    assert s.question("the box of the removal") == "The chapters were successfully removed from the Matroska file."
    s.answer("OK")
    assert e2elib.extracted_chapters(mkv) == [], "mkvpropedit left the chapters"
    s.wait(lambda: s.dump().get("status") == SHOWN_AS_IT_WAS.format(mkv), "the word that the tab shows the file as it was")
    s.screenshot("removed-status")
    assert names(s, "TMatroskaTreeView", 1) == ["Edition entry", "One", "Two", "Three"]

    # Open: asked; the tab is shown as it is.
    s.open_through_dialog("SpB_mV_FiBa_Open_Files", mkv)
    text = s.question("the question whether to read it again")
    assert text.startswith("This file was changed on disk after its tab read it:\n" + mkv), text
    s.screenshot("read-again-question")
    s.answer("Show the tab")
    s.wait(lambda: s.dump().get("status") == "Already open; its tab is shown: t.mkv", "the word that it is open")
    assert len(tab_bar(s, pages)["tabs"]) == tabs

    # Open again: read again, the file as it is in a new tab.
    s.open_through_dialog("SpB_mV_FiBa_Open_Files", mkv)
    s.question("the question whether to read it again")
    s.answer("Read again")
    s.wait(lambda: len(tab_bar(s, pages)["tabs"]) == tabs + 1, "a new tab of the file")
    s.wait(lambda: names(s, "TMatroskaTreeView", 1) == [], "the file as it is, without chapters")
    texts = tab_texts(s, pages)
    assert texts.count("t.mkv") == 1 and "New Matroska XML file" in texts, texts
    s.screenshot("read-again")
    # The open finds the new tab and asks no more.
    s.open_through_dialog("SpB_mV_FiBa_Open_Files", mkv)
    s.wait(lambda: s.dump().get("status") == "Already open; its tab is shown: t.mkv", "the word that it is open")
    assert len(tab_bar(s, pages)["tabs"]) == tabs + 1


def ogg_road(s, text):
    """In German: the other program's second save while the question shows is kept."""
    disc_help.switch_to_german(s)
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    s.click(s.wait_widget("SpB_mV_ChapEditsBa_OGG"))
    s.wait_window("OGG/OGM")
    s.open_through_dialog("SpB_mV_FiBa_Open_Files", text)
    tree_row(s, "TFlatTreeView", 2, "Eins")
    with open(text, "w", encoding="utf-8") as f:
        f.write("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Anderes Programm\n")
    focus_tree(s, "TFlatTreeView", 2, "Eins")
    s.key("shift+s")
    asked = s.question("the question about the changed file")
    assert text in asked, asked
    # While it shows, the other program saves again.
    second = "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Zweite Fassung\n"
    with open(text + ".other", "w", encoding="utf-8") as f:
        f.write(second)
    os.replace(text + ".other", text)
    s.screenshot("second-save-while-asked")
    s.answer("Datei überschreiben")
    said = s.question("the box that the file was not written")
    assert said == f"„{text}“ wurde inzwischen von einem anderen Programm geändert und deshalb nicht geschrieben." \
        or (text in said and "anderen Programm" in said), said
    s.screenshot("not-written")
    s.answer("OK")
    with open(text, encoding="utf-8") as f:
        assert f.read() == second, "the other program's save was replaced"

    s.open_through_dialog("SpB_mV_FiBa_Open_Files", text)
    asked = s.question("the question whether to read it again")
    assert asked.startswith("Diese Datei wurde auf dem Datenträger geändert, nachdem ihr Tab sie gelesen hat:\n" + text), asked
    s.screenshot("read-again-question-german")
    s.answer("Erneut lesen")
    tree_row(s, "TFlatTreeView", 2, "Zweite Fassung")
    assert len(tab_bar(s, "PgC_ChapsOGG")["tabs"]) == 2
    s.screenshot("read-again-german")


def test(s):
    mkv = e2elib.make_mkv(os.path.join(s.files, "t.mkv"), e2elib.chapters_xml(CHAPTERS))
    text = os.path.join(s.files, "chapters.txt")
    with open(text, "w", encoding="utf-8") as f:
        f.write("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Eins\nCHAPTER02=00:01:00.000\nCHAPTER02NAME=Zwei\n")
    s.start(mkv)
    s.wait_wm_active()
    removed_chapters_road(s, mkv)
    ogg_road(s, text)
    e2elib.expect_no_english_words(s, data=(mkv, text, s.files, "t.mkv", "chapters.txt"))


if __name__ == "__main__":
    e2elib.main(test, screen="1366x768")
