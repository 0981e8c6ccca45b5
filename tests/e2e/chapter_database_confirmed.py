"""Chapter database, acted on as the user confirmed it while MariaDB stands still (SIGSTOP).
The download: "Download to folder" on, the user's own "Plain Movie.xml" in that folder, "Plain
Movie" shown; a new search runs while the server stalls; the question about the file shows, the
search answers while it shows, "Overwrite file": the file holds Plain Movie's chapters. The
upload: "Tab 2: other.mkv" and "Other Upload" confirmed while the server stalls, then the form's
Cancel: nothing is stored, and the window says so; confirmed again, then the source set to Tab 1
and the notes changed before the server answers: stored are other.mkv's chapters and the notes
confirmed. The files and the server's rows are the oracle."""
import os

import e2elib
from chapter_database import (Server, fill, menu_item, answer_upload_question, unpack_blob, stored_chapters, row_of,
                              stalled)
from chapter_database_stall import own_text, table_text, chapters_xml, pack_blob, names_in

MOVIE = [("Opening", "00:00:00.000"), ("Middle", "00:00:00.800"), ("Credits", "00:00:01.600")]
OTHER = [("Other A", "00:00:00.000"), ("Other B", "00:00:00.500"), ("Other C", "00:00:01.000"),
         ("Other D", "00:00:01.500")]
PLAIN = ["Vault", "Escape", "Harbour"]


def choose_with(s, name, key):
    """Chooses the entry above or below the current one in the open list of a combo box."""
    s.click(s.wait_widget(name))
    s.wait(lambda: s.widgets(cls="QComboBoxListView"), f"the open list of {name}")
    s.key(key)
    s.key("Return")
    s.wait(lambda: not s.widgets(cls="QComboBoxListView"), f"the list of {name} to close")


