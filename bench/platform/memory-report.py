#!/usr/bin/env python3
"""Memory of the game in its window: starts a challenge game through the driver, calls rows in
until the field is full (48 blocks), and reads /proc (status and smaps_rollup) there; then plays
on for 30 minutes of game time (new games as games end) and reads them again. Needs a display
(run under xvfb-run). Sizes in MB.

  xvfb-run -a -s "-screen 0 1920x1080x24" bench/platform/memory-report.py build/app/kanafall [--window 1280x720]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
from kanafall_driver import Game  # noqa: E402


def rollup(pid):
    out = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("Rss", "Anonymous"):
                out[key] = int(value.split()[0])
    return out


def report(label, game):
    s = game.status()
    r = rollup(game.pid())
    mb = lambda kb: kb / 1024.0  # noqa: E731
    print(f"{label}: peak RSS {mb(s['VmHWM']):.1f}, RSS {mb(s['VmRSS']):.1f}, RssAnon {mb(s['RssAnon']):.1f}, "
          f"RssFile {mb(s['RssFile']):.1f}, RssShmem {mb(s.get('RssShmem', 0)):.1f}, "
          f"anonymous (smaps_rollup) {mb(r['Anonymous']):.1f}")


def blocks(game):
    return len(game.ask("inspect", tag="Block")["objects"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--window", default="1280x720")
    parser.add_argument("--minutes", type=float, default=30.0)
    args = parser.parse_args()
    game = Game(args.binary, ["--window", args.window])
    game.ask("seed", value=3)
    game.start()
    for _ in range(200):
        if blocks(game) >= 48:
            break
        game.ask("swipe", dir="down")
        game.ask("step", frames=30)
    game.ask("screenshot", path="/dev/null")  # one frame drawn afresh with everything on it
    report(f"game screen, {blocks(game)} blocks", game)
    frames = 0
    while frames < args.minutes * 3600:
        frames += game.ask("step", frames=600)["frames"]
        ai = game.ask("inspect", name="AI(Clone)")["objects"]
        if not ai or ai[0]["components"]["AI"].get("gameOver"):
            game.start()
    report(f"after {frames / 3600:.0f} more minutes", game)
    game.close()


if __name__ == "__main__":
    main()
