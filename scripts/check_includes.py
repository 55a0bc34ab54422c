#!/usr/bin/env python3
"""Checks that every target includes only headers of itself and of the targets it links directly.

The targets come from CMake: each configure writes <build>/target_graph.txt (see
hublio_write_target_graph in cmake/Hublio.cmake) with every library and program, its folder,
its sources and the targets it links. A header belongs to the library whose folder holds it.
For each target the check reads its sources (a library also every header of its folder) and
follows helper headers that belong to no library (tests, fuzz and bench helpers) as part of the
including target. It refuses:
  - an include of a library's header by a target that does not link that library directly;
  - an include of a project header that lies in no library's folder and in no helper area;
  - a library linking another library of the project none of whose headers it includes.

It also keeps the layers pointing one way, in the manner of Chromium's include rules: every
C/C++ file of a product folder may include only from its own top folder and the layers below
(LAYERS) - not from the other top folders of its layer unless SIBLINGS names them - and the
folders beside the layers only what RULES lists for them; the longest folder prefix names a
file's rule. Inside the top folders of ORDER the subfolders are ranked the same way: a subfolder
includes from itself and the ranks below, never from another of its rank. Tests, fuzz targets and
benchmarks include freely.

With a graph it also refuses a cycle among the libraries' links (CMake links a cycle of static
libraries without a word).

  check_includes.py --root DIR (--graph FILE | --configure DIR [--cmake-arg ARG]... | --layers-only)
--configure first configures the tree into DIR with the tests and benchmarks on, so that every
library, test, fuzz and bench program is in the graph; --layers-only checks the layers alone,
without a graph. Exits 0 when clean, 1 with one line per fault.
"""

import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
HELPER_AREAS = ("test/", "fuzz/", "bench/")
SOURCE_SUFFIXES = (".h", ".c", ".cpp")

# The product's top folders, lowest layer first. A folder includes from itself and the layers
# below; the other top folders of its layer only where SIBLINGS names them.
LAYERS = (
    ("sdk", "platform"),
    ("media",),
    ("media_io",),
    ("audio", "video", "appsharing"),
    ("remote_services",),
    ("services",),
    ("client",),
)


# Top folders of one layer that may include each other.
SIBLINGS = {
    # The stand-ins log and count with sdk's basics, and sdk's log writes through the platform's.
    "sdk": ("platform",),
    "platform": ("sdk",),
}

# The subfolders of a top folder, lowest rank first ("*" the files directly in the top folder). A
# subfolder includes from itself and the lower ranks; every subfolder has a rank.
ORDER = {
    # The records below the protocols, the protocols below the agents, the session on top.
    "media": (("*",), ("codecs", "rtp", "stun", "srtp", "sctp", "dtls"), ("ice", "turn"), ("session",)),
    # RTP lowest; the coders, cameras, recording and transcoding on it; the service on top.
    "video": (("rtp",), ("*", "camera", "recording", "transcoding"), ("io",)),
    # The wire lowest; pictures and input; the tile sender; the relay and the variant; the
    # service; the channel on top.
    "appsharing": (("wire",), ("*", "endpoint", "remote_control"), ("tile_sender",), ("relay", "variant"),
                   ("service",), ("channel",)),
    # The bridge and the shell's plain parts; the core; the delegate's side and the plug-in's
    # factory; the program.
    "client": (("ios/ios_async", "ios/shell", "ios/video_channel"), ("ios/core",), ("ios/app", "ios/plugin"),
               ("ios/plugin/program",)),
}


def layers_below(top):
    """The top folders of the layers below top's."""
    number = next(n for n, tops in enumerate(LAYERS) if top in tops)
    return tuple(t for tops in LAYERS[:number] for t in tops)


# What each folder of remote_services builds on.
BELOW_REMOTE_SERVICES = layers_below("remote_services")
# Folders whose rule is not their layer's: what each may include besides itself. A folder written
# "X/*" means the files directly in X, without its subfolders.
RULES = {
    # The relay driver stands beside the layers on sdk and shares only the link's frame.
    "citrix_driver": ("sdk", "platform", "remote_services/frame"),
    # The link's interfaces (header only) build on its messages, on none of its other targets.
    "remote_services/*": BELOW_REMOTE_SERVICES + ("remote_services/messages",),
    # The frame is shared with the relay driver, so it builds on sdk alone.
    "remote_services/frame": ("sdk", "platform"),
    # The messages are what both ends of the link share: they build on the frame and sdk.
    "remote_services/messages": ("sdk", "platform", "media", "remote_services/frame"),
    # The executors and the proxies are the two ends of the link: neither includes the other or
    # the host that makes them.
    "remote_services/executors": BELOW_REMOTE_SERVICES + (
        "remote_services/*", "remote_services/frame", "remote_services/messages"),
    "remote_services/proxies": BELOW_REMOTE_SERVICES + (
        "remote_services/*", "remote_services/frame", "remote_services/messages"),
    # The host dispatches to both.
    "remote_services/host": BELOW_REMOTE_SERVICES + (
        "remote_services/*", "remote_services/frame", "remote_services/messages", "remote_services/executors",
        "remote_services/proxies"),
}


