"""The database passwords typed into the settings file, without a secret service, when the
reading stops at a colour that is no colour before their section: the start's box names the
colour in the file's language (German asks in German; "Continue" goes on in English); both passwords
stay in the file while the box asks (nothing has told the user yet that they serve this run only),
the status line says so once the box is gone, and then they leave the file and stay out of it
through the run, a close through the window manager and a kill. Every other line keeps its text,
the unread ones and the user's comment included. A file that is read whole says the same of both
in German.
Killed right after the start (the program stops itself once the application object is made, and
is killed there), the file is byte for byte as it was whatever its size, line ends, encoding or
values."""
import json
import os
import secrets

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

    def start_stopped(server_pass, user_pass, language="eng_def"):
        """A start on a file whose reading stops at the colour; the box (in the file's language)
        and the file while it asks."""
        written = settings(f"Language={language}\nColorTimeError=notacolour\n", server_pass, user_pass)
        with open(ini, "w", encoding="utf-8") as f:
            f.write(written)
        program = s.start(wait_window=False)
        box = s.wait(lambda: next((w for w in s.widgets(name="qt_msgbox_label") if "notacolour" in w["text"]), None),
                     "the box that the colour stopped the reading")
        assert box["text"].startswith(table_text("dialogs", 16, language)), box["text"]
        assert own_text("\"%1\" is not a valid colour value (%2).", language).split("%1")[1].split("(")[0] in box["text"]
        for button in (5, 6):
            s.wait_button(table_text("components", button, language))
        assert "Pass" not in box["text"], box["text"]
        # While the box still asks, nothing has said that they serve this run only: the file holds them.
        assert read_ini() == written, read_ini()
        return program, written.replace(server_pass, "").replace(user_pass, "")

    def go_on(running, language="eng_def"):
        # Clicked where the window manager put the box; the window goes on in English.
        s.wait_box_active("the box of the stopped reading")
        s.click(s.wait_button(table_text("components", 5, language)))
        s.wait_window("Morvane")
        # What the load said stays on the status line when the box has gone.
        s.wait(lambda: s.dump().get("status") == not_kept("eng_def"), "the status line naming both passwords")
        # Once the window said so, they leave the file; only their two lines change.
        s.wait(lambda: read_ini() == running, "the passwords to leave the file")

    def close(program):
        s.wait_wm_active()
        s.close_window()
        assert s.wait_exit(program, "the program to end after Alt+F4") == 0, program.returncode

    # A normal close through the window manager.
    server_pass, user_pass = secrets.token_urlsafe(12), secrets.token_urlsafe(12)
    program, running = start_stopped(server_pass, user_pass)
    go_on(running)
    assert read_ini() == running
    close(program)
    closed = read_ini()
    assert server_pass not in closed and user_pass not in closed, closed
    # The unread lines keep their text; the passwords' keys stay, empty.
    for line in ("Language=eng_def\n", "ColorTimeError=notacolour\n", "; my own note\n", "Server_Host=127.0.0.1\n", "Server_User=morvane\n",
                 "Server_Pass=\n", "User_Pass= \n", "RememberUserData=1\n"):
        assert line in closed, (line, closed)

    # Read whole, in German: the same word of both.
    server_pass, user_pass = secrets.token_urlsafe(12), secrets.token_urlsafe(12)
    with open(ini, "w", encoding="utf-8") as f:
        f.write(settings("Language=ger_def\n", server_pass, user_pass))
    program = s.start()
    s.wait(lambda: s.dump().get("status") == not_kept("ger_def"), "the German status line naming both passwords")
    s.wait(lambda: server_pass not in read_ini() and user_pass not in read_ini(), "the passwords to leave the file")
    close(program)
    closed = read_ini()
    assert server_pass not in closed and user_pass not in closed, closed

    # Typed in again into a German file, and the program killed without a chance to save: the box
    # asks in German (the language is read first), its "Continue" goes on in English.
    server_pass, user_pass = secrets.token_urlsafe(12), secrets.token_urlsafe(12)
    program, running = start_stopped(server_pass, user_pass, "ger_def")
    go_on(running, "ger_def")
    s.kill(program)
    assert read_ini() == running

    kills_right_after_the_start(s, ini)


def kills_right_after_the_start(s, ini):
    """Each file is started on and killed the moment the application object is made (the program
    stops itself there: a poll for that moment would race the start on a busy machine): nothing
    may have left it yet, nor after the kill."""
    big = "[Filler]\n" + "".join(f"key{i}={'v' * 200}\n" for i in range(90000))  # 17 MiB
    rows = [
        # name, text (the passwords as {server} and {user}), line end, encoding
        ("over 16 MiB", big + "[Chapter_Database]\nServer_Pass={server}\nUser_Pass={user}\n", "\n", "utf-8"),
        ("CR alone", "[Morvane]\nLooping=0\n[Chapter_Database]\nServer_Pass={server}\nUser_Pass={user}\n", "\r",
         "utf-8"),
        ("CR LF", "[Chapter_Database]\nServer_Pass= {server}\nUser_Pass={user}  \n[Morvane]\nLooping=0\n", "\r\n",
         "utf-8"),
        ("byte-order mark", "\ufeff[Chapter_Database]\nServer_Pass={server}\n[Foreign]\nname=Müller\n"
         "[Chapter_Database]\nUser_Pass={user}\n", "\n", "utf-8"),
        ("UTF-16", "\ufeff[Chapter_Database]\r\nServer_Pass={server}\r\nUser_Pass={user}\r\n", "\n", "utf-16-le"),
        ("a value of 5 MB", "[Morvane]\nFontName=" + "A" * 5000000 + "\n[Chapter_Database]\nServer_Pass={server}\n"
         "User_Pass={user}\n", "\n", "utf-8"),
        ("repeated sections", "[Chapter_Database]\nServer_Pass={server}\nServer_Pass={server}-copy\n[Morvane]\n"
         "Looping=0\n[Chapter_Database]\nUser_Pass={user}\nServer_Pass=x{server}\n", "\n", "utf-8"),
    ]
    for name, text, eol, encoding in rows:
        server, user = secrets.token_urlsafe(12), secrets.token_urlsafe(12)
        stored = text.replace("\n", eol).format(server=server, user=user)
        expected = stored
        with open(ini, "wb") as f:
            f.write(stored.encode(encoding))

        program = s.start_stopped_at("application")
        with open(ini, "rb") as f:
            assert f.read() == expected.encode(encoding), (name, "the file changed before the application object")
        s.kill(program)
        with open(ini, "rb") as f:
            after = f.read()
        assert after == expected.encode(encoding), (name, after[:300], expected[:300])


if __name__ == "__main__":
    e2elib.main(test)
