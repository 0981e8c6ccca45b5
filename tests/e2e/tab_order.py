"""The Tab key on every page of the window: Tab and Shift+Tab, pressed as a user does, move the
focus on from every control and come back round to where they started, and on the way they reach
every visible, enabled control that takes the focus by Tab. The pages: the Matroska editor with a
file open (its chapter tree and chapter panel), the other chapter editors, the database, both disc
pages, the three Matroska tools and each page of the settings."""
import os

import e2elib


def walk_page(s, page, problems):
    """Both ways round the page from a control of it; what is wrong goes into problems (a Tab
    that does not leave a control fails at once)."""
    stops = e2elib.tab_stops(s)
    if e2elib.focus_id(s) not in stops:
        s.key("Tab")
        s.wait(lambda: e2elib.focus_id(s) in e2elib.tab_stops(s), f"the focus on a control of {page}")
    for key in ("Tab", "shift+Tab"):
        try:
            seen = e2elib.walk_tab(s, key)
        except e2elib.E2EFailure as e:
            raise e2elib.E2EFailure(f"{page}: {e}")
        missed = [e2elib.describe(s, i) for i in e2elib.tab_stops(s) if i not in seen]
        if missed:
            problems.append(f"{page}: {key} never reaches {missed}")
    return frozenset(e2elib.tab_stops(s))


def test(s):
    mkv = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(
        [("One", "00:00:00.000"), ("Two", "00:00:00.500")]))
    s.start(mkv)
    s.wait_wm_active()
    problems = []

    # The Matroska editor with the file: from a chapter in the tree.
    tree = s.wait(lambda: next((w for w in s.widgets(cls="TMatroskaTreeView") if len(w["rows"]) == 3), None),
                  "the file's chapters in the tree")
    s.click(tree["rows"][1])
    s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "the focus in the chapter tree")
    walk_page(s, "Matroska editor", problems)

    # The other pages, from the side bar and the page's bar; the window's title names the page.
    pages = [("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_OGG", "OGG/OGM"),
             ("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_AVCHD", "multiAVCHD"),
             ("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_Converter", "Converter"),
             ("SpB_Sidebar_database", None, "Chapter database"),
             ("SpB_Sidebar_Disk2mkv", "SpB_D2mkvBar_DVD", "DVD2mkv"),
             ("SpB_Sidebar_Disk2mkv", "SpB_D2mkvBar_Bluray", "Blu-ray2mkv"),
             ("SpB_Sidebar_Matroska", "SpB_MToolBar_Tags", "Matroska Tags"),
             ("SpB_Sidebar_Matroska", "SpB_MToolBar_Menu", "Matroska Menu"),
             ("SpB_Sidebar_Matroska", "SpB_MToolBar_MultiMKV", "Matroska Multi-MKV")]
    for side, tool, title in pages:
        s.click(s.wait_widget(side))
        if tool:
            s.click(s.wait_widget(tool))
        s.wait(lambda: s.dump().get("active", "").endswith(" - " + title), f"the page {title!r}")
        walk_page(s, title, problems)

    # Each page of the settings, chosen in their tree.
    s.key("alt+p")
    s.wait_window("Preferences")
    count = len(s.wait(lambda: s.rows("VST_Settings"), "the settings pages"))
    walked = set()
    for i in range(count):
        row = s.rows("VST_Settings")[i]
        s.click(row)
        s.wait(lambda: s.rows("VST_Settings")[i]["selected"], f"the settings page {row['texts'][0]!r}")
        s.wait_focus("VST_Settings")
        stops = frozenset(e2elib.tab_stops(s))
        if stops in walked:  # a parent row that shows its first child's page
            continue
        walked.add(walk_page(s, f"settings page {row['texts'][0]!r}", problems))

    assert not problems, "\n".join(problems)


if __name__ == "__main__":
    e2elib.main(test)
