"""The database passwords typed into the settings file, without a secret service, when the
reading stops at a colour that is no colour before their section: the start's box names the
colour; both passwords leave the file at start all the same (read while the box still asks),
stay out of it through the run, a close through the window manager and a kill, and the status
line says, once the box is gone, that both serve this run only. Every other line keeps its text,
the unread ones and the user's comment included. A file that is read whole says the same of both
in German."""
import json
import os
import secrets
import signal

import e2elib

HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = os.path.join(HERE, "..", "..", "data", "texts")


def own_text(english, language):
    """A text of our own table in the language ("eng_def" or "ger_def")."""
    with open(os.path.join(TEXTS, "own_components.json"), encoding="utf-8") as f:
        rows = json.load(f)["rows"]
    row = next(r for r in rows if r[0] == english)
    return row[0] if language == "eng_def" else row[1]


def table_text(table, number, language):
    with open(os.path.join(TEXTS, f"{table}_{language[:3]}.json"), encoding="utf-8") as f:
        return dict(json.load(f)["rows"])[str(number)]


def not_kept(language):
    return own_text("No secret service runs: the passwords from the settings file (%1) serve this run only and will "
                    "not be kept.", language).replace("%1", "Server_Pass, User_Pass")


def settings(head, server_pass, user_pass):
    return (f"[Morvane]\n{head}; my own note\n[Chapter_Database]\nServer_Host=127.0.0.1\nServer_User=morvane\n"
            f"Server_Pass={server_pass}\nUser_Pass= {user_pass}\nRememberUserData=1\n")


def test(s):
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    ini = os.path.join(config, "Morvane.ini")
    s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # no secret service

    def read_ini():
        with open(ini, encoding="utf-8") as f:
            return f.read()

    def start_stopped(server_pass, user_pass):
        """A start on a file whose reading stops at the colour; the box and the file while it asks."""
        written = settings("ColorTimeError=notacolour\n", server_pass, user_pass)
        with open(ini, "w", encoding="utf-8") as f:
            f.write(written)
        program = s.start(wait_window=False)
        box = s.wait(lambda: next((w for w in s.widgets(name="qt_msgbox_label") if "notacolour" in w["text"]), None),
                     "the box that the colour stopped the reading")
        assert box["text"].startswith(table_text("dialogs", 16, "eng_def")), box["text"]
        assert "Pass" not in box["text"], box["text"]
        # While the box still asks, the file already holds no password; only their two lines changed.
        expected = written.replace(server_pass, "").replace(user_pass, "")
        assert read_ini() == expected, read_ini()
        return program, expected

    def go_on():
        # Clicked where the window manager put the box.
        s.wait_box_active("the box of the stopped reading")
        s.click(s.wait_button(table_text("components", 5, "eng_def")))
        s.wait_window("Morvane")
        # What the load said stays on the status line when the box has gone.
        s.wait(lambda: s.dump().get("status") == not_kept("eng_def"), "the status line naming both passwords")

    def close(program):
        s.wait_wm_active()
        s.close_window()
        assert s.wait_exit(program, "the program to end after Alt+F4") == 0, program.returncode

    # A normal close through the window manager.
    server_pass, user_pass = secrets.token_urlsafe(12), secrets.token_urlsafe(12)
    program, running = start_stopped(server_pass, user_pass)
    go_on()
    assert read_ini() == running
    close(program)
    closed = read_ini()
    assert server_pass not in closed and user_pass not in closed, closed
    # The unread lines keep their text; the passwords' keys stay, empty.
    for line in ("ColorTimeError=notacolour\n", "; my own note\n", "Server_Host=127.0.0.1\n", "Server_User=morvane\n",
                 "Server_Pass=\n", "User_Pass= \n", "RememberUserData=1\n"):
        assert line in closed, (line, closed)

    # Read whole, in German: the same word of both.
    server_pass, user_pass = secrets.token_urlsafe(12), secrets.token_urlsafe(12)
    with open(ini, "w", encoding="utf-8") as f:
        f.write(settings("Language=ger_def\n", server_pass, user_pass))
    program = s.start()
    s.wait(lambda: s.dump().get("status") == not_kept("ger_def"), "the German status line naming both passwords")
    running = read_ini()
    assert server_pass not in running and user_pass not in running, running
    close(program)
    closed = read_ini()
    assert server_pass not in closed and user_pass not in closed, closed

    # Typed in again, and the program killed without a chance to save.
    server_pass, user_pass = secrets.token_urlsafe(12), secrets.token_urlsafe(12)
    program, running = start_stopped(server_pass, user_pass)
    go_on()
    program.send_signal(signal.SIGKILL)
    program.wait()
    assert read_ini() == running


if __name__ == "__main__":
    e2elib.main(test)
