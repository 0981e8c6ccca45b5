"""The multi-MKV page's join over a result the user keeps ("ep1_Final.mkv"), "Overwrite file"
answered each time, in English and in a German start. mkvmerge (the real one, behind a script that
waits for the road's word before it ends) is held while it runs, its result written aside. The
join is stopped with one click on its Stop button with the pointer where it was since the click
that started it (the folder and the question answered by keys), then mkvmerge is killed before it
ends, then it runs on a disk that fills:
each time the user's file is byte for byte as it was, no cut file stands under any name and
nothing is left aside; the kill and the full disk say so in a box that names the reason (mkvmerge's
own words in the window's language, the full disk as such). At last the join runs through and
mkvmerge reads the result: both episodes and a chapter each. Needs a small file system of its own
(root); without one the road is skipped."""
import hashlib
import json
import os
import shutil
import signal
import subprocess

import e2elib
from propedit_full_disk import main_with_own_mounts

TEXTS = {
    "eng_def": {"question": "The file already exists.", "error": "The following error occurred:", "stopped": "MKV file could not be created: Canceled by user",
                "failed": "MKV file could not be created", "killed": "mkvmerge was ended before it finished.",
                "full": 'There is not enough free space on the disk that holds "{}" (',
                "not_made": '"{}" was not made; nothing of it is left.', "unchanged": "The file is unchanged.",
                "made": "MKV file has been successfully created"},
    "ger_def": {"question": "Die Datei existiert bereits.", "error": "Folgender Fehler ist aufgetreten:",
                "stopped": "MKV-Datei konnte nicht erstellt werden: Vom Benutzer abgebrochen",
                "failed": "MKV-Datei konnte nicht erstellt werden",
                "killed": "mkvmerge wurde beendet, bevor es fertig war.",
                "full": 'Auf dem Datenträger mit „{}“ ist nicht genug Platz frei (',
                "not_made": '"{}" wurde nicht erstellt; nichts davon ist übrig.',
                "unchanged": "Die Datei ist unverändert.", "made": "MKV-Datei wurde erfolgreich erstellt"},
}


USERS_SIZE = 300 * 1024


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def sound(path, seconds):
    """A Matroska file of noise: large for its length, so that the disk fills while it is joined."""
    e2elib.run_tool(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"anoisesrc=r=48000:d={seconds}", "-ac", "2",
                     "-c:a", "pcm_s16le", path])
    return path


def episodes(folder, seconds, mine):
    os.makedirs(folder)
    first = sound(os.path.join(folder, "ep1.mkv"), seconds)
    second = os.path.join(folder, "ep2.mkv")
    e2elib.run_tool(["cp", first, second])
    users = os.path.join(folder, "ep1_Final.mkv")
    with open(users, "wb") as f:
        f.write(mine)
    return users


def mkvmerge_of(s):
    """The pid of the mkvmerge the program runs; None while none runs."""
    return next(iter(e2elib.children_named(s.program_procs[-1].pid, "mkvmerge")), None)


def written(folder, users, kept):
    """Bytes mkvmerge has written of the result so far, aside or (a fault) over the user's file."""
    total = 0
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if name.startswith("ep1_Final.mkv.morvane-save-") and os.path.isdir(path):
            total += sum(os.path.getsize(os.path.join(path, f)) for f in os.listdir(path))
    # The user's file is of another size than any join's result.
    if os.path.exists(users) and os.path.getsize(users) != USERS_SIZE:
        total += os.path.getsize(users)
    return total


def held(s, tool, folder, users, kept):
    """The join's mkvmerge, waiting before it ends with the result written aside."""
    merge = tool.held(s, s.program_procs[-1])
    assert written(folder, users, kept) > 1000000, written(folder, users, kept)
    return merge


def start_join(s, t, folder, users):
    """Join, the folder typed into the folder dialog, the question answered "Overwrite file" by
    keys (Return takes the safe answer; the focus goes back to the first button, then Space):
    the pointer stays on the Join button."""
    s.click(s.wait_widget("SpB_MT_MultiMKV_Join"))
    s.wait_focus("fileNameEdit")
    s.key("ctrl+a")
    s.type(folder)
    s.key("Return")
    text = s.question("the overwrite question")
    assert text.startswith(t["question"]) and users in text, text
    s.key("shift+Tab", "space")
    s.wait(lambda: not s.widgets(name="qt_msgbox_label"), "the question to close")


def box_text(s, what):
    s.wait_box_active(what)
    return s.wait_widget("qt_msgbox_label")["text"].replace("\r\n", "\n")


def close_box(s):
    text = s.wait_widget("qt_msgbox_label")["text"]
    s.key("Escape")
    s.wait(lambda: all(w.get("text") != text for w in s.widgets(name="qt_msgbox_label")), "the box to close")


