"""Linking page, medium linking, on a full disk: the main play file's button over a file of that
name the user keeps beside the linked files, "Overwrite file" while their disk is full. mkvmerge
writes the main play file aside, beside it, and fails: the box says in words that the disk is
full, that the main play file was not made and nothing of it is left, and that the file is
unchanged; the user's file is byte for byte as it was and nothing lies beside it. With room
again the button makes the main play file without asking again (the user said yes), and
mkvmerge reads it. Once in English, once in a German start, where no shown text holds a word
that only the English texts have (mkvmerge's own words, in German too, are data). Needs a small
file system of its own (root); without one the road is skipped."""
import json
import os
import subprocess

import e2elib
from linking_main_file import read_episodes
from propedit_full_disk import fill, main_with_own_mounts

TEXTS = {
    "eng_def": {"question": "The file already exists.", "overwrite": "Overwrite file", "unchanged": "The file is unchanged.",
                "made": "The Matroska main play file was created successfully.",
                "full": 'There is not enough free space on the disk that holds "{}" (',
                "not_made": 'The main play file "{}" was not made; nothing of it is left.'},
    "ger_def": {"question": "Die Datei existiert bereits.", "overwrite": "Datei überschreiben",
                "unchanged": "Die Datei ist unverändert.",
                "made": "Die Matroska-Haupt-Wiedergabedatei wurde erfolgreich erstellt.",
                "full": 'Auf dem Datenträger mit „{}“ ist nicht genug Platz frei (',
                "not_made": 'Die Haupt-Abspieldatei "{}" wurde nicht erstellt; von ihr ist nichts übrig.'},
}


def box_text(s, what):
    s.wait_box_active(what)
    return s.wait_widget("qt_msgbox_label")["text"].replace("\r\n", "\n")


def close_box(s, what):
    text = s.wait_widget("qt_msgbox_label")["text"]
    s.key("Escape")
    s.wait(lambda: all(w.get("text") != text for w in s.widgets(name="qt_msgbox_label")), what)


def content(path):
    with open(path, "rb") as f:
        return f.read()


def one_round(s, language, folder, episodes, users, mine):
    t = TEXTS[language]
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Morvane]\nLanguage={language}\n[Matroska_Menu]\nLinkingMode=mltMediumSimple\n"
                "MainMkFile_NameOption=mnoAppend\nMainMkFile_Name=-menu\n")
    s.start()
    read_episodes(s, episodes)

    # The disk is full: asked, "Overwrite file", and mkvmerge finds no room.
    fill(folder)
    listed = sorted(os.listdir(folder))
    s.click(s.wait_widget("SpB_MT_MenuMainMkFile", check=lambda w: w["enabled"]))
    assert box_text(s, "the overwrite question") == t["question"] + "\n" + users
    s.click(s.wait_button(t["overwrite"]))
    text = box_text(s, "the box that the main play file was not made")
    s.screenshot(f"{language}-full-disk")
    paragraphs = text.split("\n\n")
    assert paragraphs[-3].startswith(t["full"].format(users)), text
    assert paragraphs[-2:] == [t["not_made"].format(users), t["unchanged"]], text
    close_box(s, "the box to close")
    assert content(users) == mine, "the user's file changed"
    assert sorted(os.listdir(folder)) == listed, sorted(os.listdir(folder))

    # Room again: made without a second question, and mkvmerge reads it.
    os.remove(os.path.join(folder, "filler"))
    s.click(s.wait_widget("SpB_MT_MenuMainMkFile", check=lambda w: w["enabled"]))
    assert box_text(s, "the box that the main play file was made") == t["made"]
    s.screenshot(f"{language}-made")
    close_box(s, "the box to close")
    info = json.loads(e2elib.run_tool(["mkvmerge", "-J", users]))
    assert info["container"]["recognized"] and len(info["container"]["properties"]["segment_uid"]) == 32, info
    proc = s.program_procs[-1]
    s.close_window()
    s.wait_exit(proc)
    # mkvmerge's words are data: in German they come in its own German.
    return paragraphs[:-3]


def test(s):
    disk = os.path.join(s.root, "disk")
    os.makedirs(disk)
    e2elib.run_tool(["mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", disk])
    try:
        said = []
        for language in ("eng_def", "ger_def"):
            folder = os.path.join(disk, language)
            os.makedirs(folder)
            episodes = [e2elib.make_mkv(os.path.join(folder, f"ep{i}.mkv"), seconds=1) for i in (1, 2)]
            os.remove(os.path.join(folder, "raw.mkv"))
            users = os.path.join(folder, "ep1-menu.mkv")
            mine = bytes((i * 7 + 3) % 256 for i in range(42 * 1024))
            with open(users, "wb") as f:
                f.write(mine)
            said += one_round(s, language, folder, episodes, users, mine) + [users]
        e2elib.expect_no_english_words(s, data=[s.root, disk] + said)
    finally:
        subprocess.run(["umount", "-l", disk], capture_output=True)


if __name__ == "__main__":
    main_with_own_mounts(test)
