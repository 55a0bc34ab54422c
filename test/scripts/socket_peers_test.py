#!/usr/bin/env python3
"""The scripted socket peers of the tests end on their own when what they wait for never comes:
within their bound, with status 1, a message that names what did not come, and no socket or pid
file left behind (a peer that waited for ever outlived the test that started it)."""

import os
import socket
import subprocess
import tempfile
import time
import unittest

ROOT = os.environ.get("HUBLIO_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REMOTE_PEER = os.path.join(ROOT, "scripts", "remote_peer.py")
PLUGIN_PEER = os.path.join(ROOT, "test", "citrix_driver", "plugin_peer.py")
# Well past every peer's own bound (10 s, 5 s) on a loaded machine.
END_WITHIN = 40


class SocketPeersTest(unittest.TestCase):
    def test_peer_that_waits_in_vain_fails_and_ends(self):
        with tempfile.TemporaryDirectory() as d:
            # A listener that takes connections and never writes.
            silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            silent.bind(os.path.join(d, "silent"))
            silent.listen(4)

            def plan(name, steps):
                path = os.path.join(d, name + ".json")
                with open(path, "w") as f:
                    f.write(steps)
                return ["python3", REMOTE_PEER, "--plan", path]

            connect = '{"connect": "%s"}' % os.path.join(d, "silent")
            cases = [
                ("nobody connects", plan("listen", '[{"listen": "%s"}]' % os.path.join(d, "alone")),
                 'step 1 {"listen": "%s"}: waited 10 s, nobody connected' % os.path.join(d, "alone")),
                ("no byte comes", plan("expect", "[%s, {\"expect\": \"0102\"}]" % connect),
                 'step 2 {"expect": "0102"}: waited 10 s, 0 of 2 bytes came'),
                ("the link stays", plan("eof", "[%s, {\"expect_eof\": true}]" % connect),
                 'step 2 {"expect_eof": true}: waited 10 s, the connection stayed open'),
                ("the driver binds no socket",
                 ["python3", PLUGIN_PEER, os.path.join(d, "citrix"), os.path.join(d, "pid"), os.path.join(d, "log"),
                  "wait"],
                 "plugin_peer: no socket file %s after 5 s" % os.path.join(d, "citrix")),
            ]
            # All at once: each waits out its own bound.
            started = [(name, subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True),
                        message) for name, argv, message in cases]
            end = time.monotonic() + END_WITHIN
            for name, process, message in started:
                with self.subTest(name):
                    try:
                        _, err = process.communicate(timeout=max(1, end - time.monotonic()))
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.communicate()
                        self.fail("still waiting after %d s" % END_WITHIN)
                    self.assertEqual(process.returncode, 1, err)
                    self.assertIn(message, err)
                    self.assertNotIn("Traceback", err)
            silent.close()
            with open(os.path.join(d, "log")) as f:
                self.assertIn("FAILED no socket file", f.read())
            self.assertEqual(sorted(os.listdir(d)), ["eof.json", "expect.json", "listen.json", "log", "silent"])


if __name__ == "__main__":
    unittest.main()
