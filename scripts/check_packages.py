#!/usr/bin/env python3
"""Checks that the Debian package lists in scripts/packages.d cover what the tree needs.

What the tree needs is collected from the tree and from this machine:
  - the files CMake found for a build (compilers, find_package, find_library, pkg-config),
    read from its CMakeCache.txt when --build is given;
  - every pkg-config module, find_package name and bare library named in a CMakeLists.txt,
    also in folders the build did not configure (benchmarks);
  - every header included with <...> that lies in the compiler's system folders;
  - every program a test, a fuzz target, a benchmark or a script starts, and the interpreters
    of the scripts;
  - every module a Python script imports, in .py files and in the Python that tests write out
    or hand to python3 from C++, found as this machine's python3 finds it.
Each is traced with dpkg's file lists to the Debian package that installed it. That package
must be listed, needed by a listed package, or part of every Debian system (essential or
required). Whatever no Debian package installed is named but not held against the lists.

With --run only what building and running the programs needs is checked against run.txt alone
(scripts/run installs only that list): the tree less its tests, fuzz targets and benchmarks,
but with the call by hand (hublio_call, its harness and its aiortc peer) and scripts/run.

  check_packages.py [--root DIR] [--build DIR] [--run] [--verbose]
Exits 0 when the lists cover everything, 1 with one line per gap, 77 when this is no Debian
system (no dpkg database).
"""

import argparse
import ast
import glob
import json
import os
import re
import shutil
import subprocess
import sys

DPKG = "/var/lib/dpkg"
SKIP_DIRS = {".git", "build", "corpus", "node_modules"}
SOURCE_EXT = (".c", ".cc", ".cpp", ".h", ".hpp")
SHELL_BUILTINS = {
    "cd", "echo", "exec", "exit", "export", "for", "if", "in", "local", "printf", "read", "return",
    "set", "shift", "test", "then", "true", "false", "while", "do", "done", "case", "esac", "fi",
    "else", "elif", "wait", "trap", "unset", "eval", "source", "type", "command", "kill",
    "getopts", "mapfile", "readarray", "declare", "let", "shopt", "pushd", "popd", "break",
    "continue", "alias", "ulimit", "umask", "hash", "until", "function", "select", "times",
}
CMAKE_KEYWORDS = {
    "PRIVATE", "PUBLIC", "INTERFACE", "REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL",
    "NO_CMAKE_PATH", "NO_CMAKE_ENVIRONMENT_PATH", "CONFIG", "MODULE", "COMPONENTS", "DEPS",
    "SYSTEM", "LIBS", "LABEL", "TIMEOUT", "SECONDS", "debug", "optimized", "general",
}
CMAKE_VALUE_KEYWORDS = {"LABEL", "TIMEOUT", "SECONDS"}
# CMake's own probes of the toolchain: it takes whichever it finds, none of them is asked for.
CMAKE_PROBES = re.compile(r"^CMAKE_(?!C_COMPILER$|CXX_COMPILER$|MAKE_PROGRAM$)")


def strip_version(dep):
    dep = re.sub(r"\(.*?\)|\[.*?\]|<.*?>", "", dep).strip()
    return dep.split(":")[0]


class Dpkg:
    """The installed packages, their dependencies and who installed which file."""

    def __init__(self):
        self.installed = {}   # name -> paragraph fields
        self.providers = {}   # virtual name -> installed packages providing it
        with open(os.path.join(DPKG, "status"), encoding="utf-8", errors="replace") as f:
            for block in f.read().split("\n\n"):
                fields = {}
                key = None
                for line in block.splitlines():
                    if line[:1] in (" ", "\t") and key:
                        fields[key] += " " + line.strip()
                    elif ":" in line:
                        key, value = line.split(":", 1)
                        fields[key] = value.strip()
                if "Package" not in fields or not fields.get("Status", "").endswith(" installed"):
                    continue
                self.installed[fields["Package"]] = fields
                for p in fields.get("Provides", "").split(","):
                    if p.strip():
                        self.providers.setdefault(strip_version(p), []).append(fields["Package"])
        self.owner = {}
        for lst in glob.glob(os.path.join(DPKG, "info", "*.list")):
            pkg = os.path.basename(lst)[:-5].split(":")[0]
            with open(lst, encoding="utf-8", errors="replace") as f:
                for path in f.read().splitlines():
                    self.owner.setdefault(path, pkg)

    def resolve(self, name):
        """Installed packages that satisfy a dependency on name."""
        if name in self.installed:
            return [name]
        return self.providers.get(name, [])

    def closure(self, names):
        seen = set()
        todo = list(names)
        while todo:
            for pkg in self.resolve(todo.pop()):
                if pkg in seen:
                    continue
                seen.add(pkg)
                fields = self.installed[pkg]
                deps = ",".join(filter(None, [fields.get("Depends"), fields.get("Pre-Depends")]))
                for group in deps.split(","):
                    # Every installed alternative counts: the one apt picked on a fresh
                    # machine is among them.
                    todo.extend(strip_version(a) for a in group.split("|") if a.strip())
        return seen

    def base(self):
        return self.closure(p for p, f in self.installed.items()
                            if f.get("Essential") == "yes" or f.get("Priority") == "required")

    def package_of(self, path):
        """The package that installed path, trying the names a merged /usr gives it."""
        candidates = [path, os.path.realpath(path)]
        for p in list(candidates):
            for a, b in (("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/"), ("/usr/lib/", "/lib/")):
                if p.startswith(a):
                    candidates.append(b + p[len(a):])
                elif p.startswith(b):
                    candidates.append(a + p[len(b):])
        for p in candidates:
            if p in self.owner:
                return self.owner[p]
        return None


