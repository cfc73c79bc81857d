#!/usr/bin/env python3
"""Prints a TCP port that is free on every local address and that dialwise accepts
(-port takes 1 to 32767, below the system's ephemeral range)."""
import random
import socket
import sys

for port in random.sample(range(20000, 32768), 200):
    with socket.socket() as probe:
        try:
            probe.bind(("0.0.0.0", port))
        except OSError:
            continue
    print(port)
    sys.exit(0)
sys.exit("no free port between 20000 and 32767")
