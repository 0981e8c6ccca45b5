"""Chapter database, the administrator changes alice's account while she works: she logged in at
level 2 (she may change other users' records) and is lowered to 7, then blocked (255), then
removed. Her edit of carol's record, and her uploads afterwards, are refused by the server's rows
as they are now: each says why in a box ("your account may no longer ..."), and the server's
rows stay as they were. The server's rows are the oracle."""
import os

import e2elib
from chapter_database import Server, use_server, fill, menu_item, answer_upload_question, row_of
from chapter_database_confirmed import choose_with
from chapter_database_stall import chapters_xml, pack_blob

MOVIE = [("Opening", "00:00:00.000"), ("Middle", "00:00:00.800"), ("Credits", "00:00:01.600")]


def test(s):
    db = Server(s)
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(MOVIE))
    use_server(s, db)
    # Id 2 is the Chapter Grabber's, listed by its own name.
    db.sql("INSERT INTO chapterdb.users (u_name,u_pass,u_email,u_level,u_uploads,u_downloads) VALUES "
           "('admin', MD5('Admin 1'), 'admin@example.org', 1, 0, 0), "
           "('ChapterGrabber', MD5('Grabber 1'), 'cg@example.org', 7, 0, 0), "
           "('alice', MD5('Alice 1'), 'alice@example.org', 2, 1, 0), "
           "('carol', MD5('Carol 1'), 'carol@example.org', 7, 1, 0);")
    blob = pack_blob(chapters_xml(["One", "Two", "Three"])).hex()
    for owner, title in (("carol", "Carol Movie"), ("alice", "Alice Movie")):
        db.sql("INSERT INTO chapterdb.movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,"
               "m_langietf,m_notes,m_downloads,m_chapnaming,m_fps,m_cgid,m_chaps) SELECT u_id,0,"
               f"'{title}','','00:30:00.000000000',1,3,'en','',0,1,'25',NULL,X'{blob}' FROM chapterdb.users "
               f"WHERE u_name='{owner}';")

    def rows():
        return db.sql("SELECT m_title, m_notes FROM chapterdb.movies ORDER BY m_id")

    before = rows()

    def refused(word, what):
        """The box that says why, closed with its button; the rows as they were."""
        def said():
            return any(word in w.get("text", "") for w in s.widgets(name="qt_msgbox_label"))
        s.wait(said, what)
        s.screenshot(what.replace(" ", "-"))
        s.wait_box_active(what)
        s.key("Return")
        s.wait(lambda: not s.widgets(cls="QMessageBox"), f"{what} to close")
        assert rows() == before, rows()
        assert db.sql("SELECT COUNT(*) FROM chapterdb.logs WHERE l_action IN ('edit','up')") == "0\n"

    def upload(title):
        s.click(menu_item(s, "Chapter database"))
        s.click(menu_item(s, "Upload chapters"))
        fill(s, "LaE_DB_Main_TopInfo_Title", title)
        fill(s, "CoB_DB_Main_TopInfo_FPS", "25", complete="Delete")
        s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
        answer_upload_question(s)

    program = s.start(movie)
    s.click(s.wait_widget("SpB_Sidebar_database"))
    fill(s, "LaE_DB_Login_UserName", "alice")
    fill(s, "LaE_DB_Login_UserPass", "Alice 1")
    s.click(s.wait_widget("BiB_DB_Login", check=lambda w: w["enabled"]))
    s.wait_widget("VST_DB_Main_Movies", what="the search page after the log-in")

    # Lowered to level 7 after the log-in: carol's record stays as it is.
    s.click(menu_item(s, "Chapter database"))
    s.click(menu_item(s, "Edit chapters"))
    choose_with(s, "CoB_DB_MoviesEdit_SearchUser", "Down")  # after "Own movies"
    s.wait_widget("CoB_DB_MoviesEdit_SearchUser", check=lambda w: w["text"] == "carol")
    s.click(s.wait_widget("BiB_DB_MoviesEdit_SearchAll"))
    s.click(row_of(s, "Carol Movie"))
    s.wait_widget("LaE_DB_Main_TopInfo_Title", check=lambda w: w["text"] == "Carol Movie")
    db.sql("UPDATE chapterdb.users SET u_level=7 WHERE u_name='alice';")
    fill(s, "LaE_DB_Main_TopInfo_Notes", "alice was here")
    s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
    answer_upload_question(s)
    refused("your account may no longer change other users' records", "the edit refused after the lowering")

    # Blocked, then removed: her uploads are refused.
    db.sql("UPDATE chapterdb.users SET u_level=255 WHERE u_name='alice';")
    upload("Blocked Upload")
    refused("your account may no longer write to it (the account was blocked)", "the upload refused after the block")
    s.click(s.wait_widget("BiB_DB_Main_TopInfo_Exit"))
    db.sql("DELETE FROM chapterdb.users WHERE u_name='alice';")
    upload("Removed Upload")
    refused("your account may no longer write to it (the account was removed)", "the upload refused after the removal")
    s.close_window()
    assert s.wait_exit(program) == 0


if __name__ == "__main__":
    e2elib.main(test)
