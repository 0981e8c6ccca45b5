"""A read goes back to the tab that asked for it, whichever tab is current when it ends. The
built-in Matroska reader is off, so mkvextract reads; the MKVToolNix folder of the settings holds a
stand-in mkvextract that, while the road holds it, notes its start and waits at a gate (one pass
of the gate for each run) before it becomes the real tool. Two MKVs open in the chapters editor:
Reload (Ctrl+R) on a.mkv's tab, a click on b.mkv's tab while mkvextract waits, the gate opened:
b.mkv's tab holds only its own chapters, a.mkv's tab its own; Shift+S on b.mkv after a chapter
deleted writes only b.mkv's chapters (mkvextract), a.mkv stays byte for byte. The same in the
tags editor: Reload of c.mkv's tab, d.mkv's tab current meanwhile, each keeps its own tags."""
import os

import e2elib

LOADED = "The file has successfully loaded."


def touch(path):
    with open(path, "w"):
        pass


def bar_of(s, name):
    return next((w for w in s.widgets(cls="QTabBar") if any(t["text"].startswith(name) for t in w.get("tabs", []))),
                None)


def show_tab(s, name):
    """A click on the tab whose text starts with name; waits until it is the current one."""
    bar = s.wait(lambda: bar_of(s, name), f"the tab of {name}")
    index = next(i for i, t in enumerate(bar["tabs"]) if t["text"].startswith(name))
    x, y, w, h = bar["tabs"][index]["rect"]
    # Not where the pointer pressed last: two presses on one spot in quick turn are a double click.
    px, py = s.pointer()
    spot = x + w // 4 if abs(px - (x + w // 2)) < 8 and abs(py - (y + h // 2)) < 8 else x + w // 2
    s.click({"rect": [spot, y + h // 2, 1, 1]})
    s.wait(lambda: (bar_of(s, name) or {}).get("current") == index, f"the tab of {name} to be current")


def loaded(s):
    """How often the status line said a file was loaded."""
    return sum(1 for _, text in e2elib.shown_texts(s) if text == LOADED)


def view_rows(s, cls):
    return next((w.get("rows", []) for w in s.widgets(cls=cls)), [])


def texts(s, cls):
    return [t for r in view_rows(s, cls) for t in r["texts"] if t]


def held_reload(s, cls, tools, asking, other, what):
    """Ctrl+R in the tree of asking's tab; while mkvextract waits, other's tab is made current;
    then the gate opens and the read ends."""
    show_tab(s, asking)
    s.click(view_rows(s, cls)[0])
    s.wait(lambda: s.dump().get("focusClass") == cls, "the focus in the tree")
    before = tools.starts("mkvextract")
    loads = loaded(s)
    touch(tools.hold)
    s.key("ctrl+r")
    s.wait(lambda: tools.starts("mkvextract") > before, f"mkvextract to read {asking} again")
    show_tab(s, other)
    s.screenshot(f"{what}-held")
    os.remove(tools.hold)
    tools.open()
    s.wait(lambda: not os.path.exists(tools.gate), "mkvextract to pass the gate")
    s.wait(lambda: loaded(s) > loads, "the read to end")


def chapters(s, film, names):
    return e2elib.make_mkv(os.path.join(s.files, film), e2elib.chapters_xml(
        [(n, f"00:00:0{i // 2}.{(i % 2) * 5}00") for i, n in enumerate(names)]),
        tags_xml=f'<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>'
                 f"<Simple><Name>TITLE</Name><String>Title {film}</String></Simple></Tag></Tags>")


def test(s):
    # mkvextract goes straight on unless the hold file exists; then it waits at the gate, one
    # pass of it for each run.
    tools = e2elib.GatedTools(s, "mtx", ("mkvextract",), once=True, hold=True)
    a = chapters(s, "a.mkv", ["A1", "A2", "A3"])
    b = chapters(s, "b.mkv", ["B1", "B2", "B3"])
    c = chapters(s, "c.mkv", ["C1"])
    d = chapters(s, "d.mkv", ["D1"])
    for film in (c, d):  # its title alone, so that the tags tree shows every row
        e2elib.run_tool(["mkvpropedit", "-q", film, "--tags", f"all:{film}.tags.xml"])
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Morvane]\nmVMatroskaParser=0\n[MKVToolNix]\nFolder={tools.folder}\n")
    kept = {f: e2elib.digest(f) for f in (a, c, d)}
    program = s.start(a, b)
    s.wait_wm_active()
    s.wait(lambda: bar_of(s, "a.mkv") and bar_of(s, "b.mkv"), "a tab for each file")

    # The chapters editor.
    tree = "TMatroskaTreeView"
    held_reload(s, tree, tools, "a.mkv", "b.mkv", "chapters")
    s.screenshot("chapters-read-ended")
    # (The end of the read shows the tab it went to.)
    show_tab(s, "b.mkv")
    shown = texts(s, tree)
    assert "B3" in shown and not any(t.startswith("A") and t[1:].isdigit() for t in shown), shown
    s.click(view_rows(s, tree)[-1])
    s.wait(lambda: s.dump().get("focusClass") == tree, "the focus in b.mkv's tree")
    s.key("End", "Delete")
    s.wait(lambda: "B3" not in texts(s, tree), "B3 deleted")
    s.key("shift+s")
    s.wait(lambda: [n for n, _ in e2elib.extracted_chapters(b)] == ["B1", "B2"], "b.mkv to hold its own two chapters")
    assert len(e2elib.edition_uids(b)) == 1, e2elib.edition_uids(b)
    show_tab(s, "a.mkv")
    s.wait(lambda: [t for t in texts(s, tree) if t in ("A1", "A2", "A3", "B1", "B2")] == ["A1", "A2", "A3"],
           "a.mkv's tab to hold its chapters once")

    # The tags editor.
    s.open_tags_editor()
    for film in (c, d):
        s.open_through_dialog("SpB_MT_FiBa_OpenFiles", film)
        s.wait(lambda: bar_of(s, os.path.basename(film)), f"the tags tab of {film}")
    tags = "TTagsTreeView"
    held_reload(s, tags, tools, "c.mkv", "d.mkv", "tags")
    s.screenshot("tags-read-ended")
    show_tab(s, "d.mkv")
    s.wait(lambda: "Title d.mkv" in texts(s, tags), "d.mkv's tags")
    assert [r["texts"][1] for r in view_rows(s, tags)] == ["Tags", "Tag", "Targets", "SimpleTag"], view_rows(s, tags)
    assert "Title c.mkv" not in texts(s, tags), texts(s, tags)
    show_tab(s, "c.mkv")
    s.wait(lambda: [r["texts"][1] for r in view_rows(s, tags)] == ["Tags", "Tag", "Targets", "SimpleTag"]
           and "Title c.mkv" in texts(s, tags), "c.mkv's tab to hold its tags once")
    assert {f: e2elib.digest(f) for f in kept} == kept, "a file the road did not save changed"
    assert tools.starts("mkvextract") == 2, tools.starts("mkvextract")
    assert program.poll() is None


if __name__ == "__main__":
    e2elib.main(test)
