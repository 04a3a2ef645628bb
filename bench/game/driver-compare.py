#!/usr/bin/env python3
"""Checks that two builds of the game answer the driver alike, byte for byte. A bot plays
challenge games through the first build (as driver-hour.py does, with `inspect` by tag and by
name, `draw_list`, `audio`, `requests`, `prefs`, `log` and `screen` asked along the way, and the
menus visited at the start); every request line is recorded with its answer. The same request
lines are then sent to the second build and its answers compared with the recorded ones.

  bench/game/driver-compare.py OLD/app/kanafall NEW/app/kanafall [--minutes 10] [--save FILE]
"""

import argparse
import json
import sys

from kanafall_driver import Game


class Recorder(Game):
    def __init__(self, binary):
        super().__init__(binary, ["--headless"])
        self.log = []

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().rstrip("\n")
        self.log.append((line, answer))
        return answer

    def ask(self, op, **fields):
        return json.loads(self.send(json.dumps({"op": op, **fields}, ensure_ascii=False)))


def every_object(game):
    """Asks for each object the frame draws by its path, and for the draw list itself."""
    paths = []
    for item in game.ask("draw_list")["items"]:
        if item["object"] and item["object"] not in paths:
            paths.append(item["object"])
    for path in paths:
        game.ask("inspect", name=path)


def record(binary, minutes):
    game = Recorder(binary)
    game.ask("seed", value=11)
    for screen in ("1-Title", "3-Main Menu", "3b-Tutorial"):
        game.ask("load", screen=screen)
        game.ask("step", frames=30)
        every_object(game)
    game.ask("screen")
    game.start()
    target = int(minutes * 3600)
    frames = 0
    turn = 0
    while frames < target:
        frames += game.ask("step", frames=60)["frames"]
        game.ask("inspect", tag="Block")
        units = None
        for word in game.ask("inspect", tag="Word")["objects"]:
            fields = word["components"].get("Word", {})
            if word["active"] and fields.get("highlighted"):
                kana = fields.get("kanaArray", [])
                if len(set(kana)) == len(kana):
                    units = kana
                    break
        if units:
            for unit in units + units[-1:]:
                game.ask("tap", tag="Block", text=unit)
        turn += 1
        if turn % 10 == 0:
            every_object(game)
            for op in ("audio", "requests", "prefs", "log", "screen"):
                game.ask(op)
        if turn % 25 == 0:
            ai = game.ask("inspect", name="AI(Clone)")["objects"]
            if not ai or ai[0]["components"]["AI"].get("gameOver"):
                game.start()
    game.ask("swipe", dir="down")
    game.ask("tap_at", x=100, y=100)
    game.ask("key", text="ka")
    game.ask("inspect", tag="Block")
    game.close()
    return game.log


def replay(binary, log):
    game = Recorder(binary)
    for line, _ in log:
        game.send(line)
    game.close()
    return game.log


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--save", help="write the recorded requests and answers here")
    args = parser.parse_args()
    old = record(args.old, args.minutes)
    new = replay(args.new, old)
    if args.save:
        with open(args.save, "w", encoding="utf-8") as f:
            for line, answer in old:
                f.write(line + "\n" + answer + "\n")
    ops = {}
    for line, _ in old:
        op = json.loads(line)["op"]
        ops[op] = ops.get(op, 0) + 1
    size = sum(len(a.encode()) for _, a in old)
    print(f"{len(old)} requests ({', '.join(f'{k} {v}' for k, v in sorted(ops.items()))}), "
          f"{size} bytes of answers")
    for i, ((line, a), (_, b)) in enumerate(zip(old, new)):
        if a != b:
            at = next((k for k, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            print(f"answer {i} differs at byte {at}, request {line}\n  old ...{a[max(0, at - 80):at + 80]}\n"
                  f"  new ...{b[max(0, at - 80):at + 80]}")
            sys.exit(1)
    print("all answers the same, byte for byte")


if __name__ == "__main__":
    main()
