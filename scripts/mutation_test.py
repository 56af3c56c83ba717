#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Mutation testing of the game's sources and of the page's glue.

Makes one small fault at a time (a flipped comparison, a changed operator or
constant, a deleted statement, two adjacent statements swapped, a reordered
product) and runs the tests that should catch it:

  the game (default): the desktop sources that cmake/Sources.cmake lists
    and every header under src/, against the unit tests and the soak, built
    without the end-to-end tests;
  --glue: the page's glue (web/*.js), against the browser checks in
    Chromium, which must first pass on the glue as it is; that run records
    what part of the page's script each check reaches, and each mutant runs
    only the checks that reach what it changes.

A mutant is killed when a test fails, survives when every test passes, and
is skipped when it does not build.

    scripts/mutation_test.py [--glue] [--jobs N] [--only FILE] [--match RE]
                             [--list] [--shuffle] [--resume]

Prints one line per surviving mutant and a summary; the full record, with
each mutant's seconds, is in build/mutation/report.txt (report-glue.txt for
the glue). The browser checks stop at the first that fails. Each worker builds
in its own copy of the tree under build/mutation, so the work tree is never
touched; temporary files go to build/mutation/tmp, and the browsers' to a
folder of their own under the system's temporary folder. A reordering whose source
text is no longer found stops the run before anything is built, naming the
file and the text, so that no site is silently left out.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
WORK = ROOT / "build" / "mutation"


def cmake_lists(path):
    """Returns the lists that path's plain set() commands name: name to the
    list of its words."""
    text = re.sub(r"#.*", "", path.read_text())
    return {m.group(1): m.group(2).split()
            for m in re.finditer(r"set\((\w+)\s+([^)]*)\)", text)}


def desktop_sources():
    """The game's desktop sources as cmake/Sources.cmake lists them, and
    every header under src/."""
    lists = cmake_lists(ROOT / "cmake" / "Sources.cmake")
    cpp = [lists["TUMBRIX_MAIN_SOURCE"], lists["TUMBRIX_CORE_SOURCES"],
           lists["TUMBRIX_SOURCES"], lists["TUMBRIX_DESKTOP_SOURCES"]]
    headers = sorted(p.relative_to(ROOT).as_posix()
                     for p in (ROOT / "src").glob("*.h"))
    return [f for group in cpp for f in group] + headers


SOURCES = desktop_sources()
GLUE = sorted(p.relative_to(ROOT).as_posix() for p in (ROOT / "web").glob("*.js"))

# Operator swaps, applied to one occurrence at a time.
SWAPS = [
    (r"(?<![<>=!])<(?![<=])", "<="), (r"(?<![<>=!-])>(?![>=])", ">="),
    (r"<=", "<"), (r">=", ">"), (r"(?<![<>=!])<(?![<=])", ">"),
    (r"(?<![<>=!-])>(?![>=])", "<"), (r"==", "!="), (r"!=", "=="),
    (r"&&", "||"), (r"\|\|", "&&"),
    (r"(?<=[\w)\]] )\+(?= )", "-"), (r"(?<=[\w)\]] )-(?= )", "+"),
    (r"(?<=[\w)\]] )\*(?= )", "/"), (r"(?<=[\w)\]] )/(?= )", "*"),
    (r"\btrue\b", "false"), (r"\bfalse\b", "true"),
    (r"return -1", "return 0"), (r"return 1;", "return 0;"),
    (r"!\(", "("), (r"if \(!", "if ("),
]

