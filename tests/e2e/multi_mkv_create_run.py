"""The multi-MKV page's "Create Multi-MKV" runs mkvpropedit as every tool of the window runs. The
MKVToolNix folder of the settings holds a stand-in for mkvpropedit that waits at a gate the road
opens (mkvextract and mkvmerge are the real ones). A film of three chapters read by the page, one
edition of all its segments, Create: while mkvpropedit waits, the status bar names it and the file
with Stop, the parts tree takes a key at once, and the title bar's close asks ("Keep working" keeps
the write). Stop leaves the file byte for byte as it was and says so on the status line, not in an
error box. Create again with the gate open: the box says it was made, and mkvextract finds the
edition and the hidden edition of the segments in the file. In English and in German (no English
word in what the German window shows)."""
import os

import e2elib

TEXTS = {
    "eng": {"working": 'mkvpropedit is working on "film.mkv"', "stopped": "Stopped: ",
            "close": "A run is still going on: mkvpropedit: film.mkv.", "keep": "Keep working",
            "made": "The Multi-MKV file was created successfully."},
    "ger": {"working": 'mkvpropedit arbeitet an "film.mkv"', "stopped": "Abgebrochen: ",
            "close": "Ein Lauf ist noch nicht beendet: mkvpropedit: film.mkv.", "keep": "Weiterarbeiten",
            "made": "Die Multi-MKV-Datei wurde erfolgreich erstellt."},
}


def row_text(s):
    return (s.widget("ToolRunText") or {}).get("text", "")


def held_create(s, tools, texts, shot):
    before = tools.starts("mkvpropedit")
    s.click(s.wait_widget("SpB_MT_MultiMKV_Create"))
    s.wait(lambda: tools.starts("mkvpropedit") > before, "mkvpropedit to start")
    s.wait(lambda: row_text(s) == texts["working"], f"the status bar to say {texts['working']!r}")
    s.wait_widget("ToolRunStop")
    s.screenshot(shot)


def road(s, language):
    texts = TEXTS[language]
    tools = e2elib.GatedTools(s, f"mtx-{language}", ("mkvpropedit",))
    files = os.path.join(s.files, language)
    os.makedirs(files)
    film = e2elib.make_mkv(os.path.join(files, "film.mkv"), e2elib.chapters_xml(
        [("One", "00:00:00.000"), ("Two", "00:00:00.500"), ("Three", "00:00:01.000")]))
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(("[Morvane]\nLanguage=ger_def\n" if language == "ger" else "[Morvane]\n")
                + f"[MKVToolNix]\nFolder={tools.folder}\n")
    original = e2elib.digest(film)
    program = s.start()
    s.wait_wm_active()
    s.click(s.wait_widget("SpB_Sidebar_Matroska"))
    s.click(s.wait_widget("SpB_MToolBar_MultiMKV"))
    s.type_into("LaE_MT_MultiMKV_PathMKV", film)
    s.click(s.wait_widget("SpB_MT_MultiMKVStart"))
    s.wait(lambda: len(s.rows("VST_MT_MultiMKV_Parts")) == 3, "the film's three segments")
    s.click(s.rows("VST_MT_MultiMKV_Parts")[0])
    s.key("ctrl+a")
    s.click(s.wait_widget("SpB_MT_MultiMKVAddEdition"))
    s.wait(lambda: len(s.rows("VST_MT_MultiMKV_Editions")) >= 1, "the edition")

    # Held: the window answers, the close asks and "Keep working" keeps the write.
    held_create(s, tools, texts, f"held-{language}")
    s.click(s.rows("VST_MT_MultiMKV_Parts")[0])
    s.key("Down")
    s.wait(lambda: [r["texts"][0] for r in s.rows("VST_MT_MultiMKV_Parts") if r["selected"]] == ["2"],
           "Down to take effect while mkvpropedit waits")
    s.click_title_close()
    question = s.question("the close question")
    assert question.startswith(texts["close"]), question
    s.screenshot(f"close-question-{language}")
    s.answer(texts["keep"])
    assert program.poll() is None
    s.wait(lambda: row_text(s) == texts["working"], "the write still going after Keep working")

    # Stop: the file as it was, said on the status line.
    s.click(s.wait_widget("ToolRunStop"))
    s.wait(lambda: s.widget("ToolRunText") is None, "the status bar's row to go after Stop")
    s.wait(lambda: s.dump().get("status", "").startswith(texts["stopped"]), "the status line to say it stopped")
    assert not s.widgets(name="qt_msgbox_label"), "a box after the user's Stop"
    assert e2elib.digest(film) == original, "the file changed after Stop"
    s.screenshot(f"stopped-{language}")

    # Through: the files beside it from the stopped run are asked about, then the write.
    tools.open()
    s.click(s.wait_widget("SpB_MT_MultiMKV_Create"))
    s.question("the question about the files beside the film")
    s.key("shift+Tab", "space")
    s.wait_box_active("the box that the file was made")
    text = s.wait_widget("qt_msgbox_label")["text"]
    s.screenshot(f"made-{language}")
    assert texts["made"] in text, text
    assert s.widget("ToolRunText") is None, "the status bar still said mkvpropedit works"
    s.key("Escape")
    chapters = e2elib.run_tool(["mkvextract", film, "chapters", "-"])
    assert chapters.count("<EditionEntry>") == 2, chapters
    assert chapters.count("<EditionFlagHidden>1</EditionFlagHidden>") == 1, chapters
    if language == "ger":
        e2elib.expect_no_english_words(s, data=(film, tools.folder, files, "film.mkv", "mkvpropedit"))
    s.close_window()
    s.wait_exit(program)


def test(s):
    for language in ("eng", "ger"):
        road(s, language)


if __name__ == "__main__":
    e2elib.main(test)
