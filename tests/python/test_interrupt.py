# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl-C during a long flight or sweep: KeyboardInterrupt within a fraction of a second.
import signal
import subprocess
import sys
import time

import pytest

# Tetta 0 spirals inward for a whole simulated year: minutes of flying unless stopped.
LONG = {
    "fly": "veldarin.fly(points=False, tetta=0, discret=0)",
    # Its points kept, a helper making their columns, which need not be finished.
    "fly with points": "veldarin.fly(tetta=0, discret=0)",
    "sweep": "veldarin.sweep({'tetta': [0, 1, 2, 3]}, jobs=2, discret=0)",
}


@pytest.mark.parametrize("call", LONG.values(), ids=LONG.keys())
def test_ctrl_c_stops_a_long_flight(call):
    script = f"import veldarin, sys\nprint('flying', flush=True)\n{call}\nprint('finished', flush=True)\n"
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "flying\n"
        time.sleep(0.5)  # well into the flight
        assert child.poll() is None
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        child.wait(timeout=10)
        took = time.monotonic() - sent
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    stdout, stderr = child.communicate()
    assert "finished" not in stdout
    assert "KeyboardInterrupt" in stderr
    assert child.returncode != 0
    assert took < 1, took
