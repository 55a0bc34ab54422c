#!/usr/bin/env python3
"""scripts/check_packages.py traces the modules the tree's Python imports to their Debian
packages: a fixture tree whose peer script and whose test's embedded Python import aiortc and av
fails while its lists lack python3-aiortc and python3-av, naming both and where they are
imported, and passes once they are listed."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.environ.get("HUBLIO_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check_packages.py")

TREE = {
    "scripts/packages.d/run.txt": "python3\n",
    "test/peer.py": "import json\nimport aiortc.contrib.media\n",
    "test/peer_test.cpp": '// Handed to python3 -c.\nconst char* code =\n    "import os, av\\n"\n    "print(av.__version__)\\n";\n',
}


class CheckPackagesPythonTest(unittest.TestCase):
    def run_check(self, root):
        return subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)

    def test_python_imports_need_their_packages(self):
        done = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", "python3-aiortc", "python3-av"],
                              capture_output=True, text=True)
        self.assertEqual(done.stdout, "installedinstalled", "python3-aiortc and python3-av must be installed "
                         "(scripts/setup) for the check to trace the imports")
        with tempfile.TemporaryDirectory() as root:
            for rel, text in TREE.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w") as f:
                    f.write(text)
            missing = self.run_check(root)
            self.assertEqual(missing.returncode, 1, missing.stdout + missing.stderr)
            gaps = [line for line in missing.stdout.splitlines() if "needs it" in line]
            self.assertEqual(len(gaps), 2, missing.stdout)
            self.assertIn("python3-aiortc:", gaps[0])
            self.assertIn("python module aiortc at test/peer.py:2", gaps[0])
            self.assertIn("python3-av:", gaps[1])
            self.assertIn("python module av at test/peer_test.cpp:3", gaps[1])

            with open(os.path.join(root, "scripts/packages.d/run.txt"), "a") as f:
                f.write("python3-aiortc python3-av\n")
            listed = self.run_check(root)
            self.assertEqual(listed.returncode, 0, listed.stdout + listed.stderr)


if __name__ == "__main__":
    unittest.main()
