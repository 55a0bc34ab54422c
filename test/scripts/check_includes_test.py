#!/usr/bin/env python3
"""The layer rules of scripts/check_includes.py: an upward include, an include of a sibling top
folder, an include against the ranks of the subfolders and a cycle of library links each fail in a
small fixture tree with its place named, the same tree without them passes, and the house
passes."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture_tree import fixture_tree  # noqa: E402

ROOT = os.environ.get("HUBLIO_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check_includes.py")

# A tree with one folder per layer and the rules' exceptions, each file including only what its
# rule allows.
CLEAN = {
    "sdk/common/base/types.h": "#pragma once\n",
    "platform/log/log.h": '#include "sdk/common/base/types.h"\n',
    "media/rtp/rtp.h": '#include "sdk/common/base/types.h"\n#include "platform/log/log.h"\n',
    "media/media_type.h": "#pragma once\n",
    "media/session/session.cpp": '#include "media/rtp/rtp.h"\n#include "media/media_type.h"\n',
    "media_io/device_io.h": '#include "media/rtp/rtp.h"\n',
    "audio/channel.h": '#include "media_io/device_io.h"\n#include "channel_parts.h"\n',
    "audio/channel_parts.h": "#pragma once\n",
    "video/video.cpp": '#include "media_io/device_io.h"\n',
    "video/rtp/packetizer.h": '#include "media/rtp/rtp.h"\n',
    "video/io/video_io.cpp": '#include "video/video.cpp"\n#include "video/rtp/packetizer.h"\n',
    "appsharing/wire/message.h": '#include "sdk/common/base/types.h"\n',
    "appsharing/channel/channel.cpp": '#include "appsharing/wire/message.h"\n#include "media_io/device_io.h"\n',
    "remote_services/frame/frame.h": '#include "sdk/common/base/types.h"\n',
    "remote_services/messages/message.h": '#include "remote_services/frame/frame.h"\n#include "media/rtp/rtp.h"\n',
    "remote_services/services_if.h": '#include "remote_services/messages/message.h"\n#include "video/video.cpp"\n',
    "remote_services/executors/executor.cpp": ('#include "remote_services/services_if.h"\n'
                                               '#include "remote_services/messages/message.h"\n'
                                               '#include "audio/channel.h"\n'),
    "remote_services/proxies/proxy.cpp": ('#include "remote_services/services_if.h"\n'
                                          '#include "remote_services/frame/frame.h"\n#include "video/video.cpp"\n'),
    "remote_services/host/host.cpp": ('#include "remote_services/executors/executor.cpp"\n'
                                      '#include "remote_services/proxies/proxy.cpp"\n'
                                      '#include "remote_services/services_if.h"\n'),
    "services/host.cpp": '#include "remote_services/host/host.cpp"\n#include <vector>\n#include "missing.h"\n',
    "client/ios/app/app.cpp": '#include "services/host.cpp"\n#include "client/ios/core/core.h"\n',
    "client/ios/core/core.h": '#include "services/host.cpp"\n',
    "citrix_driver/relay.cpp": '#include "remote_services/frame/frame.h"\n#include "platform/log/log.h"\n',
    "test/audio/channel_test.cpp": '#include "services/host.cpp"\n',
}


def run(root, *args):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root] + (list(args) or ["--layers-only"]),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout.splitlines()


class LayerRulesTest(unittest.TestCase):
    def tree(self, extra):
        return fixture_tree(self, {**CLEAN, **extra})

    def test_fixture_without_upward_includes_passes(self):
        code, lines = run(self.tree({}))
        self.assertEqual(lines[:-1], [])
        self.assertEqual(code, 0)

    def test_upward_includes_fail_each_at_its_line(self):
        cases = {
            # a device service reaching into a service
            "audio/settings_user.cpp": ('#include "sdk/common/base/types.h"\n#include "services/host.cpp"\n', 2),
            # the interfaces reaching up into a device service
            "media_io/video_io.h": ('#include "video/video.cpp"\n', 1),
            # the relay driver beyond the frame it shares
            "citrix_driver/link.cpp": ('#include "remote_services/proxies/proxy.cpp"\n', 1),
            # the shared frame reaching into the rest of its top folder
            "remote_services/frame/reader.cpp": ('#include "remote_services/proxies/proxy.cpp"\n', 1),
            "remote_services/frame/writer.cpp": ('#include "remote_services/services_if.h"\n', 1),
            # the messages reaching into the interfaces that use them
            "remote_services/messages/names.cpp": ('#include "remote_services/services_if.h"\n', 1),
            # the interfaces reaching into the host
            "remote_services/proxy_if.h": ('#include "remote_services/services_if.h"\n'
                                           '#include "remote_services/host/host.cpp"\n', 2),
            # an executor reaching into the host that makes it, or into the other end of the link
            "remote_services/executors/events.cpp": ('#include "remote_services/host/host.cpp"\n', 1),
            "remote_services/executors/umedia.cpp": ('#include "remote_services/proxies/proxy.cpp"\n', 1),
            # a proxy reaching into the executors
            "remote_services/proxies/mirror.cpp": ('#include "remote_services/executors/executor.cpp"\n', 1),
            # sdk reaching into the driver, which stands beside the layers
            "sdk/common/base/clock.h": ('#include "citrix_driver/relay.cpp"\n', 1),
        }
        for path, (text, line) in cases.items():
            with self.subTest(path=path):
                code, lines = run(self.tree({path: text}))
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(lines[0].startswith(f"{path}:{line}: "), lines[0])
                self.assertIn("lies above its layer", lines[0])
                self.assertEqual(lines[1].split(",")[1].strip(), "1 faults")

    def test_sideways_and_misranked_includes_fail_each_at_its_line(self):
        cases = {
            # one device service reaching into another of its layer
            "audio/video_user.cpp": ('#include "media_io/device_io.h"\n#include "video/video.cpp"\n', 2,
                                     "a sibling in its layer that SIBLINGS does not name"),
            "video/camera/ring.h": ('#include "appsharing/wire/message.h"\n', 1,
                                    "a sibling in its layer that SIBLINGS does not name"),
            # a protocol reaching into the session above it, or into another protocol of its rank
            "media/rtp/rtcp.h": ('#include "media/session/session.cpp"\n', 1, 'ranks above it in ORDER["media"]'),
            "media/stun/stun.h": ('#include "media/rtp/rtp.h"\n', 1, 'a subfolder of the same rank in ORDER["media"]'),
            # the files directly in media are the lowest rank
            "media/media_names.h": ('#include "media/rtp/rtp.h"\n', 1, 'ranks above it in ORDER["media"]'),
            # RTP reaching into the coders, the wire of sharing into its channel
            "video/rtp/depacketizer.h": ('#include "video/video.cpp"\n', 1, 'ranks above it in ORDER["video"]'),
            "appsharing/wire/image.h": ('#include "appsharing/channel/channel.cpp"\n', 1,
                                        'ranks above it in ORDER["appsharing"]'),
            # the core reaching into the delegate's side
            "client/ios/core/ios_main.cpp": ('#include "client/ios/app/app.cpp"\n', 1, 'ranks above it in ORDER["client"]'),
            # a subfolder the order does not rank
            "video/effects/blur.cpp": ('#include "video/rtp/packetizer.h"\n', 1, 'has no rank in ORDER["video"]'),
        }
        for path, (text, line, fault) in cases.items():
            with self.subTest(path=path):
                code, lines = run(self.tree({path: text}))
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(lines[0].startswith(f"{path}:{line}: "), lines[0])
                self.assertIn(fault, lines[0])
                self.assertEqual(lines[1].split(",")[1].strip(), "1 faults")

    def graph(self, root, links):
        """A graph file of the libraries in sdk named by links (sdk/<name>/<name>.cpp each), with
        the links given."""
        path = os.path.join(root, "target_graph.txt")
        with open(path, "w", encoding="utf-8") as f:
            for name in links:
                folder = os.path.join(root, "sdk", name)
                f.write(f"library\tsdk_{name}\t{folder}\t{os.path.join(folder, name + '.cpp')}\t"
                        f"{'|'.join(links[name])}\n")
        return path

    def test_cycle_of_library_links_fails(self):
        files = {"sdk/a/a.h": "#pragma once\n", "sdk/a/a.cpp": '#include "sdk/a/a.h"\n#include "sdk/b/b.h"\n',
                 "sdk/b/b.h": "#pragma once\n", "sdk/b/b.cpp": '#include "sdk/b/b.h"\n#include "sdk/a/a.h"\n'}
        root = self.tree(files)
        code, lines = run(root, "--graph", self.graph(root, {"a": ["sdk_b"], "b": ["sdk_a"]}))
        self.assertEqual(code, 1)
        self.assertEqual(lines[:-1], ["sdk/a/CMakeLists.txt: the links of sdk_a, sdk_b form a cycle"])
        # One way round the same includes are a fault of the include rule, not a cycle.
        code, lines = run(root, "--graph", self.graph(root, {"a": ["sdk_b"], "b": []}))
        self.assertEqual(code, 1)
        self.assertEqual(len(lines), 2, lines)
        self.assertIn("sdk_b includes sdk/a/a.h of sdk_a, which it does not link directly", lines[0])

    def test_cycle_of_three_library_links_fails(self):
        files = {}
        for name, other in (("a", "b"), ("b", "c"), ("c", "a")):
            files[f"sdk/{name}/{name}.h"] = "#pragma once\n"
            files[f"sdk/{name}/{name}.cpp"] = f'#include "sdk/{name}/{name}.h"\n#include "sdk/{other}/{other}.h"\n'
        root = self.tree(files)
        code, lines = run(root, "--graph", self.graph(root, {"a": ["sdk_b"], "b": ["sdk_c"], "c": ["sdk_a"]}))
        self.assertEqual(code, 1)
        self.assertEqual(lines[:-1], ["sdk/a/CMakeLists.txt: the links of sdk_a, sdk_b, sdk_c form a cycle"])

    def test_house_passes(self):
        code, lines = run(ROOT)
        self.assertEqual(lines[:-1], [])
        self.assertEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
