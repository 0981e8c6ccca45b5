"""DVD page, batch mode: the MKV of a title over a file of that name the user keeps beside the work
folder. The title is demuxed and muxed once; the MKV is then the user's file (another run made
it). Making the MKV again asks the overwrite question naming it on the worker's behalf; Escape
keeps it byte for byte and the page's log says so; asked again, "Overwrite file" lets mkvmerge
replace it with the title, which mkvmerge reads. Then the title is cut in two and named "50%d":
mkvmerge names the parts "501.mkv" and "502.mkv", and the question names the user's "501.mkv"
that stands there (not "50%d-001.mkv"); Escape keeps it, "Overwrite file" lets mkvmerge write
both parts, which mkvmerge reads."""
import json
import os
import subprocess

import dvd_page
import e2elib

QUESTION = "The file already exists."
UNCHANGED = "The file is unchanged."


def box_text(s, what):
    s.wait_box_active(what)
    return s.wait_widget("qt_msgbox_label")["text"].replace("\r\n", "\n")


def back_in_main(s, what):
    """Waits until the question or the cut window has gone and the main window is active again:
    until then the window manager may still show what closed, and a click there is lost."""
    s.wait(lambda: not s.widgets(cls="QMessageBox") and not s.widgets(name="LaE_Cut_Join_CutTime")
           and "Morvane" in s.dump().get("active", ""), what)


def mkvs(target):
    return sorted(e2elib.made_files(target, ".mkv"))


def readable(path):
    p = subprocess.run(["mkvmerge", "-J", path], capture_output=True, text=True)
    return p.returncode == 0 and len(json.loads(p.stdout).get("tracks", [])) == 3


def escape_keeps(s, mkv_button, path, content, shot):
    """The MKV button asks the overwrite question naming path; Escape keeps it byte for byte and
    the page's log says why no MKV was made."""
    s.click(mkv_button())
    text = box_text(s, f"the overwrite question about {path}")
    assert text == QUESTION + "\n" + path, text
    s.screenshot(shot + "question")
    s.key("Escape")
    back_in_main(s, "Escape to close the question")
    said = "> " + QUESTION + "\n" + path + "\n\n" + UNCHANGED
    s.wait(lambda: any(p == "log" and t.endswith(said) for p, t in e2elib.shown_texts(s)),
           "the log to say the file stayed")
    mkv_button()
    s.screenshot(shot + "kept")
    with open(path, "rb") as f:
        assert f.read() == content, "the user's file changed"


def test(s):
    video_ts, streams = dvd_page.make_dvd(s.files)
    tools = dvd_page.install_pgcdemux(s, streams)
    target = os.path.join(s.files, "out")
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        # The MKV beside the work folder, which stays for the next run.
        f.write(f"[Disc2mkv]\nMinPlayDuration=0\nMinChapterCount=1\nSaveMKV2TempDir=0\nDeleteTempFolder=btFalse\n"
                f"[PgcDemuxMod]\nFolder={tools}\n[BDSup2Sub]\nJavaVersion=0\n[DVD2mkv]\nMinFreeSpace=0\n")

    s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    s.tick(s.wait(lambda: dvd_page.row(s, "Title 1"), "Title 1 in the tree"))
    s.wait(lambda: ("Video", "en") in dvd_page.names(s), "the title's tracks in the tree")
    mkv_button = lambda: s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"])

    # The first MKV: no file in the way, no question.
    s.click(mkv_button())
    made = s.wait(lambda: next((m for m in mkvs(target) if readable(m)), None), "the first MKV")
    mkv_button()
    assert not s.widgets(cls="QMessageBox"), "a question without a file in the way"

    # Now the user's file stands there.
    mine = bytes((i * 5 + 1) % 256 for i in range(42 * 1024))
    with open(made, "wb") as f:
        f.write(mine)
    escape_keeps(s, mkv_button, made, mine, "")

    # Asked again and overwritten: mkvmerge writes the title there.
    s.click(mkv_button())
    assert box_text(s, "the overwrite question again") == QUESTION + "\n" + made
    s.click(s.wait_button("Overwrite file"))
    back_in_main(s, "the question to close")
    s.wait(lambda: readable(made), "the title's MKV over the user's file")

    # The title cut in two and named "50%d": the user's "501.mkv" is the first part's name.
    folder = os.path.dirname(made)
    users = os.path.join(folder, "501.mkv")
    with open(users, "wb") as f:
        f.write(mine)
    s.type_into("LaE_D2m_DVD_MKV_FileName", "50%d")
    s.click(s.wait_widget("SpB_D2m_DVD_Cutting", check=lambda w: w["enabled"]))
    s.wait_window("Cutting and Join")
    s.type_into("LaE_Cut_Join_CutTime", "00:00:02")
    s.key("Return")
    s.wait(lambda: len(s.row_texts("VST_Cut_Join_Parts")) == 2, "the two parts of the cut")
    s.screenshot("cut")
    s.click(s.wait_widget("SpB_Cut_Join_OK"))
    back_in_main(s, "the cut window to close")
    escape_keeps(s, mkv_button, users, mine, "cut-")
    assert not os.path.exists(os.path.join(folder, "502.mkv")), "a part was written"
    s.click(mkv_button())
    assert box_text(s, "the question about the first part again") == QUESTION + "\n" + users
    s.click(s.wait_button("Overwrite file"))
    back_in_main(s, "the question to close")
    s.wait(lambda: readable(users) and readable(os.path.join(folder, "502.mkv")), "both parts made")
    assert not any("%" in m for m in mkvs(target)), mkvs(target)


if __name__ == "__main__":
    e2elib.main(test)
