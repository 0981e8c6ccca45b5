"""DVD page, batch mode, the target on a small disk of its own. PgcDemux is a stand-in that writes
its files and then waits for the road's signal; mkvmerge the real one behind a script that holds
it with its file aside written:
- the program killed (kill -9) while PgcDemux demuxes; the user then copies a subtitle and a
  VobSub pair named as subtitle rippers name it (VTS_01_0.idx/.sub) into the title's work
  folder. A new start: ticking the title asks about every file a removal would take, what the
  killed PgcDemux left as well (a killed step's files are nobody's); Escape keeps the target
  tree byte for byte (listing and sha256); "Remove files" lets the title be demuxed afresh;
- a new start in German, the disk full while PgcDemux demuxes: the log says in German that the
  record of the program's files in the work folder could not be written, and why; with room
  again, ticking the title asks nothing (what PgcDemux wrote is still the program's in this
  run) and the title is demuxed;
- the program killed while mkvmerge muxes; the user then puts a file of their own under the
  MKV's name into the work folder. A new start: ticking the title asks about that file alone,
  and Escape keeps the tree byte for byte.
Needs a small file system of its own (root); without one the road is skipped."""
import hashlib
import os
import subprocess

import disc_work_folder_user_files as user_files
import dvd_page
import e2elib
from propedit_full_disk import fill, main_with_own_mounts

SUBTITLE = user_files.SUBTITLE
RECORD = {"ger_def": "Die Liste der Dateien dieses Programms im Arbeitsordner „{}“ konnte nicht geschrieben werden: "}
FULL = "Auf dem Datenträger ist kein Platz mehr frei"


def write_config(s, tools, language, mkvtoolnix):
    user_files.write_settings(s, language, "",
                              f"[PgcDemuxMod]\nFolder={tools}\n[BDSup2Sub]\nJavaVersion=0\n[DVD2mkv]\nMinFreeSpace=0\n"
                              f"[MKVToolNix]\nFolder={mkvtoolnix}\n")


def killed(s, program):
    program.kill()
    program.wait()
    s.program_procs.remove(program)  # ended on purpose


def demuxed(s):
    return ("Video", "en") in dvd_page.names(s)


def pgcdemux_of(program):
    return next(iter(e2elib.children_named(program.pid, "PgcDemux.exe")), None)


def test(s):
    disk = os.path.join(s.root, "disk")
    os.makedirs(disk)
    e2elib.run_tool(["mount", "-t", "tmpfs", "-o", "size=24m", "tmpfs", disk])
    try:
        video_ts, streams = dvd_page.make_dvd(s.files)
        gate = user_files.Gate(s)
        tools = dvd_page.install_pgcdemux(s, streams)
        with open(os.path.join(tools, "PgcDemux.exe.script"), "w") as f:
            f.write(gate.script(streams))
        target = os.path.join(disk, "out")
        work = os.path.join(target, "I1_T1")
        tool = e2elib.HeldMkvmerge(s)
        left = ["LogFile.txt", "VTS_01_1.VOB"]
        mine = {"VTS_01_0.idx": b"# VobSub index file, v7\n", "VTS_01_0.sub": b"\x00\x00\x01\xba subpictures",
                "mine.srt": SUBTITLE}

        # Killed while PgcDemux demuxes.
        write_config(s, tools, "eng_def", tool.folder)
        program = s.start()
        e2elib.start_disc_run(s, "DVD", video_ts, target)
        user_files.tick_title(s, "eng_def")
        gate.wait_held(s)
        s.screenshot("demuxing")
        killed(s, program)
        assert all(os.path.exists(os.path.join(work, f)) for f in left), os.listdir(work)
        for name, data in mine.items():
            user_files.write(os.path.join(work, name), data)
        before = user_files.tree(target)

        # A new start: every file is asked about; Escape keeps them all, then they are removed.
        gate.open()
        program = s.start()
        e2elib.start_disc_run(s, "DVD", video_ts, target)
        user_files.tick_title(s, "eng_def")
        user_files.asked(s, "eng_def", work, sorted(left + list(mine)), "eng-question")
        s.answer("Escape")
        s.wait(lambda: not s.widgets(cls="QMessageBox"), "the question to close")
        assert user_files.tree(target) == before, "Escape: a file of the target tree changed"
        assert {f"I1_T1/{n}": hashlib.sha256(d).hexdigest() for n, d in mine.items()}.items() <= before.items()
        user_files.tick_title(s, "eng_def")
        user_files.asked(s, "eng_def", work, sorted(left + list(mine)), "eng-question-again")
        s.answer(user_files.TEXTS["eng_def"]["remove"])
        s.wait(lambda: demuxed(s), "the title demuxed afresh")
        assert not any(os.path.exists(os.path.join(work, n)) for n in mine)
        s.close_window()
        s.wait_exit(program)

        # In German, the disk full while PgcDemux demuxes.
        gate.close()
        write_config(s, tools, "ger_def", tool.folder)
        program = s.start()
        e2elib.start_disc_run(s, "DVD", video_ts, target)
        user_files.tick_title(s, "ger_def")
        gate.wait_held(s)
        assert not s.widgets(cls="QMessageBox"), "a question about the program's own files"
        fill(target)
        gate.open()
        record = RECORD["ger_def"].format(work)
        s.wait(lambda: any(p == "log" and record in t and FULL in t for p, t in e2elib.shown_texts(s)),
               "the log to say the record could not be written")
        s.wait_widget("SpB_D2m_DVD_Reset", check=lambda w: w["enabled"])
        s.screenshot("ger-full")
        os.remove(os.path.join(target, "filler"))

        # With room again: no question, the title is demuxed.
        s.click(s.wait_widget("SpB_D2m_DVD_Reset"))
        s.click(s.wait_widget("SpB_D2m_DVD_Start", check=lambda w: w["enabled"]))
        user_files.tick_title(s, "ger_def")
        s.wait(lambda: demuxed(s) or s.widgets(cls="QMessageBox"), "the title demuxed")
        assert not s.widgets(cls="QMessageBox"), "a question about the program's own files"
        s.screenshot("ger-demuxed")
        e2elib.expect_no_english_words(s, data=[s.root, work, ".morvane-work-folder"])
        s.close_window()
        s.wait_exit(program)

        # Killed while mkvmerge muxes; then a file of the user's under the MKV's name.
        write_config(s, tools, "eng_def", tool.folder)
        program = s.start()
        e2elib.start_disc_run(s, "DVD", video_ts, target)
        user_files.tick_title(s, "eng_def")
        s.wait(lambda: demuxed(s), "the title demuxed")
        assert not s.widgets(cls="QMessageBox"), "a question about the program's own files"
        s.click(s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"]))
        pid = tool.held(s, program)
        s.screenshot("muxing")
        killed(s, program)
        s.wait(lambda: not e2elib.alive(pid), "mkvmerge to end with the program")
        user_files.write(os.path.join(work, "I1_T1.mkv"), b"the user's own file of that name")
        before = user_files.tree(target)
        program = s.start()
        e2elib.start_disc_run(s, "DVD", video_ts, target)
        user_files.tick_title(s, "eng_def")
        user_files.asked(s, "eng_def", work, ["I1_T1.mkv"], "eng-question-mux")
        s.answer("Escape")
        s.wait(lambda: not s.widgets(cls="QMessageBox"), "the question to close")
        assert user_files.tree(target) == before, "Escape: a file of the target tree changed"
        s.close_window()
        s.wait_exit(program)
    finally:
        subprocess.run(["umount", "-l", disk], capture_output=True)


if __name__ == "__main__":
    main_with_own_mounts(test)
