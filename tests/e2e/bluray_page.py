"""Blu-ray page, multi-edition run: Start on a small BDMV with two playlists of the same two clips
(eac3to and tsMuxeR are the fake tool, mkvmerge is real), name each playlist's edition, tick both,
merge them and make the MKV. mkvmerge finds the tracks and both editions in the MKV, with the
edition names as their titles in its tags; the chapters tab the merge opened holds the chapters
mkvextract finds, and the tags tab the mux opened holds the tags mkvextract finds. None of the
tabs the run opened is asked about at the end; a tab the user changed is, once, in English and
after a switch to German."""
import json
import os
import shutil
import subprocess

import disc_help
import e2elib
from chapter_database_passwords import own_text

EDITIONS = {"00800": "Theatrical Cut", "00802": "Extended Cut"}


def press_merge(s, language="eng_def"):
    """The merge button. A tick starts mkvmerge reading its playlist, and while it reads the page
    refuses the merge in words: pressed again, as a user would, until the merge starts (the button
    goes grey)."""
    refusal = own_text('%1 is still working on "%2": nothing else is started on it until it has ended or is '
                       'stopped.', language).split("%1")[1].split('"')[0]

    def outcome(before):
        if not s.widget("SpB_D2m_BD_Multi")["enabled"]:
            return "started"
        return "refused" if any(refusal in t for _, t in e2elib.shown_texts(s)[before:]) else None
    while True:
        before = len(e2elib.shown_texts(s))
        s.click(s.wait_widget("SpB_D2m_BD_Multi", check=lambda w: w["enabled"]))
        if s.wait(lambda: outcome(before), "the merge to start or be refused while mkvmerge reads") == "started":
            return


def playlist_row(s, number):
    return next((r for r in s.rows("VST_D2m_BD") if r["texts"][0].startswith(number)), None)


def editions_of(mkv):
    """Per edition of mkv, its (name, start) chapters, as mkvextract writes them."""
    root = e2elib.extracted_xml(mkv, "chapters")
    return [[(a.findtext("ChapterDisplay/ChapterString"), a.findtext("ChapterTimeStart"))
             for a in e.findall("ChapterAtom")] for e in root.iter("EditionEntry")] if root is not None else []


def make_bluray(s, name="disc"):
    """The small BDMV (in s.files/name) and a tools folder with eac3to and tsMuxeR as the fake
    tool; returns both."""
    disc = os.path.join(s.files, name)
    made = subprocess.run([os.environ["MORVANE_BDFIXTURE"], disc], capture_output=True, text=True, timeout=600)
    assert made.returncode == 0, made.stderr
    tools = os.path.join(s.root, f"tools-{name}")
    os.makedirs(tools)
    # Without a script the fake tool ends at once with 0: the page identifies with mkvmerge.
    for tool in ("eac3to.exe", "tsMuxeR"):
        shutil.copyfile(os.environ["MORVANE_FAKETOOL"], os.path.join(tools, tool))
        os.chmod(os.path.join(tools, tool), 0o755)
    return disc, tools


