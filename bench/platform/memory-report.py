#!/usr/bin/env python3
"""Memory and frame times of the game in its window while a bot plays challenge games through the
driver. Each frame is one `step` of one frame, sent a display frame after the last answer so that
every frame is drawn and presented (vsync off, as in the floor's figures); after every half second the bot spells the
first highlighted word of the bank by tapping its blocks and the last one again to send it, so
words are found and the kanji panel's kanji grows in. A new game starts when one ends. Prints
RssAnon, RSS and peak RSS (MB, from /proc) at the start and each minute of game time, and the
frame round trip (send to answer, drawing and presenting included) at p50 / p99 / worst, also
over the frames in the second after each found word. Needs a display (run under xvfb-run).

  xvfb-run -a -s "-screen 0 1920x1080x24" bench/platform/memory-report.py build/app/kanafall \\
      --window 1280x720 --minutes 10
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game"))
from kanafall_driver import Game  # noqa: E402

FRAME = 1.0 / 60.0


def mb(kb):
    return kb / 1024.0


def memory(game):
    s = game.status()
    return f"RssAnon {mb(s['RssAnon']):.1f}, RSS {mb(s['VmRSS']):.1f}, peak RSS {mb(s['VmHWM']):.1f}"


def highlighted(game):
    for word in game.ask("inspect", tag="Word")["objects"]:
        fields = word["components"].get("Word", {})
        if word["active"] and fields.get("highlighted"):
            return fields.get("kanaArray", [])
    return None


def ai_state(game):
    ai = game.ask("inspect", name="AI(Clone)")["objects"]
    return ai[0]["components"]["AI"] if ai else None


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))] if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--window", default="1280x720")
    parser.add_argument("--minutes", type=float, default=10.0, help="minutes of game time played")
    parser.add_argument("--seed", type=int, default=3)
    args = parser.parse_args()
    os.environ["SDL_RENDER_VSYNC"] = "0"
    game = Game(args.binary, ["--window", args.window])
    game.ask("seed", value=args.seed)
    game.start()
    game.ask("step", frames=60)
    print(f"{args.window}, game screen at the start: {memory(game)}", flush=True)
    frames = 0
    target = int(args.minutes * 3600)
    steps = []           # ms, every frame
    after_word = []      # ms, frames in the second after a found word
    since_word = 10**9   # frames since the last found word
    words = 0
    games = 1
    last_score = 0
    next_minute = 3600
    next_frame = time.perf_counter()
    while frames < target:
        for _ in range(30):
            now = time.perf_counter()
            if now < next_frame:
                time.sleep(next_frame - now)
            t = time.perf_counter()
            frames += game.ask("step", frames=1)["frames"]
            answered = time.perf_counter()
            ms = (answered - t) * 1e3
            # The window draws a driven frame only a display frame after its last present, which
            # comes before the answer: the next step waits that long from the answer.
            next_frame = answered + FRAME + 0.0005
            steps.append(ms)
            since_word += 1
            if since_word <= 60:
                after_word.append(ms)
        units = highlighted(game)
        if units:
            for unit in units + units[-1:]:
                game.ask("tap", tag="Block", text=unit)
        ai = ai_state(game)
        if ai is not None and ai.get("score", 0) > last_score:
            words += 1
            since_word = 0
        last_score = ai.get("score", 0) if ai else 0
        if ai is None or ai.get("gameOver"):
            game.start()
            games += 1
            last_score = 0
        if frames >= next_minute:
            print(f"after {frames / 3600:.0f} min, {words} words found, {games} games: {memory(game)}", flush=True)
            next_minute += 3600
        next_frame = time.perf_counter()
    print(f"{args.window}: {frames} frames, {words} words found, {games} games; end: {memory(game)}")
    print(f"frame round trip: p50 {statistics.median(steps):.2f} ms, p99 {percentile(steps, 0.99):.2f} ms, "
          f"worst {max(steps):.2f} ms over {len(steps)} frames")
    if after_word:
        slower = sum(1 for ms in after_word if ms > percentile(steps, 0.99))
        print(f"  in the second after a found word: p50 {statistics.median(after_word):.2f} ms, "
              f"p99 {percentile(after_word, 0.99):.2f} ms, worst {max(after_word):.2f} ms; "
              f"{slower} of {len(after_word)} slower than the p99 of all frames")
    err = game.close()
    if "Error" in err:
        sys.stderr.write(err[-2000:])


if __name__ == "__main__":
    main()
