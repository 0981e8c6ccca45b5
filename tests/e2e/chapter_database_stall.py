"""Chapter database, a record switched while the server stalls: record A shown, then record B
clicked while MariaDB stands still (SIGSTOP). Until B is shown nothing acts on the page as if it
were B: the chapters pane is empty at once, "Download Chapter file" writes no file and "Edit"'s
upload stores nothing over B, each saying that the record is not shown yet; once the server
answers, the download writes B's chapters under B's name and the edit changes B alone. The
server's rows and the downloaded file are the oracle. German and English alike: the second round
runs in the German window and cancels the wait with Escape."""
import json
import os
import signal
import xml.etree.ElementTree as ET
import zlib

import e2elib
from chapter_database import Server, fill, menu_item, answer_upload_question

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = os.path.join(HERE, "..", "..", "data", "texts")
CHAPTERS_A = ["Opening", "Middle", "Credits"]
CHAPTERS_B = ["Vault", "Escape", "Harbour"]


def own_text(english, language):
    with open(os.path.join(TEXTS, "own_components.json"), encoding="utf-8") as f:
        rows = json.load(f)["rows"]
    row = next(r for r in rows if r[0] == english)
    return row[0] if language == "eng_def" else row[1]


def table_text(table, number, language):
    with open(os.path.join(TEXTS, f"{table}_{language[:3]}.json"), encoding="utf-8") as f:
        return dict(json.load(f)["rows"])[str(number)]


def chapters_xml(names):
    atoms = "".join(f"<ChapterAtom><ChapterTimeStart>00:{i:02d}:00.000000000</ChapterTimeStart>"
                    f"<ChapterDisplay><ChapterString>{n}</ChapterString></ChapterDisplay></ChapterAtom>"
                    for i, n in enumerate(names))
    return f'<?xml version="1.0"?><Chapters><EditionEntry>{atoms}</EditionEntry></Chapters>'


def pack_blob(text):
    """One unnamed record (header byte, value length, value), compressed: the stored form."""
    value = text.encode("utf-8")
    if len(value) < 0x100:
        data = bytes([0x00]) + len(value).to_bytes(1, "little")
    elif len(value) < 0x10000:
        data = bytes([0x40]) + len(value).to_bytes(2, "little")
    else:
        data = bytes([0xC0]) + len(value).to_bytes(4, "little")
    return zlib.compress(data + value)


def names_in(path):
    root = ET.parse(path).getroot()
    return [a.findtext("ChapterDisplay/ChapterString") for a in root.iter("ChapterAtom")]


