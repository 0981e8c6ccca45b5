"""OGG/OGM editor and converter: open a chapter list (times with and without a fraction) through
the file dialog, type a time that is no time and leave with Escape (refused: the tree keeps the
chapter's time), change a time, save: the whole file is what the list now holds; the converter
writes it in two formats (CUE sheet and OGM text), each whole as expected, and mkvmerge accepts
both with every time kept.

Then a name typed into the converter's table, in English and after a switch to German at run
time: opening another file asks first (Escape keeps the table and says the file was not opened),
a save over the written file asks naming it (Escape keeps the file and says so), the end of the
program asks naming the file and the converter (Escape keeps the program, Discard ends it)."""
import datetime
import json
import os

import disc_help
import e2elib

TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "texts")


def own_text(english, language):
    with open(os.path.join(TEXTS, "own_components.json"), encoding="utf-8") as f:
        return dict(json.load(f)["rows"])[english] if language == "ger" else english


def tree_rows(s, cls):
    t = next((w for w in s.dump()["widgets"] if w["class"] == cls), None)
    return [r for r in t["rows"]] if t else []


def seconds(text):
    h, m, sec = text.split(":")
    return int(h) * 3600 + int(m) * 60 + float(sec)


def open_file(s, path):
    s.click(s.widget("SpB_mV_FiBa_Open_Files"))
    s.wait(lambda: s.dump().get("focus") == "fileNameEdit", "the file dialog")
    s.type(path)
    s.key("Return")
    s.wait(lambda: "Morvane" in s.dump().get("active", ""), "the file dialog to close")


def choose_format(s, text):
    s.click(s.wait_widget("CoB_mV_Convert_OutFormat"))
    row = s.wait(lambda: next((r for w in s.widgets(cls="QComboBoxListView") for r in w["rows"]
                               if r["texts"][0] == text), None), f"{text!r} in the format list")
    s.click(row)
    s.wait_widget("CoB_mV_Convert_OutFormat", check=lambda w: w["text"] == text)


def ogg_rows(s):
    return [r["texts"][1:] for r in tree_rows(s, "TFlatTreeView")]


def type_time(s, row, name, text):
    """Chooses the chapter of the row, types text over its time and leaves the field with Escape."""
    s.click(tree_rows(s, "TFlatTreeView")[row])
    s.wait_widget("LaE_mV_OGG_ChapName", check=lambda w: w["text"] == name)
    s.click(s.widget("LaE_mV_OGG_ChapTime"))
    s.wait_focus("LaE_mV_OGG_ChapTime")
    s.key("ctrl+a")
    s.type(text)
    s.key("Escape")


