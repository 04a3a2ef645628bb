#!/usr/bin/env python3
"""The engine core needs nothing but the standard library, the JSON library and kanafall_common:
fails when a file in platform/core includes a header of SDL, libcurl, ICU or espeak-ng, or when
the core library links anything else.

usage: check_core_dependencies.py CORE_DIR DEPS_FILE [EXEMPT_FILE ...]
DEPS_FILE is what the build writes (platform_core_deps.txt); an EXEMPT_FILE is a file of the core
folder that the build compiles into a desktop backend instead (it still includes ICU): it must not
be in the core, and once it includes no desktop header it belongs in the core again.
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
    if len(argv) < 3:
        print(__doc__)
        return 2
    core_dir, deps_file = argv[1], argv[2]
    exempt = {os.path.realpath(p) for p in argv[3:]}
    problems = []

    for root, _, files in os.walk(core_dir):
        for name in sorted(files):
            path = os.path.join(root, name)
            found = []
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    for library, pattern in FORBIDDEN:
                        if pattern.match(match.group(1)):
                            found.append(f"{path}:{number}: includes <{match.group(1)}> of {library}")
            if os.path.realpath(path) not in exempt:
                problems += found
            elif not found:
                problems.append(f"{path} includes no desktop library's header now: build it in "
                                "kanafall_platform_core (KANAFALL_PLATFORM_CORE_ON_ICU in platform/CMakeLists.txt)")

    deps = read_deps(deps_file)
    sources = {os.path.realpath(s) for s in deps.get("sources", [])}
    for path in sorted(exempt & sources):
        problems.append(f"{path} is built into kanafall_platform_core but is left to a desktop backend")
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
