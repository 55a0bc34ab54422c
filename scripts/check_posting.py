#!/usr/bin/env python3
"""Checks that objects of the event loop post through PostedCalls and nothing else.

sdk/common/loop owns posting: IoMux::PostExec and the UIoExec queue entries it runs. Everything
else posts its results and its close through PostedCalls (sdk/common/loop/posted_calls.h), which
counts them, runs each from a later pass and holds the close until the last has run. The check
refuses, in every C/C++ file outside sdk/common/loop:
  - a call of PostExec or PostExecLocked;
  - a class or struct with a UIoExec or UIoExecSubclass<...> base.
The test, fuzz and bench folders are exempt (EXEMPT_FOLDERS), and the files of EXCEPTIONS. An
entry whose file no longer posts by hand is refused too, so that the list shrinks with the tree.

  check_posting.py --root DIR
Exits 0 when clean, 1 with one line per fault.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".c", ".cpp", ".mm")
SKIPPED_FOLDERS = (".git", "build", "node_modules")

# The loop itself, where posting lives.
LOOP_FOLDER = "sdk/common/loop/"

# Folders whose files are exempt, with why.
EXEMPT_FOLDERS = {
    # Doubles and drivers of tests, fuzz targets and benchmarks stand in for the platform and
    # the peers around an object, or exercise the loop's queue itself; they post by hand to make
    # a callback come from a later pass, as the real thing would. They are not objects of the
    # product, and nothing of the product derives from them.
    "test/": "test doubles and drivers",
    "fuzz/": "fuzz drivers",
    "bench/": "benchmark drivers",
}

# Files that keep a UIoExec base, with why. Each of these runs IoExec only from its own
# PostedCall (its name for its posted step); nothing posts the object itself.
EXCEPTIONS = {
    "media/dtls/dtls.h": "IoExec is the connected step its PostedCall runs; the DTLS test drives it through the base",
    "media/session/media_channel.h": "IoExec is the step its posted calls' owner runs by reason",
    "media/session/media_session.h": "IoExec is the close step its FinalClose runs",
    "citrix_driver/citrix_virtual_channel.h": "IoExec is the message step its PostedCall runs",
}

COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')
POST = re.compile(r"\bPostExec(?:Locked)?\s*\(")
# A base: after the ":" or "," of a base list, followed by the next base or the body.
BASE = re.compile(r"[:,]\s*(?:(?:public|private|protected)\s+)?(?:virtual\s+)?"
                  r"(UIoExec(?:Subclass\s*<[^<>;]*>)?)\s*(?=[,{])")


def code_of(text):
    """The text without comments and string literals, its line breaks kept."""
    blank = lambda m: re.sub(r"[^\n]", " ", m.group(0))
    return STRING.sub(blank, COMMENT.sub(blank, text))


def faults_in(text):
    """(line, what) of each hand-made post and each UIoExec base in one file's text."""
    code = code_of(text)
    found = []
    for m in POST.finditer(code):
        found.append((code.count("\n", 0, m.start()) + 1, "posts by hand (PostExec): post through PostedCalls"))
    for m in BASE.finditer(code):
        line = code.count("\n", 0, m.start(1)) + 1
        base = re.sub(r"\s+", "", m.group(1))
        found.append((line, f"derives from {base}: post through PostedCalls"))
    return sorted(found)


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def check(root, exceptions=None):
    """The faults of the tree at root, one line each."""
    exceptions = EXCEPTIONS if exceptions is None else exceptions
    lines = []
    posting = set()
    for rel, path in sources(root):
        if rel.startswith(LOOP_FOLDER) or rel.startswith(tuple(EXEMPT_FOLDERS)):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            found = faults_in(f.read())
        if not found:
            continue
        posting.add(rel)
        if rel in exceptions:
            continue
        lines += [f"{rel}:{line}: {what}" for line, what in found]
    for rel in sorted(exceptions):
        if rel not in posting:
            lines.append(f"{rel}: listed as an exception but posts by hand no more: drop it from the list")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    args = parser.parse_args()
    lines = check(args.root)
    for line in lines:
        print(line)
    print(f"check_posting: {len(lines)} faults")
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
