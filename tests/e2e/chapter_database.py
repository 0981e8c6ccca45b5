"""Chapter database against a private MariaDB server on the loopback: create an account, log in,
upload the chapters of an open tab, search them and download them into a new tab; the server
holds the record, the new tab the chapters. The server password typed into the settings file
serves the run from memory (no secret service runs here) and leaves the file once the window said so."""
import contextlib
import os
import re
import time
import secrets
import shutil
import signal
import socket
import subprocess
import uuid
import xml.etree.ElementTree as ET
import zlib

import e2elib

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "..", "..", "tools", "chapterdb-schema.sql")
CHAPTERS = [("Opening", "00:00:00.000"), ("Middle", "00:00:00.800"), ("Credits", "00:00:01.600")]
DURATION = "00:00:02.000000000"


def server_tool(name):
    found = shutil.which(name) or shutil.which(name, path="/usr/sbin:/usr/local/sbin:/usr/bin")
    if not found:
        raise e2elib.E2EFailure(f"{name} is missing: run tools/install-deps.sh test (mariadb-server)")
    return found


def template(work):
    """A data folder made by mariadb-install-db once per build tree (the C++ tests' one when it is
    there: a finished template is renamed into place, so it is whole once it exists)."""
    target = os.path.join(work, "mariadb-template-1")
    if os.path.exists(os.path.join(target, "data", "mysql")):
        return target
    tmp = os.path.join(work, "mariadb-template-tmp-" + uuid.uuid4().hex)
    os.makedirs(os.path.join(tmp, "tmp"))
    args = [server_tool("mariadb-install-db"), "--no-defaults", "--innodb-log-file-size=4M",
            f"--datadir={tmp}/data", f"--tmpdir={tmp}/tmp", "--auth-root-authentication-method=normal",
            "--skip-test-db"]
    if os.geteuid() == 0:
        args.insert(2, "--user=root")
    e2elib.run_tool(args, timeout=300)
    try:
        os.rename(tmp, target)
    except OSError:  # another run finished first
        shutil.rmtree(tmp, ignore_errors=True)
    return target


class Server:
    def __init__(self, s):
        self.dir = os.path.join(s.root, "db")  # short: the socket path has a length limit
        shutil.copytree(os.path.join(template(os.path.join(s.out_dir, "work")), "data"),
                        os.path.join(self.dir, "data"))
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.socket = os.path.join(self.dir, "s.sock")
        args = [server_tool("mariadbd"), "--no-defaults", "--innodb-log-file-size=4M",
                f"--datadir={self.dir}/data", f"--socket={self.socket}", f"--port={self.port}",
                "--bind-address=127.0.0.1", "--skip-name-resolve", "--skip-log-bin",
                "--innodb-buffer-pool-size=16M", f"--tmpdir={self.dir}", f"--log-error={self.dir}/error.log",
                f"--pid-file={self.dir}/mariadbd.pid"]
        if os.geteuid() == 0:
            args.insert(2, "--user=root")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.procs.append(self.proc)  # ended with the session
        s.wait(lambda: self.proc.poll() is None and os.path.exists(self.socket) and self.sql("SELECT 1", check=False),
               "the MariaDB server", timeout=120)
        if self.proc.poll() is not None:
            raise e2elib.E2EFailure("mariadbd ended at start")
        self.user = "morvane_" + secrets.token_hex(4)
        self.password = secrets.token_urlsafe(16)
        with open(SCHEMA, encoding="utf-8") as f:
            schema = f.read()
        self.sql("CREATE DATABASE chapterdb CHARACTER SET utf8mb4;\nUSE chapterdb;\n" + schema
                 + f"\nCREATE USER '{self.user}'@'127.0.0.1' IDENTIFIED BY '{self.password}';"
                 f"\nGRANT SELECT, INSERT, UPDATE ON chapterdb.* TO '{self.user}'@'127.0.0.1';\n")

    def sql(self, statements, check=True):
        """Runs statements as root through the server's socket; their output in batch form."""
        p = subprocess.run([server_tool("mariadb"), "--no-defaults", "-uroot", f"--socket={self.socket}", "--batch",
                            "--skip-column-names"], input=statements, capture_output=True, text=True)
        if check and p.returncode != 0:
            raise e2elib.E2EFailure(f"SQL failed: {p.stderr}")
        return p.stdout if p.returncode == 0 else None


def use_server(s, db):
    """Settings that name the test server; returns the settings folder."""
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    with open(os.path.join(config, "Morvane.ini"), "w") as f:
        # The server account's password as a user types it into the file; no secret service
        # runs here, so it serves this run only.
        f.write(f"[Chapter_Database]\nServer_Host=127.0.0.1\nServer_Port={db.port}\nServer_Database=chapterdb\n"
                f"Server_User={db.user}\nServer_Pass={db.password}\n")
    s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return config