# Hand-made reorderings of single-precision arithmetic, each rounding
# differently from the code for some inputs.
REORDERS = [
    ("src/main.cpp", "p.x() / static_cast<float>(window_width) * table_size",
     "p.x() * table_size / static_cast<float>(window_width)"),
    ("src/main.cpp", "p.y() / static_cast<float>(window_height) * table_size",
     "p.y() * (table_size / static_cast<float>(window_height))"),
    ("src/main.cpp", "start + (win2obj(cur_mouse) - win2obj(mouse_down))",
     "(start + (win2obj(cur_mouse) - point2())) + (vec2() - (win2obj(mouse_down) - point2()))"),
    ("src/main.cpp", "(v * len) * static_cast<float>(vel_f)",
     "(Q - P) * static_cast<float>(vel_f)"),
    ("src/main.cpp", "(v * len) * static_cast<float>(vel_f)",
     "v * (len * static_cast<float>(vel_f))"),
    ("src/ball.cpp", "v.normalized() * static_cast<float>(acc_f)",
     "v * (1 / v.length() * static_cast<float>(acc_f))"),
    ("src/ball.cpp", "v.normalized() * static_cast<float>(acc_f)",
     "v * static_cast<float>(acc_f / v.length())"),
    ("src/ball.cpp", "(energy / 2) * r.normalized()", "r * (energy / 2 / r.length())"),
    ("src/ball.cpp", "(energy / 2) * u.normalized()", "u * (energy / 2 / u.length())"),
    ("src/ball.cpp", "const vec2 d(v.x() * time_h,",
     "const vec2 d(_v.x() * time_h + _a.x() * time_h * time_h,"),
    ("src/ball.cpp", "_pos.x() + _r * std::cos(theta)",
     "_pos.x() + static_cast<float>(_r * std::cos(theta))"),
    ("src/ball.cpp", "i * PI / 180", "i * (PI / 180)"),
    ("src/ball.cpp", "span(_t, t)", "static_cast<float>(t) - static_cast<float>(_t)"),
    ("src/geom2.h", "(dot + dot) * n - v", "(n * dot - v) + n * dot"),
    ("src/geom2.h", "(dot + dot) * n - v", "(2.0f * dot) * n - v"),
    ("src/geom2.h", "return *this / len;", "return vec2(_v[0] / len, _v[1] / len);"),
    ("src/geom2.h", "const float r = 1.0f / f;\n    return *this * r;",
     "return vec2(_v[0] / f, _v[1] / f);"),
    ("src/geom2.h", "(a - b).dot(bc) / bc.length()", "(a - b).dot(bc) * (1.0f / bc.length())"),
    ("src/geom2.h", "static_cast<float>(std::sqrt(static_cast<double>(sum)))",
     "std::sqrt(sum)"),
    ("src/geom2.h", "return *this + v * -1.0f;", "return vec2(_v[0] - v._v[0], _v[1] - v._v[1]);"),
]

NUMBER = re.compile(r"(?<![\w.])(\d+\.?\d*(?:e-?\d+)?f?)(?![\w.])")


def code_lines(text):
    """Yields (index, line) of lines that hold code, not comments (a line
    that goes on a block comment starts with "* "; one that starts with
    "*x" dereferences)."""
    for i, line in enumerate(text.splitlines(keepends=True)):
        s = line.strip()
        if not s or s == "*" or s.startswith(("//", "#", "/*", "* ", "*/")):
            continue
        yield i, line


def statements(lines):
    """Yields the simple statements of a file as (first, last) line indexes:
    a code line that opens no block, and the lines after it, each indented
    deeper, up to the one that ends with a semicolon."""
    code = dict(code_lines("".join(lines)))
    i = 0
    while i < len(lines):
        if i not in code or code[i].strip().startswith(("}", "{", "case ")):
            i += 1
            continue
        indent = len(lines[i]) - len(lines[i].lstrip())
        j = i
        while (j < len(lines) and j in code
               and not code[j].split("//")[0].rstrip().endswith(";")
               and (j == i or len(lines[j]) - len(lines[j].lstrip()) > indent)):
            j += 1
        text = "".join(lines[i:j + 1]).split("//")[0]
        if (j < len(lines) and j in code and "{" not in text and "}" not in text
                and (j == i or len(lines[j]) - len(lines[j].lstrip()) > indent)):
            yield i, j
            i = j + 1
        else:
            i += 1


