#!/usr/bin/env python3
"""The engine core needs nothing but the standard library, the JSON library and kanafall_common:
fails when a file in platform/core includes a header of SDL, libcurl, ICU or espeak-ng, or when
the core library links anything else.

usage: check_core_dependencies.py CORE_DIR DEPS_FILE
DEPS_FILE is what the build writes (platform_core_deps.txt).
"""

import os
import re
import sys

# The system libraries of the desktop back ends, by the headers they bring.
FORBIDDEN = [
    ("SDL", re.compile(r"^(SDL2/|SDL[_.]|SDL\.h)")),
    ("libcurl", re.compile(r"^curl/")),
    ("ICU", re.compile(r"^unicode/")),
    ("espeak-ng", re.compile(r"^espeak(-ng)?/")),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
ALLOWED_LINKS = {"kanafall_common", "nlohmann_json::nlohmann_json", "Threads::Threads", "kanafall_warnings"}


def read_deps(path):
    deps = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            deps[key] = [v for v in value.split(";") if v]
    return deps


def link_name(entry):
    # A private dependency of a static library shows as $<LINK_ONLY:name>.
    match = re.fullmatch(r"\$<LINK_ONLY:(.*)>", entry)
    return match.group(1) if match else entry


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    core_dir, deps_file = argv[1], argv[2]
    problems = []

    for root, _, files in os.walk(core_dir):
        for name in sorted(files):
            path = os.path.join(root, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    for library, pattern in FORBIDDEN:
                        if pattern.match(match.group(1)):
                            problems.append(f"{path}:{number}: includes <{match.group(1)}> of {library}")

    deps = read_deps(deps_file)
    sources = {os.path.realpath(s) for s in deps.get("sources", [])}
    for entry in deps.get("links", []) + deps.get("interface_links", []):
        if link_name(entry) not in ALLOWED_LINKS:
            problems.append(f"kanafall_platform_core links {link_name(entry)}")
    if not sources:
        problems.append(f"{deps_file} names no sources of kanafall_platform_core")

    for problem in problems:
        print(problem)
    if not problems:
        print(f"kanafall_platform_core: {len(sources)} sources, links {sorted(set(map(link_name, deps['links'])))}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
