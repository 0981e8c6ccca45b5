"""A job file the mux needs cannot be written (a folder of its name stands in the work folder):
- DVD page, batch mode: the title is cut in two, both parts kept and "Join automatically" on;
  the join's options file cannot be written. The MKV button makes nothing: the log says the
  join's options file could not be created and why, no "OK", the status line says the MKV was
  not made, and no part or MKV is written;
- Blu-ray page in German, batch mode: the playlist cut and joined alike: the same, in German;
  then the options file of the mux itself: the log gives the reason after "could not create
  MTX-options file", as the DVD page does."""
import os

import bluray_page
import dvd_page
import e2elib
from disc_work_folder_user_files import write_settings

TEXTS = {
    "eng_def": {"cutting": "Cutting and Join", "join": "Could not create MTX-options-join file",
                "options": "Could not create MTX-options file", "failed": "MKV file could not be created"},
    "ger_def": {"cutting": "Schneiden und Verbinden", "join": "MTX-Options-Join-Datei konnte nicht erstellt werden",
                "options": "MTX-Optionsdatei konnte nicht erstellt werden",
                "failed": "MKV-Datei konnte nicht erstellt werden"},
}
# The system's words for a folder where a file should be, in the window's language.
IS_A_FOLDER = {"eng_def": "Is a directory", "ger_def": "Ist ein Ordner"}


def log_lines(s):
    return [t.split("> ", 1)[-1] for p, t in e2elib.shown_texts(s) if p == "log"]


def said_after(s, line, path, language):
    """The log holds line, and after it the reason naming path."""
    lines = log_lines(s)
    return any(lines[i] == line and path in lines[i + 1] and IS_A_FOLDER[language] in lines[i + 1]
               for i in range(len(lines) - 1))


def cut_in_two_and_join(s, button, language):
    """The cut window: one cut time, both parts kept (a right click on a part toggles it), joined
    automatically."""
    s.click(s.wait_widget(button, check=lambda w: w["enabled"]))
    s.wait_window(TEXTS[language]["cutting"])
    s.type_into("LaE_Cut_Join_CutTime", "00:00:02")
    s.key("Return")
    s.wait(lambda: len(s.row_texts("VST_Cut_Join_Parts")) == 2, "the two parts of the cut")
    for row in s.rows("VST_Cut_Join_Parts"):
        s.click(row, button=3)
    s.wait_widget("LaE_Cut_Join_NewPlaytime", check=lambda w: w["text"] not in ("", "00:00:00.000000000"))
    s.tick(s.wait_widget("ChB_Cut_Join_PartsAuto"))
    s.wait_widget("ChB_Cut_Join_PartsAuto", check=lambda w: w.get("checked"))
    s.screenshot(f"{language[:3]}-cut")
    s.click(s.wait_widget("SpB_Cut_Join_OK"))
    s.wait(lambda: not s.widgets(name="LaE_Cut_Join_CutTime") and "Morvane" in s.dump().get("active", ""),
           "the cut window to close")


def failed_without_a_file(s, page, language, line, path, target, shot):
    s.click(s.wait_widget(f"SpB_D2m_{page}_MKV", check=lambda w: w["enabled"]))
    s.wait(lambda: said_after(s, line, path, language), f"the log to say {line!r} and why")
    s.wait(lambda: s.dump().get("status", "") == TEXTS[language]["failed"], "the status line to say no MKV was made")
    s.wait_widget(f"SpB_D2m_{page}_MKV", check=lambda w: w["enabled"])
    s.screenshot(shot)
    assert not any(t.endswith("OK ----------------------->") for t in log_lines(s)[-3:]), log_lines(s)[-3:]
    assert not e2elib.made_files(target, ".mkv"), e2elib.made_files(target, ".mkv")


def test(s):
    # DVD, English.
    video_ts, streams = dvd_page.make_dvd(s.files)
    tools = dvd_page.install_pgcdemux(s, streams)
    target = os.path.join(s.files, "out")
    work = os.path.join(target, "I1_T1")
    write_settings(s, "eng_def", "SaveMKV2TempDir=0\n",
                   f"[PgcDemuxMod]\nFolder={tools}\n[BDSup2Sub]\nJavaVersion=0\n[DVD2mkv]\nMinFreeSpace=0\n")
    program = s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    s.tick(s.wait(lambda: dvd_page.row(s, "Title 1"), "Title 1 in the tree"))
    s.wait(lambda: ("Video", "en") in dvd_page.names(s), "the title's tracks in the tree")
    s.click(dvd_page.row(s, "Title 1"))
    cut_in_two_and_join(s, "SpB_D2m_DVD_Cutting", "eng_def")
    os.mkdir(os.path.join(work, "mtxOptionsJoin.json"))
    failed_without_a_file(s, "DVD", "eng_def", TEXTS["eng_def"]["join"], os.path.join(work, "mtxOptionsJoin.json"),
                          target, "eng-dvd-join")
    s.close_window()
    s.wait_exit(program)

    # Blu-ray, German.
    disc, bdtools = bluray_page.make_bluray(s, "bd")
    target = os.path.join(s.files, "bdout")
    os.makedirs(target)
    write_settings(s, "ger_def", "SaveMKV2TempDir=0\n", f"[eac3to]\nFolder={bdtools}\n[tsMuxeR]\nFolder={bdtools}\n"
                   "[BD2mkv]\nBDEditMode=demBatch\nmplsIdentify_directly=0\nMinFreeSpace=0\n")
    program = s.start()
    e2elib.start_disc_run(s, "BD", disc, target)
    row = lambda: next((r for r in s.rows("VST_D2m_BD") if r["texts"][0].startswith("00800")), None)
    s.tick(s.wait(row, "the playlist 00800 in the tree"))
    s.wait(lambda: len(s.rows("VST_D2m_BD")) > 3 and s.widget("VST_D2m_BD")["enabled"], "the playlist's tracks")
    work = next(os.path.join(target, d) for d in os.listdir(target)
                if os.path.exists(os.path.join(target, d, ".morvane-work-folder")))
    s.click(row())
    cut_in_two_and_join(s, "SpB_D2m_BD_Cutting", "ger_def")
    os.mkdir(os.path.join(work, "mtxOptionsJoin.json"))
    failed_without_a_file(s, "BD", "ger_def", TEXTS["ger_def"]["join"], os.path.join(work, "mtxOptionsJoin.json"),
                          target, "ger-bd-join")
    os.rmdir(os.path.join(work, "mtxOptionsJoin.json"))
    os.remove(os.path.join(work, "mtxOptions.json"))
    os.mkdir(os.path.join(work, "mtxOptions.json"))
    failed_without_a_file(s, "BD", "ger_def", TEXTS["ger_def"]["options"], os.path.join(work, "mtxOptions.json"),
                          target, "ger-bd-options")
    e2elib.expect_no_english_words(s, data=[s.root, work, "mtxOptions.json", "mtxOptionsJoin.json"])
    s.close_window()
    s.wait_exit(program)


if __name__ == "__main__":
    e2elib.main(test)
