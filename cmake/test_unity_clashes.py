#!/usr/bin/env python3
"""Lists the test sources that must leave their program's unity sources.

Usage: cmake/test_unity_clashes.py [BUILD_DIR]   (default build/default)

Reads the unity sources CMake wrote for the test programs in the build folder
(configure it first) and prints, for each program, the sources of each unity
source that declare at file scope a name another of them also declares (the
first one keeps its place; aliases of one type and using-declarations of one
name do not clash), and every one with a using-directive at file scope.
Sources already compiled alone or in a batch are left out, so on a tree whose
list is complete it prints nothing. It also checks the batches of
cmake/test_unity_skip.cmake (encore_test_batch): a batch whose sources clash,
or where a source without a using-directive comes after one with it, is
printed as a comment naming the sources. The declarations are found by their
shape at the start of a line, as clang-format leaves them; the compiler has
the last word, so a clash it reports that is not listed here is added by
hand. The output is in the form of cmake/test_unity_skip.cmake: add its lines
there, as encore_test_alone or, for sources that do not clash with one
another, as a batch of up to eight.
"""
import collections
import json
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build/default"))

programs = collections.defaultdict(list)
batches = []
# The unity sources and batches the build compiles (a folder may hold older ones).
compiled = [command["file"] for command in json.load(open(os.path.join(build, "compile_commands.json")))]
for unity in compiled:
    if "/tests/" not in unity or not ("/Unity/unity_" in unity or "/Batch/batch_" in unity):
        continue
    if "/Batch/batch_" in unity:
        program = unity.split("/Batch/")[1].split("/")[0]
    else:
        program = unity.split("CMakeFiles/")[1].split(".dir")[0]
    sources = []
    for line in open(unity):
        match = re.match(r'#include "(.*)"', line)
        if match:
            sources.append(match.group(1))
    if "/Batch/batch_" in unity:
        batches.append((program, sources))
    else:
        programs[(program, unity)] = sources
declarations = [
    re.compile(r"^(?:template\s*<[^>]*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:final\s*)?[:{]"),
    re.compile(r"^using\s+(\w+)\s*="),
    re.compile(r"^#define\s+(\w+)"),
    re.compile(r"^(?:static\s+|inline\s+|constexpr\s+|const\s+|thread_local\s+)*[\w:<>,\s\*&]*?[\s\*&](\w+)\s*(?:\[[^\]]*\])*\s*(?:=|\{|;)"),
    re.compile(r"^(?:static\s+|inline\s+|constexpr\s+|template\s*<[^>]*>\s*)*[\w:<>,\s\*&]*?[\s\*&](\w+)\s*\("),
]
keywords = {"namespace", "return", "if", "for", "while", "main", "operator"}
directive = "<using-directive>"

alias = re.compile(r"^using\s+(\w+)\s*=\s*(.*);")
using_declaration = re.compile(r"^using\s+(?:typename\s+)?([\w:]*::(\w+))\s*;")


opening = re.compile(r"^(?:inline\s+)?namespace\s*([\w:]*)\s*\{\s*(?:}.*)?$")
closing = re.compile(r"^}\s*//\s*namespace")
internal = re.compile(r"^(?:static|constexpr|const)\b")


def file_scope_names(source):
    """The names SOURCE declares at namespace scope, keyed by the name as
    written in its named namespaces (the anonymous ones are left out), each
    mapped to what it stands for. A name of the source's own (anything in an
    anonymous namespace, a type, a constant, a static) maps to the source, so
    it clashes with any other; an alias or a using-declaration maps to what it
    names, and a function or variable of a named namespace to itself, so two
    sources that name the same thing do not clash."""
    names = {}
    scopes = []
    for line in open(source, errors="replace"):
        match = opening.match(line)
        if match:
            if not line.rstrip().endswith("}"):
                scopes.append(match.group(1))
            continue
        if closing.match(line):
            if scopes:
                scopes.pop()
            continue
        named = [scope for scope in scopes if scope]
        prefix = "::".join(named) + "::" if named else ""
        local = "" in scopes or not named
        if line.startswith("using namespace"):
            # One in a named namespace reaches only that namespace.
            if not named:
                names[directive] = names.get(directive, "") + line.strip() + "\n"
            continue
        if not line or (line[0] in " \t/}#" and not line.startswith("#define")):
            continue
        if line.startswith(("TEST", "INSTANTIATE", "namespace", 'extern "C"')):
            continue
        match = alias.match(line)
        if match:
            names[prefix + match.group(1)] = "= " + match.group(2).strip()
            continue
        match = using_declaration.match(line)
        if match:
            names[prefix + match.group(2)] = "= " + match.group(1).lstrip(":")
            continue
        for index, declaration in enumerate(declarations):
            match = declaration.match(line)
            if match and match.group(1) not in keywords:
                own = local or index < 3 or internal.match(line)
                names[prefix + match.group(1)] = source if own else "= " + prefix + match.group(1)
                break
    return names


def clashes(first, second):
    return sorted(name for name in first.keys() & second.keys()
                  if name != directive and (first[name] != second[name] or not first[name].startswith("=")))


alone = collections.defaultdict(set)
for (program, _), sources in programs.items():
    definers = collections.defaultdict(list)
    for source in sources:
        for name, value in file_scope_names(source).items():
            if name == directive:
                alone[program].add(source)
            elif any(value != earlier or not value.startswith("=") for earlier in definers[name]):
                alone[program].add(source)
            definers[name].append(value)

for program, sources in batches:
    names = [file_scope_names(source) for source in sources]
    for i, source in enumerate(sources):
        for j in range(i):
            shared = clashes(names[i], names[j])
            if shared:
                print(f"# {program}: {os.path.relpath(source, root)} and "
                      f"{os.path.relpath(sources[j], root)} share a batch and both define {', '.join(shared)}")
            if directive in names[j] and names[j][directive] != names[i].get(directive):
                print(f"# {program}: {os.path.relpath(source, root)} comes after the using-directive of "
                      f"{os.path.relpath(sources[j], root)} in its batch")

for program in sorted(program for program in alone if alone[program]):
    print(f"encore_test_alone({program}")
    paths = sorted(os.path.relpath(source, root) for source in alone[program])
    print("\n".join("  " + path for path in paths) + ")")
