#!/usr/bin/env python3
"""scripts/check_posting.py: in a small fixture tree a hand-made post or a UIoExec base outside the
loop fails with its place named, the exempt folders and the listed files pass, a listed file that
posts no more fails, and the house passes."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture_tree import fixture_tree  # noqa: E402

ROOT = os.environ.get("HUBLIO_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check_posting.py")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import check_posting  # noqa: E402

# Posting where it belongs: the loop itself, PostedCalls users, and doubles of the exempt folders.
CLEAN = {
    "sdk/common/loop/iomux.cpp": "void IoMux::PostLocked() { PostExec(exec, data); }\n",
    "sdk/common/loop/posted_calls.h": "class PostedCalls : private UIoExec {\n};\n",
    "sdk/common/dns/resolver.h": ("// once posted by hand (PostExec(this, job)), now through its calls\n"
                                  "class Dns : public IDns, private UPostedCalls {\n"
                                  "    void Take(UIoExec* exec, const UIoExec& other);\n"
                                  "    const char* name = \"PostExec(\";\n"
                                  "    PostedCalls posts;\n};\n"),
    "test/media/double.h": "class Double : public IMedia, private UIoExec {\n    void F() { loop->PostExec(this, 0); }\n};\n",
    "fuzz/dns/step.cpp": "struct Step : UIoExec {\n};\n",
    "bench/loop/count.cpp": "class Count : public UIoExecSubclass<Tag> {\n};\n",
    "media/listed.h": "class Listed : public IListed,\n               public UIoExec {\n};\n",
}
LISTS = {"exceptions": {"media/listed.h": "why"}}


class PostingCheckTest(unittest.TestCase):
    def tree(self, extra):
        return fixture_tree(self, {**CLEAN, **extra})

    def test_fixture_posting_only_where_allowed_passes(self):
        self.assertEqual(check_posting.check(self.tree({}), **LISTS), [])

    def test_hand_made_posts_and_bases_fail_each_at_its_line(self):
        cases = {
            "remote_services/host/host.cpp": ("int a;\nvoid Host::Stop() { iomux->PostExec(this, nullptr); }\n", 2,
                                              "posts by hand (PostExec)"),
            "sdk/common/dns/thread.cpp": ("void Thread::Done()\n{\n    loop->PostExecLocked (this, job);\n}\n", 3,
                                         "posts by hand (PostExec)"),
            "media/session/recorder.h": ("class Recorder : private UHTTPClient,\n"
                                         "                 private UIoExec {\n};\n", 2, "derives from UIoExec"),
            "audio/audioio/service.h": ("class AudioIo : public IAudioIo, public UIoExecSubclass< Close >, "
                                        "private UPostedCalls {\n};\n", 1, "derives from UIoExecSubclass<Close>"),
            "client/core.cpp": ("struct OnCore : UIoExec\n{\n};\n", 1, "derives from UIoExec"),
        }
        for path, (text, line, what) in cases.items():
            with self.subTest(path=path):
                lines = check_posting.check(self.tree({path: text}), **LISTS)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(f"{path}:{line}: {what}"), lines[0])

    def test_listed_file_that_posts_no_more_fails(self):
        path = "media/listed.h"
        lines = check_posting.check(self.tree({path: "class Moved : private UPostedCalls {\n};\n"}), **LISTS)
        self.assertEqual(lines, [f"{path}: listed as an exception but posts by hand no more: drop it from the list"])

    def run_script(self, root):
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        return done.returncode, done.stdout.splitlines()

    def test_a_fault_fails_the_program(self):
        path = "remote_services/host/host.cpp"
        code, lines = self.run_script(self.tree({path: "void Host::Stop() { iomux->PostExec(this, nullptr); }\n"}))
        self.assertEqual(code, 1)
        self.assertTrue(any(line.startswith(f"{path}:1: posts by hand (PostExec)") for line in lines), lines)

    def test_house_passes(self):
        code, lines = self.run_script(ROOT)
        self.assertEqual(lines[:-1], [])
        self.assertEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