def test(s):
    db = Server(s)
    movie = e2elib.make_mkv(os.path.join(s.files, "movie.mkv"), e2elib.chapters_xml(CHAPTERS))
    config = use_server(s, db)

    program = s.start(movie)
    ini = os.path.join(config, "Morvane.ini")

    def read_ini(path=ini):
        with open(path, encoding="utf-8") as f:
            return f.read()
    # The run keeps the password in memory (the server is used below). The file opened at start
    # takes the status line before the window shows that it serves this run only: it stays in the
    # file until the page has said so.
    def kept_until_said():
        # The file first, then the window: a password gone while the window has not said so yet
        # left before the word.
        kept = db.password in read_ini()
        # What the program showed, as it showed it (the window's dump may lag behind).
        said = any("serves this run only" in text for _, text in e2elib.shown_texts(s))
        assert kept or said, "the password left the file before the window said it serves this run only"
        return said
    s.wait(kept_until_said, "the status line saying the password serves this run only")
    # The chapters of the tab the upload takes (name and start of each).
    want_tab = [(n, t + "000000") for n, t in CHAPTERS]
    tab = s.wait(lambda: [tuple(r["texts"][1:3]) for r in s.rows_of_class("TMatroskaTreeView")][1:] == want_tab
                 and want_tab, "the file's chapters in its tab")
    s.click(s.wait_widget("SpB_Sidebar_database"))
    s.click(s.wait_widget("BiB_DB_Login_NewAccount"))
    for field, text in (("LaE_DB_Acc_Name", "e2e-user"), ("LaE_DB_Acc_Email", "e2e@example.org"),
                        ("LaE_DB_Acc_Pass", "Secret 1"), ("LaE_DB_Acc_PassRepeat", "Secret 1")):
        fill(s, field, text)
    s.click(s.wait_widget("BiB_DB_Acc_Edit"))
    # The new account fills the log-in fields.
    s.wait_widget("LaE_DB_Login_UserName", check=lambda w: w["text"] == "e2e-user")
    # The page's first work with the server says once more that the password serves this run
    # only; said, it leaves the file.
    s.wait_file(ini, check=lambda p: db.password not in read_ini(p) and f"Server_User={db.user}" in read_ini(p),
                what="the settings file without the server password")
    assert db.sql("SELECT u_name, u_email FROM chapterdb.users") == "e2e-user\te2e@example.org\n"
    s.click(s.wait_widget("BiB_DB_Login", check=lambda w: w["enabled"]))
    s.wait_widget("VST_DB_Main_Movies", what="the search page after the log-in")
    s.click(menu_item(s, "Chapter database"))
    s.click(menu_item(s, "Upload chapters"))
    fill(s, "LaE_DB_Main_TopInfo_Title", "E2E Movie")
    # Every field of the record gets a value other than its default, so that one the upload
    # drops shows on the server.
    fill(s, "LaE_DB_Main_TopInfo_Episode", "Pilot")
    fill(s, "LaE_DB_Main_TopInfo_Notes", "Notes of the E2E road")
    fill(s, "LaE_DB_Main_TopInfo_Duration", DURATION)
    # The frame-rate field completes "25" to the first entry it begins: Delete takes that back.
    fill(s, "CoB_DB_Main_TopInfo_FPS", "25", complete="Delete")
    pick(s, "CBE_DB_Main_TopInfo_Disc", "DVD")
    language = s.wait_widget("CBE_DB_Main_TopInfo_LangIETF")["text"]
    pick(s, "CBE_DB_Main_TopInfo_LangIETF", None)
    language = s.wait_widget("CBE_DB_Main_TopInfo_LangIETF", check=lambda w: w["text"] != language)["text"]
    tag = re.search(r"\(([^()]+)\)$", language).group(1)
    # The names are proper ones (the search shows only such records by default).
    names = s.wait_widget("ChB_DB_Main_TopInfo_ChapNames")
    if not names["checked"]:
        s.tick(names)
        s.wait_widget("ChB_DB_Main_TopInfo_ChapNames", check=lambda w: w["checked"])
    # The question before the upload closes with Escape, Alt+F4 and its title bar's close button,
    # each time without an upload.
    for close in ("Escape", "alt+F4", "title"):
        s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
        close_question(s, close, "Are all the details correct?", "the question before the upload")
        assert db.sql("SELECT COUNT(*) FROM chapterdb.movies") == "0\n", f"uploaded after {close}"
    s.wait_widget("LaE_DB_Main_TopInfo_Title", check=lambda w: w["text"] == "E2E Movie")
    s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
    # The question before the upload: its own Upload button (the page's has a name).
    answer_upload_question(s)
    uid = db.sql("SELECT u_id FROM chapterdb.users WHERE u_name = 'e2e-user'").strip()
    s.wait(lambda: db.sql("SELECT COUNT(*) FROM chapterdb.movies") == "1\n", "the record on the server")
    # Every column of the record as the page showed it; the chapters as the tab holds them.
    columns = ["m_uid", "m_disc", "m_title", "m_episode", "m_duration", "m_editions", "m_chapters", "m_langietf",
               "m_notes", "m_downloads", "m_chapnaming", "m_fps", "IFNULL(m_cgid, 'NULL')", "HEX(m_chaps)",
               "IFNULL(HEX(m_tags), 'NULL')"]
    row = db.sql(f"SELECT {', '.join(columns)} FROM chapterdb.movies").rstrip("\n").split("\t")
    stored = dict(zip(columns, row))
    chaps = unpack_blob(bytes.fromhex(stored.pop("HEX(m_chaps)")))
    want = {"m_uid": uid, "m_disc": "1", "m_title": "E2E Movie", "m_episode": "Pilot", "m_duration": DURATION,
            "m_editions": "1", "m_chapters": "3", "m_langietf": tag, "m_notes": "Notes of the E2E road",
            "m_downloads": "0", "m_chapnaming": "1", "m_fps": "25", "IFNULL(m_cgid, 'NULL')": "NULL",
            "IFNULL(HEX(m_tags), 'NULL')": "NULL"}
    assert stored == want, (stored, want)
    assert stored_chapters(chaps) == [[(n, t, None, ["eng"]) for n, t in tab]], chaps

    # Back to the search: the title and Return find the record; its chapters show below.
    s.click(s.wait_widget("BiB_DB_Main_TopInfo_Exit"))
    fill(s, "LaE_DB_Main_TopSearch_Title", "E2E")
    s.key("Return")
    found = s.wait(lambda: next((r for r in s.rows("VST_DB_Main_Movies") if "E2E Movie / Pilot" in r["texts"]), None),
                   "the record in the search results")
    assert "e2e-user" in found["texts"], found
    s.click(found)
    want = [(n, t + "000000") for n, t in CHAPTERS]
    s.wait(lambda: [tuple(r["texts"][1:3]) for r in s.rows("VST_DB_Main_Chaps")][1:] == want,
           "the record's chapters below the results")

    # Download: a new Matroska tab named after the record, with the chapters.
    s.click(s.wait_widget("BiB_DB_Main_Chaps_LoadDown"))

    def tabs():
        return next((w for w in s.widgets(cls="QTabBar") if any(t["text"] == "movie.mkv" for t in w["tabs"])), None)
    s.wait(lambda: (tabs() or {}).get("tabs") and [t["text"] for t in tabs()["tabs"]] == ["movie.mkv", "E2E Movie - Pilot"]
           and tabs()["current"] == 1, "the new tab after the open file's one")
    s.wait(lambda: [tuple(r["texts"][1:3]) for r in s.rows_of_class("TMatroskaTreeView")][1:] == want,
           "the downloaded chapters in the new tab")
    s.wait(lambda: db.sql("SELECT m_downloads FROM chapterdb.movies") == "1\n", "the download counted")

    # The same title again: the question about the title already uploaded closes with Escape and
    # the title bar's close button and uploads nothing.
    for close in ("Escape", "title"):
        s.click(s.wait_widget("SpB_Sidebar_database"))
        s.click(menu_item(s, "Chapter database"))
        s.click(menu_item(s, "Upload chapters"))
        fill(s, "LaE_DB_Main_TopInfo_Title", "E2E Movie")
        fill(s, "LaE_DB_Main_TopInfo_Episode", "Pilot")
        s.click(s.wait_widget("BiB_DB_Main_TopInfo_UpEdit"))
        answer_upload_question(s)
        close_question(s, close, "A title with this name has already been uploaded by you. To avoid double "
                       "uploads, you should edit this.", "the question about the title already uploaded")
        assert db.sql("SELECT COUNT(*) FROM chapterdb.movies") == "1\n", f"uploaded again after {close}"
        s.click(s.wait_widget("BiB_DB_Main_TopInfo_Exit"))

    # Killed without a chance to save, the program leaves no password in the file either.
    assert db.password not in read_ini()
    program.send_signal(signal.SIGKILL)
    program.wait()
    assert db.password not in read_ini()
    assert f"Server_User={db.user}" in read_ini()


