"""DVD page, batch mode, the MKV in the title's work folder. While mkvmerge (the real one, behind
a script that holds it with its file aside written until the road lets it go on) muxes, another
program writes a file under the MKV's own name into the work folder:
- let through: the log says that file is kept as it is; ticking the title again asks about it by
  name, and Escape keeps the whole target tree byte for byte (listing and sha256);
- "Remove files", the title demuxed afresh, the same during a mux the user stops: ticking again
  asks about the other program's file alone, and Escape keeps it byte for byte.
The program's own files (the demux's, the job files) go without a question. Then the Blu-ray
page in German (two playlists merged into editions, mkvmerge held with its file aside written): the same
file of another program's under the MKV's name is kept and said in German, and a new start's
merge asks about it alone (in German); the title bar's Escape keeps the tree byte for byte."""
import hashlib
import json
import os

import bluray_page
import bluray_work_folder_user_files as bd
import disc_mux_aside
from disc_work_folder_user_files import TEXTS, tree, write_settings
import dvd_page
import e2elib

THEIRS = b"written by another program while mkvmerge ran\n"
QUESTION = 'The work folder "{}" holds files that this program did not make there'
KEPT = '"{}" was made by another program while mkvmerge ran; it is kept as it is.'
KEPT_GER = '"{}" wurde von einem anderen Programm erstellt, während mkvmerge lief; die Datei bleibt, wie sie ist.'


def write_config(s, tools, mkvtoolnix):
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write("[Morvane]\nLanguage=eng_def\n[Disc2mkv]\nMinPlayDuration=0\nMinChapterCount=1\nSaveMKV2TempDir=1\n"
                f"DeleteTempFolder=btTrue\n[PgcDemuxMod]\nFolder={tools}\n[BDSup2Sub]\nJavaVersion=0\n"
                f"[DVD2mkv]\nMinFreeSpace=0\n[MKVToolNix]\nFolder={mkvtoolnix}\n")


def tick_title(s):
    s.tick(s.wait(lambda: dvd_page.row(s, "Title 1"), "Title 1 in the tree"))


def demuxed(s):
    return ("Video", "en") in dvd_page.names(s)


def asked(s, work, shot):
    text = s.question("the question about the user's files").replace("\r\n", "\n")
    s.screenshot(shot)
    assert text.startswith(QUESTION.format(work)), text
    listed = text.split("\n\n")[1].split("\n")
    assert listed == ["I1_T1.mkv"], listed


def again(s):
    s.click(s.wait_widget("SpB_D2m_DVD_Reset"))
    s.click(s.wait_widget("SpB_D2m_DVD_Start", check=lambda w: w["enabled"]))
    tick_title(s)


