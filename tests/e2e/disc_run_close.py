"""DVD page, a title being demuxed (PgcDemux, the fake tool, never ends on its own):
- Alt+F4 asks whether to stop the run: Escape keeps working (the program and PgcDemux go on);
  asked again, "Stop and close" ends the program and PgcDemux with it;
- in a German start the question is German; the title bar's close button keeps working; SIGTERM
  then ends the program, and PgcDemux with it;
- kill -9 of the program ends PgcDemux too."""
import os
import shutil
import signal

import dvd_page
import e2elib

TEXTS = {
    "eng_def": {"title": "Title 1", "caption": "Close the program", "stop": "Stop and close",
                "says": "A run is still going on: DVD2mkv."},
    "ger_def": {"title": "Titel 1", "caption": "Programm schließen", "stop": "Abbrechen und schließen",
                "says": "Ein Lauf ist noch nicht beendet: DVD2mkv."},
}


def pgcdemux_of(program):
    return next(iter(e2elib.children_named(program.pid, "PgcDemux.exe")), None)


def demuxing(s, video_ts, target, tools, language):
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Morvane]\nLanguage={language}\n[Disc2mkv]\nMinPlayDuration=0\nMinChapterCount=1\n"
                f"[PgcDemuxMod]\nFolder={tools}\n[BDSup2Sub]\nJavaVersion=0\n[DVD2mkv]\nMinFreeSpace=0\n")
    program = s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    name = TEXTS[language]["title"]
    s.tick(s.wait(lambda: dvd_page.row(s, name), f"{name} in the tree"))
    return program, s.wait(lambda: pgcdemux_of(program), "PgcDemux to run")


def asked(s, language, shot):
    t = TEXTS[language]
    s.close_window()
    text = s.question("the question before closing")
    s.screenshot(shot)
    assert text.startswith(t["says"]), text
    caption = next(iter(s.widgets(cls="QMessageBox")))["title"]
    assert caption == t["caption"], caption


def test(s):
    video_ts, _ = dvd_page.make_dvd(s.files)
    tools = os.path.join(s.root, "tools")
    os.makedirs(tools)
    pgcdemux = os.path.join(tools, "PgcDemux.exe")
    shutil.copyfile(os.environ["MORVANE_FAKETOOL"], pgcdemux)
    os.chmod(pgcdemux, 0o755)
    with open(pgcdemux + ".script", "w") as f:
        f.write("out PgcDemux: demuxing\nhang\n")
    target = os.path.join(s.files, "out")

    program, tool = demuxing(s, video_ts, target, tools, "eng_def")
    asked(s, "eng_def", "eng-question")
    s.answer("Escape")
    assert program.poll() is None and e2elib.alive(tool), "Escape ended the run"
    asked(s, "eng_def", "eng-question-again")
    s.click(s.wait_button(TEXTS["eng_def"]["stop"]))
    assert s.wait_exit(program) == 0
    s.wait(lambda: not e2elib.alive(tool), "PgcDemux to end with the program")

    program, tool = demuxing(s, video_ts, target, tools, "ger_def")
    asked(s, "ger_def", "ger-question")
    s.answer("title")
    assert program.poll() is None and e2elib.alive(tool), "the close button ended the run"
    e2elib.expect_no_english_words(s, data=[s.root, "DVD2mkv"])
    program.send_signal(signal.SIGTERM)
    s.wait_exit(program)
    s.wait(lambda: not e2elib.alive(tool), "PgcDemux to end with the program after SIGTERM")

    program, tool = demuxing(s, video_ts, target, tools, "eng_def")
    program.kill()
    program.wait()
    s.program_procs.remove(program)  # ended on purpose
    s.wait(lambda: not e2elib.alive(tool), "PgcDemux to end with the killed program")


if __name__ == "__main__":
    e2elib.main(test)
