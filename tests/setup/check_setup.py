#!/usr/bin/env python3
"""Every program that the tests, the scripts and the benches start must come from a Debian
package that scripts/setup installs (directly or as a dependency of one it names).

A program installed by hand makes the tests pass on one machine and fail on a new one, so
this check asks dpkg which package owns each program's file instead of looking whether the
program is there.

Usage: check_setup.py SOURCE_DIR
"""

import os
import re
import shutil
import subprocess
import sys

# Started by the scripts and the build, which name them in shell or CMake code.
SCRIPT_PROGRAMS = {
    "cmake": "scripts/build, scripts/sanitize",
    "ninja": "scripts/build (cmake -G Ninja)",
    "ctest": "scripts/test, scripts/sanitize",
    "cpack": "tests/packaging (the .deb)",
    "xvfb-run": "scripts/test, scripts/sanitize",
    "xauth": "xvfb-run",
    "python3": "bench/app, tests/tools",
    "dpkg-deb": "tests/packaging/check_deb.cmake",
    "g++": "the build",
    "/usr/lib/qt6/bin/qmllint": "tests/lint (the qmllint test)",
    "clang-format": "tests/lint (the clang_format test)",
}
# The accessibility test (tests/a11y): the private session bus, the AT-SPI bus and its registry,
# and the client's Python bindings, with the package each must come from.
A11Y_REQUIREMENTS = {
    "dbus-run-session": "dbus-daemon",
    "dbus-daemon": "dbus-daemon",
    "/usr/libexec/at-spi-bus-launcher": "at-spi2-core",
    "/usr/libexec/at-spi2-registryd": "at-spi2-core",
    "/usr/lib/python3/dist-packages/gi/__init__.py": "python3-gi",
    "/usr/lib/x86_64-linux-gnu/girepository-1.0/Atspi-2.0.typelib": "gir1.2-atspi-2.0",
}
# Installed only by `scripts/setup --bench` or `--fuzz`: checked when present.
EXTRA_PROGRAMS = {
    "chromium": "bench/browser (scripts/setup --bench)",
    "valgrind": "bench/app/callgrind.py (scripts/setup --bench)",
    "callgrind_annotate": "bench/app/callgrind.py (scripts/setup --bench)",
    "clang++": "fuzz/run.sh (scripts/setup --fuzz)",
}


def setup_packages(source):
    """The package names scripts/setup installs, extras included: the words of its
    `packages=( ... )` list and of every `packages+=( ... )`, comments left out."""
    names = set()
    inside = False
    for line in open(os.path.join(source, "scripts/setup"), encoding="utf-8"):
        code = line.split("#", 1)[0]
        if not inside:
            start = re.search(r"packages\+?=\((.*)", code)
            if not start:
                continue
            code, inside = start.group(1), True
        if ")" in code:
            code, inside = code.split(")", 1)[0], False
        names.update(code.split())
    return names


def harness_requirements(source):
    """(program or file, package) pairs of the end-to-end harness's own table."""
    text = open(os.path.join(source, "tests/e2e/e2eharness.h"), encoding="utf-8").read()
    table = re.search(r"kRequirements\[\]\s*=\s*\{(.*?)\};", text, re.S)
    if not table:
        sys.exit("tests/e2e/e2eharness.h: the kRequirements table is missing")
    constants = dict(re.findall(r'constexpr char (\w+)\[\]\s*=\s*"([^"]+)"', text))
    pairs = []
    for literal, name, package in re.findall(r'\{\s*(?:"([^"]+)"|(\w+))\s*,\s*"([^"]+)"\s*\}', table.group(1)):
        pairs.append((literal or constants[name], package))
    return pairs


def discovered_programs(source):
    """Programs the test and bench code starts by name: findExecutable() in C++, the first word of
    a subprocess call in Python, and the tools a packaging test NEEDS."""
    found = {}
    for top in ("tests", "bench"):
        for folder, _, files in os.walk(os.path.join(source, top)):
            for name in files:
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, source)
                try:
                    text = open(path, encoding="utf-8").read()
                except (UnicodeDecodeError, OSError):
                    continue
                if name.endswith((".cpp", ".h")):
                    for prog in re.findall(r'findExecutable\(QStringLiteral\("([^"]+)"\)', text):
                        found.setdefault(prog, rel)
                elif name.endswith(".py"):
                    for prog in re.findall(r'subprocess\.\w+\(\s*\[\s*"([^"]+)"', text):
                        found.setdefault(prog, rel)
                elif name == "CMakeLists.txt":
                    code = "\n".join(line.split("#", 1)[0] for line in text.splitlines())
                    for needs in re.findall(r"\bNEEDS\s+([^\n]*?)\s+COMMAND\b", code):
                        for prog in needs.split():
                            found.setdefault(prog, rel)
    return found


