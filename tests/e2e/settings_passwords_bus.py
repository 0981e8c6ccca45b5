"""The session bus ends while the secret service has the start's passwords in hand: the keyring
stopped (SIGSTOP) while the start hands it both passwords from the settings file, the bus killed,
the keyring let go. The answers are lost with the bus, and so, here, are the requests. The program
used to say that no secret service runs and the passwords will not be kept, and emptied both keys
of the file: the passwords were gone from the file and from the keyring. Now the status line says
that the bus ended before the service answered and that they stay in the file; the file keeps
them through the close, and the next start, on a bus and keyring that answer, moves them."""
import os
import shutil
import signal
import sys

import e2elib
from settings_passwords_move import KEYS, SecretService, own_text, require_secret_tools
from settings_passwords_late import not_answered

SKIP = 77


def bus_ended():
    return own_text("The session bus ended before the secret service answered: the passwords from the settings file "
                    "(%1) serve this run and stay in the file for the next start.").replace("%1", "Server_Pass, User_Pass")


def test(s):
    require_secret_tools()
    service = SecretService(s)
    s.env["DBUS_SESSION_BUS_ADDRESS"] = service.address
    config = os.path.join(s.env["XDG_CONFIG_HOME"], "Morvane")
    os.makedirs(config)
    ini = os.path.join(config, "Morvane.ini")
    with open(ini, "w", encoding="utf-8") as f:
        f.write("[Morvane]\n[Chapter_Database]\nServer_Host=127.0.0.1\nServer_Pass=srvBus\nUser_Pass=usrBus\n")

    def content():
        with open(ini, encoding="utf-8") as f:
            return f.read()

    def status():
        return s.dump().get("status", "")

    def named(name):
        return next(p for p in s.procs if p.args and p.args[0] == name)

    keyring, bus = named("gnome-keyring-daemon"), named("dbus-daemon")
    keyring.send_signal(signal.SIGSTOP)
    program = s.start()
    s.wait(lambda: status() == not_answered(), "the word that the secret service has not answered yet")
    bus.terminate()
    bus.wait()
    s.procs.remove(bus)
    keyring.send_signal(signal.SIGCONT)
    s.wait(lambda: status() == bus_ended(), "the word that the bus ended before the secret service answered")
    s.screenshot("bus-ended")
    assert "Server_Pass=srvBus" in content() and "User_Pass=usrBus" in content(), content()
    s.wait_wm_active()
    s.close_window()
    assert s.wait_exit(program, "the program to end after Alt+F4") == 0, program.returncode
    assert "Server_Pass=srvBus" in content() and "User_Pass=usrBus" in content(), ("the close lost them", content())

    # A bus and keyring that answer: the next start moves both.
    keyring.terminate()
    keyring.wait()
    s.procs.remove(keyring)
    service.start(s, "secret-service-again.log", service.address.split(",guid=")[0])
    s.env["DBUS_SESSION_BUS_ADDRESS"] = service.address
    s.wait(service.takes, "the secret service on the new bus to take a secret")
    program = s.start()
    s.wait(lambda: "srvBus" not in content() and "usrBus" not in content(), "the passwords to leave the file")
    assert [service.lookup(k) for k in KEYS] == ["srvBus", "usrBus"], [service.lookup(k) for k in KEYS]
    s.wait_wm_active()
    s.close_window()
    assert s.wait_exit(program, "the program to end after Alt+F4") == 0, program.returncode


if __name__ == "__main__":
    e2elib.main(test)
