"""The database passwords typed into the settings file move; they never vanish. A table of files
(line ends, encodings, a file larger than the reader reads, copies in a second section and below
an empty line of the key, 8-bit text behind the bytes of a UTF-16 mark, another value further
down) against the points where a start can fail, each with the private secret service of the
road (a session bus and gnome-keyring of its own):
- no display (DISPLAY unset, a display that does not exist, a platform plug-in that does not
  load): the file is byte for byte as it was and the service holds nothing;
- killed at each step of the start (the program stops itself at the step named by
  MORVANE_STOP_AT, the road waits for it to be stopped and kills it there): every password is in
  the file or in the service, and the next start moves them all;
- another program saving the file while the start's new text waits to be renamed over it: that
  save stays, and the passwords leave the saved text;
- no secret service: the passwords stay in the file until the window has shown that they serve
  this run only (stopped right after that word was drawn, the file still holds them), then go;
- a locked service: it takes nothing, the status line says so, and the same holds.
A key that holds different values gives none of them: all stay, and the status line says so."""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

import e2elib

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
TEXTS = os.path.join(HERE, "..", "..", "data", "texts")
KEYS = ("Chapter_Database.Server_Pass", "Chapter_Database.User_Pass")


def own_text(english, language="eng_def"):
    with open(os.path.join(TEXTS, "own_components.json"), encoding="utf-8") as f:
        rows = json.load(f)["rows"]
    row = next(r for r in rows if r[0] == english)
    return row[0] if language == "eng_def" else row[1]


def not_kept(refused, language="eng_def"):
    english = ("The secret service did not take the passwords from the settings file (%1): they serve this run "
               "only and will not be kept." if refused else
               "No secret service runs: the passwords from the settings file (%1) serve this run only and will "
               "not be kept.")
    return own_text(english, language).replace("%1", "Server_Pass, User_Pass")


def require_secret_tools():
    """Skips the road (exit 77) where the tools of a secret service of its own are missing."""
    for tool in ("dbus-daemon", "gnome-keyring-daemon", "secret-tool", "dbus-send"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} missing (tools/install-deps.sh test installs it)", file=sys.stderr)
            sys.exit(SKIP)


