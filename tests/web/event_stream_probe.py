#!/usr/bin/python3
"""Keeps /events open in headless Chromium, through Chromium's own EventSource, and
watches the live page beside it, through the DevTools protocol.

    event_stream_probe.py BASE_URL DONE_FILE TIMEOUT_SECONDS

Loads BASE_URL/live, then opens an EventSource on BASE_URL/events in that page and
records every event it gets: the id of each reading, the state events. Prints
"watching" once the stream is open; "asked N" each time the count of the page's
requests for /reading.json changes (it asks only while its stream is down); "shown
'TEXT' asked=N" each time the page's state line changes; and, when DONE_FILE appears, one line
"result " + JSON: the ids in order and the states. Exit code 0, 1 when time ran out, 2 when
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

WATCH = """(function(){
window.probe={ids:[],states:[]};
var es=new EventSource('/events');window.probe.es=es;
es.onmessage=function(e){window.probe.ids.push(e.lastEventId);};
es.addEventListener('state',function(e){window.probe.states.push(JSON.parse(e.data).state);});
return true;})()"""


def main():
    base, done_file, timeout = sys.argv[1], sys.argv[2], float(sys.argv[3])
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
                    page = next((t for t in json.load(answer) if t.get("type") == "page"), None)
            except OSError:
                pass
            time.sleep(0.05)
        if page is None:
            return 2
        ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=5)
        ask = [0]

        def evaluate(expression):
            ask[0] += 1
            ws.send(json.dumps({"id": ask[0], "method": "Runtime.evaluate",
                                "params": {"expression": expression, "returnByValue": True}}))
            while True:
                reply = json.loads(ws.recv())
                if reply.get("id") == ask[0]:
                    return reply.get("result", {}).get("result", {}).get("value")

        url = base + "/live"
        for _ in range(20):
            ask[0] += 1
            ws.send(json.dumps({"id": ask[0], "method": "Page.navigate", "params": {"url": url}}))
            href = "about:blank"
            while href == "about:blank" and time.monotonic() < deadline:
                time.sleep(0.1)
                href = evaluate("location.href")
            if href == url:
                break
        evaluate(WATCH)
        while evaluate("window.probe.es.readyState") != 1:
            if time.monotonic() > deadline:
                return 1
            time.sleep(0.05)
        print("watching", flush=True)
        shown, asked_before = "", ""
        while not os.path.exists(done_file):
            if time.monotonic() > deadline:
                return 1
            now = evaluate("document.getElementById('state').textContent+'|'+"
                           "performance.getEntriesByType('resource').filter(function(r){"
                           "return r.name.endsWith('/reading.json');}).length")
            text, asked = now.split("|")
            if asked != asked_before:
                asked_before = asked
                print("asked %s" % asked, flush=True)
            if text != shown:
                shown = text
                print("shown '%s' asked=%s" % (text, asked), flush=True)
            time.sleep(0.1)
        result = evaluate("JSON.stringify({ids:window.probe.ids,states:window.probe.states})")
        print("result " + result, flush=True)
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