# Lines that declare, whose deletion leaves a program that does not build
# or a name unbound (lines that close a block are left alone too).
DECLARATIONS = ("return", "const ", "float ", "int ", "bool ", "vec2 ",
                "point2 ", "using ", "char ", "XClassHint ", "var ", "let ",
                "function")


def mutants(sources):
    for rel in sources:
        text = (ROOT / rel).read_text()
        lines = text.splitlines(keepends=True)
        for i, line in code_lines(text):
            code = line.split("//")[0]
            for pattern, repl in SWAPS:
                for m in re.finditer(pattern, code):
                    new = line[:m.start()] + repl + line[m.end():]
                    yield rel, i + 1, f"{m.group(0)!r} -> {repl!r}", \
                        "".join(lines[:i] + [new] + lines[i + 1:])
            for m in NUMBER.finditer(code):
                old = m.group(1)
                value = old.rstrip("f")
                bumped = str(float(value) + 1) if "." in value or "e" in value \
                    else str(int(value) + 1)
                new = line[:m.start()] + bumped + ("f" if old.endswith("f") else "") \
                    + line[m.end():]
                yield rel, i + 1, f"{old} -> {bumped}", \
                    "".join(lines[:i] + [new] + lines[i + 1:])
            if code.rstrip().endswith(";") and not code.lstrip().startswith(
                    DECLARATIONS + ("}", ")")):
                yield rel, i + 1, "statement deleted", \
                    "".join(lines[:i] + lines[i + 1:])
        found = list(statements(lines))
        for (a, b), (c, d) in zip(found, found[1:]):
            same_indent = (len(lines[a]) - len(lines[a].lstrip())
                           == len(lines[c]) - len(lines[c].lstrip()))
            if c == b + 1 and same_indent:
                yield rel, a + 1, f"statements swapped with line {c + 1}", \
                    "".join(lines[:a] + lines[c:d + 1] + lines[a:b + 1]
                            + lines[d + 1:])
    for rel, old, new in REORDERS:
        if rel not in sources:
            continue
        text = (ROOT / rel).read_text()
        line = text[:text.index(old)].count("\n") + 1
        yield rel, line, f"reorder: {new}", text.replace(old, new, 1)


def missing_reorders(sources):
    """Returns the reorderings in sources whose source text is not in their
    file."""
    return [(rel, old) for rel, old, _ in REORDERS
            if rel in sources and old not in (ROOT / rel).read_text()]


def sync(src, dst, linked=()):
    """Makes dst hold what src holds, with each file's mode. A file is
    written only when its content differs, and then with a new time stamp,
    so the build sees exactly what changed: copying time stamps along would
    hide a source that changed since an earlier run behind the newer objects
    built from it. npm's packages are left out; a folder of src named in
    linked becomes a symbolic link to it instead of a copy."""
    if src in linked:
        if not dst.is_symlink():
            if dst.exists():
                shutil.rmtree(dst)
            dst.symlink_to(src)
    elif src.is_dir():
        dst.mkdir(parents=True, exist_ok=True)
        names = {p.name for p in src.iterdir()} - {"node_modules"}
        for old in dst.iterdir():
            if old.name not in names:
                shutil.rmtree(old) if old.is_dir() and not old.is_symlink() \
                    else old.unlink()
        for name in sorted(names):
            sync(src / name, dst / name, linked)
    else:
        if not dst.exists() or dst.read_bytes() != src.read_bytes():
            dst.write_bytes(src.read_bytes())
        shutil.copymode(src, dst)


