"""Messages of the German window, as a user meets them: with German stored, an MKV cut inside its
clusters, a chapters file whose tags do not match, one whose entities expand too far, one whose
attribute list gives its chapter names too many defaults, one with an element mkvmerge refuses
where it stands, one of a chapter name longer than any needs, a UTF-16 file whose characters are
a UTF-16 document, one with a byte that windows-1252 has no character for and one in UTF-8 with a
Latin-1 byte are opened through
the Open dialog with real keys; the chapters are saved where no file
can be made; the tags editor shows a track target's UID list. Every message that reached the
status line or a message box, every hint, log line, window title and column header shown on the
way, holds no word that only the English texts have."""
import json
import os

import e2elib

OPEN = "SpB_mV_FiBa_Open_Files"


def open_file(s, path):
    """Through the Open dialog: the file's path typed, Return; then the message it brings, a box
    closed with Return or the status line."""
    before = len(e2elib.shown_texts(s))
    s.open_through_dialog(OPEN, path)

    def said():
        new = [(p, t) for p, t in e2elib.shown_texts(s)[before:] if p in ("message box", "status line")]
        return new if any(path.rsplit("/", 1)[-1] in t or p == "message box" for p, t in new) else None
    s.wait(said, f"a message about {path}")
    # A box is closed as a user closes it.
    if any(p == "message box" for p, _ in e2elib.shown_texts(s)[before:]):
        # Active for the window manager too, or the key goes to the window below.
        s.wait_box_active("the message box")
        s.key("Return")
        s.wait(lambda: "Morvane" in s.dump().get("active", ""), "the message box to close")


