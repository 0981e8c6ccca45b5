"""DVD page, batch mode, the MKV beside the work folder on a small disk of its own, over a file of
the user's of its name (500 KB), "Overwrite file" answered each time. mkvmerge (the real one,
behind a script that holds each mux before it ends until the road lets it go on) writes aside,
and the file takes its name only when mkvmerge ended well:
- Stop while mkvmerge runs (held with its file aside written): the user's file is byte for byte as
  it was and nothing of the run is left;
- the disk full while mkvmerge writes: the log says the MKV could not be created, that mkvmerge
  failed, that the disk is full and that the file is unchanged; the status line says the
  result; the user's file is as it was and nothing is left aside;
- the program killed (kill -9) while mkvmerge runs: mkvmerge ends with it and the user's file
  is as it was;
- a new start: the title ticked again asks nothing (the killed run left nothing of the user's in
  its work folder), the MKV replaces the user's file, mkvmerge reads it, and what the killed run
  left aside is gone.
Needs a small file system of its own (root); without one the road is skipped."""
import glob
import os
import shutil
import subprocess

import dvd_page
import e2elib
from propedit_full_disk import fill, main_with_own_mounts

FAILED = "MKV file could not be created"
UNCHANGED = "The file is unchanged."


def content(path):
    with open(path, "rb") as f:
        return f.read()


def asides(folder):
    # A run's folder beside its output: the output's name, ".morvane-save-" and six letters.
    return [p for p in glob.glob(os.path.join(glob.escape(folder), "*.morvane-save-??????")) if os.path.isdir(p)]


def overwrite(s, target_mkv):
    """The MKV button, then "Overwrite file" in the question that names the user's file."""
    s.click(s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"]))
    text = s.question("the overwrite question").replace("\r\n", "\n")
    assert text == "The file already exists.\n" + target_mkv, text
    s.answer("Overwrite file")


def mkvtoolnix_that_waits(s):
    """MKVToolNix for the program: the real tools, mkvmerge behind a script that stops itself
    before a mux (an options file with "--output") until the road lets it go on (SIGCONT)."""
    folder = os.path.join(s.root, "mkvtoolnix")
    os.makedirs(folder)
    for tool in ("mkvextract", "mkvpropedit"):
        os.symlink(shutil.which(tool), os.path.join(folder, tool))
    script = os.path.join(folder, "mkvmerge")
    with open(script, "w") as f:
        f.write("#!/bin/sh\n"
                "case \"$1\" in @*) if grep -q -- '\"--output\"' \"${1#@}\"; then kill -STOP $$; fi ;; esac\n"
                f"exec {shutil.which('mkvmerge')} \"$@\"\n")
    os.chmod(script, 0o755)
    return folder


def waiting_mkvmerge(program):
    """The mkvmerge of the program's that the script holds (stopped); None while none waits."""
    return next((p for p in e2elib.children_named(program.pid, "mkvmerge") if e2elib.process_state(p) == "T"), None)


def held_mkvmerge(s, tool, program, folder):
    """The mux's mkvmerge, waiting before it ends with its file aside written."""
    pid = tool.held(s, program)
    written = [f for a in asides(folder) for f in glob.glob(os.path.join(a, "*.mkv")) if os.path.getsize(f) > 0]
    assert written, f"mkvmerge wrote no file aside: {asides(folder)}"
    return pid


def setup(s):
    video_ts, streams = dvd_page.make_dvd(s.files)
    tools = dvd_page.install_pgcdemux(s, streams)
    tool = e2elib.HeldMkvmerge(s)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Disc2mkv]\nMinPlayDuration=0\nMinChapterCount=1\nSaveMKV2TempDir=0\nDeleteTempFolder=btFalse\n"
                f"[PgcDemuxMod]\nFolder={tools}\n[BDSup2Sub]\nJavaVersion=0\n[DVD2mkv]\nMinFreeSpace=0\n"
                f"[MKVToolNix]\nFolder={tool.folder}\n")
    return video_ts, tool


