"""Blu-ray page, batch mode, playlists read when shown. After Start the page has mkvmerge read the
current playlist; mkvmerge is a stand-in that waits at a gate the road opens. The status bar
names the run and offers Stop; Stop ends it, and the status line says that the identification of
that playlist was stopped, not what mkvmerge's unfinished answer failed to parse. In English and
in German (no English word in what the German window shows)."""
import os
import re

import bluray_page
import e2elib
from disc_work_folder_user_files import write_settings
from tool_run_window import gated_tools, starts

TEXTS = {
    "eng_def": {"stop": "Stop", "stopped": 'The identification of "{}" by mkvmerge was stopped.'},
    "ger_def": {"stop": "Stopp", "stopped": 'Die Erkennung von "{}" durch mkvmerge wurde abgebrochen.'},
}


def write_config(s, tools, mkvtoolnix, language):
    write_settings(s, language, "", f"[eac3to]\nFolder={tools}\n[tsMuxeR]\nFolder={tools}\n[BD2mkv]\nBDEditMode=demBatch\n"
                                    f"mplsIdentify_directly=0\nMinFreeSpace=0\n[MKVToolNix]\nFolder={mkvtoolnix}\n")


def road(s, disc, tools, language):
    texts = TEXTS[language]
    mkvtoolnix, gate = gated_tools(s, language[:3])
    write_config(s, tools, mkvtoolnix, language)
    program = s.start()
    e2elib.start_disc_run(s, "BD", disc, os.path.join(s.files, f"out-{language}"))
    s.wait(lambda: starts(mkvtoolnix, "mkvmerge") > 0, "mkvmerge to start reading a playlist")
    stop = s.wait_widget("ToolRunStop")
    assert stop["text"].replace("&", "") == texts["stop"], stop
    s.screenshot(f"{language[:3]}-reading")
    s.click(stop)
    said = re.compile(re.escape(texts["stopped"]).replace(re.escape("{}"), "(.+)"))
    said_now = lambda: said.fullmatch(s.dump().get("status", ""))  # noqa: E731
    playlist = s.wait(said_now, f"the status line to say {texts['stopped']!r}").group(1)
    s.screenshot(f"{language[:3]}-stopped")
    assert os.path.dirname(playlist) == os.path.join(disc, "BDMV", "PLAYLIST") and playlist.endswith(".mpls"), playlist
    if language == "ger_def":
        e2elib.expect_no_english_words(s, data=[s.root, playlist])
    open(gate, "w").close()
    s.close_window()
    s.wait_exit(program)


def test(s):
    disc, tools = bluray_page.make_bluray(s)
    for language in TEXTS:
        road(s, disc, tools, language)


if __name__ == "__main__":
    e2elib.main(test)