def test(s):
    db = Server(s)
    downloads = os.path.join(s.files, "downloads")
    os.makedirs(downloads)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)

    def settings(language):
        with open(os.path.join(config, "Morvane.ini"), "w") as f:
            f.write(f"[Morvane]\nLanguage={language}\n[Chapter_Database]\nServer_Host=127.0.0.1\n"
                    f"Server_Port={db.port}\nServer_Database=chapterdb\nServer_User={db.user}\n"
                    f"Server_Pass={db.password}\nDownloadToFolder=1\nDownloadFolder={downloads}\n")
    db.sql("INSERT INTO chapterdb.users (u_name,u_pass,u_email,u_level,u_uploads,u_downloads) "
           "VALUES ('stall-user', MD5('Secret 1'), 'stall@example.org', 7, 2, 0);")
    uid = db.sql("SELECT u_id FROM chapterdb.users WHERE u_name='stall-user'").strip()

    def add(title, names, notes):
        blob = pack_blob(chapters_xml(names)).hex()
        db.sql("INSERT INTO chapterdb.movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,"
               f"m_langietf,m_notes,m_downloads,m_chapnaming,m_fps,m_cgid,m_chaps) VALUES ({uid},0,'{title}','',"
               f"'00:30:00.000000000',1,3,'en','{notes}',0,1,'25',NULL,X'{blob}');")

    def rows():
        return db.sql("SELECT m_title, m_notes FROM chapterdb.movies ORDER BY m_id")

    def stall():
        db.proc.send_signal(signal.SIGSTOP)

    def resume():
        db.proc.send_signal(signal.SIGCONT)

    def start(language):
        settings(language)
        program = s.start()
        s.click(s.wait_widget("SpB_Sidebar_database"))
        fill(s, "LaE_DB_Login_UserName", "stall-user")
        fill(s, "LaE_DB_Login_UserPass", "Secret 1")
        s.click(s.wait_widget("BiB_DB_Login", check=lambda w: w["enabled"]))
        s.wait_widget("VST_DB_Main_Movies", what="the search page after the log-in")
        return program

    def pane():
        return [r["texts"][1] for r in s.rows("VST_DB_Main_Chaps")][1:]

    def row_of(title):
        return s.wait(lambda: next((r for r in s.rows("VST_DB_Main_Movies") if title in r["texts"]), None),
                      f"the record {title!r} in the list")

    def said_or_asked(word, what):
        """The status line's word, or the question a wrong upload asks first (a fault)."""
        def seen():
            if s.widgets(cls="QMessageBox"):
                return "asked"
            return "said" if s.dump().get("status") == word else None
        return s.wait(seen, what)

    for round, language in enumerate(("eng_def", "ger_def")):
        program = start(language)
        db.sql("DELETE FROM chapterdb.movies;")
        for name in os.listdir(downloads):
            os.remove(os.path.join(downloads, name))
        add("Heat", CHAPTERS_A, "notes of A")
        add("Heat Two", CHAPTERS_B, "notes of B")
        not_shown = own_text("The record marked in the list is not shown yet: wait until it is loaded.", language)

        # The download: A shown, B (not loaded yet) clicked while the server stands still.
        fill(s, "LaE_DB_Main_TopSearch_Title", "Heat")
        s.key("Return")
        s.click(row_of("Heat"))
        s.wait(lambda: pane() == CHAPTERS_A, "A's chapters below the results")
        idle_place = s.wait_widget("BiB_DB_Main_Chaps_LoadDown")["rect"]
        stall()
        try:
            s.click(row_of("Heat Two"))
            s.wait(lambda: pane() == [], "the chapters pane emptied while B loads")
            # The busy row shows after a moment and takes room from the page: the buttons move
            # (a click at their old place would hit their neighbours).
            s.wait_widget("DB_BusyCancel", what="the busy row's Cancel")
            busy_place = s.wait_widget("BiB_DB_Main_Chaps_LoadDown", check=lambda w: w["rect"] != idle_place,
                                       what="the download button moved by the busy row")["rect"]
            s.screenshot(f"stalled-{language}")
            s.click(s.wait_widget("BiB_DB_Main_Chaps_LoadDown"))
            assert said_or_asked(not_shown, "the word that B is not shown yet") == "said"
            assert os.listdir(downloads) == [], os.listdir(downloads)
            if round == 1:
                # The German window's Escape ends the wait; the next click loads B again.
                # (the dump lists visible controls only)
                s.wait_widget("DB_BusyCancel", what="the busy row's Cancel")
                s.key("Escape")
                s.wait(lambda: s.widget("DB_BusyCancel") is None, "Escape to end the wait")
                s.click(s.wait_widget("BiB_DB_Main_Chaps_LoadDown", check=lambda w: w["rect"] != busy_place,
                                      what="the download button back in its place"))
                s.wait(lambda: s.dump().get("status") == not_shown, "the word after the cancelled wait")
                assert os.listdir(downloads) == [], os.listdir(downloads)
        finally:
            resume()
        s.wait(lambda: pane() == CHAPTERS_B, "B's chapters once the server answers")
        s.click(s.wait_widget("BiB_DB_Main_Chaps_LoadDown", check=lambda w: w["rect"] == idle_place,
                              what="the download button back in its place once the busy row went"))
        target = os.path.join(downloads, "Heat Two.xml")
        s.wait_file(target, what="B's chapter file")
        s.wait(lambda: names_in(target) == CHAPTERS_B, "B's chapters in B's file")
        assert sorted(os.listdir(downloads)) == ["Heat Two.xml"], os.listdir(downloads)

        # The edit: A's details in the form, B clicked while the server stands still.
        s.click(menu_item(s, table_text("components", 247, language).replace("&", "")))
        s.click(menu_item(s, table_text("components", 625, language).replace("&", "")))
        s.click(s.wait_widget("BiB_DB_MoviesEdit_SearchAll"))
        s.click(row_of("Heat"))
        s.wait_widget("LaE_DB_Main_TopInfo_Title", check=lambda w: w["text"] == "Heat")
        stall()
        try:
            s.click(row_of("Heat Two"))
            s.wait_widget("LaE_DB_Main_TopInfo_Title", check=lambda w: w["text"] == "",
                          what="the edit form emptied while B loads")
            s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
            assert said_or_asked(not_shown, "the word that B is not shown yet") == "said"
        finally:
            resume()
        s.wait_widget("LaE_DB_Main_TopInfo_Title", check=lambda w: w["text"] == "Heat Two",
                      what="B's details once the server answers")
        assert rows() == "Heat\tnotes of A\nHeat Two\tnotes of B\n", rows()
        if language == "eng_def":
            fill(s, "LaE_DB_Main_TopInfo_Notes", "B edited")
            s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
            answer_upload_question(s)
            s.wait(lambda: rows() == "Heat\tnotes of A\nHeat Two\tB edited\n", "the edit on B alone")
        s.close_window()
        assert s.wait_exit(program) == 0


if __name__ == "__main__":
    e2elib.main(test)
