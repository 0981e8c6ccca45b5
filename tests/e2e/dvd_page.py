"""DVD page: Start on a small DVD of two titles, tick the first (PgcDemux is the Windows stand-in
under Wine, or the fake tool where Wine is missing); drag the German audio row onto the English one
with a real mouse drag and make the MKV: mkvmerge finds the tracks in the new order, and the
chapters tab the demux opened holds the chapters mkvextract finds in the MKV. Then Reset, the
multi-title mode: name both titles' editions, tick them, demux them as one and make the MKV: the
tags tab the mux opened holds a title tag per edition with the names given, as the MKV has them.
Between the two, a subtitle file named in capitals is added through the subtitle dialog. The tabs
the runs opened are not asked about at the end: the user changed none."""
import fcntl
import json
import os
import shutil
import subprocess

import e2elib

HERE = os.path.dirname(os.path.abspath(__file__))
STAND_IN = os.path.join(HERE, "..", "programs", "winetool", "WineTool.exe")


def make_dvd(work):
    """A PAL VIDEO_TS: a title of 4 s with chapter marks asked at 0, 1.5 and 3 s (dvdauthor puts
    them on group starts) and a second one of the same stream, audio en and de; and the streams
    PgcDemux cuts from it."""
    e2elib.run_tool(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=4",
                     "-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-f", "lavfi", "-i",
                     "sine=frequency=880:duration=4", "-map", "0:v", "-map", "1:a", "-map", "2:a", "-ac", "2",
                     "-target", "pal-dvd", "-g", "12", "a.mpg"], cwd=work)
    with open(os.path.join(work, "dvd.xml"), "w") as f:
        f.write('<dvdauthor dest="disc"><vmgm/><titleset><titles><video format="pal"/>'
                '<audio lang="en"/><audio lang="de"/>'
                '<pgc><vob file="a.mpg" chapters="0,1.5,3"/></pgc><pgc><vob file="a.mpg" chapters="0,2"/></pgc></titles></titleset></dvdauthor>\n')
    e2elib.run_tool(["dvdauthor", "-x", "dvd.xml"], cwd=work, env=dict(os.environ, VIDEO_FORMAT="PAL"))
    vob = os.path.join(work, "disc", "VIDEO_TS", "VTS_01_1.VOB")
    streams = os.path.join(work, "streams")
    os.makedirs(streams)
    for out, stream, fmt in (("VideoFile.m2v", "0:v:0", "mpeg2video"), ("AudioFile_80.ac3", "0:i:0x80", "ac3"),
                             ("AudioFile_81.ac3", "0:i:0x81", "ac3")):
        e2elib.run_tool(["ffmpeg", "-v", "error", "-y", "-i", vob, "-map", stream, "-c", "copy", "-f", fmt,
                         os.path.join(streams, out)])
    shutil.copyfile(vob, os.path.join(streams, "VTS_01_1.VOB"))
    return os.path.join(work, "disc", "VIDEO_TS"), streams


def pgcdemux_script(streams):
    """What PgcDemux does for the title: its log with the two audio streams, the VOB or the
    elementary streams into the output folder (its last argument)."""
    log = ("[General]\r\nTotal Number of PGCs   in Titles=1\r\nTotal Number of PGCs   in  Menus=0\r\n"
           "Selected PGC=1\r\n\r\n[Demux]\r\nNumber of Cells in Selected PGC=1\r\n\r\n"
           "[Audio Streams]\r\nAudio_1=0x80\r\nAudio_2=0x81\r\n"
           + "".join(f"Audio_{i}=None\r\n" for i in range(3, 9))
           + "\r\n[Audio Delays]\r\nAudio_1=0\r\nAudio_2=0\r\n\r\n[Subs Streams]\r\n"
           + "".join(f"Subs_{i:02d}=None\r\n" for i in range(1, 33)))
    escaped = log.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")
    s = streams
    return "\n".join([
        "out PgcDemux: demuxing",
        f"write arg:-1/LogFile.txt {escaped}",
        f"ifarg -vob copy arg:-1/VTS_01_1.VOB {s}/VTS_01_1.VOB",
        f"ifarg -m2v copy arg:-1/VideoFile.m2v {s}/VideoFile.m2v",
        f"ifnoarg -noaud copy arg:-1/AudioFile_80.ac3 {s}/AudioFile_80.ac3",
        f"ifnoarg -noaud copy arg:-1/AudioFile_81.ac3 {s}/AudioFile_81.ac3",
        "exit 0"]) + "\n"


