"""OGG/OGM editor and converter: open a chapter list through the file dialog, change a time,
save; the converter writes it in two formats (CUE sheet and OGM text) that mkvmerge accepts."""
import os

import e2elib


def tree_rows(s, cls):
    t = next((w for w in s.dump()["widgets"] if w["class"] == cls), None)
    return [r for r in t["rows"]] if t else []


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


def test(s):
    source = os.path.join(s.files, "chapters.txt")
    with open(source, "w", encoding="utf-8") as f:
        f.write("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\nCHAPTER02=00:01:00.000\n"
                "CHAPTER02NAME=Middle\nCHAPTER03=00:02:00.000\nCHAPTER03NAME=End\n")
    s.start()
    s.click(s.wait_widget("SpB_mV_ChapEditsBa_OGG"))
    s.wait_window("OGG/OGM")
    open_file(s, source)
    s.wait(lambda: [r["texts"][2] for r in tree_rows(s, "TFlatTreeView")] == ["Intro", "Middle", "End"],
           "the three chapters in the OGG tree")

    s.click(tree_rows(s, "TFlatTreeView")[1])
    s.wait_widget("LaE_mV_OGG_ChapName", check=lambda w: w["text"] == "Middle")
    s.click(s.widget("LaE_mV_OGG_ChapTime"))
    s.wait_focus("LaE_mV_OGG_ChapTime")
    s.key("ctrl+a")
    s.type("00:01:30.000")
    s.key("Escape")
    s.wait(lambda: [r["texts"][1:] for r in tree_rows(s, "TFlatTreeView")] ==
           [["00:00:00.000", "Intro"], ["00:01:30.000", "Middle"], ["00:02:00.000", "End"]],
           "the new time in the tree")
    s.click(s.widget("SpB_mV_FiBa_Files_save"))

    def saved(path):
        with open(path, encoding="utf-8-sig") as f:
            text = f.read()
        return "=00:01:30.000" in text and "NAME=Middle" in text
    s.wait_file(source, saved, "the chapter list saved with the new time")

    # The converter: one file in, two formats out.
    s.click(s.widget("SpB_mV_ChapEditsBa_Converter"))
    s.wait_window("Converter")
    open_file(s, source)
    s.wait(lambda: len(tree_rows(s, "QTableView")) == 3, "the chapters in the converter")
    outputs = []
    for text, ext in (("CueSheet (cue)", ".cue"), ("OGG/OGM (txt)", ".txt")):
        choose_format(s, text)
        before = set(os.listdir(s.files))
        s.click(s.widget("SpB_mV_FiBa_Files_save"))
        new = s.wait(lambda: [n for n in set(os.listdir(s.files)) - before if n.endswith(ext)],
                     f"the converter's {text} file")
        outputs.append(os.path.join(s.files, new[0]))

    raw = e2elib.make_mkv(os.path.join(s.files, "plain.mkv"))
    for out in outputs:
        muxed = out + ".mkv"
        e2elib.run_tool(["mkvmerge", "-q", "-o", muxed, "--chapters", out, raw])
        got = e2elib.extracted_chapters(muxed)
        # mkvmerge names a CUE track "performer - title".
        names = [n.removeprefix(" - ") for n, _ in got]
        assert names == ["Intro", "Middle", "End"], (out, got)
        assert got[1][1].startswith("00:01:30.000"), (out, got)


if __name__ == "__main__":
    e2elib.main(test)