class Game:
    """The game's sources, against the unit tests and the soak."""
    name = "game"
    sources = SOURCES
    report = WORK / "report.txt"

    @staticmethod
    def prepare(worker):
        """Gives the worker a copy of the sources as they are now; its build
        folder is kept from an earlier run, so that only what changed is
        rebuilt."""
        tree = WORK / f"tree{worker}"
        tree.mkdir(parents=True, exist_ok=True)
        for part in ["CMakeLists.txt", "src", "tests", "cmake", "data"]:
            sync(ROOT / part, tree / part)
        if not (tree / "build").exists():
            subprocess.run(
                ["cmake", "-S", str(tree), "-B", str(tree / "build"),
                 "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DTUMBRIX_E2E=OFF",
                 "-DTUMBRIX_GAME=OFF",
                 "-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF"],
                check=True, capture_output=True)
        return tree

    @classmethod
    def baseline(cls, tree):
        """The tests on the tree as it is: what failed, or None."""
        return cls.test(tree, None)[0]

    @staticmethod
    def test(tree, rel):
        """Returns None when the tests pass on the tree as it is, else what
        failed first, and a note; raises Unbuilt when it does not build."""
        failed = Game.run_tests(tree)
        return failed, ""

    @staticmethod
    def run_tests(tree):
        build = tree / "build"
        rc, out = run(["cmake", "--build", ".", "--target", "core_tests",
                       "unit_tests", "soak", "--parallel", "3"], build, 600)
        if rc != 0:
            raise Unbuilt(out)
        for tests in ["./core_tests", "./unit_tests"]:
            rc, out = run([tests, "--gtest_brief=1"], build, 120)
            if rc != 0 or "ran to the end, all passed" not in out:
                failed = re.findall(r"\[  FAILED  \] (\S+)", out)
                return "unit: " + (", ".join(sorted(set(failed))[:3])
                                   or out[-200:])
        rc, out = run(["./soak"], build, 300)
        if rc != 0 or "0 failed" not in out:
            return "soak"
        return None


class Glue:
    """The page's glue, against the browser checks in Chromium. The worker's
    copy links the browser tests' folder instead of copying it, so that they
    find their npm packages where the tree keeps them (its build/web/npm).
    The whole web build is built: the site's service worker and the native
    trace, which the checks hold the page's shots to, with the page.

    What each check reaches is recorded once, on the glue as it is (the
    parts of the page's script its pages ran, V8's coverage); a mutant of
    page.js or platform.js, which the build makes into the page's script,
    is then run against the checks that ran the part of that script the
    mutant changes, and a mutant of sw.js against every check, as is one
    whose change no check's coverage holds (a page's coverage ends where it
    goes to another address: what runs just before a new game leaves none).
    A mutant that builds the same script is not run: nothing can tell it
    apart."""
    name = "glue"
    sources = GLUE
    report = WORK / "report-glue.txt"
    # The page's script as the glue builds it, and each check's name with
    # the spans of that script its pages ran.
    script = None
    reached = []
    # How many mutants each file's checks have caught so far: the files
    # that catch most run first.
    kills = {}

    @staticmethod
    def prepare(worker):
        tree = WORK / f"glue{worker}"
        tree.mkdir(parents=True, exist_ok=True)
        for part in ["CMakeLists.txt", "CMakePresets.json", "src", "tests",
                     "cmake", "data", "web"]:
            sync(ROOT / part, tree / part, linked={ROOT / "tests/e2e/web"})
        if not (tree / "build" / "web").exists():
            subprocess.run(["cmake", "--preset", "web"], cwd=tree, check=True,
                           capture_output=True)
        return tree

    @classmethod
    def checks(cls, tree, names=None, env=None):
        """Runs the browser checks named (every one when None) in Chromium,
        stopping at the first that fails; returns what failed, or None."""
        web = tree / "build" / "web"
        picked = {}
        if names is not None:
            picked["WEB_TESTS"] = "^(" + "|".join(
                re.escape(n) for n in names) + ")$"
            files = sorted({r["file"] for r in cls.reached
                            if r["name"] in names},
                           key=lambda f: (-cls.kills.get(f, 0), f))
            picked["TUMBRIX_WEB_FILES"] = " ".join(files)
        rc, out = run(["node", str(ROOT / "tests/e2e/web/run_checks.mjs"),
                       str(web / "site"), str(web / "web" / "trace-native"),
                       "chromium"], tree, 1200,
                      {"WEB_STOP_AT_FAILURE": "1", "TUMBRIX_WEB_JOBS": "2",
                       "DISPLAY": ":77", **picked, **(env or {})})
        if rc != 0:
            failed = re.findall(r"^FAIL (.*)", out, re.M)
            for r in cls.reached:
                if failed and failed[0].startswith(r["name"] + ": "):
                    cls.kills[r["file"]] = cls.kills.get(r["file"], 0) + 1
                    break
            return "browser: " + ("; ".join(f[:300] for f in failed[:3])
                                  or out[-200:])
        return None

    @classmethod
    def baseline(cls, tree):
        """Runs every check on the glue as it is, recording what each
        reaches; returns what failed, or None."""
        build(tree)
        folder = WORK / "coverage"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        failed = cls.checks(tree, env={"TUMBRIX_COVERAGE": str(folder)})
        cls.script = (tree / "build/web/site/tumbrix.js").read_text()
        cls.reached = [json.loads(p.read_text())
                       for p in sorted(folder.glob("*.json"))]
        return failed

    @classmethod
    def test(cls, tree, rel):
        build(tree)
        names = None
        if rel != "web/sw.js":
            script = (tree / "build/web/site/tumbrix.js").read_text()
            if script == cls.script:
                return None, "same script"
            # The span of the original script that the mutant's differs in.
            start = 0
            end = min(len(script), len(cls.script))
            while start < end and script[start] == cls.script[start]:
                start += 1
            tail = 0
            while (tail < end - start
                   and script[-1 - tail] == cls.script[-1 - tail]):
                tail += 1
            stop = max(len(cls.script) - tail, start + 1)
            names = [r["name"] for r in cls.reached
                     if any(s < stop and start < e for s, e in r["ranges"])]
            # What a page runs just before it goes to another address (a new
            # game) leaves no coverage: every check runs then.
            names = names or None
        return cls.checks(tree, names), f"{len(names or cls.reached)} checks"


