#!/usr/bin/env python3
"""The layer rules of scripts/check_includes.py: an upward include in a small fixture tree fails
with its place named, the same tree without it passes, and the house passes."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.environ.get("HUBLIO_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check_includes.py")

# A tree with one folder per layer and the rules' exceptions, each file including only what its
# rule allows.
CLEAN = {
    "sdk/common/base/types.h": "#pragma once\n",
    "platform/log/log.h": '#include "sdk/common/base/types.h"\n',
    "media/rtp/rtp.h": '#include "sdk/common/base/types.h"\n#include "platform/log/log.h"\n',
    "media_io/device_io.h": '#include "media/rtp/rtp.h"\n',
    "audio/channel.h": '#include "media_io/device_io.h"\n#include "channel_parts.h"\n',
    "audio/channel_parts.h": "#pragma once\n",
    "video/video.cpp": '#include "audio/channel.h"\n',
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
    "client/ios/app.cpp": '#include "services/host.cpp"\n',
    "citrix_driver/relay.cpp": '#include "remote_services/frame/frame.h"\n#include "platform/log/log.h"\n',
    "test/audio/channel_test.cpp": '#include "services/host.cpp"\n',
}


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root, "--layers-only"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout.splitlines()


class LayerRulesTest(unittest.TestCase):
    def tree(self, extra):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for path, text in {**CLEAN, **extra}.items():
            os.makedirs(os.path.dirname(os.path.join(folder.name, path)), exist_ok=True)
            with open(os.path.join(folder.name, path), "w", encoding="utf-8") as f:
                f.write(text)
        return folder.name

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

    def test_house_passes(self):
        code, lines = run(ROOT)
        self.assertEqual(lines[:-1], [])
        self.assertEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
