"""Blu-ray page, multi-edition run on a small BDMV, the MKV beside the work folder and "delete the
work folder after a good run" on (eac3to and tsMuxeR are the fake tool; mkvmerge is the real
one, behind a script that holds the mux until the road lets it go on). While mkvmerge muxes, the
user adds a comment to the program's chapters.xml and copies a subtitle into the work folder.
The run ends "OK" with the MKV; the work folder stays with the user's two files byte for byte,
the program's own files gone, and the log says so, naming them. A new start in German: merging
again asks about the two in German, "Dateien entfernen" lets the run go on, and a subtitle copied
in during the German mux keeps the folder, said in German."""
import os
import signal

import bluray_page
import disc_mux_aside
import disc_work_folder_user_files as user_files
import e2elib
from disc_work_folder_user_files import SUBTITLE, logged, sums, write, write_settings

TEXTS = {
    "eng_def": {"unnamed": "Use standard edition name"},
    "ger_def": {"overwrite": "Datei überschreiben", "unnamed": "Standard-Editionsnamen verwenden"},
}
for language, texts in TEXTS.items():
    texts.update(user_files.TEXTS[language])
PLAYLISTS = ("00800", "00802")


def write_config(s, tools, mkvtoolnix, language):
    write_settings(s, language, "SaveMKV2TempDir=0\nDeleteTempFolder=btTrue\n",
                   f"[eac3to]\nFolder={tools}\n[tsMuxeR]\nFolder={tools}\n[BD2mkv]\nBDEditMode=demMulti\n"
                   f"mplsIdentify_directly=0\nMinFreeSpace=0\n[MKVToolNix]\nFolder={mkvtoolnix}\n")


def work_folder(target):
    """The playlist's work folder: the one that carries the marker."""
    return next((os.path.join(target, d) for d in os.listdir(target)
                 if os.path.exists(os.path.join(target, d, ".morvane-work-folder"))), None)


def merge(s, disc, target, language, work=None, users=()):
    """Start, both playlists ticked, merged; asked (by name) about the user's files of an earlier
    run when there are some, and they are removed."""
    e2elib.start_disc_run(s, "BD", disc, target)
    s.wait(lambda: sorted(r["texts"][0][:5] for r in s.rows("VST_D2m_BD")) == sorted(PLAYLISTS),
           "the two playlists in the tree")
    for number in PLAYLISTS:
        s.tick(bluray_page.playlist_row(s, number))
    bluray_page.press_merge(s, language)
    if users:
        text = s.question("the question about the user's files").replace("\r\n", "\n")
        assert text.startswith(TEXTS[language]["question"].format(work)), text
        assert text.split("\n\n")[1].split("\n") == list(users), text
        s.screenshot(f"{language[:3]}-question")
        s.answer(TEXTS[language]["remove"])
    s.wait(lambda: len(s.rows("VST_D2m_BD")) > 2 and s.widget("VST_D2m_BD")["enabled"]
           and not s.widget("SpB_D2m_BD_Multi")["enabled"], "the merged editions' tracks")


def mux(s, program, language, during, overwrite=None):
    """The MKV button (the editions keep their standard names; the MKV an earlier start made is
    overwritten); while mkvmerge is held, during() does what the user does."""
    s.click(s.wait_widget("SpB_D2m_BD_MKV", check=lambda w: w["enabled"]))
    s.question("the question about the unnamed editions")
    s.answer(TEXTS[language]["unnamed"])
    if overwrite:
        s.question("the question about the MKV an earlier start made")
        s.answer(overwrite)
    pid = s.wait(lambda: disc_mux_aside.waiting_mkvmerge(program), "mkvmerge to wait")
    during()
    os.kill(pid, signal.SIGCONT)


def test(s):
    disc, tools = bluray_page.make_bluray(s)
    mkvtoolnix = disc_mux_aside.mkvtoolnix_that_waits(s)
    target = os.path.join(s.files, "out")
    os.makedirs(target)

    write_config(s, tools, mkvtoolnix, "eng_def")
    program = s.start()
    merge(s, disc, target, "eng_def")
    work = work_folder(target)
    assert work, os.listdir(target)
    chapters = os.path.join(work, "chapters.xml")
    users = ["chapters.xml", "mine.srt"]
    mine = {}

    def user_edits():
        with open(chapters, "rb") as f:
            write(chapters, f.read() + b"<!-- the user's -->\n")
        write(os.path.join(work, "mine.srt"), SUBTITLE)
        mine.update({name: sums(work)[name] for name in users})
    mux(s, program, "eng_def", user_edits)
    s.wait(lambda: logged(s, TEXTS["eng_def"]["kept"].format(work, ", ".join(users))),
           "the log to say the folder is kept")
    s.wait(lambda: s.dump().get("status", "") == "MKV file has been successfully created", "the status line's OK")
    s.screenshot("eng-kept")
    mkvs = e2elib.made_files(target, ".mkv")
    assert len(mkvs) == 1 and '"recognized": true' in e2elib.run_tool(["mkvmerge", "-J", mkvs[0]]), mkvs
    assert sorted(os.listdir(work)) == sorted(users + [".morvane-work-folder"]), sorted(os.listdir(work))
    assert sums(work) == mine, "a file of the user's changed"
    s.close_window()
    s.wait_exit(program)

    # A new start in German.
    write_config(s, tools, mkvtoolnix, "ger_def")
    program = s.start()
    merge(s, disc, target, "ger_def", work, users)
    mux(s, program, "ger_def", lambda: write(os.path.join(work, "mine.srt"), SUBTITLE), TEXTS["ger_def"]["overwrite"])
    user_files.kept_in_german(s, program, work, users)


if __name__ == "__main__":
    e2elib.main(test)