def mux_with_theirs(s, tool, program, mkv, stop):
    """The MKV button; while mkvmerge is held another program writes under the MKV's name; then
    Stop, or mkvmerge let through."""
    s.click(s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"]))
    pid = tool.held(s, program)
    with open(mkv, "wb") as f:
        f.write(THEIRS)
    if stop:
        s.click(s.wait_widget("SpB_D2m_DVD_UserExit", check=lambda w: w["enabled"]))
        s.wait(lambda: not e2elib.alive(pid), "mkvmerge to end at Stop")
    else:
        tool.release(s, pid)
    s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"])


def test(s):
    video_ts, streams = dvd_page.make_dvd(s.files)
    tools = dvd_page.install_pgcdemux(s, streams)
    tool = e2elib.HeldMkvmerge(s)
    target = os.path.join(s.files, "out")
    work = os.path.join(target, "I1_T1")
    mkv = os.path.join(work, "I1_T1.mkv")
    write_config(s, tools, tool.folder)
    program = s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    tick_title(s)
    s.wait(lambda: demuxed(s), "the title's tracks in the tree")

    for stop in (False, True):
        mux_with_theirs(s, tool, program, mkv, stop)
        if not stop:
            s.wait(lambda: any(p == "log" and KEPT.format(mkv) in t for p, t in e2elib.shown_texts(s)),
                   "the log to say the other program's file is kept")
        s.screenshot("stopped" if stop else "kept")
        before = tree(target)
        assert before.get("I1_T1/I1_T1.mkv") == hashlib.sha256(THEIRS).hexdigest(), before
        assert not disc_mux_aside.asides(work), disc_mux_aside.asides(work)

        # Ticking again asks about it; Escape keeps the whole tree as it is.
        again(s)
        asked(s, work, "question-stopped" if stop else "question")
        s.answer("Escape")
        s.wait(lambda: not s.widgets(cls="QMessageBox"), "the question to close")
        assert tree(target) == before, "Escape: a file of the target tree changed"
        assert not demuxed(s)
        if stop:
            break
        # "Remove files": the title demuxed afresh.
        tick_title(s)
        asked(s, work, "question-again")
        s.answer("Remove files")
        s.wait(lambda: demuxed(s), "the title demuxed afresh")
        assert not os.path.exists(mkv)
    s.close_window()
    s.wait_exit(program)
    bluray_in_german(s, tool)


def bluray_in_german(s, tool):
    disc, tools = bluray_page.make_bluray(s, "bd")
    mkvtoolnix = tool.folder
    target = os.path.join(s.files, "bd-out")
    os.makedirs(target)

    def settings():
        write_settings(s, "ger_def", "SaveMKV2TempDir=1\nDeleteTempFolder=btTrue\n",
                       f"[eac3to]\nFolder={tools}\n[tsMuxeR]\nFolder={tools}\n[BD2mkv]\nBDEditMode=demMulti\n"
                       f"mplsIdentify_directly=0\nMinFreeSpace=0\n[MKVToolNix]\nFolder={mkvtoolnix}\n")
    settings()
    program = s.start()
    bd.merge(s, disc, target, "ger_def")
    work = bd.work_folder(target)
    assert work, os.listdir(target)
    t = bd.TEXTS["ger_def"]
    s.click(s.wait_widget("SpB_D2m_BD_MKV", check=lambda w: w["enabled"]))
    s.question("the question about the unnamed editions")
    s.answer(t["unnamed"])
    pid = tool.held(s, program)
    with open(os.path.join(work, "mtxOptions.json")) as f:
        options = json.load(f)
    mkv = options[options.index("--output") + 1]
    assert os.path.dirname(mkv) == work, mkv
    with open(mkv, "wb") as f:
        f.write(THEIRS)
    tool.release(s, pid)
    s.wait(lambda: any(p == "log" and KEPT_GER.format(mkv) in x for p, x in e2elib.shown_texts(s)),
           "the German log to say the other program's file is kept")
    s.screenshot("ger-bd-kept")
    before = tree(target)
    assert before.get(os.path.relpath(mkv, target)) == hashlib.sha256(THEIRS).hexdigest(), before
    s.close_window()
    s.wait_exit(program)

    # A new start: the merge asks about the other program's file alone; Escape keeps everything.
    settings()
    program = s.start()
    e2elib.start_disc_run(s, "BD", disc, target)
    s.wait(lambda: sorted(r["texts"][0][:5] for r in s.rows("VST_D2m_BD")) == sorted(bd.PLAYLISTS),
           "the two playlists in the tree")
    for number in bd.PLAYLISTS:
        s.tick(bluray_page.playlist_row(s, number))
    bluray_page.press_merge(s, "ger_def")
    text = s.question("the German question about the user's files").replace("\r\n", "\n")
    s.screenshot("ger-bd-question")
    assert text.startswith(TEXTS["ger_def"]["question"].format(work)), text
    assert text.split("\n\n")[1].split("\n") == [os.path.basename(mkv)], text
    s.answer("Escape")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), "the question to close")
    assert tree(target) == before, "Escape: a file of the target tree changed"
    e2elib.expect_no_english_words(s, data=[s.root, work, os.path.basename(mkv)])
    s.close_window()
    s.wait_exit(program)


if __name__ == "__main__":
    e2elib.main(test)
