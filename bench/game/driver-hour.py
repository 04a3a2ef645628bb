#!/usr/bin/env python3
"""A bot plays an hour of challenge game time through the headless driver, as an outside tool
would: each turn it steps a second (--step frames), looks at the blocks (`inspect` by tag), and spells
the first highlighted word of the bank by tapping its blocks. Prints the real-time factor, the
time per game frame (wall, bot included, and the game's own processor time) and the time of one
`inspect` of 32 or more blocks (the round trip as the bot sees it, parsing included), with how
it splits: the game's processor time an answer, the bot's parse, and a tiny answer's round trip.

  bench/game/driver-hour.py build/app/kanafall [--minutes 60] [--cpus 2]
"""

import argparse
import json
import statistics
import sys
import time

from kanafall_driver import Game


def highlighted(game):
    for word in game.ask("inspect", tag="Word")["objects"]:
        fields = word["components"].get("Word", {})
        if word["active"] and fields.get("highlighted"):
            units = fields.get("kanaArray", [])
            if len(set(units)) == len(units):
                return units
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--minutes", type=float, default=60.0)
    parser.add_argument("--cpus", help="taskset CPU list for the game")
    parser.add_argument("--step", type=int, default=60, help="frames a turn")
    args = parser.parse_args()
    game = Game(args.binary, ["--headless"], args.cpus)
    game.ask("seed", value=7)
    game.start()
    target = int(args.minutes * 60 * 60)
    frames = 0
    games = 1
    inspects = []
    start = time.perf_counter()
    cpu_start = game.cpu_seconds()
    turn = 0
    while frames < target:
        frames += game.ask("step", frames=args.step)["frames"]
        t = time.perf_counter()
        blocks = game.ask("inspect", tag="Block")["objects"]
        inspects.append((len(blocks), time.perf_counter() - t))
        units = highlighted(game)
        if units:
            for unit in units + units[-1:]:
                game.ask("tap", tag="Block", text=unit)
        turn += 1
        if turn % 25 == 0:
            ai = game.ask("inspect", name="AI(Clone)")["objects"]
            if not ai or ai[0]["components"]["AI"].get("gameOver"):
                game.start()
                games += 1
    wall = time.perf_counter() - start
    cpu = game.cpu_seconds() - cpu_start
    # Then a fresh game with rows called in until 32 blocks lie on the field, for `inspect` alone.
    game.start()
    for _ in range(100):
        if len(game.ask("inspect", tag="Block")["objects"]) >= 32:
            break
        game.ask("swipe", dir="down")
        game.ask("step", frames=30)
    for _ in range(30):
        t = time.perf_counter()
        blocks = game.ask("inspect", tag="Block")["objects"]
        inspects.append((len(blocks), time.perf_counter() - t))
    # How that round trip splits: the game's processor time an answer (over 1,000 of them), the
    # bot's parse of the answer's text alone, and the round trip of a tiny answer (`screen`).
    request = json.dumps({"op": "inspect", "tag": "Block"}) + "\n"
    cpu_before = game.cpu_seconds()
    for _ in range(1000):
        game.proc.stdin.write(request)
        game.proc.stdin.flush()
        text = game.proc.stdout.readline()
    game_ms = (game.cpu_seconds() - cpu_before)
    parses = []
    for _ in range(30):
        t = time.perf_counter()
        json.loads(text)
        parses.append(time.perf_counter() - t)
    tiny = []
    for _ in range(30):
        t = time.perf_counter()
        game.ask("screen")
        tiny.append(time.perf_counter() - t)
    err = game.close()
    big = [s for n, s in inspects if n >= 32]
    print(f"{frames} frames ({frames / 3600:.1f} min of game time) in {wall:.2f} s, {games} games: "
          f"{frames / 60 / wall:.0f}x real time, {wall / frames * 1e6:.2f} us a frame, "
          f"game cpu {cpu / frames * 1e6:.2f} us a frame")
    if big:
        print(f"inspect of >= 32 blocks: median {statistics.median(big) * 1e3:.3f} ms over {len(big)}")
    print(f"  of it: the game's processor time {game_ms:.3f} ms an answer ({len(blocks)} blocks, {len(text.encode())} bytes), "
          f"the bot's parse {statistics.median(parses) * 1e3:.3f} ms, "
          f"a tiny answer's round trip {statistics.median(tiny) * 1e3:.3f} ms")
    if "Error" in err:
        sys.stderr.write(err[-2000:])


if __name__ == "__main__":
    main()
