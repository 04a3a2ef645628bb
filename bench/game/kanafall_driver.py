"""Talks to `kanafall --drive` as an outside tool does, for the hand-run figures in bench/."""

import json
import os
import subprocess
import tempfile

WORDS = [
    ("stamp", "きって", "切手"), ("photograph", "しゃしん", "写真"), ("coffee", "コーヒー", "珈琲"),
    ("ramen", "ラーメン", "拉麺"), ("school", "がっこう", "学校"), ("today", "きょう", "今日"),
    ("a little", "ちょっと", "一寸"), ("travel", "りょこう", "旅行"), ("lesson", "じゅぎょう", "授業"),
    ("train", "でんしゃ", "電車"), ("doctor", "いしゃ", "医者"), ("cake", "ケーキ", "ケーキ"),
    ("notebook", "ノート", "ノート"), ("juice", "ジュース", "ジュース"), ("hospital", "びょういん", "病院"),
    ("homework", "しゅくだい", "宿題"), ("tea", "おちゃ", "お茶"), ("cat", "ねこ", "猫"),
    ("dog", "いぬ", "犬"), ("mountain", "やま", "山"),
]


def words_body():
    data = [{"id": 101 + i, "meaning": m, "kana": k, "kanji": j, "inPlay": False}
            for i, (m, k, j) in enumerate(WORDS)]
    return json.dumps({"auth": {"success": True, "error": "", "auth_token": "", "status": 200},
                       "data": data}, ensure_ascii=False)


class Game:
    def __init__(self, binary, args=(), cpus=None):
        self.data = tempfile.TemporaryDirectory()
        command = [binary, "--drive", "--data-dir", self.data.name, *args]
        if cpus:
            command = ["taskset", "-c", cpus, *command]
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, encoding="utf-8")

    def ask(self, op, **fields):
        self.proc.stdin.write(json.dumps({"op": op, **fields}, ensure_ascii=False) + "\n")
        self.proc.stdin.flush()
        answer = json.loads(self.proc.stdout.readline())
        return answer

    def start(self, mode="challenge"):
        return self.ask("start_game", mode=mode, words=words_body())

    def status(self):
        """VmHWM, VmRSS, RssAnon, RssFile (kB) of the game process."""
        out = {}
        with open(f"/proc/{self.pid()}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("VmHWM", "VmRSS", "RssAnon", "RssFile", "RssShmem"):
                    out[key] = int(value.split()[0])
        return out

    def cpu_seconds(self):
        with open(f"/proc/{self.pid()}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def pid(self):
        # Under taskset the game is the same process (taskset execs it).
        return self.proc.pid

    def close(self):
        try:
            self.ask("quit")
        except (BrokenPipeError, ValueError):
            pass
        self.proc.wait(timeout=30)
        err = self.proc.stderr.read()
        self.data.cleanup()
        return err
