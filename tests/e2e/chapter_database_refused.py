"""Records of the chapter database whose chapters text the reader refuses, on a private MariaDB
server on the loopback: one with chapters nested deeper than the reader reads behind a whole
edition, one whose XML declaration names two encodings. Chosen in the search results, chosen in
edit mode (with the record's details, which stayed empty) and chosen again there as the record's own
chapters, each shows no chapters and a message box says why (edit mode used to show the edition
read before the fault, without a word)."""
import os
import zlib

import chapter_database as cdb
import e2elib

DEEP = ('<?xml version="1.0"?><Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000000000'
        "</ChapterTimeStart><ChapterDisplay><ChapterString>Read before</ChapterString></ChapterDisplay>"
        "</ChapterAtom></EditionEntry><EditionEntry>" + "<ChapterAtom>" * 300 + "</ChapterAtom>" * 300
        + "</EditionEntry></Chapters>")
TWO_ENCODINGS = ('<?xml version="1.0" encoding="UTF-8" encoding="IBM037"?><Chapters><EditionEntry><ChapterAtom>'
                 "<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart></ChapterAtom></EditionEntry></Chapters>")
RECORDS = [("Refused Deep", DEEP, "nested deeper than"),
           ("Refused Encodings", TWO_ENCODINGS, "The XML declaration in line 1 is not written as XML prescribes")]


def packed(text):
    """A stored blob: one unnamed record (header 0xC0: a value length of four bytes), zlib."""
    value = text.encode("utf-8")
    return zlib.compress(bytes([0xC0]) + len(value).to_bytes(4, "little") + value)


def shot(s, name):
    s.screenshot(name)


def says_why(s, says, what):
    """The box that says why, closed with Return; the chapters view empty."""
    s.wait(lambda: any(says in w.get("text", "") for w in s.widgets(name="qt_msgbox_label")), what)
    shot(s, what.replace(" ", "-"))
    s.wait_box_active(what)
    s.key("Return")
    s.wait(lambda: not s.widgets(cls="QMessageBox"), f"{what} to close")
    rows = s.rows("VST_DB_Main_Chaps")
    if rows:
        raise e2elib.E2EFailure(f"{what}: the chapters view shows {[r['texts'] for r in rows]}")


def test(s):
    db = cdb.Server(s)
    tab = os.path.join(s.files, "tab.xml")
    with open(tab, "w", encoding="utf-8") as f:
        f.write(e2elib.chapters_xml([("Tab", "00:00:00.000")]))
    cdb.use_server(s, db)
    s.start(tab)
    s.wait(lambda: len(s.rows_of_class("TMatroskaTreeView")) == 2, "the file's chapters in its tab")
    s.click(s.wait_widget("SpB_Sidebar_database"))
    s.click(s.wait_widget("BiB_DB_Login_NewAccount"))
    for field, text in (("LaE_DB_Acc_Name", "e2e-user"), ("LaE_DB_Acc_Email", "e2e@example.org"),
                        ("LaE_DB_Acc_Pass", "Secret 1"), ("LaE_DB_Acc_PassRepeat", "Secret 1")):
        cdb.fill(s, field, text)
    s.click(s.wait_widget("BiB_DB_Acc_Edit"))
    s.wait_widget("LaE_DB_Login_UserName", check=lambda w: w["text"] == "e2e-user")
    # The records, and an upload of the user's, which edit mode asks for.
    uid = db.sql("SELECT u_id FROM chapterdb.users WHERE u_name = 'e2e-user'").strip()
    statements = "UPDATE chapterdb.users SET u_uploads = 1;\n"
    for title, text, _ in RECORDS:
        statements += ("INSERT INTO chapterdb.movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,"
                       "m_langietf,m_notes,m_downloads,m_chapnaming,m_fps,m_cgid,m_chaps,m_tags) VALUES "
                       f"({uid},0,'{title}','','00:10:00.000000000',1,1,'en','',0,1,'25',NULL,"
                       f"0x{packed(text).hex()},NULL);\n")
    db.sql(statements)
    s.click(s.wait_widget("BiB_DB_Login", check=lambda w: w["enabled"]))
    s.wait_widget("VST_DB_Main_Movies", what="the search page after the log-in")

    def choose(title):
        row = s.wait(lambda: next((r for r in s.rows("VST_DB_Main_Movies") if any(title in t for t in r["texts"])), None),
                     f"the record {title} in the results")
        s.click(row)

    cdb.fill(s, "LaE_DB_Main_TopSearch_Title", "Refused")
    s.key("Return")
    for title, _, says in RECORDS:
        choose(title)
        says_why(s, says, f"the message for {title}")

    s.click(cdb.menu_item(s, "Chapter database"))
    s.click(cdb.menu_item(s, "Edit chapters"))
    s.click(s.wait_widget("BiB_DB_MoviesEdit_SearchAll"))
    for title, _, says in RECORDS:
        choose(title)
        says_why(s, says, f"the message for {title} in edit mode")
        # The record's details show all the same: a tab's chapters can replace the refused ones.
        s.wait_widget("LaE_DB_Main_TopInfo_Title", check=lambda w, t=title: w["text"] == t)
        # The tab as the record's new chapters, then the record's own again.
        cdb.pick(s, "CoB_DB_Main_TopInfo_ChapsTabs", None)
        s.wait(lambda: s.rows("VST_DB_Main_Chaps"), "the tab's chapters as the new ones")
        s.click(s.wait_widget("CoB_DB_Main_TopInfo_ChapsTabs"))
        s.wait(lambda: s.widgets(cls="QComboBoxListView"), "the open list of the chapters")
        s.key("Home")
        s.key("Return")
        says_why(s, says, f"the message for {title} chosen again")


if __name__ == "__main__":
    e2elib.main(test)
