"""The database passwords typed into the settings file, with a secret service (the road's own
session bus and gnome-keyring) that answers late: stalled at the start and resumed once the window
has said so, its locked store's unlock prompt answered late or cancelled, or never answering. Nothing waits
for it: the window comes at once and lives on whenever the answer comes. Until the service took
them both passwords stay in the file, and after a few seconds the status line says that it has
not answered yet; then it says what it answered, and the file loses what the service took. A
service that never answers leaves them in the file through the close; a cancelled prompt is a
refusal (they serve this run only, as with a locked store that cannot ask).
Then the session bus ends and comes back (a restart of the bus) while the window shows: the
program lives on (GLib's connection to the bus used to end it with SIGTERM, and the run's settings
with it), says in its language that the secret service is gone, and closes as usual, writing its
settings."""
import os
import shutil
import signal
import subprocess
import sys

import e2elib
from settings_passwords_move import KEYS, SecretService, own_text, not_kept, require_secret_tools

SKIP = 77


def not_answered(language="eng_def"):
    return own_text("The secret service has not answered yet: the passwords from the settings file (%1) serve this "
                    "run and stay in the file until it takes them.", language).replace("%1", "Server_Pass, User_Pass")


def stored_late(language="eng_def"):
    return own_text("The secret service has now stored the passwords from the settings file (%1).",
                    language).replace("%1", "Server_Pass, User_Pass")


def test(s):
    require_secret_tools()
    service = SecretService(s)
    keyring = next(p for p in s.procs if p.args and p.args[0] == "gnome-keyring-daemon")
    # The unlock prompt shows on the road's display.
    subprocess.run(["dbus-update-activation-environment", f"DISPLAY={s.env['DISPLAY']}"], env=service.env,
                   capture_output=True)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    ini = os.path.join(config, "Morvane.ini")
    s.env["DBUS_SESSION_BUS_ADDRESS"] = service.address
    counter = [0]

    def write(language):
        counter[0] += 1
        server, user = f"srv{counter[0]}Late", f"usr{counter[0]}Late"
        text = (f"[Morvane]\nLanguage={language}\n[Chapter_Database]\nServer_Host=127.0.0.1\n"
                f"Server_Pass={server}\nUser_Pass={user}\n")
        with open(ini, "w", encoding="utf-8") as f:
            f.write(text)
        return server, user, text

    def content():
        with open(ini, encoding="utf-8") as f:
            return f.read()

    def status():
        return s.dump().get("status", "")

    def prompt():
        """The keyring's unlock prompt on the display (its own process), if it shows."""
        p = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "gcr-prompter"], env=s.env,
                           capture_output=True, text=True)
        return p.stdout.split()[0] if p.stdout.split() else None

    # how the service answers, the language, where the passwords end
    for how, language in (("stalled, resumed after the word", "eng_def"),
                          ("the unlock prompt answered late", "ger_def"),
                          ("the unlock prompt cancelled", "eng_def"),
                          ("never answers", "ger_def")):
        service.clear()
        server, user, text = write(language)
        if how.startswith("the unlock prompt"):
            service.lock()
        stalled = how.startswith("stalled") or how == "never answers"
        if stalled:
            keyring.send_signal(signal.SIGSTOP)
        try:
            # The pointer away from the window: a bar button it leaves (a prompt that shows or goes
            # over it) blanks the status line.
            s.move(5, 1015)
            program = s.start()
            # The window came without waiting; the file keeps both while the service is silent.
            assert content() == text, (how, content())
            if how.startswith("the unlock prompt"):
                window = s.wait(prompt, f"the unlock prompt ({how})")
            s.wait(lambda: status() == not_answered(language), f"the word that the service has not answered ({how})")
            s.screenshot(how.split(",")[0].replace(" ", "-"))
            assert content() == text, (how, content())
            assert program.poll() is None, (how, program.returncode)
            if how.startswith("stalled"):
                keyring.send_signal(signal.SIGCONT)
                stalled = False
            elif how == "the unlock prompt answered late":
                s.xdo("windowactivate", "--sync", window)
                s.type("keyring password")
                s.key("Return")
            if how == "never answers":
                pass
            elif how == "the unlock prompt cancelled":
                # Each password asks for the unlock in turn: every prompt is cancelled.
                def cancelled():
                    if status() == not_kept(True, language):
                        return True
                    shown = prompt()
                    if shown:
                        s.xdo("windowactivate", "--sync", shown)
                        s.key("Escape")
                        s.wait(lambda: prompt() != shown, "the cancelled prompt to go")
                    return False
                s.wait(cancelled, f"the refusal said ({how})")
                s.wait(lambda: server not in content() and user not in content(), "the file to lose them once said")
                assert [service.lookup(k) for k in KEYS] == [None, None], how
            else:
                s.wait(lambda: status() == stored_late(language), f"the late store said ({how})")
                s.wait(lambda: server not in content() and user not in content(), f"the file to lose them ({how})")
                assert [service.lookup(k) for k in KEYS] == [server, user], how
                assert "Server_Pass=\n" in content() and "User_Pass=\n" in content(), content()
            # The program is alive and closes normally.
            assert program.poll() is None, (how, program.returncode)
            s.wait_wm_active()
            s.close_window()
            assert s.wait_exit(program, f"the program to end after Alt+F4 ({how})") == 0, (how, program.returncode)
            if how == "never answers":
                assert server in content() and user in content(), ("lost at the close", content())
        finally:
            if stalled:
                keyring.send_signal(signal.SIGCONT)
        if how == "never answers":
            assert [service.lookup(k) for k in KEYS] == [None, None], how


    # A store unlocked again (the cases above left it locked), on the bus's address as a restart
    # keeps it.
    service.restart(s)
    s.env["DBUS_SESSION_BUS_ADDRESS"] = service.address
    language = "ger_def"
    service.clear()
    server, user, text = write(language)
    s.move(5, 1015)
    program = s.start()
    s.wait(lambda: server not in content() and user not in content(), "the passwords to leave the file")
    service.restart(s)
    gone = own_text("The session bus has ended, and with it the connection to the secret service: this run stores "
                    "no more passwords in it.", language)
    s.wait(lambda: status() == gone or program.poll() is not None, "the word that the secret service is gone")
    assert program.poll() is None, ("the bus took the program with it", program.returncode)
    s.screenshot("bus-restarted")
    assert "Looping=" not in content(), content()
    s.wait_wm_active()
    s.close_window()
    assert s.wait_exit(program, "the program to end after Alt+F4 (the bus restarted)") == 0, program.returncode
    assert "Looping=" in content(), ("the close wrote no settings", content())


if __name__ == "__main__":
    e2elib.main(test)