def answer_upload_question(s):
    """Answers the question before an upload with its Upload button (the page's has a name)."""
    s.wait(lambda: s.widgets(cls="QMessageBox"), "the question before the upload")
    # The first dump that shows a new dialog may come before the window manager has placed it:
    # while the question stays open, its button is clicked again where it is now.
    last_click = [0.0]

    def answered():
        # Gone, or another question in its place (the title is on the server already).
        if not any(w.get("text") == "Are all the details correct?" for w in s.widgets(name="qt_msgbox_label")):
            return True
        button = next((w for w in s.widgets(cls="QPushButton") if w["text"] == "Upload" and not w["name"]), None)
        if button and time.monotonic() - last_click[0] > 2:
            s.click(button)
            last_click[0] = time.monotonic()
        return False
    s.wait(answered, "the question's Upload button to close the question")


def close_question(s, how, label, what):
    """Closes the open question (label: its text) without an answer of its own: Escape, Alt+F4 or
    the title bar's close button ("title"), once the window manager has made it the active window."""
    s.wait(lambda: any(w.get("text") == label for w in s.widgets(name="qt_msgbox_label")), what)
    s.wait_box_active(what)
    if how == "title":
        s.click_title_close()
    else:
        s.key(how)
    try:
        s.wait(lambda: not s.widgets(cls="QMessageBox"), f"{what} to close")
    except e2elib.E2EFailure:
        raise e2elib.E2EFailure(f"{how} does not close {what}")


