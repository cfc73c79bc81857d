#!/usr/bin/env python3
"""Prints the text of a web page's body on one line: scripts/demo shows the reading
page this way on a machine without a display. Python's standard library only, so
the demo needs no HTTP client of its own."""
import html
import re
import sys
import urllib.request


def main() -> int:
    try:
        with urllib.request.urlopen(sys.argv[1], timeout=2) as response:
            page = response.read().decode("utf-8", "replace")
    except OSError as error:
        print(f"(no page: {error})")
        return 0
    body = re.search(r"<body[^>]*>(.*)</body>", page, re.S | re.I)
    text = re.sub(r"<[^>]*>", " ", body.group(1) if body else page)
    print(" ".join(html.unescape(text).split()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