class SecretService:
    """A session bus and gnome-keyring of the road's own, unlocked, without a display (a prompt
    to unlock a locked store cannot show: the store refuses)."""

    def __init__(self, s):
        self.home = os.path.join(s.root, "keyring")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {"PATH": os.environ["PATH"], "HOME": self.home, "XDG_RUNTIME_DIR": runtime,
                    "XDG_DATA_HOME": os.path.join(self.home, "data"), "LANG": "C.UTF-8"}
        self.start(s, "secret-service.log")
        s.wait(self.takes, "the secret service on the road's bus to take a secret")
        subprocess.run(["secret-tool", "clear", "server", "MorvaneProbe"], env=self.env, capture_output=True)

    def start(self, s, log_name, address=None):
        """The bus (on the address given, else one it picks) and the keyring on it."""
        log = open(os.path.join(s.root, log_name), "w")
        # The address it prints says the bus listens: the keyring must not come before it.
        r, w = os.pipe()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--print-address={w}",
                                *([f"--address={address}"] if address else [])], pass_fds=(w,), env=self.env,
                               stdout=log, stderr=log)
        s.procs.append(bus)
        os.close(w)
        with os.fdopen(r, "rb") as f:
            printed = f.readline().decode().strip()
        assert printed, "the session bus gave no address"
        self.address = address or printed
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                                   stdin=subprocess.PIPE, env=self.env, stdout=log, stderr=log)
        s.procs.append(keyring)
        keyring.stdin.write(b"keyring password")
        keyring.stdin.close()

    def restart(self, s):
        """The bus and the keyring end, and come back on the same address (a restart of the bus);
        the tools reach the new one (an address without the old bus's guid)."""
        for p in [p for p in s.procs if p.args and p.args[0] in ("gnome-keyring-daemon", "dbus-daemon")]:
            p.terminate()
            p.wait()
            s.procs.remove(p)
        s.wait(lambda: not self.owned(), "the session bus to end")
        self.start(s, "secret-service-again.log", self.address.split(",guid=")[0])
        s.wait(self.takes, "the secret service on the bus started again to take a secret")

    def takes(self):
        """The service stores a secret and gives it back (its collection is made and unlocked)."""
        if not self.owned():
            return False
        stored = subprocess.run(["secret-tool", "store", "--label=probe", "server", "MorvaneProbe", "user", "probe"],
                                input="ready", env=self.env, capture_output=True, text=True)
        found = subprocess.run(["secret-tool", "lookup", "server", "MorvaneProbe", "user", "probe"], env=self.env,
                               capture_output=True, text=True)
        return stored.returncode == 0 and found.stdout == "ready"

    def owned(self):
        p = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                            "string:org.freedesktop.secrets"], env=self.env, capture_output=True, text=True)
        return "boolean true" in p.stdout

    def lookup(self, key):
        p = subprocess.run(["secret-tool", "lookup", "server", "Morvane", "user", key], env=self.env,
                           capture_output=True, text=True)
        return p.stdout if p.returncode == 0 else None

    def clear(self):
        for key in KEYS:
            subprocess.run(["secret-tool", "clear", "server", "Morvane", "user", key], env=self.env,
                           capture_output=True)

    def lock(self):
        e2elib.run_tool(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                         "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                         "array:objpath:/org/freedesktop/secrets/collection/login"], env=self.env)


# name, text with {server} and {user}, the text once both were taken, line end, encoding
FILES = [
    ("LF", "[Morvane]\nLooping=0\n[Chapter_Database]\nServer_Host=127.0.0.1\nServer_Pass={server}\n"
     "User_Pass= {user}\n; my note\n",
     "[Morvane]\nLooping=0\n[Chapter_Database]\nServer_Host=127.0.0.1\nServer_Pass=\nUser_Pass= \n; my note\n",
     "\n", "utf-8"),
    ("over 16 MiB", "[Filler]\n" + "".join(f"key{i}={'v' * 200}\n" for i in range(90000))
     + "[Chapter_Database]\nServer_Pass={server}\nUser_Pass={user}\n",
     "[Filler]\n" + "".join(f"key{i}={'v' * 200}\n" for i in range(90000))
     + "[Chapter_Database]\nServer_Pass=\nUser_Pass=\n", "\n", "utf-8"),
    ("CR alone", "[Chapter_Database]\nServer_Pass={server}\nUser_Pass={user}\n[Morvane]\nLooping=0\n",
     "[Chapter_Database]\nServer_Pass=\nUser_Pass=\n[Morvane]\nLooping=0\n", "\r", "utf-8"),
    ("UTF-16", "\ufeff[Chapter_Database]\nServer_Pass={server}\nUser_Pass={user}\n",
     "\ufeff[Chapter_Database]\nServer_Pass=\nUser_Pass=\n", "\r\n", "utf-16-le"),
    ("8-bit text behind the bytes of a UTF-16 mark", "\u00ff\u00fe[Morvane]\nLooping=0\n[Chapter_Database]\n"
     "Server_Pass={server}\nUser_Pass={user}\n[Foreign]\nname=M\u00fcller\n",
     "\u00ff\u00fe[Morvane]\nLooping=0\n[Chapter_Database]\nServer_Pass=\nUser_Pass=\n[Foreign]\nname=M\u00fcller\n",
     "\n", "latin-1"),
    ("a second section, below an empty line of the key",
     "[Chapter_Database]\nServer_Pass=\nUser_Pass=\nServer_Pass={server}\n[Morvane]\nLooping=0\n"
     "[Chapter_Database]\nUser_Pass={user}\n",
     "[Chapter_Database]\nServer_Pass=\nUser_Pass=\nServer_Pass=\n[Morvane]\nLooping=0\n"
     "[Chapter_Database]\nUser_Pass=\n", "\n", "utf-8"),
    # Which of two values the user meant is theirs to say: both stay, none is taken.
    ("another value further down", "[Chapter_Database]\nServer_Pass={server}\nUser_Pass={user}\n"
     "[Chapter_Database]\nServer_Pass=older\n",
     "[Chapter_Database]\nServer_Pass={server}\nUser_Pass=\n[Chapter_Database]\nServer_Pass=older\n", "\n", "utf-8"),
]
DIFFER = own_text("The settings file holds %1 more than once with different values: none was taken, all stay in "
                  "the file until one value is left.").replace("%1", "Server_Pass")


def test(s):
    require_secret_tools()
    service = SecretService(s)
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    ini = os.path.join(config, "Morvane.ini")
    counter = [0]

    def write(row):
        """The row's file with two new passwords; answers (server, user, stored bytes, bytes once taken)."""
        name, text, after, eol, encoding = row
        counter[0] += 1
        server, user = f"srv{counter[0]}Pw", f"usr{counter[0]}Pw"
        stored = text.replace("\n", eol).format(server=server, user=user).encode(encoding)
        with open(ini, "wb") as f:
            f.write(stored)
        return server, user, stored, after.replace("\n", eol).format(server=server, user=user).encode(encoding)

    def moved(server, user, taken, encoding):
        """The secrets the service is to hold: those that leave the file."""
        return [None if secret.encode(encoding) in taken else secret for secret in (server, user)]

    def content():
        with open(ini, "rb") as f:
            return f.read()

    def in_file(secret, encoding):
        return secret.encode(encoding) in content()

    def everywhere_or_stored(name, encoding, server, user, where):
        """Every password is in the file or in the service."""
        for key, secret in zip(KEYS, (server, user)):
            assert in_file(secret, encoding) or service.lookup(key) == secret, (name, where, key, "vanished")

    def start_stopped(step, with_service=True):
        env = dict(s.env)
        if with_service:
            env["DBUS_SESSION_BUS_ADDRESS"] = service.address
        else:
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        saved, s.env = s.env, env
        try:
            return s.start_stopped_at(step)
        finally:
            s.env = saved

    def normal_start(with_service=True):
        if with_service:
            s.env["DBUS_SESSION_BUS_ADDRESS"] = service.address
        else:
            s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        return s.start()

    def close(program):
        s.wait_wm_active()
        s.close_window()
        assert s.wait_exit(program, "the program to end after Alt+F4") == 0, program.returncode

    for row in FILES:
        name, encoding = row[0], row[4]

        # No display: nothing moves.
        # (what happens before the application object does not depend on the file: the other two
        # ways of having no display run on the first file only)
        for label, change in (("DISPLAY unset", {"DISPLAY": None}), ("a wrong display", {"DISPLAY": ":4711"}),
                              ("no platform plug-in", {"QT_QPA_PLATFORM": "nosuchplatform"}))[:3 if row is FILES[0] else 1]:
            service.clear()
            server, user, stored, _ = write(row)
            env = dict(s.env, DBUS_SESSION_BUS_ADDRESS=service.address)
            for key, value in change.items():
                env.pop(key, None) if value is None else env.__setitem__(key, value)
            p = subprocess.run([s.program], env=env, cwd=s.files, capture_output=True, timeout=e2elib.WAIT)
            assert p.returncode != 0, (name, label, "the program started")
            assert content() == stored, (name, label, "the file changed")
            assert all(service.lookup(k) is None for k in KEYS), (name, label, "the service took something")

        # Killed at each step of the start with the service running.
        service.clear()
        server, user, stored, taken = write(row)
        for step, file_holds, service_holds in (("application", True, False), ("secrets-taken", True, True),
                                                ("secrets-commit", True, True), ("secrets-cut", False, True)):
            if step != "application":
                service.clear()
            with open(ini, "wb") as f:
                f.write(stored)
            program = start_stopped(step)
            assert (content() == stored) == file_holds, (name, step, content()[:200])
            if not file_holds:
                assert content() == taken, (name, step, content()[:200], taken[:200])
            held = [service.lookup(k) for k in KEYS]
            assert held == (moved(server, user, taken, encoding) if service_holds else [None, None]), (name, step, held)
            s.kill(program)
            everywhere_or_stored(name, encoding, server, user, f"after a kill at {step}")
            assert not [f for f in os.listdir(config) if ".morvane-save-" in f], (name, step, os.listdir(config))

        # The next start moves them all, and says what stays (the file the reader refuses asks
        # first, and its close cannot save: its kills above are the road).
        if name == "over 16 MiB":
            continue
        service.clear()
        with open(ini, "wb") as f:
            f.write(stored)
        program = normal_start()
        # The window does not wait for the service: its answer moves them soon after.
        s.wait(lambda: content() == taken, f"the passwords the service took to leave the file: {name}")
        assert [service.lookup(k) for k in KEYS] == moved(server, user, taken, encoding), name
        if name == "another value further down":
            # Said at the start; a service slower than the program's patience says its late word
            # after it on the status line.
            s.wait(lambda: any(p == "status line" and t == DIFFER for p, t in e2elib.shown_texts(s)),
                   "the status line naming the key of two values")
            s.screenshot("different-values")
        close(program)
        closed = content()
        assert (server.encode(encoding) in closed) == (server.encode(encoding) in taken), (name, closed[:200])
        assert user.encode(encoding) not in closed, (name, closed[:200])

    # Another program saves the file while the start's new text waits to be renamed over it.
    row = FILES[0]
    service.clear()
    server, user, stored, _ = write(row)
    program = start_stopped("secrets-commit")
    outside = stored + b"[Outside]\nsaved=1\n"
    with open(ini + ".other-program", "wb") as f:
        f.write(outside)
    os.rename(ini + ".other-program", ini)
    program.send_signal(signal.SIGCONT)
    s.wait_window("Morvane")
    s.wait(lambda: server.encode() not in content() and user.encode() not in content(),
           "the passwords to leave the other program's save")
    assert b"[Outside]\nsaved=1\n" in content(), content()
    assert [service.lookup(k) for k in KEYS] == [server, user]
    close(program)

    # No secret service, then a locked one: the file keeps them until the window said so.
    for label, use_service in (("no secret service", False), ("a locked secret service", True)):
        service.clear()
        if use_service:
            service.lock()
        server, user, stored, taken = write(row)
        program = start_stopped("application", use_service)
        assert content() == stored, label
        s.kill(program)
        program = start_stopped("secrets-said", use_service)
        # The window shows the word (the process stands still right behind its drawing).
        s.screenshot(label.replace(" ", "-"))
        assert content() == stored, (label, "the file lost them before the window said so")
        s.kill(program)
        assert content() == stored, label
        program = start_stopped("secrets-dropped", use_service)
        assert content() == taken, (label, content())
        s.kill(program)
        with open(ini, "wb") as f:
            f.write(stored)
        program = normal_start(use_service)
        s.wait(lambda: s.dump().get("status") == not_kept(use_service), f"the status line: {label}")
        s.wait(lambda: content() == taken, f"the file to lose them: {label}")
        assert all(service.lookup(k) is None for k in KEYS), label
        close(program)


if __name__ == "__main__":
    e2elib.main(test)
