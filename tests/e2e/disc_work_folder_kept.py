"""DVD page, batch mode, the default settings (the MKV lies in the title's work folder): the title
is demuxed and muxed once. The user then sets a title on the MKV with mkvpropedit and puts a file
of notes beside it. Reset and Start in the same run, ticking the title again: the question names
the MKV and the notes; Escape keeps every file of the folder byte for byte, nothing is demuxed and
the log names the folder and the files kept. Closed and started again in German, same disc and
target: the same question in German, the title bar's close button keeps them; "Dateien
entfernen" lets the title be demuxed afresh. Without a change of the user's, ticking the title
again asks nothing (the program's own files go)."""
import hashlib
import os
import subprocess

import dvd_page
import e2elib

TEXTS = {
    "eng_def": {"title": "Title 1", "caption": "Work folder", "remove": "Remove files",
                "start": 'The work folder "{}" holds files that this program did not make there',
                "log": 'The temp folder could not be created. "{}": '},
    "ger_def": {"title": "Titel 1", "caption": "Arbeitsordner", "remove": "Dateien entfernen",
                "start": "Der Arbeitsordner „{}“ enthält Dateien, die dieses Programm dort nicht erstellt hat",
                "log": 'Der temporäre Ordner konnte nicht erstellt werden. "{}": '},
}


def sums(folder):
    out = {}
    for d, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(d, f)
            with open(path, "rb") as fh:
                out[os.path.relpath(path, folder)] = hashlib.sha256(fh.read()).hexdigest()
    return out


def write_config(s, tools, language):
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Morvane]\nLanguage={language}\n[Disc2mkv]\nMinPlayDuration=0\nMinChapterCount=1\n"
                f"[PgcDemuxMod]\nFolder={tools}\n[BDSup2Sub]\nJavaVersion=0\n[DVD2mkv]\nMinFreeSpace=0\n")


def tick_title(s, language="eng_def"):
    name = TEXTS[language]["title"]
    s.tick(s.wait(lambda: dvd_page.row(s, name), f"{name} in the tree"))


def demuxed(s):
    return ("Video", "en") in dvd_page.names(s)


def asked(s, t, work, shot):
    text = s.question("the question about the user's files").replace("\r\n", "\n")
    s.screenshot(shot)
    assert text.startswith(t["start"].format(work)), text
    listed = text.split("\n\n")[1].split("\n")
    assert listed == ["I1_T1.mkv", "notes.txt"], listed
    caption = next(iter(s.widgets(cls="QMessageBox")))["title"]
    assert caption == t["caption"], caption


def kept(s, t, work, before):
    # Nothing written: PgcDemux would have put its log there.
    assert sums(work) == before, "a file of the work folder changed"
    s.wait(lambda: any(p == "log" and t["log"].format(work) in x and "notes.txt" in x
                       for p, x in e2elib.shown_texts(s)), "the log to name the folder and the files kept")
    assert not demuxed(s)


def test(s):
    video_ts, streams = dvd_page.make_dvd(s.files)
    tools = dvd_page.install_pgcdemux(s, streams)
    target = os.path.join(s.files, "out")
    work = os.path.join(target, "I1_T1")
    mkv = os.path.join(work, "I1_T1.mkv")
    write_config(s, tools, "eng_def")

    # The first run: demux and MKV.
    s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    tick_title(s)
    s.wait(lambda: demuxed(s), "the title's tracks in the tree")
    s.click(s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"]))
    s.wait(lambda: os.path.exists(mkv) and subprocess.run(["mkvmerge", "-J", mkv], capture_output=True).returncode == 0,
           "the title's MKV")
    s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"])

    # Unchanged, ticking again asks nothing: Reset, Start, tick.
    s.click(s.wait_widget("SpB_D2m_DVD_Reset"))
    s.click(s.wait_widget("SpB_D2m_DVD_Start", check=lambda w: w["enabled"]))
    tick_title(s)
    s.wait(lambda: demuxed(s), "the title demuxed again without a question")
    assert not s.widgets(cls="QMessageBox"), "a question without a file of the user's"
    assert not os.path.exists(mkv), "the program's own MKV stayed"
    s.click(s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"]))
    s.wait(lambda: os.path.exists(mkv), "the MKV again")
    s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"])

    # The user's changes.
    e2elib.run_tool(["mkvpropedit", mkv, "--edit", "info", "--set", "title=My film"])
    with open(os.path.join(work, "notes.txt"), "w") as f:
        f.write("the user's notes\n")
    before = sums(work)

    # Reset and Start in the same run: asked; Escape keeps everything.
    t = TEXTS["eng_def"]
    s.click(s.wait_widget("SpB_D2m_DVD_Reset"))
    s.click(s.wait_widget("SpB_D2m_DVD_Start", check=lambda w: w["enabled"]))
    tick_title(s)
    asked(s, t, work, "eng-question")
    s.answer("Escape")
    kept(s, t, work, before)
    s.screenshot("eng-kept")
    proc = s.program_procs[-1]
    s.close_window()
    s.wait_exit(proc)

    # A new start in German.
    write_config(s, tools, "ger_def")
    t = TEXTS["ger_def"]
    s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    tick_title(s, "ger_def")
    asked(s, t, work, "ger-question")
    s.answer("title")
    kept(s, t, work, before)
    s.screenshot("ger-kept")
    tick_title(s, "ger_def")
    asked(s, t, work, "ger-question-again")
    s.answer(t["remove"])
    s.wait(lambda: demuxed(s), "the title demuxed afresh")
    assert not os.path.exists(mkv) and not os.path.exists(os.path.join(work, "notes.txt"))
    e2elib.expect_no_english_words(s, data=[s.root, work, "notes.txt"])
    proc = s.program_procs[-1]
    s.close_window()
    s.wait_exit(proc)


if __name__ == "__main__":
    e2elib.main(test)