class Target:
    def __init__(self, kind, name, folder, sources, links):
        self.kind = kind
        self.name = name
        self.folder = folder
        self.sources = sources
        self.links = links


def read_graph(path, root):
    targets = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            kind, name, folder, sources, links = line.split("\t")
            rel = lambda p: os.path.relpath(p, root)
            targets.append(Target(kind, name, rel(folder),
                                  [rel(s) for s in sources.split("|") if s],
                                  {link_name(l) for l in links.split("|") if l}))
    return targets


def link_name(link):
    """The target of a link item, also when it is linked with a feature (whole archive)."""
    m = re.fullmatch(r"\$<LINK_LIBRARY:[^,>]+,([^>]+)>", link)
    return m.group(1) if m else link


def includes(root, path, cache={}):
    if path not in cache:
        found = []
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if m:
                    found.append((number, m.group(1)))
        cache[path] = found
    return cache[path]


def resolve(root, including, name):
    """The header's path from the root: names are written from the root; a bare name may mean
    the including file's own folder."""
    if os.path.isfile(os.path.join(root, name)):
        return os.path.normpath(name)
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(os.path.join(root, beside)):
        return beside
    return None


def check(root, targets):
    owner = {t.folder: t.name for t in targets if t.kind == "library"}
    library_names = set(owner.values())
    faults = []
    for t in sorted(targets, key=lambda t: t.name):
        files = [s for s in t.sources if s.endswith((".c", ".cpp", ".h"))]
        if t.kind == "library":
            folder = os.path.join(root, t.folder)
            files += sorted(os.path.join(t.folder, h) for h in os.listdir(folder) if h.endswith(".h"))
        seen = set(files)
        used = set()
        todo = list(files)
        while todo:
            path = todo.pop(0)
            for number, name in includes(root, path):
                header = resolve(root, path, name)
                if header is None:
                    continue  # a system header written with quotes, or a missing one the compiler names
                lib = owner.get(os.path.dirname(header))
                if lib:
                    used.add(lib)
                    if lib != t.name and lib not in t.links:
                        faults.append(f"{path}:{number}: {t.name} includes {name} of {lib}, "
                                      f"which it does not link directly (declare it in "
                                      f"{os.path.join(t.folder, 'CMakeLists.txt')})")
                elif header.startswith(HELPER_AREAS):
                    if header not in seen:
                        seen.add(header)
                        todo.append(header)
                else:
                    faults.append(f"{path}:{number}: {t.name} includes {name}, which lies in no "
                                  f"library's folder")
        if t.kind == "library":
            for unused in sorted((t.links & library_names) - used - {t.name}):
                faults.append(f"{os.path.join(t.folder, 'CMakeLists.txt')}: {t.name} links "
                              f"{unused} but includes none of its headers")
    return sorted(set(faults))


def layer_of(folder):
    top = folder.split("/")[0]
    for number, tops in enumerate(LAYERS):
        if top in tops:
            return number
    return None


def allowed_folders(folder):
    """What a file in folder may include, as folder prefixes; None for a file outside the layers."""
    rule = max((r for r in RULES if within(os.path.join(folder, "file"), r)), key=len, default=None)
    if rule is not None:
        return (rule,) + RULES[rule]
    layer = layer_of(folder)
    if layer is None:
        return None
    top = folder.split("/")[0]
    return tuple(t for tops in LAYERS[:layer] for t in tops) + (top,) + SIBLINGS.get(top, ())


def rank_of(folder):
    """The top folder, the ORDER entry and the rank of folder; (top, None, None) for an unranked
    subfolder of an ordered top, None outside ORDER."""
    top, _, sub = folder.partition("/")
    if top not in ORDER:
        return None
    sub = sub or "*"
    best = None
    for rank, entries in enumerate(ORDER[top]):
        for entry in entries:
            if sub == entry or (entry != "*" and sub.startswith(entry + "/")):
                if best is None or len(entry) > len(best[0]):
                    best = (entry, rank)
    return (top,) + (best if best else (None, None))


