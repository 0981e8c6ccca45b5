"""The Tab key on every page of the window: Tab and Shift+Tab, pressed as a user does, move the
focus on from every control and come back round to where they started. The whole round of each
page is the oracle: the stops Tab comes to, in their order, are the page's stops of
tab_order.json (the order on screen), Shift+Tab comes to the same stops the other way round, and
every stop is a control the user sees. The pages: the Matroska editor with more files open than
its tab row shows at once (its chapter tree and chapter panel; the row's scroll arrows are for the
mouse), the other chapter editors, the database, both disc pages, the three Matroska tools and
each page of the settings.

MORVANE_E2E_RECORD=1 writes the rounds seen to tab_order.json instead (read the difference
before committing it)."""
import json
import os

import e2elib

HERE = os.path.dirname(os.path.abspath(__file__))
EXPECTED = os.path.join(HERE, "tab_order.json")
RECORD = os.environ.get("MORVANE_E2E_RECORD") == "1"
FILES = 6  # more than the Matroska editor's tab row shows beside the chapter panel


def round_from(stops, first):
    """The round of stops begun at first (a round has no start of its own)."""
    return stops[stops.index(first):] + stops[:stops.index(first)] if first in stops else stops


def walk_page(s, page, problems, seen_rounds):
    """Both ways round the page from a control of it; what is wrong goes into problems (a Tab
    that does not leave a control fails at once)."""
    stops = e2elib.tab_stops(s)
    if e2elib.focus_id(s) not in stops:
        s.key("Tab")
        s.wait(lambda: e2elib.focus_id(s) in e2elib.tab_stops(s), f"the focus on a control of {page}")
    if len(e2elib.tab_stops(s)) == 1:
        # The page's one control: Tab has nowhere else to go.
        seen_rounds[page] = [e2elib.describe(s, e2elib.focus_id(s))]
        return frozenset(e2elib.tab_stops(s))
    rounds = {}
    for key in ("Tab", "shift+Tab"):
        try:
            seen = e2elib.walk_tab(s, key)
        except e2elib.E2EFailure as e:
            raise e2elib.E2EFailure(f"{page}: {e}")
        missed = [e2elib.describe(s, i) for i in e2elib.tab_stops(s) if i not in seen]
        if missed:
            problems.append(f"{page}: {key} never reaches {missed}")
        widgets = {w["id"]: w for w in s.dump().get("widgets", []) if w.get("id")}
        unseen = [e2elib.describe(s, i) for i in seen
                  if i in widgets and (widgets[i]["rect"][2] <= 1 or widgets[i]["rect"][3] <= 1)]
        if unseen:
            problems.append(f"{page}: {key} stops at controls nobody sees: {unseen}")
        rounds[key] = [e2elib.describe(s, i) for i in seen]
    tab, back = rounds["Tab"], rounds["shift+Tab"]
    if round_from(list(reversed(back)), tab[0]) != tab:
        problems.append(f"{page}: Shift+Tab does not go the way of Tab backwards:\n  Tab       {tab}\n"
                        f"  Shift+Tab {back}")
    seen_rounds[page] = tab
    return frozenset(e2elib.tab_stops(s))


def compare(seen_rounds, problems):
    with open(EXPECTED, encoding="utf-8") as f:
        expected = json.load(f)
    for page, want in expected.items():
        got = seen_rounds.get(page)
        if got is None:
            problems.append(f"{page}: not walked")
        elif round_from(got, want[0]) != want:
            problems.append(f"{page}: Tab goes\n  {round_from(got, want[0])}\n  not\n  {want}")
    for page in seen_rounds.keys() - expected.keys():
        problems.append(f"{page}: walked, but tab_order.json has no round for it")


def test(s):
    first = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(
        [("One", "00:00:00.000"), ("Two", "00:00:00.500")]))
    more = []
    for i in range(2, FILES + 1):
        more.append(os.path.join(s.files, f"movie{i}.mkv"))
        with open(first, "rb") as src, open(more[-1], "wb") as dst:
            dst.write(src.read())
    s.start(*more, first)
    s.wait_wm_active()
    problems = []
    seen_rounds = {}

    # The Matroska editor with the files, the last one current: from a chapter in its tree. The
    # file tab row is too short for them all and shows its scroll arrows.
    tree = s.wait(lambda: next((w for w in s.widgets(cls="TMatroskaTreeView") if len(w["rows"]) == 3), None),
                  "the file's chapters in the tree")
    s.wait(lambda: sum(1 for t in e2elib.tab_texts(s) if t.startswith("movie")) == FILES, "every file's tab")
    s.wait(lambda: [w for w in s.widgets(cls="QToolButton") if w.get("parent") == "PgC_ChapsMatroska"],
           "the scroll arrows of the file tab row")
    s.click(tree["rows"][1])
    s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "the focus in the chapter tree")
    walk_page(s, "Matroska editor", problems, seen_rounds)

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
        walk_page(s, title, problems, seen_rounds)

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
        walked.add(walk_page(s, f"settings page {row['texts'][0]!r}", problems, seen_rounds))

    if RECORD:
        with open(EXPECTED, "w", encoding="utf-8") as f:
            json.dump(seen_rounds, f, indent=1, ensure_ascii=False)
            f.write("\n")
    else:
        compare(seen_rounds, problems)
    assert not problems, "\n".join(problems)


if __name__ == "__main__":
    e2elib.main(test)
