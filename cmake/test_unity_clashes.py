#!/usr/bin/env python3
"""Lists the test sources that must compile alone in a unity build.

Usage: cmake/test_unity_clashes.py [BUILD_DIR]   (default build/default)

Reads the unity sources CMake wrote for the test programs in the build folder
(configure it first) and prints, for each program, the sources among them
that define at file scope a name another of them also defines (the first one
keeps its place), and every one with a using-directive at file scope. Sources
already compiled alone are left out, so on a tree whose list is complete it
prints nothing. The declarations are found by their shape at
the start of a line, as clang-format leaves them; the compiler has the last
word, so a clash it reports that is not listed here is added by hand.
The output is in the form of cmake/test_unity_skip.cmake: add its lines there.
"""
import collections
import json
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build/default"))

programs = collections.defaultdict(list)
# The unity sources the build compiles (a folder may hold older ones).
compiled = [command["file"] for command in json.load(open(os.path.join(build, "compile_commands.json")))]
for unity in compiled:
    if "/tests/" not in unity or "/Unity/unity_" not in unity:
        continue
    program = unity.split("CMakeFiles/")[1].split(".dir")[0]
    for line in open(unity):
        match = re.match(r'#include "(.*)"', line)
        if match:
            programs[program].append(match.group(1))
declarations = [
    re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:final\s*)?[:{]"),
    re.compile(r"^using\s+(\w+)\s*="),
    re.compile(r"^#define\s+(\w+)"),
    re.compile(r"^(?:static\s+|inline\s+|constexpr\s+|const\s+|thread_local\s+)*[\w:<>,\s\*&]*?[\s\*&](\w+)\s*(?:\[[^\]]*\])*\s*(?:=|\{|;)"),
    re.compile(r"^(?:static\s+|inline\s+|constexpr\s+|template\s*<[^>]*>\s*)*[\w:<>,\s\*&]*?[\s\*&](\w+)\s*\("),
]
keywords = {"namespace", "return", "if", "for", "while", "main", "operator"}
directive = "<using-directive>"

alone = collections.defaultdict(set)
for program, sources in programs.items():
    definers = collections.defaultdict(list)
    for source in sources:
        names = set()
        for line in open(source, errors="replace"):
            if line.startswith("using namespace"):
                names.add(directive)
                continue
            if not line or (line[0] in " \t/}#" and not line.startswith("#define")):
                continue
            if line.startswith(("TEST", "INSTANTIATE", "namespace", 'extern "C"')):
                continue
            for declaration in declarations:
                match = declaration.match(line)
                if match and match.group(1) not in keywords:
                    names.add(match.group(1))
                    break
        for name in names:
            definers[name].append(source)
    for name, sources in definers.items():
        alone[program].update(sources if name == directive else sources[1:])

for program in sorted(program for program in alone if alone[program]):
    print(f"encore_test_alone({program}")
    paths = sorted(os.path.relpath(source, root) for source in alone[program])
    print("\n".join("  " + path for path in paths) + ")")
