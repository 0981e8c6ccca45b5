"""Chapter database, actions while a search is under way on a server that stands still (SIGSTOP):
"Tagged Movie" shown in the edit form and its notes changed, then "All" clicked, the changes
saved, and an upload made while a search of the search page waits; once the server answers, the
edit has changed the record the user saw and nothing else, and the upload is a new record of its
own. The server's rows and its general log (the statements it ran) are the oracle. In the German
window, alice searches "Bob" and opens the edit page before the answer: the answer fills no list,
her edit list holds her own records only, and bob's record is never changed."""
import os
import signal

import e2elib
from chapter_database import Server, fill, menu_item, answer_upload_question
from chapter_database_stall import chapters_xml, own_text, pack_blob, table_text

CHAPTERS = [("Opening", "00:00:00.000"), ("Middle", "00:00:00.800"), ("Credits", "00:00:01.600")]


def test(s):
    db = Server(s)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(CHAPTERS))

    def settings(language):
        with open(os.path.join(config, "Morvane.ini"), "w") as f:
            f.write(f"[Morvane]\nLanguage={language}\n[Chapter_Database]\nServer_Host=127.0.0.1\n"
                    f"Server_Port={db.port}\nServer_Database=chapterdb\nServer_User={db.user}\n"
                    f"Server_Pass={db.password}\n")
    for name in ("alice", "bob"):
        db.sql("INSERT INTO chapterdb.users (u_name,u_pass,u_email,u_level,u_uploads,u_downloads) "
               f"VALUES ('{name}', MD5('{name}-pw'), '{name}@example.org', 7, 3, 0);")
    uid = {name: db.sql(f"SELECT u_id FROM chapterdb.users WHERE u_name='{name}'").strip() for name in ("alice", "bob")}

    def add(owner, title):
        blob = pack_blob(chapters_xml(["One", "Two", "Three"])).hex()
        db.sql("INSERT INTO chapterdb.movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,"
               f"m_langietf,m_notes,m_downloads,m_chapnaming,m_fps,m_cgid,m_chaps) VALUES ({uid[owner]},0,'{title}',"
               f"'','00:30:00.000000000',1,3,'en','old notes',0,1,'25',NULL,X'{blob}');")
        return db.sql(f"SELECT m_id FROM chapterdb.movies WHERE m_title='{title}'").strip()
    ids = {title: add(owner, title) for owner, title in (("alice", "A_B Test"), ("alice", "Plain Movie"),
                                                         ("alice", "Tagged Movie"), ("bob", "Bob Movie"))}
    # Every statement the server runs, for the oracle.
    db.sql("SET GLOBAL log_output='TABLE'; SET GLOBAL general_log=1;")

    def rows():
        return db.sql("SELECT m_title, m_uid, m_notes FROM chapterdb.movies ORDER BY m_title")

    def changes():
        """The changes of records the server ran, as it logged them (the values bound)."""
        return db.sql("SELECT argument FROM mysql.general_log WHERE command_type='Execute' "
                      "AND argument LIKE 'UPDATE movies SET%'").splitlines()

    def stall():
        db.proc.send_signal(signal.SIGSTOP)

    def resume():
        db.proc.send_signal(signal.SIGCONT)

    def row_of(title):
        return s.wait(lambda: next((r for r in s.rows("VST_DB_Main_Movies") if title in r["texts"]), None),
                      f"the record {title!r} in the list")

    def titles():
        return [r["texts"][1] for r in s.rows("VST_DB_Main_Movies")]

    def start(language, user):
        settings(language)
        program = s.start(movie)
        s.click(s.wait_widget("SpB_Sidebar_database"))
        fill(s, "LaE_DB_Login_UserName", user)
        fill(s, "LaE_DB_Login_UserPass", f"{user}-pw")
        # The dump of the window writes the password field as it shows: masked.
        assert f"{user}-pw" not in s.wait_widget("LaE_DB_Login_UserPass")["text"]
        s.click(s.wait_widget("BiB_DB_Login", check=lambda w: w["enabled"]))
        s.wait_widget("VST_DB_Main_Movies", what="the search page after the log-in")
        return program

    def edit_page(language):
        s.click(menu_item(s, table_text("components", 247, language).replace("&", "")))
        s.click(menu_item(s, table_text("components", 625, language).replace("&", "")))
        s.wait_widget("LaE_DB_MoviesEdit_SearchTitle", what="the edit page's search")

    # The edit: "Tagged Movie" shown, its notes changed; "All" and the save while the server
    # stands still.
    program = start("eng_def", "alice")
    before = rows()
    edit_page("eng_def")
    fill(s, "LaE_DB_MoviesEdit_SearchTitle", "Tagged")
    s.wait(lambda: titles() == ["Tagged Movie"], "Tagged Movie alone in the edit list")
    s.click(row_of("Tagged Movie"))
    s.wait_widget("LaE_DB_Main_TopInfo_Title", check=lambda w: w["text"] == "Tagged Movie")
    fill(s, "LaE_DB_Main_TopInfo_Notes", "EDITED NOTES")
    stall()
    try:
        s.click(s.wait_widget("BiB_DB_MoviesEdit_SearchAll"))
        s.wait_widget("DB_BusyCancel", what="the busy row while the list is asked for")
        s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
        answer_upload_question(s)
        s.screenshot("edit-while-stalled")
    finally:
        resume()
    s.wait(lambda: s.dump().get("status") == table_text("dialogs", 179, "eng_def"), "the edit saved")
    s.wait(lambda: titles() == ["A_B Test", "Plain Movie", "Tagged Movie"], "all of alice's records")
    # The record the user saw, and nothing else, changed; the statement named it by id and owner.
    want = before.replace(f"Tagged Movie\t{uid['alice']}\told notes", f"Tagged Movie\t{uid['alice']}\tEDITED NOTES")
    assert rows() == want, rows()
    # Only while the server still holds the notes she saw (or already hers).
    assert changes() == [f"UPDATE movies SET m_notes='EDITED NOTES' WHERE m_id={ids['Tagged Movie']} "
                         f"AND m_uid={uid['alice']} AND (BINARY m_notes='old notes' OR BINARY m_notes='EDITED NOTES')"], \
        changes()
    # The form still shows it, marked in the new list.
    s.wait_widget("LaE_DB_Main_TopInfo_Title", check=lambda w: w["text"] == "Tagged Movie")
    s.screenshot("edit-saved")

    # The upload while a search of the search page waits.
    s.click(s.wait_widget("BiB_DB_Main_TopInfo_Exit"))
    fill(s, "LaE_DB_Main_TopSearch_Title", "Plain")
    stall()
    try:
        s.key("Return")
        s.wait_widget("DB_BusyCancel", what="the busy row while the search waits")
        s.click(menu_item(s, "Chapter database"))
        s.click(menu_item(s, "Upload chapters"))
        fill(s, "LaE_DB_Main_TopInfo_Title", "Uploaded Meanwhile")
        fill(s, "CoB_DB_Main_TopInfo_FPS", "25", complete="Delete")
        s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
        answer_upload_question(s)
    finally:
        resume()
    s.wait(lambda: s.dump().get("status") == table_text("dialogs", 175, "eng_def"), "the upload made")
    uploaded = db.sql("SELECT m_title, m_uid FROM chapterdb.movies WHERE m_id NOT IN "
                      f"({','.join(ids.values())})")
    assert uploaded == f"Uploaded Meanwhile\t{uid['alice']}\n", uploaded
    assert db.sql(f"SELECT m_title, m_uid, m_notes FROM chapterdb.movies WHERE m_id IN ({','.join(ids.values())}) "
                  "ORDER BY m_title") == want, rows()
    assert len(changes()) == 1, changes()
    s.close_window()
    assert s.wait_exit(program) == 0

    # Another user's record: alice searches "Bob" and opens the edit page before the answer.
    program = start("ger_def", "alice")
    fill(s, "LaE_DB_Main_TopSearch_Title", "Bob")
    stall()
    try:
        s.key("Return")
        s.wait_widget("DB_BusyCancel", what="the busy row while the search waits")
        edit_page("ger_def")
    finally:
        resume()
    s.wait(lambda: s.widget("DB_BusyCancel") is None, "the search's answer")
    assert titles() == [], titles()
    s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
    s.wait(lambda: s.dump().get("status") == table_text("dialogs", 178, "ger_def"), "no record chosen, in German")
    s.click(s.wait_widget("BiB_DB_MoviesEdit_SearchAll"))
    s.wait(lambda: titles() == ["A_B Test", "Plain Movie", "Tagged Movie", "Uploaded Meanwhile"],
           "alice's own records only")
    s.screenshot("other-user-de")
    assert db.sql(f"SELECT m_uid, m_notes FROM chapterdb.movies WHERE m_id={ids['Bob Movie']}") \
        == f"{uid['bob']}\told notes\n"
    assert not any(f"m_id={ids['Bob Movie']}" in c for c in changes()), changes()
    s.close_window()
    assert s.wait_exit(program) == 0


if __name__ == "__main__":
    e2elib.main(test)