def test(s):
    db = Server(s)
    downloads = os.path.join(s.files, "downloads")
    os.makedirs(downloads)
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(MOVIE))
    other = e2elib.make_mkv(os.path.join(s.files, "other.mkv"), e2elib.chapters_xml(OTHER))
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        f.write(f"[Chapter_Database]\nServer_Host=127.0.0.1\nServer_Port={db.port}\nServer_Database=chapterdb\n"
                f"Server_User={db.user}\nServer_Pass={db.password}\nDownloadToFolder=1\n"
                f"DownloadFolder={downloads}\nAutoLoadTags=0\n")
    db.sql("INSERT INTO chapterdb.users (u_name,u_pass,u_email,u_level,u_uploads,u_downloads) "
           "VALUES ('road-user', MD5('Secret 1'), 'road@example.org', 7, 2, 0);")
    uid = db.sql("SELECT u_id FROM chapterdb.users WHERE u_name='road-user'").strip()
    for title, names in (("Plain Movie", PLAIN), ("Other Movie", ["One", "Two", "Three"])):
        blob = pack_blob(chapters_xml(names)).hex()
        db.sql("INSERT INTO chapterdb.movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,"
               f"m_langietf,m_notes,m_downloads,m_chapnaming,m_fps,m_cgid,m_chaps) VALUES ({uid},0,'{title}','',"
               f"'00:30:00.000000000',1,3,'en','',0,1,'25',NULL,X'{blob}');")
    users_file = os.path.join(downloads, "Plain Movie.xml")
    with open(users_file, "w") as f:
        f.write("the user's own file")

    def titles():
        return [r["texts"][1] for r in s.rows("VST_DB_Main_Movies")]

    def status():
        return s.dump().get("status")

    def upload_form():
        """The upload form filled: Tab 2 (other.mkv), "Other Upload", the notes confirmed."""
        s.click(menu_item(s, "Chapter database"))
        s.click(menu_item(s, "Upload chapters"))
        choose_with(s, "CoB_DB_Main_TopInfo_ChapsTabs", "Down")
        s.wait_widget("CoB_DB_Main_TopInfo_ChapsTabs", check=lambda w: w["text"].endswith("other.mkv"))
        fill(s, "LaE_DB_Main_TopInfo_Title", "Other Upload")
        fill(s, "LaE_DB_Main_TopInfo_Notes", "confirmed notes")
        fill(s, "CoB_DB_Main_TopInfo_FPS", "25", complete="Delete")

    program = s.start(movie, other)
    s.click(s.wait_widget("SpB_Sidebar_database"))
    fill(s, "LaE_DB_Login_UserName", "road-user")
    fill(s, "LaE_DB_Login_UserPass", "Secret 1")
    s.click(s.wait_widget("BiB_DB_Login", check=lambda w: w["enabled"]))
    s.wait_widget("VST_DB_Main_Movies", what="the search page after the log-in")

    # The download: the question shows while the late search answer empties the page.
    fill(s, "LaE_DB_Main_TopSearch_Title", "Plain")
    s.key("Return")
    s.click(row_of(s, "Plain Movie"))
    s.wait(lambda: [r["texts"][1] for r in s.rows("VST_DB_Main_Chaps")][1:] == PLAIN, "Plain Movie's chapters")
    with stalled(db):
        fill(s, "LaE_DB_Main_TopSearch_Title", "Other")
        s.key("Return")
        s.wait_widget("DB_BusyCancel", what="the busy row of the stalled search")
        s.click(s.wait_widget("BiB_DB_Main_Chaps_LoadDown"))
        s.wait(lambda: s.widgets(cls="QMessageBox"), "the question about the user's file")
    s.wait(lambda: titles() == ["Other Movie"], "the search's answer while the question shows")
    assert s.widgets(cls="QMessageBox"), "the question closed by the search's answer"
    s.screenshot("question-after-late-search")
    overwrite = table_text("dialogs", 296, "eng_def")
    s.click(s.wait(lambda: next((w for w in s.widgets(cls="QPushButton") if w["text"].replace("&", "") == overwrite),
                                None), "the question's Overwrite button"))
    s.wait(lambda: status() == table_text("dialogs", 167, "eng_def"), "the download's word")
    assert names_in(users_file) == PLAIN, open(users_file).read()
    s.wait(lambda: db.sql("SELECT m_title, m_downloads FROM chapterdb.movies ORDER BY m_id")
           == "Plain Movie\t1\nOther Movie\t0\n", "the download counted on Plain Movie")

    # The upload from Tab 2, then the form's Cancel while the server stands still.
    upload_form()
    stopped = own_text("The upload of \"%1\" was stopped before anything was sent: nothing was stored.",
                       "eng_def").replace("%1", "Other Upload")
    with stalled(db):
        s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
        answer_upload_question(s)
        s.wait_widget("DB_BusyCancel", what="the busy row of the stalled check")
        s.click(s.wait_widget("BiB_DB_Main_TopInfo_Exit"))
        s.wait(lambda: status() == stopped, "the word that the upload was stopped")
        s.screenshot("upload-stopped")
    s.wait(lambda: s.widget("DB_BusyCancel") is None, "the server's late answer")
    assert status() == stopped, status()
    assert db.sql("SELECT COUNT(*) FROM chapterdb.movies") == "2\n", db.sql("SELECT m_title FROM chapterdb.movies")

    # Confirmed again; the source and the notes changed before the server answers.
    upload_form()
    with stalled(db):
        s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
        answer_upload_question(s)
        s.wait_widget("DB_BusyCancel", what="the busy row of the stalled check")
        choose_with(s, "CoB_DB_Main_TopInfo_ChapsTabs", "Up")
        s.wait_widget("CoB_DB_Main_TopInfo_ChapsTabs", check=lambda w: w["text"].endswith("movie.mkv"))
        fill(s, "LaE_DB_Main_TopInfo_Notes", "changed later")
    s.wait(lambda: status() == table_text("dialogs", 175, "eng_def"), "the upload's word")
    notes = db.sql("SELECT m_notes FROM chapterdb.movies WHERE m_title='Other Upload'")
    assert notes == "confirmed notes\n", notes
    blob = db.sql("SELECT HEX(m_chaps) FROM chapterdb.movies WHERE m_title='Other Upload'").strip()
    names = [c[0] for c in stored_chapters(unpack_blob(bytes.fromhex(blob)))[0]]
    assert names == [n for n, _ in OTHER], names
    s.close_window()
    assert s.wait_exit(program) == 0


if __name__ == "__main__":
    e2elib.main(test)