def test(s):
    chapters = e2elib.chapters_xml([("Eins", "00:00:00.000"), ("Zwei", "00:00:01.000")])
    cut = e2elib.make_mkv(os.path.join(s.files, "schnitt.mkv"), chapters_xml=chapters)
    os.truncate(cut, os.path.getsize(cut) * 2 // 3)
    broken = os.path.join(s.files, "kaputt.xml")
    with open(broken, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?>\n<Chapters><EditionEntry><ChapterAtom>\n</EditionEntry></Chapters>\n')
    expanding = os.path.join(s.files, "entitaeten.xml")
    with open(expanding, "w", encoding="utf-8") as f:
        f.write(f"<?xml version=\"1.0\"?>\n<!DOCTYPE Chapters [<!ENTITY a '{'a' * 4000}'>]>\n<Chapters><EditionEntry>"
                f"<ChapterAtom><ChapterDisplay><ChapterString>{'&a;' * 10000}</ChapterString></ChapterDisplay>"
                "</ChapterAtom></EditionEntry></Chapters>\n")
    defaulted = os.path.join(s.files, "vorgaben.xml")
    defaults = "".join(f" a{i} CDATA 'v'" for i in range(250))
    with open(defaulted, "w", encoding="utf-8") as f:
        f.write(f"<?xml version=\"1.0\"?>\n<!DOCTYPE Chapters [<!ATTLIST ChapterString{defaults}>]>\n"
                "<Chapters><EditionEntry>\n"
                + "<ChapterAtom><ChapterDisplay><ChapterString>x</ChapterString></ChapterDisplay></ChapterAtom>\n" * 401
                + "</EditionEntry></Chapters>\n")
    foreign = os.path.join(s.files, "fremdelement.xml")
    with open(foreign, "w", encoding="utf-8") as f:
        f.write("<?xml version=\"1.0\"?>\n<Chapters>\n<Foo/>\n<EditionEntry><ChapterAtom><ChapterDisplay>"
                "<ChapterString>x</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry>\n</Chapters>\n")
    long_name = os.path.join(s.files, "langerkapitel.xml")
    with open(long_name, "w", encoding="utf-8") as f:
        f.write("<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom><ChapterDisplay><ChapterString>"
                + "n" * (16 * 1024 * 1024 + 1) + "</ChapterString></ChapterDisplay></ChapterAtom></EditionEntry></Chapters>\n")
    # A UTF-16 file whose characters are a UTF-16 document, and a byte windows-1252 has no
    # character for.
    hidden = os.path.join(s.files, "versteckt.xml")
    with open(hidden, "wb") as f:
        f.write(b"\xff\xfe" + chapters.encode("utf-16-le").decode("latin-1").encode("utf-16-le"))
    undefined = os.path.join(s.files, "undefiniert.xml")
    with open(undefined, "wb") as f:
        f.write(chapters.replace('encoding="UTF-8"', 'encoding="windows-1252"').replace("Zwei", "Zw\x81i")
                .encode("latin-1"))
    latin1 = os.path.join(s.files, "latin1.xml")
    with open(latin1, "wb") as f:
        f.write(chapters.replace("Zwei", "Zw\xe9i").replace("><ChapterAtom>", ">\n<ChapterAtom>").encode("latin-1"))
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write("[Morvane]\nLanguage=ger_def\n")
    s.start()
    with open(os.path.join(e2elib.DATA, "texts", "components_ger.json"), encoding="utf-8") as f:
        disc_page = {int(r[0]): r[1] for r in json.load(f)["rows"]}[3]
    s.wait_widget("SpB_Sidebar_Disk2mkv", check=lambda w: w["text"] == disc_page, what="the side bar in German")
    for path in (cut, broken, expanding, defaulted, foreign, long_name, hidden, undefined, latin1):
        open_file(s, path)
    # The refusals in the words of the German table.
    said = " ".join(t for _, t in e2elib.shown_texts(s))
    for words in ("geben die Vorgabewerte von Attributlisten den Elementen mehr als 100000 Attribute",
                  "<Foo> in Zeile 3 ist kein gültiges Kindelement von <Chapters>",
                  "ist länger als 16777216 Zeichen, wie die Datei sie schreibt",
                  "Zeile 1 der Datei enthält das Zeichen U+0000, das XML nicht zulässt",
                  "ein Byte, das kein Zeichen der Kodierung windows-1252 ist",
                  "Zeile 4 der Datei enthält ein Byte, das kein Zeichen der Kodierung UTF-8 ist"):
        if words not in said:
            raise e2elib.E2EFailure(f"not said: {words!r} in {said[-2000:]!r}")
    save_where_nothing_can_be_made(s)
    tags_target_list(s)
    e2elib.expect_no_english_words(s, data=(s.files, s.root, SYSTEM_FOLDER))


SYSTEM_FOLDER = "/sys/kapitel.xml"


def save_where_nothing_can_be_made(s):
    """The cut file's chapters saved as XML where the system lets no one make a file: the box
    says why in German, the system's words included."""
    tree = s.wait(lambda: next(iter(s.widgets(cls="TMatroskaTreeView")), None), "the chapter tree")
    s.click(tree["rows"][0])
    s.wait(lambda: s.dump().get("focusClass") == "TMatroskaTreeView", "the focus in the chapter tree")
    s.key("s")
    s.wait_focus("fileNameEdit")
    s.key("ctrl+a")
    s.type(SYSTEM_FOLDER)
    s.key("Return")
    s.wait_box_active("the box of the failed save")
    text = s.wait(lambda: (s.widget("qt_msgbox_label") or {}).get("text"), "the box's text")
    assert "Keine Berechtigung" in text, text
    s.key("Return")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), "the box to close")


def tags_target_list(s):
    """A tags file with a track target in the tags editor: the target UID list's column headers
    are German."""
    tags = os.path.join(s.files, "ziele.xml")
    with open(tags, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0"?><Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue>'
                "<TrackUID>123</TrackUID></Targets><Simple><Name>TITLE</Name><String>Alt</String></Simple>"
                "</Tag></Tags>")
    s.click(s.wait_widget("SpB_Sidebar_Matroska"))
    s.click(s.wait_widget("SpB_MToolBar_Tags"))
    s.open_through_dialog("SpB_MT_FiBa_OpenFiles", tags)
    s.click(s.wait(lambda: next((r for w in s.widgets(cls="TTagsTreeView") for r in w["rows"]
                                 if r["texts"][1] == "Targets"), None), "the Targets row"))
    s.wait(lambda: [r["texts"] for r in s.rows("LiV_MT_Edit_TagTargetUIDs")] == [["TagTrackUID", "123"]],
           "the target UID list")
    s.wait(lambda: ("column header", "TagUID-Typ") in e2elib.shown_texts(s), "the list's column header noted")


if __name__ == "__main__":
    e2elib.main(test)
