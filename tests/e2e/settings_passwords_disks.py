"""The database passwords of a settings file that cannot be written anew: the file on a read-only
file system, and on a full one (small tmpfs mounts in a mount name space of the road's own; the
settings file is a link to them, so that the rest of the configuration folder stays writable).
With the road's private secret service the passwords go into it and stay in the file in clear;
without one they serve the run and stay in the file in clear. Either way the file is byte for
byte as it was, and the status line says in words that they stay in it and why, in English and
in German (no English word in the German window). Without mount rights the road is skipped."""
import os
import subprocess
import sys

import e2elib
import settings_passwords_move as move
from propedit_full_disk import SKIP, fill, private_mounts


def test(s):
    move.require_secret_tools()
    service = move.SecretService(s)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    ini = os.path.join(config, "Morvane.ini")
    read_only, full = os.path.join(s.root, "read-only"), os.path.join(s.root, "full")
    for disk in (read_only, full):
        os.makedirs(disk)
        e2elib.run_tool(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", disk])

    def settings(language, server, user):
        return (f"[Morvane]\nLanguage={language}\n[Chapter_Database]\nServer_Host=127.0.0.1\nServer_Pass={server}\n"
                f"User_Pass={user}\n").encode()

    rows = [
        # disk, language, secret service runs
        ("read-only", "eng_def", True), ("read-only", "ger_def", True), ("read-only", "eng_def", False),
        ("full", "eng_def", True), ("full", "ger_def", False),
    ]
    for n, (disk, language, with_service) in enumerate(rows):
        label = f"{disk}, {language}, {'service' if with_service else 'no service'}"
        service.clear()
        server, user = f"srv{n}Pw", f"usr{n}Pw"
        stored = settings(language, server, user)
        target = os.path.join(read_only if disk == "read-only" else full, "Morvane.ini")
        if disk == "read-only":
            e2elib.run_tool(["mount", "-o", "remount,rw", read_only])
        with open(target, "wb") as f:
            f.write(stored)
        if disk == "read-only":
            e2elib.run_tool(["mount", "-o", "remount,ro", read_only])
        else:
            fill(full)
        if os.path.lexists(ini):
            os.remove(ini)
        os.symlink(target, ini)
        if with_service:
            s.env["DBUS_SESSION_BUS_ADDRESS"] = service.address
        else:
            s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        program = s.start()
        why = move.own_text("Read-only file system" if disk == "read-only" else "No space left on device",
                                          language)
        cannot = move.own_text('Cannot create "%1": %2' if disk == "read-only" else 'Cannot write "%1": %2', language)
        stays = move.own_text("The passwords from the settings file (%1) stay in it in clear: %2", language)
        word = stays.replace("%1", "Server_Pass, User_Pass").replace("%2", cannot.replace("%1", ini).replace("%2", why))
        # A service slower than the program's patience (a busy machine) is said to have stored
        # them late, before the same word.
        late = move.own_text("The secret service has now stored the passwords from the settings file (%1).",
                             language).replace("%1", "Server_Pass, User_Pass")

        def said():
            status = s.dump().get("status") or ""
            return status.endswith(word) and status[:-len(word)].strip() in ("", late if with_service else "")
        s.wait(said, f"the status line saying they stay in the file: {label}")
        s.screenshot(label.replace(", ", "-").replace(" ", "-"))
        with open(ini, "rb") as f:
            assert f.read() == stored, label
        assert [service.lookup(k) for k in move.KEYS] == ([server, user] if with_service else [None, None]), label
        if language == "ger_def":
            e2elib.expect_no_english_words(s, data=[ini])
        program.kill()
        program.wait()
        s.program_procs.remove(program)
        if disk == "full":
            os.remove(os.path.join(full, "filler"))
    for disk in (read_only, full):
        subprocess.run(["umount", "-l", disk], capture_output=True)


if __name__ == "__main__":
    reason = private_mounts()
    if reason:
        print(f"skipped: no small file system of its own ({reason})", file=sys.stderr)
        sys.exit(SKIP)
    e2elib.main(test)