def as_before(folder, users, kept, listed):
    assert sha256(users) == kept, "the user's file changed"
    assert sorted(os.listdir(folder)) == listed, sorted(os.listdir(folder))


def one_round(s, language, disk, tool):
    t = TEXTS[language]
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Morvane]\nLanguage={language}\n[MKVToolNix]\nFolder={tool.folder}\n")
    mine = bytes((i * 13 + 7) % 256 for i in range(USERS_SIZE))
    folder = os.path.join(s.files, language)
    users = episodes(folder, 30, mine)
    kept = sha256(users)
    # What the join plan writes beside the episodes stays; nothing else may.
    listed = sorted(os.listdir(folder) + ["mtxMKVmergeJoin", "mtxOptionsJoin.json"])
    said = []

    s.start()
    s.wait_wm_active()
    s.click(s.wait_widget("SpB_Sidebar_Matroska"))
    s.click(s.wait_widget("SpB_MToolBar_MultiMKV"))

    # Stop: one click where the pointer is, while mkvmerge is held.
    start_join(s, t, folder, users)
    held(s, tool, folder, users, kept)
    s.xdo("click", 1)
    s.wait(lambda: not mkvmerge_of(s), "mkvmerge to end")
    # The run clears what it wrote aside before it says how it ended.
    s.wait(lambda: s.dump().get("status") == t["stopped"], "the stop on the status line")
    as_before(folder, users, kept, listed)
    s.screenshot(f"{language}-stopped")
    assert not s.widgets(name="fileNameEdit"), "the Stop click opened the folder dialog"

    # mkvmerge killed before it ends.
    start_join(s, t, folder, users)
    os.kill(held(s, tool, folder, users, kept), signal.SIGKILL)
    s.wait(lambda: not mkvmerge_of(s), "mkvmerge to end")
    text = box_text(s, "the box that the join failed")
    as_before(folder, users, kept, listed)
    s.screenshot(f"{language}-killed")
    assert text.split("\n\n") == [t["error"], t["failed"], t["killed"], t["not_made"].format(users), t["unchanged"]], text
    close_box(s)
    assert s.dump().get("status") == t["failed"], s.dump().get("status")
    as_before(folder, users, kept, listed)

    # A disk that fills: its own folder of shorter episodes on the small disk.
    small = os.path.join(disk, language)
    small_users = episodes(small, 20, mine)
    small_listed = sorted(os.listdir(small) + ["mtxMKVmergeJoin", "mtxOptionsJoin.json"])
    start_join(s, t, small, small_users)
    tool.release(s, tool.held(s, s.program_procs[-1]))
    text = box_text(s, "the box that the disk is full")
    s.screenshot(f"{language}-full-disk")
    paragraphs = text.split("\n\n")
    assert paragraphs[:2] == [t["error"], t["failed"]], text
    assert paragraphs[-3].startswith(t["full"].format(small_users)), text
    assert paragraphs[-2:] == [t["not_made"].format(small_users), t["unchanged"]], text
    assert len(paragraphs) > 5, text  # mkvmerge's own reason before
    said += paragraphs[2:-3]  # mkvmerge's own words: data
    close_box(s)
    as_before(small, small_users, kept, small_listed)
    shutil.rmtree(small)  # room for the next round's

    # Through: the result replaces the user's file, and mkvmerge reads both episodes in it.
    start_join(s, t, folder, users)
    tool.release(s, tool.held(s, s.program_procs[-1]))
    s.wait(lambda: (s.dump().get("status") or "").startswith(t["made"]), "the join to end")
    s.screenshot(f"{language}-made")
    info = json.loads(e2elib.run_tool(["mkvmerge", "-J", users]))
    seconds = info["container"]["properties"]["duration"] / 1e9
    assert 59 < seconds < 61, seconds
    assert [c["num_entries"] for c in info["chapters"]] == [2], info["chapters"]
    assert sorted(os.listdir(folder)) == listed, sorted(os.listdir(folder))
    proc = s.program_procs[-1]
    s.close_window()
    s.wait_exit(proc)
    return said + [folder, small, users, small_users]


def test(s):
    disk = os.path.join(s.root, "disk")
    os.makedirs(disk)
    e2elib.run_tool(["mount", "-t", "tmpfs", "-o", "size=12m", "tmpfs", disk])
    try:
        said = []
        tool = e2elib.HeldMkvmerge(s)
        for language in ("eng_def", "ger_def"):
            said += one_round(s, language, disk, tool)
        e2elib.expect_no_english_words(s, data=[s.root, disk] + said)
    finally:
        subprocess.run(["umount", "-l", disk], capture_output=True)


if __name__ == "__main__":
    main_with_own_mounts(test)
