"""DVD page, batch mode, the target on a small disk of its own. PgcDemux is a stand-in that writes
its files and then waits for the road's signal:
- the program killed (kill -9) while PgcDemux demuxes; the user then copies a subtitle into the
  title's work folder. A new start: ticking the title asks about the subtitle alone (PgcDemux's
  log and VOB are the program's, as the killed tool left them); "Remove files" lets the title be
  demuxed afresh;
- a new start in German, the disk full while PgcDemux demuxes: the log says in German that the
  record of the program's files in the work folder could not be written, and why; with room
  again, ticking the title asks nothing (what PgcDemux wrote is still the program's) and the
  title is demuxed.
Needs a small file system of its own (root); without one the road is skipped."""
import os
import subprocess

import disc_work_folder_user_files as user_files
import dvd_page
import e2elib
from propedit_full_disk import fill, main_with_own_mounts

SUBTITLE = user_files.SUBTITLE
RECORD = {"ger_def": "Die Liste der Dateien dieses Programms im Arbeitsordner „{}“ konnte nicht geschrieben werden: "}
FULL = "Auf dem Datenträger ist kein Platz mehr frei"


def write_config(s, tools, language):
    user_files.write_settings(s, language, "",
                              f"[PgcDemuxMod]\nFolder={tools}\n[BDSup2Sub]\nJavaVersion=0\n[DVD2mkv]\nMinFreeSpace=0\n")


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
        tools = dvd_page.install_pgcdemux(s, streams, own_mounts=True)
        with open(os.path.join(tools, "PgcDemux.exe.script"), "w") as f:
            f.write(gate.script(streams))
        target = os.path.join(disk, "out")
        work = os.path.join(target, "I1_T1")
        own = ["LogFile.txt", "VTS_01_1.VOB"]

        # Killed while PgcDemux demuxes.
        write_config(s, tools, "eng_def")
        program = s.start()
        e2elib.start_disc_run(s, "DVD", video_ts, target)
        user_files.tick_title(s, "eng_def")
        gate.wait_held(s)
        s.screenshot("demuxing")
        program.kill()
        program.wait()
        s.program_procs.remove(program)  # ended on purpose
        assert all(os.path.exists(os.path.join(work, f)) for f in own), os.listdir(work)
        user_files.write(os.path.join(work, "mine.srt"), SUBTITLE)

        # A new start: the subtitle alone is asked about.
        gate.open()
        program = s.start()
        e2elib.start_disc_run(s, "DVD", video_ts, target)
        user_files.tick_title(s, "eng_def")
        user_files.asked(s, "eng_def", work, ["mine.srt"], "eng-question")
        s.answer(user_files.TEXTS["eng_def"]["remove"])
        s.wait(lambda: demuxed(s), "the title demuxed afresh")
        assert not os.path.exists(os.path.join(work, "mine.srt"))
        s.close_window()
        s.wait_exit(program)

        # In German, the disk full while PgcDemux demuxes.
        gate.close()
        write_config(s, tools, "ger_def")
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
    finally:
        subprocess.run(["umount", "-l", disk], capture_output=True)
        subprocess.run(["umount", "-l", os.path.join(s.root, "wine-prefix")], capture_output=True)


if __name__ == "__main__":
    main_with_own_mounts(test)