RUN_LIST = "run.txt"
# What the run build takes from the test tree: the call by hand and the files it includes or starts.
RUN_TEST_PARTS = ("test/interop/media/sdp/", "test/remote_services/call/", "test/interop/media/session/aiortc_peer.",
                  "test/interop/media/session/ulaw_tone.h", "test/interop/media/ice/peer_process.h")
RUN_SCRIPTS = ("scripts/run", "scripts/setup")


def in_run_build(rel):
    top = rel.split("/")[0]
    if top in ("test", "bench", "fuzz"):
        return rel.startswith(RUN_TEST_PARTS)
    if top in ("scripts", ".ci"):
        return rel in RUN_SCRIPTS
    return True


def first_line(path):
    with open(path, "rb") as f:
        return f.readline(200).decode("utf-8", "replace")


def is_script(path):
    return first_line(path).startswith("#!")


def read_lists(root, run_only=False):
    listed = {}
    for path in sorted(glob.glob(os.path.join(root, "scripts", "packages.d", RUN_LIST if run_only else "*.txt"))):
        with open(path, encoding="utf-8") as f:
            for line in f:
                for name in line.split("#")[0].split():
                    listed.setdefault(name, os.path.relpath(path, root))
    return listed


def tree_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(files):
            yield os.path.join(folder, name)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


class Needs:
    """What the tree needs: (what, where, file on this machine or None)."""

    def __init__(self, root):
        self.root = root
        self.items = []

    def add(self, what, where, path):
        self.items.append((what, where, path))

    def where(self, path, text=None, offset=0):
        rel = os.path.relpath(path, self.root)
        return f"{rel}:{line_of(text, offset)}" if text is not None else rel


def find_program(name):
    # Debian's own folders first: a program from elsewhere earlier on PATH tells nothing
    # about the package that a fresh machine needs.
    for d in ("/usr/sbin", "/usr/bin", "/sbin", "/bin"):
        p = os.path.join(d, name)
        if os.path.isfile(p) and os.access(p, os.X_OK):
            return p
    return shutil.which(name)


# CMake functions that only the tests, fuzz targets and benchmarks call.
TEST_FUNCTIONS = ("hublio_tests", "hublio_fuzzers", "hublio_benches")