def unpack_blob(blob):
    """The text of the one unnamed record of a stored blob: zlib stream of header byte (bits 0-4
    name length, bit 5 parameters, bits 6-7 value length size), name, value length, value."""
    data = zlib.decompress(blob) if blob[:2] == b"\x78\x9c" else blob
    header = data[0]
    pos = 1 + (header & 0x1F)
    if header & 0x20:
        pos += 2 + int.from_bytes(data[pos:pos + 2], "little")
    size = {0: 1, 0x40: 2, 0xC0: 4}[header & 0xC0]
    length = int.from_bytes(data[pos:pos + size], "little")
    value = data[pos + size:pos + size + length]
    assert pos + size + length == len(data), "more than one record in the blob"
    return value.decode("utf-8")


def stored_chapters(text):
    """Per edition, (name, start, end, languages) of each chapter of a chapters XML."""
    root = ET.fromstring(text.lstrip("\ufeff").encode())
    return [[(a.findtext("ChapterDisplay/ChapterString"), a.findtext("ChapterTimeStart"), a.findtext("ChapterTimeEnd"),
              [l.text for l in a.iter("ChapterLanguage")]) for a in e.findall("ChapterAtom")]
            for e in root.iter("EditionEntry")]


def pick(s, name, text):
    """Chooses an entry of a list by typing its beginning in the open list (None: the next one)."""
    s.click(s.wait_widget(name))
    s.wait(lambda: s.widgets(cls="QComboBoxListView"), f"the open list of {name}")
    if text:
        s.type(text)
    else:
        s.key("Down")
    s.key("Return")
    s.wait(lambda: not s.widgets(cls="QComboBoxListView"), f"the list of {name} to close")
    if text:
        s.wait_widget(name, check=lambda w: w["text"] == text)


def fill(s, name, text, complete=None):
    s.click(s.wait_widget(name))
    s.wait_focus(name)
    s.key("ctrl+a")
    s.type(text)
    if complete:
        s.key(complete)
    # A password field shows (and the dump writes) as many masking characters.
    s.wait_widget(name, check=lambda w: w["text"] == text or (w.get("masked") and len(w["text"]) == len(text)))


def row_of(s, title):
    """The result list's row of a record, once it is there."""
    return s.wait(lambda: next((r for r in s.rows("VST_DB_Main_Movies") if title in r["texts"]), None),
                  f"the record {title!r} in the list")


@contextlib.contextmanager
def stalled(db):
    """The server stands still (SIGSTOP) inside the block and goes on after it, whatever happens."""
    db.proc.send_signal(signal.SIGSTOP)
    try:
        yield
    finally:
        db.proc.send_signal(signal.SIGCONT)


def menu_item(s, text):
    """An enabled entry of the menu bar or of an open menu, by its text."""
    def find():
        for w in s.dump()["widgets"]:
            for item in w.get("items", []):
                if item["text"].replace("&", "") == text and item["enabled"]:
                    return item
        return None
    return s.wait(find, f"menu entry {text!r}")


if __name__ == "__main__":
    e2elib.main(test)
