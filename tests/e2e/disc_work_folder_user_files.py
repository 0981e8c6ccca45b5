"""DVD page, batch mode, the MKV beside the work folder and "delete the work folder after a good
run" on. While PgcDemux (a stand-in that waits for the road's signal, its files written) demuxes
the title, the user copies a subtitle, a VobSub pair named as subtitle rippers name it
(VTS_01_0.idx/.sub) and the disc's VTS_01_0.IFO into the title's work folder; while mkvmerge
(the real one, behind a script that holds it until the road lets it go on) muxes, the user adds
a comment to the program's chapters.xml and puts notes beside it. The run ends "OK" with the MKV;
the work folder stays with the user's files byte for byte (the target tree's listing and sha256),
the program's own files gone, and the log says so, naming them. Ticking the title again asks
about them by name; Escape keeps them. A new start in German: the same question in German;
"Dateien entfernen" lets the title be demuxed afresh, the files copied in again during that
demux keep the folder after the German run, and the log says so in German."""
import hashlib
import os
import signal

import disc_mux_aside
import dvd_page
import e2elib

TEXTS = {
    "eng_def": {"title": "Title 1", "remove": "Remove files",
                "question": 'The work folder "{}" holds files that this program did not make there',
                "kept": 'The work folder "{}" is kept: it holds files this program did not make there or that were '
                        'changed after it made them: {}.'},
    "ger_def": {"title": "Titel 1", "remove": "Dateien entfernen",
                "question": "Der Arbeitsordner „{}“ enthält Dateien, die dieses Programm dort nicht erstellt hat",
                "kept": "Der Arbeitsordner „{}“ bleibt erhalten: Er enthält Dateien, die dieses Programm dort nicht "
                        "erstellt hat oder die geändert wurden, nachdem es sie erstellt hat: {}."},
}
SUBTITLE = b"1\n00:00:00,500 --> 00:00:01,500\nMine\n"
# What the user copies in during the demux: names like PgcDemux's, not those of its outputs.
COPIED = {"VTS_01_0.IFO": b"DVDVIDEO-VTS the disc's IFO", "VTS_01_0.idx": b"# VobSub index file, v7\n",
          "VTS_01_0.sub": b"\x00\x00\x01\xba the ripper's subpictures", "mine.srt": SUBTITLE}


def sums(folder):
    out = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and name != ".morvane-work-folder":
            with open(path, "rb") as f:
                out[name] = hashlib.sha256(f.read()).hexdigest()
    return out


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


class Gate:
    """PgcDemux's stand-in writes its files, says so ("demuxing") and waits until the road opens
    the gate ("demux-go")."""

    def __init__(self, s):
        self.folder = os.path.join(s.root, "gate")
        os.makedirs(self.folder)
        self.held = os.path.join(self.folder, "demuxing")
        self.go = os.path.join(self.folder, "demux-go")

    def script(self, streams):
        lines = dvd_page.pgcdemux_script(streams).rstrip("\n").split("\n")
        assert lines[-1] == "exit 0", lines[-1]
        return "\n".join(lines[:-1] + [f"write {self.held} x", f"waitfor {self.go}", "exit 0"]) + "\n"

    def close(self):
        for f in (self.held, self.go):
            if os.path.exists(f):
                os.remove(f)

    def wait_held(self, s):
        s.wait(lambda: os.path.exists(self.held), "PgcDemux to wait with its files written")

    def open(self):
        write(self.go, b"")


def write_settings(s, language, disc2mkv, rest):
    """Morvane.ini of a disc road: the language, the disc pages' own settings (short titles with
    few chapters count) and the rest (tool folders, the page's section)."""
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Morvane]\nLanguage={language}\n[Disc2mkv]\nMinPlayDuration=0\nMinChapterCount=1\n{disc2mkv}{rest}")


def write_config(s, tools, mkvtoolnix, language):
    write_settings(s, language, "SaveMKV2TempDir=0\nDeleteTempFolder=btTrue\n",
                   f"[PgcDemuxMod]\nFolder={tools}\n[BDSup2Sub]\nJavaVersion=0\n[DVD2mkv]\nMinFreeSpace=0\n"
                   f"[MKVToolNix]\nFolder={mkvtoolnix}\n")


def tick_title(s, language):
    name = TEXTS[language]["title"]
    s.tick(s.wait(lambda: dvd_page.row(s, name), f"{name} in the tree"))


def tree(folder):
    """The tree below folder: every file (relative path) with the sha256 of its bytes; the work
    folder's record and what a killed mkvmerge left aside (the program's machinery) left out."""
    out = {}
    for d, dirs, files in os.walk(folder):
        dirs[:] = [x for x in dirs if ".morvane-save-" not in x]
        for name in files:
            if name != ".morvane-work-folder":
                with open(os.path.join(d, name), "rb") as f:
                    out[os.path.relpath(os.path.join(d, name), folder)] = hashlib.sha256(f.read()).hexdigest()
    return out


def demux_with_subtitle(s, gate, work, copied=None):
    """The title's demux, held: the user's subtitle (or the files of copied) goes into the work
    folder meanwhile."""
    gate.wait_held(s)
    for name, data in (copied or {"mine.srt": SUBTITLE}).items():
        write(os.path.join(work, name), data)
    gate.open()
    s.wait(lambda: ("Video", "en") in dvd_page.names(s), "the title's tracks in the tree")