def installed_packages():
    """name -> (depends text, provides list) of every installed package."""
    out = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Package}\t${db:Status-Abbrev}\t${Depends}, ${Pre-Depends}\t${Provides}\n"],
        capture_output=True, text=True, check=True).stdout
    packages = {}
    for line in out.splitlines():
        name, status, depends, provides = (line.split("\t") + ["", "", ""])[:4]
        if status.startswith("ii"):
            packages[name] = (depends, [p.split()[0] for p in provides.split(",") if p.strip()])
    return packages


def closure(roots, packages):
    """The installed packages that the roots bring in through Depends and Pre-Depends."""
    providers = {}
    for name, (_, provides) in packages.items():
        for virtual in provides:
            providers.setdefault(virtual, set()).add(name)
    seen, todo = set(), [r for r in roots if r in packages]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for group in packages[name][0].split(","):
            for alternative in group.split("|"):
                dep = alternative.strip().split(" ")[0].split(":")[0]
                if not dep:
                    continue
                for candidate in {dep} | providers.get(dep, set()):
                    if candidate in packages and candidate not in seen:
                        todo.append(candidate)
    return seen


def owners(path):
    """The packages whose files include the path (trying both sides of the /usr merge)."""
    candidates = {path, os.path.realpath(path)}
    for p in list(candidates):
        if p.startswith("/usr/"):
            candidates.add(p[4:])
        else:
            candidates.add("/usr" + p)
    result = set()
    for p in candidates:
        run = subprocess.run(["dpkg-query", "-S", p], capture_output=True, text=True)
        for line in run.stdout.splitlines():
            if line.startswith("diversion by") or ": " not in line:
                continue
            names, owned = line.split(": ", 1)
            if owned == p:
                result.update(n.strip().split(":")[0] for n in names.split(","))
    return result


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "."
    listed = setup_packages(source)
    packages = installed_packages()
    brought = closure(listed, packages)

    wanted = {}  # program -> (who starts it, declared package or None, optional)
    for prog, package in harness_requirements(source):
        wanted[prog] = ("tests/e2e", package, False)
    for prog, package in A11Y_REQUIREMENTS.items():
        wanted[prog] = ("tests/a11y", package, False)
    for prog, who in discovered_programs(source).items():
        wanted.setdefault(prog, (who, None, prog in EXTRA_PROGRAMS))
    for prog, who in SCRIPT_PROGRAMS.items():
        wanted.setdefault(prog, (who, None, False))
    for prog, who in EXTRA_PROGRAMS.items():
        wanted.setdefault(prog, (who, None, True))

    # A fresh machine's search path: what a user's own PATH adds (a Python of their own, say) is
    # not what the tests find there.
    system_path = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
    failures = []
    for prog in sorted(wanted):
        who, declared, optional = wanted[prog]
        path = prog if prog.startswith("/") else shutil.which(prog, path=system_path)
        if not path or not os.path.exists(path):
            if optional:
                print(f"skip  {prog}: not installed ({who})")
                continue
            failures.append(f"{prog} not found (package {declared or '?'}), needed by {who}: run scripts/setup")
            continue
        owned_by = owners(path)
        if not owned_by:
            failures.append(f"{prog} ({path}) belongs to no Debian package, needed by {who}: "
                            "scripts/setup cannot install it")
        elif not owned_by & brought:
            failures.append(f"{prog} ({path}) comes from package {', '.join(sorted(owned_by))}, needed by {who}, "
                            "which scripts/setup does not install")
        elif declared and declared not in owned_by:
            failures.append(f"{prog}: the harness names package {declared}, but {path} belongs to "
                            f"{', '.join(sorted(owned_by))}")
        else:
            print(f"ok    {prog}: {path} from {', '.join(sorted(owned_by & brought))} ({who})")

    for line in failures:
        print("FAIL  " + line)
    if failures:
        sys.exit(1)
    print(f"{len(wanted)} programs checked against the {len(listed)} packages of scripts/setup")


if __name__ == "__main__":
    main()
