#!/usr/bin/env python3
"""Decodes pictures with PIL, the reference reader of the block picture tests.

  pil_decode.py FILE...
Writes FILE.rgb beside each: the picture as 8-bit red, green, blue, rows top down. Prints one
line per file: its name, PIL's format name, width and height.
"""

import sys

from PIL import Image


def main():
    for path in sys.argv[1:]:
        with Image.open(path) as image:
            fmt = image.format
            rgb = image.convert("RGB")
            with open(path + ".rgb", "wb") as out:
                out.write(rgb.tobytes())
            print(path, fmt, rgb.width, rgb.height)
    return 0


if __name__ == "__main__":
    sys.exit(main())