def cmake_text(path, run_only=False):
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    if run_only:
        # Blank the bodies of the test functions, keeping the line numbers.
        text = re.sub(r"function\((?:%s)\b.*?endfunction\(\)" % "|".join(TEST_FUNCTIONS),
                      lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return text


def library_dirs():
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    triplets = {"amd64": "x86_64-linux-gnu", "arm64": "aarch64-linux-gnu"}
    dirs = [f"/usr/lib/{triplets[arch]}"] if arch in triplets else glob.glob("/usr/lib/*-linux-gnu")
    return dirs + ["/usr/lib", "/lib"]


def scan_cmake(needs, cmake_files, cache, run_only=False):
    targets = set()
    for path in cmake_files:
        for m in re.finditer(r"\b(?:hublio_library|add_library|add_executable)\(\s*([\w.-]+)", cmake_text(path)):
            targets.add(m.group(1))
    libdirs = library_dirs()
    for path in cmake_files:
        text = cmake_text(path, run_only)
        for m in re.finditer(r"\bpkg_(?:check_modules|search_module)\(\s*\w+([^)]*)\)", text):
            for mod in m.group(1).split():
                if mod in CMAKE_KEYWORDS:
                    continue
                mod = re.split(r"[<>=]", mod)[0]
                pc = subprocess.run(["pkg-config", "--path", mod], capture_output=True, text=True).stdout.strip()
                needs.add(f"pkg-config module {mod}", needs.where(path, text, m.start()), pc or None)
        for m in re.finditer(r"\bfind_package\(\s*(\w+)", text):
            name = m.group(1)
            config = cache.get(f"{name}_DIR")
            found = []
            if config and os.path.isdir(config):
                found = glob.glob(os.path.join(config, f"{name}Config.cmake")) + \
                        glob.glob(os.path.join(config, f"{name.lower()}-config.cmake"))
            if not found:
                for d in ["/usr/lib/cmake", "/usr/share/cmake", "/usr/share"] + [f"{l}/cmake" for l in libdirs]:
                    found += glob.glob(os.path.join(d, f"{name}*", f"{name}Config.cmake"))
                    found += glob.glob(os.path.join(d, f"{name.lower()}*", f"{name.lower()}-config.cmake"))
            if found:
                needs.add(f"CMake package {name}", needs.where(path, text, m.start()), found[0])
            elif not glob.glob(f"/usr/share/cmake*/Modules/Find{name}.cmake"):
                needs.add(f"CMake package {name}", needs.where(path, text, m.start()), None)
            # else CMake's own find module: what it found is in the cache.
        for m in re.finditer(r"\b(?:target_link_libraries|hublio_library|hublio_tests|hublio_fuzzers|"
                             r"hublio_benches)\(([^)]*)\)", text):
            words = m.group(1).split()
            if m.group(0).startswith(("target_link_libraries", "hublio_library")):
                words = words[1:]
            for i, w in enumerate(words):
                if i and words[i - 1] in CMAKE_VALUE_KEYWORDS:
                    continue
                if w in CMAKE_KEYWORDS or w in targets or "::" in w or "$" in w or w.startswith("-"):
                    continue
                if not re.fullmatch(r"[a-z][\w+-]*", w):
                    continue
                found = [p for d in libdirs for p in (f"{d}/lib{w}.so", f"{d}/lib{w}.a") if os.path.exists(p)]
                needs.add(f"library {w}", needs.where(path, text, m.start()), found[0] if found else None)


def scan_cache(needs, build, cache, types):
    where = os.path.join(build, "CMakeCache.txt")
    for name, value in cache.items():
        if types[name] != "FILEPATH" or CMAKE_PROBES.match(name) or not value.startswith("/"):
            continue
        path = value.split(";")[0]
        if os.path.isfile(path) and not path.startswith((needs.root + "/", build + "/")):
            needs.add(f"{name} of the build", where, path)
    # The compilers as CMake resolved them (the cache keeps them as given on the command line).
    for probe in glob.glob(os.path.join(build, "CMakeFiles", "*", "CMake*Compiler.cmake")):
        with open(probe, encoding="utf-8") as f:
            m = re.search(r'^set\((CMAKE_\w+_COMPILER) "(/[^"]+)"\)', f.read(), re.M)
        if m:
            needs.add(f"{m.group(1)} of the build", where, m.group(2))


def compiler_include_dirs(compiler):
    out = subprocess.run([compiler, "-xc++", "-std=c++20", "-E", "-v", "/dev/null"],
                         capture_output=True, text=True).stderr
    dirs = []
    inside = False
    for line in out.splitlines():
        if line.startswith("#include <...> search starts here"):
            inside = True
        elif line.startswith("End of search list"):
            inside = False
        elif inside:
            dirs.append(os.path.normpath(line.strip()))
    return dirs


def scan_sources(needs, sources, include_dirs):
    seen = set()
    for path in sources:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in re.finditer(r'^\s*#\s*include\s*<([^>]+)>', text, re.M):
            header = m.group(1)
            if header in seen or os.path.exists(os.path.join(needs.root, header)):
                continue
            seen.add(header)
            hits = [os.path.join(d, header) for d in include_dirs if os.path.isfile(os.path.join(d, header))]
            if hits:  # a header for another platform is found nowhere here and needs nothing
                needs.add(f"header <{header}>", needs.where(path, text, m.start()), hits[0])
        if not re.search(r"\b(?:popen|system|exec[lv]p?e?|posix_spawnp?)\s*\(", text):
            continue
        programs = []
        for m in re.finditer(r'\b(?:exec[lv]p?e?|posix_spawnp?|PeerProcess)\(\s*"([^"]+)"', text):
            programs.append((os.path.basename(m.group(1)), m.start(), True))
        # Command lines: a literal starting with a word and a space, then options or more text.
        for m in re.finditer(r'"([a-z][\w.+-]*) (?:[-+][^"]*"|[^"]*"\s*\+)', text):
            programs.append((m.group(1), m.start(), False))
        for name, offset, certain in programs:
            if name in SHELL_BUILTINS:
                continue
            found = find_program(name)
            if found or certain:
                needs.add(f"program {name}", needs.where(path, text, offset), found)


SHELL_PREFIXES = {"exec", "then", "do", "else", "elif", "if", "while", "until", "sudo", "xargs", "time", "!",
                  "$sudo", "{"}


def shell_commands(line):
    """The words of a shell line that name the program each command starts."""
    for segment in re.split(r"\|\||&&|[;&|(){}`]|\$\(", line):
        words = segment.split()
        while words and (words[0] in SHELL_PREFIXES or re.match(r"^\w+=", words[0])):
            words = words[1:]
        if words and re.fullmatch(r"[a-z][\w.+-]*", words[0]) and words[0] not in SHELL_BUILTINS:
            yield words[0]


def scan_scripts(needs, scripts):
    for path in scripts:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        first = text.split("\n", 1)[0]
        if not first.startswith("#!"):
            continue
        words = first[2:].split()
        interpreter = os.path.basename(words[1] if os.path.basename(words[0]) == "env" and len(words) > 1 else words[0])
        needs.add(f"program {interpreter}", needs.where(path, text, 0), find_program(interpreter))
        if interpreter not in ("bash", "sh"):
            continue
        # Here-documents are data and arithmetic names no program; keep the line numbers.
        body = re.sub(r"<<(\w+)\n.*?\n\1\n", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
        body = re.sub(r"\$\(\([^\n]*?\)\)", "0", body)
        # The script's own functions are no programs.
        functions = set(re.findall(r"^\s*(?:function\s+)?([\w.-]+)\s*\(\)", body, re.M))
        for number, line in enumerate(body.splitlines(), 1):
            line = re.sub(r"(^|\s)#.*", "", line)
            line = re.sub(r"'[^']*'|\"[^\"$]*\"", "''", line)
            line = re.sub(r"^\s*[^\s()]+\)", "", line)  # a case pattern
            for name in shell_commands(line):
                if name in functions:
                    continue
                needs.add(f"program {name}", f"{os.path.relpath(path, needs.root)}:{number}", find_program(name))


def python_modules_of_script(text):
    """The top-level modules a Python script imports (absolute imports only)."""
    try:
        tree = ast.parse(text)
    except SyntaxError:
        return []
    found = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            found += [(a.name.split(".")[0], node.lineno) for a in node.names]
        elif isinstance(node, ast.ImportFrom) and node.level == 0 and node.module:
            found.append((node.module.split(".")[0], node.lineno))
    return found


def python_modules_of_embedded(text):
    """The modules imported by Python lines inside C++ strings: "import a, b.c as d" or
    "from a.b import c" at the start of a line or of a string."""
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        line = re.sub(r'^\s*(?:R"\w*\(|")?', "", line)
        m = re.match(r"import\s+([A-Za-z_][\w.]*(?:\s+as\s+\w+)?(?:\s*,\s*[A-Za-z_][\w.]*(?:\s+as\s+\w+)?)*)", line)
        if m:
            found += [(item.split()[0].split(".")[0], number) for item in m.group(1).split(",")]
            continue
        m = re.match(r"from\s+([A-Za-z_][\w.]*)\s+import\s", line)
        if m:
            found.append((m.group(1).split(".")[0], number))
    return found


# Run by Debian's python3, which the tests start: where it finds each top-level module.
FIND_MODULES = r"""
import importlib.util, json, sys
out = {}
for name in sys.argv[1:]:
    if name in sys.builtin_module_names:
        out[name] = ""
        continue
    try:
        found = importlib.util.find_spec(name)
    except (ImportError, ValueError):
        found = None
    if found is None:
        out[name] = None
    elif found.origin in (None, "built-in", "frozen", "namespace"):
        out[name] = (list(found.submodule_search_locations or []) or [""])[0]
    else:
        out[name] = found.origin
print(json.dumps(out))
"""


def python_module_files(names):
    """For each top-level module: the file python3 would load, "" for one built into the
    interpreter, None when it finds none (or there is no python3)."""
    python = find_program("python3")
    if not python or not names:
        return {n: None for n in names}
    done = subprocess.run([python, "-I", "-c", FIND_MODULES, *sorted(names)], capture_output=True, text=True,
                          cwd="/")
    try:
        return json.loads(done.stdout)
    except ValueError:
        return {n: None for n in names}


def scan_python(needs, scripts, sources):
    """Modules imported by the tree's Python: those of the tree itself need nothing."""
    imports = []  # (name, where)
    def add(path, found):
        local = os.path.dirname(path)
        own = os.path.join(needs.root, "scripts")  # the tests of the scripts import them from there
        for name, number in found:
            if any(os.path.exists(os.path.join(d, name + ".py")) or os.path.isdir(os.path.join(d, name))
                   for d in (local, own)):
                continue
            imports.append((name, f"{os.path.relpath(path, needs.root)}:{number}"))

    for path in scripts:
        with open(path, encoding="utf-8", errors="replace") as f:
            add(path, python_modules_of_script(f.read()))
    for path in sources:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if "python" in text:
            add(path, python_modules_of_embedded(text))
    files = python_module_files({name for name, _ in imports})
    for name, where in imports:
        module = files.get(name)
        if module == "" or (module and module.startswith(needs.root + "/")):
            continue
        needs.add(f"python module {name}", where, module)


def read_cache(build):
    cache, types = {}, {}
    path = os.path.join(build, "CMakeCache.txt")
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^([\w.+-]+):(\w+)=(.*)$", line.rstrip("\n"))
            if m:
                cache[m.group(1)], types[m.group(1)] = m.group(3), m.group(2)
    return cache, types


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--build", help="a configured build folder whose CMakeCache.txt is read too")
    parser.add_argument("--run", action="store_true", help="only the run build, against run.txt alone")
    parser.add_argument("--verbose", "-v", action="store_true", help="print every need and its package")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if not os.path.exists(os.path.join(DPKG, "status")):
        print("no dpkg database: not a Debian system, nothing to check")
        return 77

    dpkg = Dpkg()
    listed = read_lists(root, args.run)
    problems = []
    for name, where in listed.items():
        if not dpkg.resolve(name):
            problems.append(f"{where}: {name} is not installed (run scripts/setup)")
    covered = dpkg.closure(listed) | dpkg.base()

    needs = Needs(root)
    cache, types = read_cache(args.build) if args.build else ({}, {})
    files = list(tree_files(root))
    if args.run:
        files = [p for p in files if in_run_build(os.path.relpath(p, root))]
    cmake_files = [p for p in files if os.path.basename(p) == "CMakeLists.txt" or p.endswith(".cmake")]
    scan_cmake(needs, cmake_files, cache, args.run)
    if args.build:
        scan_cache(needs, os.path.abspath(args.build), cache, types)
    compiler = shutil.which(cache.get("CMAKE_CXX_COMPILER", "c++")) or "c++"
    scan_sources(needs, [p for p in files if p.endswith(SOURCE_EXT)], compiler_include_dirs(compiler))
    # Scripts anywhere in the tree: the ones tests start live beside them.
    scan_scripts(needs, [p for p in files if os.access(p, os.X_OK) and is_script(p)])
    scan_python(needs, [p for p in files if p.endswith(".py") or (is_script(p) and "python" in first_line(p))],
                [p for p in files if p.endswith(SOURCE_EXT)])

    outside = set()
    uncovered = {}   # package -> what needs it
    checked = 0
    for what, where, path in needs.items:
        if path is None:
            problems.append(f"{where}: {what} is not on this machine; list the package that has it "
                            f"in scripts/packages.d and run scripts/setup")
            continue
        pkg = dpkg.package_of(path)
        if args.verbose:
            print(f"{pkg or '-'}\t{what}\t{where}\t{path}")
        if pkg is None:
            outside.add(f"{what} ({path})")
            continue
        checked += 1
        if pkg not in covered:
            uncovered.setdefault(pkg, []).append(f"{what} at {where} ({path})")
    for pkg, uses in sorted(uncovered.items()):
        more = f"; and {len(uses) - 3} more" if len(uses) > 3 else ""
        lists = f"scripts/packages.d/{RUN_LIST} does not bring" if args.run else "no list in scripts/packages.d brings"
        problems.append(f"{pkg}: {lists} in this Debian package, yet the {'run build' if args.run else 'tree'} "
                        f"needs it: {'; '.join(uses[:3])}{more}")
    for note in sorted(outside):
        print(f"note: no Debian package installed {note}; not checked")
    for p in sorted(set(problems)):
        print(p)
    print(f"{checked} needs traced to Debian packages, {len(set(problems))} gaps in the lists")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