def mux(s, program, during=None, overwrite=None):
    """The MKV button (answering the question about the MKV of an earlier start with overwrite);
    while mkvmerge is held, during() does what the user does."""
    s.click(s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"]))
    if overwrite:
        s.question("the question about the MKV an earlier start made")
        s.answer(overwrite)
    pid = s.wait(lambda: disc_mux_aside.waiting_mkvmerge(program), "mkvmerge to wait")
    if during:
        during()
    os.kill(pid, signal.SIGCONT)


def logged(s, text):
    return any(p == "log" and t.endswith("> " + text) for p, t in e2elib.shown_texts(s))


def asked(s, language, work, users, shot):
    text = s.question("the question about the user's files").replace("\r\n", "\n")
    s.screenshot(shot)
    assert text.startswith(TEXTS[language]["question"].format(work)), text
    listed = text.split("\n\n")[1].split("\n")
    assert listed == users, listed


def test(s):
    video_ts, streams = dvd_page.make_dvd(s.files)
    gate = Gate(s)
    tools = dvd_page.install_pgcdemux(s, streams)
    with open(os.path.join(tools, "PgcDemux.exe.script"), "w") as f:
        f.write(gate.script(streams))
    mkvtoolnix = disc_mux_aside.mkvtoolnix_that_waits(s)
    target = os.path.join(s.files, "out")
    work = os.path.join(target, "I1_T1")
    mkv = os.path.join(target, "I1_T1.mkv")
    users = sorted(list(COPIED) + ["chapters.xml", "notes.txt"])
    t = TEXTS["eng_def"]
    write_config(s, tools, mkvtoolnix, "eng_def")

    program = s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    tick_title(s, "eng_def")
    demux_with_subtitle(s, gate, work, COPIED)
    s.screenshot("demuxed")
    chapters = os.path.join(work, "chapters.xml")

    def user_edits():
        with open(chapters, "rb") as f:
            write(chapters, f.read() + b"<!-- the user's -->\n")
        write(os.path.join(work, "notes.txt"), b"the user's notes\n")
    mux(s, program, user_edits)
    mine = sums(work)
    s.wait(lambda: logged(s, t["kept"].format(work, ", ".join(users))), "the log to say the folder is kept")
    s.wait(lambda: s.dump().get("status", "") == "MKV file has been successfully created", "the status line's OK")
    s.screenshot("eng-kept")
    assert '"recognized": true' in e2elib.run_tool(["mkvmerge", "-J", mkv])
    assert sorted(os.listdir(work)) == sorted(users + [".morvane-work-folder"]), sorted(os.listdir(work))
    mine = {name: mine[name] for name in users}
    assert sums(work) == mine, "a file of the user's changed"
    copied = {name: hashlib.sha256(data).hexdigest() for name, data in COPIED.items()}
    assert {n: h for n, h in mine.items() if n in COPIED} == copied, "a file copied in changed"
    whole = tree(target)
    assert {k: h for k, h in whole.items() if k.startswith("I1_T1/")} == {"I1_T1/" + n: h for n, h in mine.items()}, whole

    # Ticking again asks about the three; Escape keeps them.
    gate.close()
    s.click(s.wait_widget("SpB_D2m_DVD_Reset"))
    s.click(s.wait_widget("SpB_D2m_DVD_Start", check=lambda w: w["enabled"]))
    tick_title(s, "eng_def")
    asked(s, "eng_def", work, users, "eng-question")
    s.answer("Escape")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), "the question to close")
    assert tree(target) == whole, "Escape: a file of the target tree changed"
    s.close_window()
    s.wait_exit(program)

    # A new start in German: asked in German, the files removed, the title demuxed afresh with
    # the user's subtitle copied in again.
    t = TEXTS["ger_def"]
    write_config(s, tools, mkvtoolnix, "ger_def")
    program = s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    tick_title(s, "ger_def")
    asked(s, "ger_def", work, users, "ger-question")
    s.answer(t["remove"])
    demux_with_subtitle(s, gate, work, COPIED)
    mux(s, program, overwrite="Datei überschreiben")
    kept_in_german(s, program, work, users, sorted(COPIED))


def kept_in_german(s, program, work, users, kept=("mine.srt",)):
    """The German run that ended with the user's files (kept) in the work folder: the log says in
    German that the folder is kept for them; then the program is closed."""
    s.wait(lambda: logged(s, TEXTS["ger_def"]["kept"].format(work, ", ".join(kept))),
           "the German log to say the folder is kept")
    s.screenshot("ger-kept")
    assert sorted(os.listdir(work)) == sorted([".morvane-work-folder"] + list(kept)), sorted(os.listdir(work))
    copied = {"mine.srt": SUBTITLE, **COPIED}
    assert sums(work) == {n: hashlib.sha256(copied[n]).hexdigest() for n in kept}, "a file copied in changed"
    e2elib.expect_no_english_words(s, data=[s.root, work] + list(kept) + users)
    s.close_window()
    s.wait_exit(program)


if __name__ == "__main__":
    e2elib.main(test)