def wine_env(s):
    """Wine with a prefix of the road's own (road_prefix) made from one of the build tree, booted
    once (under a lock) for every run; None when Wine or the stand-in is missing."""
    wine = shutil.which("wine")
    if not wine or not os.path.exists(STAND_IN):
        return None
    work = os.path.join(s.out_dir, "work")
    os.makedirs(work, exist_ok=True)
    env = {"WINEPREFIX": os.path.join(work, "e2e-wine-prefix"), "WINEDLLOVERRIDES": "mscoree,mshtml=",
           "WINEDEBUG": "-all"}
    with open(os.path.join(work, "e2e-wine-prefix.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        booted = os.path.join(env["WINEPREFIX"], "morvane-booted")
        if not os.path.exists(booted):
            boot_env = {k: v for k, v in s.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            boot_env.update(env)
            e2elib.run_tool([wine, "wineboot", "-i"], env=boot_env, timeout=600)
            # The boot's server and the services it started write the registry when they end;
            # the prefix is copied only once nothing writes it any more.
            e2elib.run_tool([shutil.which("wineserver") or "wineserver", "-w"], env=boot_env, timeout=600)
            open(booted, "w").close()
    return road_prefix(s, env)


def road_prefix(s, env):
    """A prefix of the road's own from the booted one: its registry files and drive links copied,
    drive_c shared (Wine writes nothing there after the boot). Its wine server is the road's own,
    started in the road's mount name space, so that what PgcDemux writes (Wine opens files through
    its server) reaches a file system mounted only there; and no other road's server rewrites the
    files it reads."""
    shared = env["WINEPREFIX"]
    prefix = os.path.join(s.root, "wine-prefix")
    os.makedirs(prefix)
    for name in os.listdir(shared):
        source, copy = os.path.join(shared, name), os.path.join(prefix, name)
        if name == "drive_c":
            os.symlink(source, copy)
        elif os.path.isdir(source):
            shutil.copytree(source, copy, symlinks=True)
        else:
            shutil.copy2(source, copy)
    return dict(env, WINEPREFIX=prefix)


def telling_wine(s):
    """Wine for the program behind a script that writes down, per run, the prefix and its server
    folder, the wine servers running (their folder and mount name space), Wine's error output and
    its exit code into wine-runs.log of the road, which a failing road shows: a tool that ends
    without its files says why there."""
    script = os.path.join(s.root, "wine")
    log = os.path.join(s.root, "wine-runs.log")
    with open(script, "w") as f:
        f.write(f"""#!/bin/sh
log='{log}'
servers() {{
  for p in $(pgrep "^wineserver"); do
    echo "  wineserver $p in $(readlink /proc/$p/cwd) mount ns $(readlink /proc/$p/ns/mnt)"
  done
}}
{{
  printf '== %s wine' "$(date -u +%T.%N)"; printf ' %s' "$@"; echo
  echo "  prefix $WINEPREFIX, server folder $(stat -L -c 'server-%D' "$WINEPREFIX" 2>&1)-$(printf %x $(stat -L -c %i "$WINEPREFIX")), mount ns $(readlink /proc/$$/ns/mnt)"
  servers
}} >>"$log"
WINEDEBUG=err+all,fixme-all '{shutil.which("wine")}' "$@" 2>>"$log"
rc=$?
{{
  echo "== $(date -u +%T.%N) exit code $rc"
  servers
  for last; do :; done
  last=${{last##* }}  # the launcher's one argument: the tool's command line, its output folder last
  case "$last" in Z:*) out=$(printf '%s' "${{last#Z:}}" | tr '\\\\' /); echo "  in $out: $(ls -A "$out" 2>&1 | tr '\\n' ' ')" ;; esac
}} >>"$log"
exit $rc
""")
    os.chmod(script, 0o755)
    return script


EDITIONS = {"Title 1": "Theatrical Cut", "Title 2": "Extended Cut"}


def install_pgcdemux(s, streams):
    """PgcDemux in a tools folder of its own: the stand-in under Wine, else the fake tool; returns
    the folder."""
    tools = os.path.join(s.root, "tools")
    os.makedirs(tools)
    pgcdemux = os.path.join(tools, "PgcDemux.exe")
    wine = wine_env(s)
    if wine:
        shutil.copyfile(STAND_IN, pgcdemux)
        s.env.update(wine)
        s.env["MORVANE_WINE"] = telling_wine(s)
    else:
        print("Wine is not installed: the fake tool plays PgcDemux")
        shutil.copyfile(os.environ["MORVANE_FAKETOOL"], pgcdemux)
        os.chmod(pgcdemux, 0o755)
    with open(pgcdemux + ".script", "w") as f:
        f.write(pgcdemux_script(streams))
    return tools


def tree(s):
    return s.rows("VST_D2m_DVD")


def names(s):
    return [(r["texts"][0], r["texts"][2]) for r in tree(s)]


def row(s, name, language=None):
    return next((r for r in tree(s) if r["texts"][0] == name and (language is None or r["texts"][2] == language)),
                None)


def test(s):
    video_ts, streams = make_dvd(s.files)
    tools = install_pgcdemux(s, streams)
    target = os.path.join(s.files, "out")
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        # A 4 s title with few chapters counts; BDSup2Sub as a program, not a jar; no free-space
        # limit on a shared machine.
        f.write(f"[Disc2mkv]\nMinPlayDuration=0\nMinChapterCount=1\n[PgcDemuxMod]\nFolder={tools}\n"
                "[BDSup2Sub]\nJavaVersion=0\n[DVD2mkv]\nMinFreeSpace=0\n")

    s.start()
    e2elib.start_disc_run(s, "DVD", video_ts, target)
    title = s.wait(lambda: row(s, "Title 1"), "Title 1 in the tree")

    # Ticking the title demuxes it (batch mode); its tracks show below it and its chapters
    # open in a Matroska editor tab.
    s.tick(title)
    s.wait(lambda: names(s)[1:5] == [("Title 1", ""), ("Video", "en"), ("Audio", "en"), ("Audio", "de")],
           "the title's tracks in the tree")

    # A real drag: the German audio row onto the English one takes its place.
    s.drag(row(s, "Audio", "de"), row(s, "Audio", "en"))
    s.wait(lambda: names(s)[2:5] == [("Video", "en"), ("Audio", "de"), ("Audio", "en")], "the new track order")

    s.click(s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"]))
    found = []

    def muxed():
        # mkvmerge writes the tracks and chapters ahead of the clusters: once it names them, they
        # stay as they are.
        for f in e2elib.made_files(target, ".mkv"):
            p = subprocess.run(["mkvmerge", "-J", f], capture_output=True, text=True)
            info = json.loads(p.stdout) if p.returncode == 0 else {}
            if len(info.get("tracks", [])) == 3 and info.get("chapters"):
                found[:] = [f, info]
                return True
        return False
    s.wait(muxed, "the MKV with its tracks and chapters in the target folder")
    mkv, info = found
    tracks = [(t["type"], t["properties"].get("language")) for t in info["tracks"]]
    assert tracks == [("video", "eng"), ("audio", "ger"), ("audio", "eng")], tracks
    chapters = e2elib.extracted_chapters(mkv)
    assert len(chapters) >= 2 and chapters[0][1] == "00:00:00.000000000", chapters

    # The chapters tab the demux opened in the Matroska editor holds the same chapters.
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    s.wait(lambda: any(t["text"] == "chapters.xml" for w in s.widgets(cls="QTabBar") for t in w.get("tabs", [])),
           "the chapters tab")
    s.wait(lambda: [(r["texts"][1], r["texts"][2]) for r in s.rows_of_class("TMatroskaTreeView")][1:] == chapters,
           f"the chapters {chapters} in the tab")

    add_subtitle_file(s, target)
    multi_title_run(s, os.path.join(s.files, "out2"))


def add_subtitle_file(s, target):
    """The subtitle button opens the window's subtitle dialog: its title and filter from the
    tables, and a subtitle named in capitals, as on a disc, listed by the filter; chosen with real
    keys, it becomes a subtitle track of the title."""
    s.click(s.wait_widget("SpB_Sidebar_Disk2mkv"))
    s.click(s.wait_widget("SpB_D2mkvBar_DVD"))
    folder = os.path.join(target, "subs")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "EXTRA.SRT"), "w") as f:
        f.write("1\n00:00:00,500 --> 00:00:01,500\nHello\n\n")
    s.click(s.wait(lambda: row(s, "Title 1"), "Title 1 in the tree"))
    before = len(tree(s))
    s.click(s.wait_widget("SpB_D2m_DVD_AddSub", check=lambda w: w["enabled"]))
    s.wait_window("Select a subtitle file")
    s.wait_focus("fileNameEdit")
    s.wait(lambda: s.widget("fileTypeCombo", cls="QComboBox") and
           s.widget("fileTypeCombo")["text"].startswith("All supported subtitle formats"), "the dialog's filter")
    s.key("ctrl+a")
    s.type(folder)
    s.key("Return")
    s.wait(lambda: any("EXTRA.SRT" in r["texts"] for w in s.widgets(cls="QListView") for r in w.get("rows", [])),
           "EXTRA.SRT listed by the filter")
    s.screenshot("subtitle-dialog")
    s.type("EXTRA.SRT")
    s.key("Return")
    s.wait(lambda: len(tree(s)) == before + 1 and any(r["texts"][0] == "Subtitle" for r in tree(s)),
           "the subtitle track in the tree")


def multi_title_run(s, target):
    """Reset, the multi-title mode on a new target: both titles as editions of one MKV; the tags
    the mux hands to the tags editor are checked whole."""
    s.click(s.wait_widget("SpB_Sidebar_Disk2mkv"))
    s.click(s.wait_widget("SpB_D2mkvBar_DVD"))
    s.click(s.wait_widget("SpB_D2m_DVD_Reset", check=lambda w: w["enabled"]))
    s.wait_widget("Pan_D2m_DVD_Start", check=lambda w: w["enabled"])
    s.click(s.wait_widget("LaE_D2m_DVD_PathTarget"))
    s.wait_focus("LaE_D2m_DVD_PathTarget")
    s.key("ctrl+a")
    s.type(target)
    s.wait_widget("LaE_D2m_DVD_PathTarget", check=lambda w: w["text"] == target)
    # The mode list's last entry is the multi-title mode.
    batch = s.widget("CBE_D2m_DVD_Mode")["text"]
    s.click(s.widget("CBE_D2m_DVD_Mode"))
    # Keys before the list is open would go to the field that has the focus.
    s.wait(lambda: s.widgets(cls="QComboBoxListView"), "the open list of modes")
    s.key("End", "Return")
    s.wait_widget("CBE_D2m_DVD_Mode", check=lambda w: w["text"] != batch)
    s.click(s.wait_widget("SpB_D2m_DVD_Start", check=lambda w: w["enabled"]))
    s.wait(lambda: row(s, "Title 2"), "Title 2 in the tree")

    for title, edition in EDITIONS.items():
        s.click(row(s, title))
        s.click(s.wait_widget("LaE_D2m_DVD_MKV_EditionName", check=lambda w: w["enabled"]))
        s.wait_focus("LaE_D2m_DVD_MKV_EditionName")
        s.key("ctrl+a")
        s.type(edition)
        s.wait_widget("LaE_D2m_DVD_MKV_EditionName", check=lambda w, e=edition: w["text"] == e)
        s.tick(row(s, title))
    # Demuxed as one from the disc's row; the MKV is made from there as well.
    s.click(tree(s)[0])
    s.click(s.wait_widget("SpB_D2m_DVD_DemuxMulti", check=lambda w: w["enabled"]))
    s.wait(lambda: s.widget("VST_D2m_DVD")["enabled"] and ("Video", "en") in names(s), "the multi-title demux")
    s.click(tree(s)[0])
    s.click(s.wait_widget("SpB_D2m_DVD_MKV", check=lambda w: w["enabled"]))
    found = []

    def muxed():
        for f in e2elib.made_files(target, ".mkv"):
            if len(e2elib.edition_uids(f)) >= 2 and e2elib.edition_tags(f):
                found[:] = [f]
                return True
        return False
    s.wait(muxed, "the multi-title MKV with its editions and tags")
    mkv = found[0]
    tags = e2elib.edition_tags(mkv)
    # One title tag per named edition, on that edition, in edition order.
    assert [(uid, n) for uid, n, _, _ in tags] == [(uid, 1) for uid in e2elib.edition_uids(mkv)[:len(EDITIONS)]], \
        (tags, e2elib.edition_uids(mkv))
    assert [[v for n, v, _ in simple if n == "TITLE"] for _, _, _, simple in tags] == \
        [[e] for e in EDITIONS.values()], tags

    # The tags tab the mux opened holds exactly these tags.
    s.open_tags_editor()
    expected_rows = []
    for _, count, kind, simple in tags:
        expected_rows += [("Tag", "", "", ""), ("Targets", kind, f"{count} Target UID(s)", "")]
        expected_rows += [("SimpleTag", n, v, lang) for n, v, lang in simple]
    s.wait(lambda: "tags.xml" in e2elib.tab_texts(s), "the tags tab")
    s.wait(lambda: e2elib.tags_tab_rows(s) == expected_rows, f"the tags {expected_rows} in the tab")

    # The tabs both runs opened hold what the runs wrote into their files: nothing the user
    # changed, so the end of the program asks nothing.
    s.close_window()
    assert s.wait_exit(s.program_procs[-1]) == 0


if __name__ == "__main__":
    e2elib.main(test)
