"""Linking page, medium linking: the main play file's button over a file of that name the user
keeps beside the linked files (not in their list). The overwrite question names the file; Escape
keeps it byte for byte and the box after it says so; asked again, "Overwrite file" replaces it by
the main play file (the episode's first frames), which mkvmerge reads with a segment of its own.
Then the simple medium linking's save over the chapters file of the main play file's name that
the user keeps: asked alike, Escape keeps it byte for byte and writes nothing; "Overwrite file"
saves (mkvextract reads the editions from the main play file); the next save asks nothing, as the
file is the page's own now."""
import json
import os

import e2elib

QUESTION = "The file already exists."
UNCHANGED = "The file is unchanged."
SIMPLE_DONE = "Simple Matroska Medium-Linking was successfully created."


def box_text(s, what):
    """The text of the one box on the screen, once the window manager has made it active (read
    from one dump: a box that follows another may show beside the closing one for a moment)."""
    def one_active_box():
        widgets = s.dump().get("widgets", [])
        boxes = [w for w in widgets if w.get("class") == "QMessageBox"]
        labels = [w for w in widgets if w.get("name") == "qt_msgbox_label"]
        if len(boxes) != 1 or len(labels) != 1:
            return None
        frame = s.active_frame()
        return labels[0]["text"] if frame and frame["client"][:2] == tuple(boxes[0]["rect"][:2]) else None
    return s.wait(one_active_box, f"{what} to be active").replace("\r\n", "\n")


def close_box(s, key, what):
    """Closes the box on the screen with key; another box may follow at once, so the box is gone
    when no label holds its text."""
    text = s.wait_widget("qt_msgbox_label")["text"]
    s.key(key)
    s.wait(lambda: all(w.get("text") != text for w in s.widgets(name="qt_msgbox_label")), what)


def escape_keeps(s, path, content, shot, what):
    """The overwrite question names path; Escape keeps it as it was, and the box after it says so."""
    text = box_text(s, f"the overwrite question about {what}")
    assert text == QUESTION + "\n" + path, text
    s.screenshot(shot + "question")
    close_box(s, "Escape", f"Escape to close the question about {what}")
    text = box_text(s, f"the box that {what} stayed")
    assert text == QUESTION + "\n" + path + "\n\n" + UNCHANGED, text
    s.screenshot(shot + "kept")
    close_box(s, "Escape", "the box to close")
    with open(path, "rb") as f:
        assert f.read() == content, f"{what} changed"


def read_episodes(s, episodes):
    """The linking page reads the two episodes, picked through the Open dialog as a user picks
    several files; the first one is selected."""
    s.wait_wm_active()
    s.click(s.wait_widget("SpB_Sidebar_Matroska"))
    s.click(s.wait_widget("SpB_MToolBar_Menu"))
    s.click(s.wait_widget("SpB_MT_MenuSourceFiles"))
    s.wait_focus("fileNameEdit")
    s.key("ctrl+a")
    s.type(" ".join(f'"{e}"' for e in episodes))
    s.key("Return")
    s.wait(lambda: not s.widgets(name="fileNameEdit"), "the Open dialog to close")
    s.click(s.wait_widget("SpB_MT_MenuStart", check=lambda w: w["enabled"]))
    s.wait(lambda: s.row_texts("VST_MT_MenuSource", 1)[:2] == ["ep1.mkv", "ep2.mkv"], "the two episodes read")
    s.click(s.wait_row("VST_MT_MenuSource", "ep1.mkv", 1))


def test(s):
    episodes = [e2elib.make_mkv(os.path.join(s.files, f"ep{i}.mkv"), seconds=1) for i in (1, 2)]
    users = os.path.join(s.files, "ep1-menu.mkv")
    mine = bytes((i * 7 + 3) % 256 for i in range(42 * 1024))
    with open(users, "wb") as f:
        f.write(mine)
    users_chapters = os.path.join(s.files, "ep1-menu_chapters.xml")
    my_chapters = "<?xml version=\"1.0\"?>\n<!-- my notes on the chapters, kept by hand -->\n<Chapters/>\n".encode()
    with open(users_chapters, "wb") as f:
        f.write(my_chapters)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write("[Matroska_Menu]\nLinkingMode=mltMediumSimple\nMainMkFile_NameOption=mnoAppend\n"
                "MainMkFile_Name=-menu\n")

    s.start()
    read_episodes(s, episodes)

    # The question names the user's file; Escape keeps it, and the box after it says so.
    s.click(s.wait_widget("SpB_MT_MenuMainMkFile", check=lambda w: w["enabled"]))
    escape_keeps(s, users, mine, "", "the file")

    # Asked again, overwritten: the one-frame main play file with a segment of its own.
    s.click(s.wait_widget("SpB_MT_MenuMainMkFile", check=lambda w: w["enabled"]))
    assert box_text(s, "the overwrite question again") == QUESTION + "\n" + users
    s.click(s.wait_button("Overwrite file"))
    box_text(s, "the box that the main play file was made")
    close_box(s, "Escape", "the box to close")
    info = json.loads(e2elib.run_tool(["mkvmerge", "-J", users]))
    assert info["container"]["recognized"], info
    props = info["container"]["properties"]
    episode = json.loads(e2elib.run_tool(["mkvmerge", "-J", episodes[0]]))["container"]["properties"]
    # The start of the episode only (its first group of frames), in a segment of its own.
    assert props["duration"] < episode["duration"], (props, episode)
    assert len(props["segment_uid"]) == 32 and props["segment_uid"] != episode["segment_uid"], props

    # The simple medium linking's save over the user's chapters file: asked, Escape writes nothing.
    s.click(s.wait_widget("SpB_MT_MenuMedSimple_OK", check=lambda w: w["enabled"]))
    escape_keeps(s, users_chapters, my_chapters, "save-", "the chapters file")
    assert not os.path.exists(os.path.join(s.files, "ep1-menu_tags.xml")), "a tags file was written"
    assert e2elib.edition_uids(users) == [], "the main play file got chapters"

    # Overwritten when asked again: the editions go into the main play file.
    s.click(s.wait_widget("SpB_MT_MenuMedSimple_OK", check=lambda w: w["enabled"]))
    assert box_text(s, "the question of the save again") == QUESTION + "\n" + users_chapters
    s.click(s.wait_button("Overwrite file"))
    assert box_text(s, "the box that the linking was saved") == SIMPLE_DONE
    close_box(s, "Escape", "the box to close")
    with open(users_chapters, "rb") as f:
        assert b"<EditionEntry>" in f.read(), "the chapters file was not written"
    editions = e2elib.edition_uids(users)
    assert len(editions) == 3, editions

    # The page's own file now: saved again without a question.
    s.click(s.wait_widget("SpB_MT_MenuMedSimple_OK", check=lambda w: w["enabled"]))
    assert box_text(s, "the box that the linking was saved again") == SIMPLE_DONE
    s.screenshot("saved-again")
    close_box(s, "Escape", "the box to close")
    assert len(e2elib.edition_uids(users)) == 3


if __name__ == "__main__":
    e2elib.main(test)
