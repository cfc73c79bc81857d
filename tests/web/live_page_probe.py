#!/usr/bin/python3
"""Loads a page in headless Chromium once (from about:blank, once the browser is up)
and watches its DOM through Chromium's
DevTools protocol, without reloading it: waits until each expected element text
appears, in the order given, and prints "seen ID=TEXT" for each as it comes.

    live_page_probe.py URL TIMEOUT_SECONDS ID=TEXT [ID=TEXT ...]

Exit code 0 when every expectation was seen in order, 1 when time ran out, 2 when
Chromium could not be driven."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket  # Debian's python3-websocket


def main():
    url, timeout = sys.argv[1], float(sys.argv[2])
    expected = [item.split("=", 1) for item in sys.argv[3:]]
    profile = tempfile.mkdtemp(prefix="dialwise-chromium-")
    browser = subprocess.Popen(
        ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--remote-allow-origins=*", "--remote-debugging-port=0",
         "--user-data-dir=" + profile, "--window-size=800,600", "about:blank"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + timeout
        port_file = os.path.join(profile, "DevToolsActivePort")
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.monotonic() > deadline:
                return 2
            time.sleep(0.05)
        port = open(port_file).read().split()[0]
        page = None
        while page is None and time.monotonic() < deadline:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port) as answer:
                    targets = json.load(answer)
                page = next((t for t in targets if t.get("type") == "page"), None)
            except OSError:  # the port is written before Chromium serves it
                pass
            time.sleep(0.05)
        if page is None:
            return 2
        ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=5)
        # The page is asked for only now that the browser is up: a browser that opens
        # its connection early and sends the request later than the server's 100 ms
        # gets the 404 of a silent client, as any other client would.
        ask_id = 0

        def evaluate(expression):
            nonlocal ask_id
            ask_id += 1
            ws.send(json.dumps({"id": ask_id, "method": "Runtime.evaluate",
                                "params": {"expression": expression, "returnByValue": True}}))
            while True:
                reply = json.loads(ws.recv())
                if reply.get("id") == ask_id:
                    return reply.get("result", {}).get("result", {}).get("value")

        # A browser may open a connection before it has its request ready; when that
        # takes longer than the server's 100 ms it gets the silent client's 404 and
        # shows an error page. Only then is the page asked for again; once it is
        # there it is never reloaded.
        for attempt in range(20):
            ask_id += 1
            ws.send(json.dumps({"id": ask_id, "method": "Page.navigate", "params": {"url": url}}))
            href = "about:blank"
            while href == "about:blank" and time.monotonic() < deadline:
                time.sleep(0.1)
                href = evaluate("location.href")
            if href == url:
                break
            print("loaded %s, asking again" % href, flush=True)
        for element, text in expected:
            while True:
                if time.monotonic() > deadline:
                    return 1
                expression = "(document.getElementById(%s)||{}).textContent" % json.dumps(element)
                if evaluate(expression) == text:
                    print("seen %s=%s" % (element, text), flush=True)
                    break
                time.sleep(0.1)
        ws.close()
        return 0
    finally:
        browser.terminate()
        try:
            browser.wait(5)
        except subprocess.TimeoutExpired:
            browser.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
