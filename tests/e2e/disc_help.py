"""Help of the disc pages in the status line, as a user meets it: the mouse moved onto each control
of the DVD and the Blu-ray page shows that control's help, and a control without help of its own
takes the help of the control before off the line; the same when the Tab key brings the focus to
each control of the page. In English, then in German after the language is switched at run time;
nothing the German window shows holds a word that only the English texts have."""
import json
import os

import e2elib

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = os.path.join(HERE, "..", "..", "data", "texts")

# Per page, the controls in the order the mouse visits them and their help: ("d", n) dialog text
# n, ("h", n) help text n, ("h", n, m) help texts n and m joined, None no help. Each control
# without help comes after one with help, so help left standing shows.
TRACK = [("SpB_D2m_{p}_Track_Name", ("h", 110)), ("LaE_D2m_{p}_Track_Name", None),
         ("ChB_D2m_{p}_Track_Default", ("h", 208, 207)), ("LaE_D2m_{p}_Track_Delay", None),
         ("ChB_D2m_{p}_Track_Forced", ("h", 222)), ("CBE_D2m_{p}_Track_LngIETF", None),
         ("Lbl_D2m_{p}_Settings_Track_Lng", ("h", 266)), ("LaE_D2m_{p}_MKV_FileTitle", None),
         ("ChB_D2m_{p}_Track_Compression", ("h", 209, 207)), ("Mem_D2m_{p}_Log", None)]
HOVER = {
    "DVD": [("SpB_D2m_DVD_PathDVD", ("d", 119)), ("LaE_D2m_DVD_PathSource", None),
            ("SpB_D2m_DVD_PathIFO", ("d", 121)), ("LaE_D2m_DVD_PathTarget", ("h", 212)),
            ("SpB_D2m_DVD_PathTarget", ("d", 122)), ("CBE_D2m_DVD_Mode", None),
            ("ChB_D2m_DVD_FileNameAsSubFolder", ("h", 210)), ("ChB_D2m_DVD_UseMenu", None),
            ("SpB_D2m_DVD_Start", ("d", 109)), ("VST_D2m_DVD", None),
            ("SpB_D2m_DVD_Reset", ("d", 143)), ("LaE_D2m_DVD_MKV_FileName", None)],
    "BD": [("SpB_D2m_BD_PathBD", ("d", 184)), ("LaE_D2m_BD_PathSource", None),
           ("SpB_D2m_BD_Pathmpls", ("d", 183)), ("LaE_D2m_BD_PathTarget", ("h", 211)),
           ("SpB_D2m_BD_PathTarget", ("d", 122)), ("CBE_D2m_BD_Mode", None),
           ("ChB_D2m_BD_TrackEditing", ("h", 128)), ("ChB_D2m_BD_FileNameAsSubFolder", ("h", 210)),
           ("SpB_D2m_BD_Start", ("d", 186)), ("VST_D2m_BD", None),
           ("SpB_D2m_BD_Reset", ("d", 191)), ("LaE_D2m_BD_MKV_FileName", None)],
}
BARS = {"DVD": "SpB_D2mkvBar_DVD", "BD": "SpB_D2mkvBar_Bluray"}


def table(kind, language):
    with open(os.path.join(TEXTS, f"{kind}_{language}.json"), encoding="utf-8") as f:
        return {int(row[0]): row[1] for row in json.load(f)["rows"]}


def help_texts(language):
    dialogs, helps = table("dialogs", language), table("help", language)

    def text(rows):
        if rows is None:
            return ""
        if rows[0] == "d":
            return dialogs[rows[1]]
        return " - ".join(helps[n] for n in rows[1:])
    return text


def status(s):
    return s.dump().get("status", "")


def expect_status(s, want, what):
    seen = []

    def shown():
        seen[:] = [status(s)]
        return seen[0] == want
    try:
        s.wait(shown, f"the help of {what}")
    except e2elib.E2EFailure:
        raise e2elib.E2EFailure(f"{what}: the status line shows {seen[0]!r}, not {want!r}")


def hover_page(s, page, text):
    for name, rows in HOVER[page] + [(n.format(p=page), h) for n, h in TRACK]:
        control = s.wait_widget(name)
        x, y = s.center(control)
        s.move(x, y)
        expect_status(s, text(rows), f"the mouse on {name}")


def tab_page(s, page, text):
    """From the source field round the page with Tab: each control the focus comes to shows its
    help or none. The mouse rests on the source field meanwhile."""
    helps = {n: h for n, h in HOVER[page]}
    helps.update({n.format(p=page): h for n, h in TRACK})
    helps[f"PgC_D2m_{page}_InfoLog"] = None  # its tab row
    source = f"LaE_D2m_{page}_PathSource"
    s.click(s.wait_widget(source))
    s.wait_focus(source)
    expect_status(s, "", f"the focus on {source}")
    for _ in range(40):
        before = e2elib.focus_id(s)
        s.key("Tab")
        focus = s.wait(lambda: (lambda f: f if f and f != before else None)(e2elib.focus_id(s)),
                       f"Tab to move on from {e2elib.describe(s, before)}")
        name = e2elib.describe(s, focus)
        if name == source:
            return
        # A part of a control (the tab row of the logs) by the control's name.
        w = next((w for w in s.widgets() if w.get("id") == focus), {})
        control = next((c for c in (w.get("name"), w.get("parent")) if c in helps), None)
        assert control, f"Tab brings the focus to {name}, which the test does not know"
        expect_status(s, text(helps[control]), f"Tab to {name}")
    raise e2elib.E2EFailure(f"Tab does not come back to {source}")


def switch_to_german(s):
    """The interface language on the settings page, chosen with the mouse and the keys."""
    s.key("alt+p")
    s.wait_window("Preferences")
    combo = s.wait_widget("CBE_Set_GUI_GeneralLng")
    s.click(combo)
    popup = s.wait(lambda: next((r for w in s.widgets() if w["class"].endswith("ListView")
                                 for r in w.get("rows", []) if r["texts"][0] == "Deutsch"), None),
                   "the language list")
    s.click(popup)
    s.wait_widget("SpB_Sidebar_Disk2mkv", check=lambda w: w["text"] == table("components", "ger")[3],
                  what="the side bar in German")


def test(s):
    s.start()
    s.wait_wm_active()
    for language in ("eng", "ger"):
        if language == "ger":
            switch_to_german(s)
        text = help_texts(language)
        for page in ("DVD", "BD"):
            s.click(s.wait_widget("SpB_Sidebar_Disk2mkv"))
            s.click(s.wait_widget(BARS[page]))
            s.wait_widget(f"LaE_D2m_{page}_PathSource")
            hover_page(s, page, text)
            tab_page(s, page, text)
    e2elib.expect_no_english_words(s)


if __name__ == "__main__":
    e2elib.main(test)