def test(s):
    days = [datetime.date.today()]  # the converter's date field starts with the day of the start
    source = os.path.join(s.files, "chapters.txt")
    with open(source, "w", encoding="utf-8") as f:
        # Times in the other forms mkvmerge reads (one-digit fields, a comma) read as it reads them.
        f.write("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\nCHAPTER02=0:1:00.0\n"
                "CHAPTER02NAME=Middle\nCHAPTER03=00:02:05,0\nCHAPTER03NAME=End\n"
                "CHAPTER04=00:03:07.25\nCHAPTER04NAME=Credits\n")
    s.start()
    s.click(s.wait_widget("SpB_mV_ChapEditsBa_OGG"))
    s.wait_window("OGG/OGM")
    open_file(s, source)
    read = [["00:00:00.000", "Intro"], ["00:01:00.000", "Middle"], ["00:02:05.000", "End"],
            ["00:03:07.250", "Credits"]]
    s.wait(lambda: ogg_rows(s) == read, "the four chapters with their times in the OGG tree")

    # A letter O for a zero: no time at any point of the typing. Escape leaves the field; the
    # time is refused with the format help, and the tree keeps the chapter's time.
    type_time(s, 2, "End", "O0:02:10.000")
    s.wait_window("Incorrect time format")
    s.key("Return")
    s.wait(lambda: "Morvane" in s.dump().get("active", ""), "the format help to close")
    seen_rows = []

    def kept():
        seen_rows[:] = [ogg_rows(s)]
        return seen_rows[0] == read
    try:
        s.wait(kept, "the tree with every time as read")
    except e2elib.E2EFailure as e:
        raise e2elib.E2EFailure(f"{e}\nexpected {read}\nseen {seen_rows}")

    type_time(s, 1, "Middle", "00:01:30.000")
    s.wait(lambda: ogg_rows(s) == [["00:00:00.000", "Intro"], ["00:01:30.000", "Middle"], ["00:02:05.000", "End"],
                                   ["00:03:07.250", "Credits"]], "the new time in the tree")
    s.click(s.widget("SpB_mV_FiBa_Files_save"))

    # Numbered from 00 (the default), every time with its milliseconds.
    expected = ("CHAPTER00=00:00:00.000\nCHAPTER00NAME=Intro\nCHAPTER01=00:01:30.000\n"
                "CHAPTER01NAME=Middle\nCHAPTER02=00:02:05.000\nCHAPTER02NAME=End\n"
                "CHAPTER03=00:03:07.250\nCHAPTER03NAME=Credits\n").encode()
    seen = []

    def saved(path):
        with open(path, "rb") as f:
            seen[:] = [f.read()]
        return seen[0] == expected
    try:
        s.wait_file(source, saved, "the chapter list saved with the new time")
    except e2elib.E2EFailure as e:
        raise e2elib.E2EFailure(f"{e}\nexpected {expected!r}\nseen {seen}")

    # The converter: one file in, two formats out.
    s.click(s.widget("SpB_mV_ChapEditsBa_Converter"))
    s.wait_window("Converter")
    open_file(s, source)
    s.wait(lambda: len(tree_rows(s, "QTableView")) == 4, "the chapters in the converter")
    outputs = []
    for text, ext in (("CueSheet (cue)", ".cue"), ("OGG/OGM (txt)", ".txt")):
        choose_format(s, text)
        before = set(os.listdir(s.files))
        s.click(s.widget("SpB_mV_FiBa_Files_save"))
        new = s.wait(lambda: [n for n in set(os.listdir(s.files)) - before if n.endswith(ext)],
                     f"the converter's {text} file")
        outputs.append(os.path.join(s.files, new[0]))
    days.append(datetime.date.today())  # a run across midnight dates either day

    # Each file whole: the CUE sheet counts in frames of 1/75 s (3:07.25 is frame 18.75, written
    # 19) and dates itself today in its date field; the OGM text numbers from 01.

    def cue(date):
        tracks = "".join(f'\tTRACK {n:02d} AUDIO\n\t\tTITLE "{name}"\n\t\tPERFORMER ""\n\t\tINDEX 01 {at}\n'
                         for n, (name, at) in enumerate([("Intro", "00:00:00"), ("Middle", "01:30:00"),
                                                         ("End", "02:05:00"), ("Credits", "03:07:19")], 1))
        return (f'REM GENRE ""\nREM DATE "{date}"\nTITLE ""\nPERFORMER ""\nFILE "" WAVE\n' + tracks).encode()
    ogm = ("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\nCHAPTER02=00:01:30.000\nCHAPTER02NAME=Middle\n"
           "CHAPTER03=00:02:05.000\nCHAPTER03NAME=End\nCHAPTER04=00:03:07.250\nCHAPTER04NAME=Credits\n").encode()
    with open(outputs[0], "rb") as f:
        written = f.read()
    assert written in (cue(d.strftime("%d.%m.%Y")) for d in days), (outputs[0], written)
    with open(outputs[1], "rb") as f:
        written = f.read()
    assert written == ogm, (outputs[1], written)

    raw = e2elib.make_mkv(os.path.join(s.files, "plain.mkv"))
    for out in outputs:
        muxed = out + ".mkv"
        e2elib.run_tool(["mkvmerge", "-q", "-o", muxed, "--chapters", out, raw])
        got = e2elib.extracted_chapters(muxed)
        # mkvmerge names a CUE track "performer - title".
        names = [n.removeprefix(" - ") for n, _ in got]
        assert names == ["Intro", "Middle", "End", "Credits"], (out, got)
        # A CUE sheet counts in frames of 1/75 s.
        tolerance = 1 / 75 if out.endswith(".cue") else 0
        times = [seconds(t) for _, t in got]
        assert all(abs(a - b) <= tolerance + 1e-9 for a, b in zip(times, [0, 90, 125, 187.25])), (out, got)

    edits_are_asked_about(s, source, outputs[1])