def check_order(path, number, name, folder, header):
    """The fault of an include against the ranks of the subfolders, or None."""
    ours = rank_of(folder)
    if ours is None or header.split("/")[0] != ours[0]:
        return None
    theirs = rank_of(os.path.dirname(header))
    if ours[1] is None:
        return f"{path}:{number}: {folder} has no rank in ORDER[\"{ours[0]}\"]"
    if theirs[1] is None or theirs[1] == ours[1] or theirs[2] < ours[2]:
        return None
    if theirs[2] == ours[2]:
        return (f"{path}:{number}: {folder} includes {name} of {os.path.dirname(header)}, a subfolder of "
                f"the same rank in ORDER[\"{ours[0]}\"]")
    return (f"{path}:{number}: {folder} includes {name} of {os.path.dirname(header)}, which ranks above it "
            f"in ORDER[\"{ours[0]}\"]")


def within(path, prefix):
    """Whether the file path lies below the folder prefix; for "X/*", directly in X."""
    if prefix.endswith("/*"):
        return os.path.dirname(path) == prefix[:-2]
    return path == prefix or path.startswith(prefix + "/")


def product_files(root):
    tops = [top for tops in LAYERS for top in tops] + sorted({r.split("/")[0] for r in RULES})
    for top in dict.fromkeys(tops):
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root)


def check_layers(root):
    """One fault per include that points up the layers or sideways out of a rule."""
    faults = []
    for path in product_files(root):
        folder = os.path.dirname(path)
        allowed = allowed_folders(folder)
        if allowed is None:
            continue
        for number, name in includes(root, path):
            header = resolve(root, path, name)
            if header is None or os.path.dirname(header) == folder:
                continue
            if not any(within(header, prefix) for prefix in allowed):
                top = header.split("/")[0]
                if layer_of(top) == layer_of(folder) and layer_of(top) is not None and top != folder.split("/")[0]:
                    faults.append(f"{path}:{number}: {folder} includes {name} of {top}, a sibling in its "
                                  f"layer that SIBLINGS does not name")
                else:
                    faults.append(f"{path}:{number}: {folder} includes {name}, which lies above its "
                                  f"layer (it may include {', '.join(allowed)})")
                continue
            fault = check_order(path, number, name, folder, header)
            if fault:
                faults.append(fault)
    return faults


def check_cycles(targets):
    """One fault per cycle of library links (each strongly connected group of libraries)."""
    libraries = {t.name: t for t in targets if t.kind == "library"}
    edges = {name: sorted(l for l in t.links if l in libraries) for name, t in libraries.items()}
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(start):
        # Tarjan's algorithm without recursion: each frame is a library and its next link.
        frames = [(start, 0)]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while frames:
            name, next_link = frames[-1]
            if next_link < len(edges[name]):
                frames[-1] = (name, next_link + 1)
                link = edges[name][next_link]
                if link not in index:
                    index[link] = low[link] = len(index)
                    stack.append(link)
                    on_stack.add(link)
                    frames.append((link, 0))
                elif link in on_stack:
                    low[name] = min(low[name], index[link])
                continue
            frames.pop()
            if frames:
                low[frames[-1][0]] = min(low[frames[-1][0]], low[name])
            if low[name] == index[name]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == name:
                        break
                if len(group) > 1 or name in edges[name]:
                    groups.append(sorted(group))

    for name in sorted(libraries):
        if name not in index:
            visit(name)
    return [f"{libraries[g[0]].folder}/CMakeLists.txt: the links of {', '.join(g)} form a cycle"
            for g in sorted(groups)]


def configure(root, build, extra):
    os.makedirs(build, exist_ok=True)
    command = ["cmake", "-S", root, "-B", build, "-DHUBLIO_TESTS=ON", "-DHUBLIO_BENCH=ON",
               "-DHUBLIO_FUZZ=OFF"] + extra
    run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stdout)
        sys.exit(f"configuring {build} for the include check failed")
    return os.path.join(build, "target_graph.txt")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--graph")
    parser.add_argument("--configure")
    parser.add_argument("--cmake-arg", action="append", default=[])
    parser.add_argument("--layers-only", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.layers_only:
        faults = check_layers(root)
        for f in faults:
            print(f)
        print(f"{sum(1 for _ in product_files(root))} product files checked against the layers, "
              f"{len(faults)} faults")
        return 1 if faults else 0
    if args.configure:
        graph = configure(root, os.path.abspath(args.configure), args.cmake_arg)
    elif args.graph:
        graph = args.graph
    else:
        parser.error("give --graph or --configure")
    targets = read_graph(graph, root)
    faults = check(root, targets) + check_cycles(targets) + check_layers(root)
    for f in faults:
        print(f)
    kinds = {k: sum(1 for t in targets if t.kind == k) for k in ("library", "program")}
    print(f"{kinds['library']} libraries and {kinds['program']} programs checked, "
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