def build(tree):
    rc, out = run(["cmake", "--build", "--preset", "web", "--parallel", "3"],
                  tree, 600)
    if rc != 0:
        raise Unbuilt(out)


class Unbuilt(Exception):
    """The tree does not build."""


def run(cmd, cwd, timeout, env=None):
    try:
        # A failing test may print the bytes it was given, in any encoding.
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True,
                           errors="replace", timeout=timeout,
                           env={**os.environ, **(env or {})})
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired:
        return -1, "time-out"


def judge(kind, worker, mutant):
    rel, line, what, text = mutant
    tree = kind.prepare(worker)
    start = time.monotonic()
    original = (ROOT / rel).read_text()
    (tree / rel).write_text(text)
    try:
        failed, note = kind.test(tree, rel)
    except Unbuilt:
        return rel, line, what, "does not compile", "", 0
    finally:
        (tree / rel).write_text(original)
    took = time.monotonic() - start
    if failed:
        return rel, line, what, "killed", failed, took
    return rel, line, what, "survived", note, took


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--glue", action="store_true",
                        help="the page's glue (web/*.js), not the game")
    parser.add_argument("--jobs", type=int, default=None,
                        help="workers (default: a third of the cores for the "
                        "game, 3 for the glue)")
    parser.add_argument("--only", metavar="FILE",
                        help="only the mutants of this file")
    parser.add_argument("--match", metavar="RE",
                        help="only the mutants whose FILE:LINE: WHAT matches")
    parser.add_argument("--list", action="store_true",
                        help="list the mutants, run nothing")
    parser.add_argument("--shuffle", action="store_true",
                        help="judge the mutants in a shuffled order (the same "
                        "every run), so that a run cut short is a fair "
                        "sample of every file")
    parser.add_argument("--resume", action="store_true",
                        help="keep the mutants the report already judges "
                        "and judge the rest")
    args = parser.parse_args()
    kind = Glue if args.glue else Game
    jobs = args.jobs or (3 if args.glue else max(1, os.cpu_count() // 3))
    missing = missing_reorders(kind.sources)
    for rel, old in missing:
        print(f"mutation_test: reorder site not found in {rel}: {old!r}",
              file=sys.stderr)
    if missing:
        print(f"mutation_test: {len(missing)} reorder sites no longer match "
              "the sources; update REORDERS", file=sys.stderr)
        return 1
    todo = [m for m in mutants(kind.sources)
            if (not args.only or m[0] == args.only)
            and (not args.match or re.search(args.match, f"{m[0]}:{m[1]}: {m[2]}"))]
    if args.shuffle:
        random.Random(0).shuffle(todo)
    if args.list:
        for rel, line, what, _ in todo:
            print(f"{rel}:{line}: {what}")
        return 0
    tmp = WORK / "tmp"
    tmp.mkdir(parents=True, exist_ok=True)
    # What needs a short path (a browser's profile and sockets) goes under
    # the system's temporary folder, whatever the checkout's path.
    short = tempfile.mkdtemp(prefix="tumbrix.")
    os.environ["TUMBRIX_SHORT_TMPDIR"] = short
    os.environ["TMPDIR"] = str(tmp)
    try:
        return mutate(kind, jobs, todo, args.resume)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
        shutil.rmtree(short, ignore_errors=True)


REPORT_LINE = re.compile(
    r"^(killed|survived|does not compile) +([0-9.]+) s  (\S+?):(\d+): (.*?)  (.*)$")


def report_line(r):
    return f"{r[3]:18} {r[5]:6.1f} s  {r[0]}:{r[1]}: {r[2]}  {r[4]}\n"


def judged_before(report):
    """The results a report holds, as judge() gives them."""
    results = []
    if report.exists():
        for line in report.read_text().splitlines():
            m = REPORT_LINE.match(line)
            if m:
                results.append((m[3], int(m[4]), m[5], m[1], m[6],
                                float(m[2])))
    return results


def mutate(kind, jobs, todo, resume=False):
    began = time.monotonic()
    earlier = judged_before(kind.report) if resume else []
    done = {(r[0], r[1], r[2]) for r in earlier}
    todo = [m for m in todo if (m[0], m[1], m[2]) not in done]
    for w in range(jobs):
        kind.prepare(w)
    try:
        failed = kind.baseline(kind.prepare(0))
    except Unbuilt as e:
        failed = f"does not build: {str(e)[-300:]}"
    if failed:
        print(f"mutation_test: the {kind.name}'s tests fail without a "
              f"mutant ({failed})", file=sys.stderr)
        return 1
    results = list(earlier)
    # Each mutant's line as it is judged, so that a run cut short keeps
    # what it judged (--resume goes on from there).
    log = open(kind.report, "w")
    for r in results:
        log.write(report_line(r))
    log.flush()
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        queue = {}
        free = list(range(jobs))
        pending = list(todo)
        while pending or queue:
            while free and pending:
                w = free.pop()
                queue[pool.submit(judge, kind, w, pending.pop(0))] = w
            done, _ = concurrent.futures.wait(
                queue, return_when=concurrent.futures.FIRST_COMPLETED)
            for f in done:
                free.append(queue.pop(f))
                r = f.result()
                results.append(r)
                log.write(report_line(r))
                log.flush()
                if r[3] == "survived":
                    print(f"survived: {r[0]}:{r[1]}: {r[2]}"
                          + (f" ({r[4]})" if r[4] else ""), flush=True)
    log.close()
    results.sort()
    with open(kind.report, "w") as report:
        for r in results:
            report.write(report_line(r))
    counts = {k: sum(1 for r in results if r[3] == k)
              for k in ("killed", "survived", "does not compile")}
    judged = counts["killed"] + counts["survived"]
    same = sum(1 for r in results if r[3] == "survived"
               and r[4] == "same script")
    unrun = f" ({same} build the same script)" if same else ""
    print(f"mutation_test: {len(results)} mutants, {counts['does not compile']} "
          f"do not compile, {counts['killed']} of {judged} killed, "
          f"{counts['survived']} survived{unrun} in "
          f"{(time.monotonic() - began) / 60:.1f} min with {jobs} workers; "
          f"report in {kind.report}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