def demux(s, video_ts, target):
    s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    s.tick(s.wait(lambda: dvd_page.row(s, "Title 1"), "Title 1 in the tree"))
    s.wait(lambda: ("Video", "en") in dvd_page.names(s), "the title's tracks in the tree")
    return s.program_procs[-1]


def test(s):
    disk = os.path.join(s.root, "disk")
    os.makedirs(disk)
    e2elib.run_tool(["mount", "-t", "tmpfs", "-o", "size=24m", "tmpfs", disk])
    try:
        video_ts, tool = setup(s)
        target = os.path.join(disk, "out")
        mkv = os.path.join(target, "I1_T1.mkv")
        os.makedirs(target)
        mine = bytes((i * 7 + 3) % 256 for i in range(500 * 1024))
        with open(mkv, "wb") as f:
            f.write(mine)

        # Stop while mkvmerge runs.
        program = demux(s, video_ts, target)
        overwrite(s, mkv)
        pid = held_mkvmerge(s, tool, program, target)
        assert content(mkv) == mine, "the user's file changed before mkvmerge ended"
        s.screenshot("writing")
        s.click(s.wait_widget("SpB_D2m_DVD_UserExit", check=lambda w: w["enabled"]))
        s.wait(lambda: not e2elib.alive(pid), "mkvmerge to end at Stop")
        s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"])
        assert content(mkv) == mine, "Stop: the user's file changed"
        s.wait(lambda: not asides(target), "what the stopped run wrote aside to go")
        s.screenshot("stopped")

        # The disk full while mkvmerge writes: about half a megabyte is left.
        fill(target)
        filler = os.path.join(target, "filler")
        os.truncate(filler, max(0, os.path.getsize(filler) - 600 * 1024))
        overwrite(s, mkv)
        tool.release(s, tool.held(s, program))
        said = ["mkvmerge ended with exit code 2.", f'There is not enough free space on the disk that holds "{mkv}"',
                UNCHANGED]

        def failure_logged():
            texts = [t for p, t in e2elib.shown_texts(s) if p == "log"]
            return any(t.endswith(FAILED) for t in texts) and any(all(part in t for part in said) for t in texts)
        s.wait(failure_logged, "the log to say the disk is full and the file is unchanged")
        s.wait(lambda: s.dump().get("status", "") == FAILED, "the status line to say the MKV was not made")
        s.screenshot("full-disk")
        assert content(mkv) == mine, "full disk: the user's file changed"
        assert not asides(target), asides(target)
        os.remove(filler)

        # The program killed while mkvmerge runs.
        overwrite(s, mkv)
        pid = held_mkvmerge(s, tool, program, target)
        program.kill()
        program.wait()
        s.program_procs.remove(program)  # ended on purpose
        s.wait(lambda: not e2elib.alive(pid), "mkvmerge to end with the program")
        assert content(mkv) == mine, "kill: the user's file changed"
        left = asides(target)
        assert left, "the killed run left nothing aside (it cannot remove it)"

        # A new start: the title ticked again (nothing of the user's in its work folder: no
        # question), the MKV takes the name, and what the killed run left aside is gone.
        program = demux(s, video_ts, target)
        assert not s.widgets(cls="QMessageBox"), "a question about the work folder"
        overwrite(s, mkv)
        tool.release(s, tool.held(s, program))
        s.wait(lambda: os.path.exists(mkv) and content(mkv) != mine, "the title's MKV over the user's file")
        s.wait(lambda: s.dump().get("status", "") == "MKV file has been successfully created", "the status line's OK")
        info = subprocess.run(["mkvmerge", "-J", mkv], capture_output=True, text=True)
        assert info.returncode == 0 and '"recognized": true' in info.stdout, info.stdout
        assert not asides(target), asides(target)
        assert not any(os.path.exists(p) for p in left), "the killed run's folder aside stayed"
        s.close_window()
        s.wait_exit(program)
    finally:
        subprocess.run(["umount", "-l", disk], capture_output=True)


if __name__ == "__main__":
    main_with_own_mounts(test)
