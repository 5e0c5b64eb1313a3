"""The GNOME Wayland desktop run.sh starts for the wayland row: its
environment, a kept screen-share grant for the recorder, and the moving
picture played on it."""
import os
import subprocess
import uuid
from contextlib import contextmanager

from measure import find_process


class GnomeDesktop:
    def __init__(self, env_file):
        with open(env_file) as handle:
            self.environment = dict(line.rstrip("\n").split("=", 1)
                                    for line in handle if "=" in line)

    def grant_screen(self):
        """A restore token the desktop honours without its dialog: the
        permission store's entry for the session's one virtual monitor, as
        an earlier "share" answer leaves it."""
        token = str(uuid.uuid4())
        subprocess.run(
            ["gdbus", "call", "--session", "-d", "org.freedesktop.impl.portal.PermissionStore",
             "-o", "/org/freedesktop/impl/portal/PermissionStore", "-m",
             "org.freedesktop.impl.portal.PermissionStore.Set", "screencast", "true", token,
             "{'': ['yes']}",
             "<('GNOME', uint32 1, <(int64 0, int64 0, [(uint32 0, uint32 1, "
             "<'MetaVendor:MetaVirtualMonitor:0x00'>)])>)>"],
            env=dict(os.environ, **self.environment), check=True, stdout=subprocess.DEVNULL)
        return token

    def returning_user(self):
        """config.ini lines of a user who shared the screen before and
        answered the offer of desktop shortcuts."""
        return ("[screencast]\nrestore_token=%s\n[hotkey]\ndesktop_shortcuts_offered=true\n"
                % self.grant_screen())

    @contextmanager
    def x_display(self):
        """xdotool and the player talk to the session's Xwayland meanwhile."""
        saved = {name: os.environ.get(name) for name in ("DISPLAY", "XAUTHORITY")}
        os.environ.update({name: self.environment[name] for name in saved})
        try:
            yield
        finally:
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value

    def compositor_pid(self):
        """The session's own mutter: the tests' sessions and another bench's
        beside it run one each, and a Debian 13 system sees the machine's."""
        runtime = os.path.dirname(self.environment["WAYLAND_DISPLAY"])
        return find_process("mutter", "--headless", "XDG_RUNTIME_DIR=" + runtime)