def test(s):
    disc, tools = make_bluray(s)
    target = os.path.join(s.files, "out")
    os.makedirs(target)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        # Short playlists with few chapters count; no free-space limit on a shared machine.
        f.write(f"[Disc2mkv]\nMinPlayDuration=0\nMinChapterCount=0\n[eac3to]\nFolder={tools}\n"
                f"[tsMuxeR]\nFolder={tools}\n[BD2mkv]\nBDEditMode=demMulti\nmplsIdentify_directly=0\n"
                "MinFreeSpace=0\n")

    s.start()
    e2elib.start_disc_run(s, "BD", disc, target)
    # The playlist of one clip alone is left out of a multi-edition run.
    s.wait(lambda: sorted(r["texts"][0][:5] for r in s.rows("VST_D2m_BD")) == sorted(EDITIONS),
           "the two playlists of both clips in the tree")

    # Each playlist: select it, name its edition, tick it.
    for number, edition in EDITIONS.items():
        s.click(playlist_row(s, number))
        s.click(s.wait_widget("LaE_D2m_BD_MKV_EditionName", check=lambda w: w["enabled"]))
        s.wait_focus("LaE_D2m_BD_MKV_EditionName")
        s.key("ctrl+a")
        s.type(edition)
        s.wait_widget("LaE_D2m_BD_MKV_EditionName", check=lambda w, e=edition: w["text"] == e)
        s.tick(playlist_row(s, number))
    press_merge(s)
    # The merge ends with the main playlist's tracks in the tree and the tree open again.
    s.wait(lambda: len(s.rows("VST_D2m_BD")) > 2 and s.widget("VST_D2m_BD")["enabled"]
           and not s.widget("SpB_D2m_BD_Multi")["enabled"], "the merged editions' tracks")
    s.click(s.wait_widget("SpB_D2m_BD_MKV", check=lambda w: w["enabled"]))

    found = []

    def muxed():
        # mkvmerge writes tracks, chapters and tags ahead of the clusters.
        for f in e2elib.made_files(target, ".mkv"):
            p = subprocess.run(["mkvmerge", "-J", f], capture_output=True, text=True)
            info = json.loads(p.stdout) if p.returncode == 0 else {}
            if info.get("tracks") and info.get("chapters") and len(editions_of(f)) == 2 and e2elib.edition_tags(f):
                found[:] = [f, info]
                return True
        return False
    s.wait(muxed, "the MKV with its tracks, editions and tags in the target folder")
    mkv, info = found
    tracks = [(t["type"], t["codec"], t["properties"].get("language")) for t in info["tracks"]]
    assert [t[:2] for t in tracks] == [("video", "AVC/H.264/MPEG-4p10"), ("audio", "AC-3"), ("audio", "AC-3"),
                                       ("subtitles", "HDMV PGS")], tracks
    assert [t[2] for t in tracks if t[0] == "audio"] == ["eng", "ger"], tracks
    # Both editions with their chapters, each named by its tag: the main playlist's edition first.
    editions = editions_of(mkv)
    assert len(editions) == 2 and all(len(e) >= 2 and e[0][1] == "00:00:00.000000000" for e in editions), editions
    tags = e2elib.edition_tags(mkv)
    assert [(uid, n) for uid, n, _, _ in tags] == [(uid, 1) for uid in e2elib.edition_uids(mkv)], (tags, e2elib.edition_uids(mkv))
    assert [[v for n, v, _ in simple if n == "TITLE"] for _, _, _, simple in tags] == [[e] for e in EDITIONS.values()], tags

    # The chapters the merge handed over: a tab of the Matroska editor with the MKV's editions.
    s.click(s.wait_widget("SpB_Sidebar_chapters"))

    def chapter_rows():
        """Per edition row its comment (the edition's name), then its chapters' (name, start)."""
        out = []
        for r in s.rows_of_class("TMatroskaTreeView"):
            t = r["texts"]
            out.append(t[6] if t[1] == "Edition entry" else (t[1], t[2]))
        return out
    expected_chapters = [x for name, e in zip(EDITIONS.values(), editions) for x in [name] + e]
    s.wait(lambda: "chapters.xml" in e2elib.tab_texts(s), "the chapters tab")
    s.wait(lambda: chapter_rows() == expected_chapters, f"the chapters {expected_chapters} in the tab")

    # The tags the mux handed over: a tab of the tags editor with the MKV's edition tags.
    s.open_tags_editor()
    expected_rows = []
    for _, count, kind, simple in tags:
        expected_rows += [("Tag", "", "", "")]
        expected_rows += [("Targets", kind, f"{count} Target UID(s)", "")]
        expected_rows += [("SimpleTag", n, v, lang) for n, v, lang in simple]

    s.wait(lambda: "tags.xml" in e2elib.tab_texts(s), "the tags tab")
    s.wait(lambda: e2elib.tags_tab_rows(s) == expected_rows, f"the tags {expected_rows} in the tab")
    s.screenshot("handed-over")

    # The run's tabs hold what it wrote into their files: the end of the program asks only about
    # the one tab the user changes (a chapter added), once, and Escape keeps the program.
    s.click(s.wait_widget("SpB_Sidebar_chapters"))
    s.wait(lambda: chapter_rows() == expected_chapters, "the chapters tab again")
    tree = next(iter(s.widgets(cls="TMatroskaTreeView")))
    s.click(tree["rows"][1])
    s.click(s.wait_widget("SpB_mV_CtrlBa_XML_Chap_addFirst"))
    s.wait(lambda: len(s.rows_of_class("TMatroskaTreeView")) == len(expected_chapters) + 1, "the added chapter")
    s.close_window()
    s.wait_box_active("the question at the end")
    text = s.wait_widget("qt_msgbox_label")["text"]
    assert text.startswith('The tab "chapters.xml (Matroska)" has changes'), text
    assert text.count("chapters.xml") == 1 and "tags.xml" not in text, text
    s.screenshot("exit-question")
    s.key("Escape")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), "Escape to close the question")
    # The same question in German after a switch at run time: still that one tab, once.
    disc_help.switch_to_german(s)
    s.close_window()
    s.wait_box_active("the question at the end in German")
    text = s.wait_widget("qt_msgbox_label")["text"]
    assert text.startswith("Der Tab „chapters.xml (Matroska)“"), text
    assert text.count("chapters.xml") == 1 and "tags.xml" not in text, text
    s.screenshot("exit-question-ger")
    s.click(s.wait_button("Verwerfen"))
    assert s.wait_exit(s.program_procs[-1]) == 0


if __name__ == "__main__":
    e2elib.main(test)