def question(s, what):
    """The open question's text once the window manager made it active; line ends made plain."""
    s.wait_box_active(what)
    return s.wait_widget("qt_msgbox_label")["text"].replace("\r\n", "\n")


def escape_question(s, what):
    s.key("Escape")
    s.wait(lambda: not s.widgets(cls="QMessageBox") and "Morvane" in s.dump().get("active", ""), f"{what} closed")


def edits_are_asked_about(s, source, written):
    """A name typed into the converter's table is never lost unasked; written is the file the
    converter's save writes (it exists)."""
    with open(written, "rb") as f:
        kept = f.read()
    for language, name in (("eng", "Typed"), ("ger", "Getippt")):
        if language == "ger":
            disc_help.switch_to_german(s)
            s.click(s.wait_widget("SpB_Sidebar_chapters"))
            s.click(s.wait_widget("SpB_mV_ChapEditsBa_Converter"))
            s.wait_widget("StG_mV_Converter")
        # The second chapter's name: its row, the name column, the new name, Return. In German the
        # window is closed while the name is still being typed: Alt+F4 takes the focus from the
        # cell, which keeps the name, and the name is asked about as well.
        s.click(tree_rows(s, "QTableView")[1])
        s.wait(lambda: s.dump().get("focusClass") == "QTableView" and tree_rows(s, "QTableView")[1]["selected"],
               "the second chapter chosen in the converter's table")
        s.key("Right")
        s.type(name)
        named = f"chapters.txt ({'Konverter' if language == 'ger' else 'Converter'})"
        if language == "ger":
            s.close_window()
            text = question(s, "the question at the end while a name is typed")
            assert named in text, text
            escape_question(s, "the question at the end")
        else:
            s.key("Return")
        s.wait(lambda: tree_rows(s, "QTableView")[1]["texts"][1] == name, f"{name!r} in the converter's table")

        # Another file: asked first; Escape opens nothing, keeps the name and says so.
        s.open_through_dialog("SpB_mV_FiBa_Open_Files", source)
        text = question(s, f"the question before another file ({language})")
        assert named in text, text
        s.screenshot(f"open-{language}")
        escape_question(s, "the question before another file")
        said = own_text("Not opened: the converter keeps its unsaved changes.", language)
        s.wait(lambda: s.dump().get("status") == said, f"the status line to say the file was not opened ({language})")
        s.screenshot(f"not-opened-{language}")
        assert tree_rows(s, "QTableView")[1]["texts"][1] == name, tree_rows(s, "QTableView")

        # A save over the written file names it; Escape keeps it and says so.
        s.click(s.widget("SpB_mV_FiBa_Files_save"))
        text = question(s, f"the question before the file is overwritten ({language})")
        assert written in text, text
        s.screenshot(f"overwrite-{language}")
        escape_question(s, "the overwrite question")
        said = own_text("Not saved: %1 exists and was kept.", language).replace("%1", written)
        s.wait(lambda: s.dump().get("status") == said, f"the status line to say the file was kept ({language})")
        s.screenshot(f"not-saved-{language}")
        with open(written, "rb") as f:
            assert f.read() == kept, "the written file changed"

        # The end of the program: asked, naming the file and the converter; Escape keeps it.
        s.close_window()
        text = question(s, f"the question at the end ({language})")
        assert named in text, text
        s.screenshot(f"exit-{language}")
        escape_question(s, "the question at the end")
        assert tree_rows(s, "QTableView")[1]["texts"][1] == name, tree_rows(s, "QTableView")

    s.close_window()
    question(s, "the question at the end")
    s.click(s.wait_button("Verwerfen"))
    assert s.wait_exit(s.program_procs[-1]) == 0
    e2elib.expect_no_english_words(s, data=(source, written, "chapters.txt", name))


if __name__ == "__main__":
    e2elib.main(test)
