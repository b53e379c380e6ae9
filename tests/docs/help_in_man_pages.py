#!/usr/bin/env python3
"""Checks the manual pages (docs/man/PROGRAM.1.scd) against the programs' own --help.

usage: help_in_man_pages.py MAN_DIR PROGRAM...

For each program, and for each command that `PROGRAM --help` lists under "Commands:", the
options of its --help (the usage line and the option list) must each be a term of the page
(an unindented line such as `*--port* _COMn_`), and every option other than --help and
--version must be on the program's (or the command's) SYNOPSIS line. Each command must be a
term of the page and have a SYNOPSIS line. Every option term of the page must be one that
some --help prints, so a page does not keep an option that is gone.
"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][A-Za-z0-9-]*)")
COMMON = {"-h", "--help", "--version"}


def run_help(argv):
    env = dict(os.environ)
    # tessaro's --help needs no display; keep Qt from looking for one all the same.
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    done = subprocess.run(argv + ["--help"], capture_output=True, text=True, timeout=30,
                          env=env)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(argv)} --help exited with {done.returncode}:\n"
                         f"{done.stderr}")
    if not done.stdout.strip():
        raise SystemExit(f"{' '.join(argv)} --help printed nothing")
    return done.stdout


def help_options(text):
    """The options of a --help text: those of its usage lines and of its option list."""
    lines = text.splitlines()
    found = []
    in_usage = True
    for line in lines:
        if in_usage:
            if not line.strip():
                in_usage = False
                continue
            found += [o for o in OPTION.findall(line) if o.startswith("--")]
            continue
        # An option list entry: indented, and the option comes first ("  -h, --help   ...").
        m = re.match(r"^\s+(-[^\s,]+(?:, -[^\s,]+)*)", line)
        if m:
            found += OPTION.findall(m.group(1))
    seen = []
    for o in found:
        if o not in seen:
            seen.append(o)
    return seen


def help_commands(text):
    """The commands listed under "Commands:" in a --help text."""
    commands = []
    in_list = False
    for line in text.splitlines():
        if line.strip() == "Commands:":
            in_list = True
            continue
        if in_list:
            m = re.match(r"^  ([a-z][a-z0-9-]*)(\s{2,}|$)", line)
            if not m:
                break
            commands.append(m.group(1))
    return commands


class Page:
    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8") as f:
            self.lines = f.read().splitlines()
        self.section = {}
        current = ""
        for line in self.lines:
            if line.startswith("# "):
                current = line[2:].strip()
                continue
            self.section.setdefault(current, []).append(line)

    def terms(self, section=None):
        """The unindented lines that start with a bold word, the terms of definition lists,
        outside the SYNOPSIS (or in one section)."""
        return [l for name, lines in self.section.items()
                if (name == section if section else name != "SYNOPSIS")
                for l in lines if l.startswith("*")]

    def has_term(self, word, section=None):
        bold = f"*{word}*"
        return any(t.startswith(bold) or f", {bold}" in t for t in self.terms(section))

    def synopsis(self, program, command=None):
        start = f"*{program}*" + (f" *{command}*" if command else "")
        return [l for l in self.section.get("SYNOPSIS", []) if l.startswith(start)]

    def option_terms(self):
        words = set()
        for line in self.section.get("OPTIONS", []):
            if line.startswith("*"):
                words.update(re.findall(r"\*(--?[A-Za-z][A-Za-z0-9-]*)\*", line))
        return words


def check(man_dir, program_path, problems):
    program = os.path.basename(program_path)
    page_path = os.path.join(man_dir, f"{program}.1.scd")
    if not os.path.exists(page_path):
        problems.append(f"{program}: no manual page {page_path}")
        return
    page = Page(page_path)
    top = run_help([program_path])
    helps = [(None, top)]
    for command in help_commands(top):
        helps.append((command, run_help([program_path, command])))

    every_option = set()
    for command, text in helps:
        who = f"{program} {command}" if command else program
        options = help_options(text)
        if not options:
            problems.append(f"{who} --help: no options found in:\n{text}")
        every_option.update(options)
        if command:
            if not page.has_term(command, "COMMANDS"):
                problems.append(f"{page_path}: the command '{command}' has no entry "
                                f"(a line '*{command}*' under COMMANDS)")
        synopsis = page.synopsis(program, command)
        if not synopsis and (command or len(options) > len(COMMON & set(options))):
            problems.append(f"{page_path}: no SYNOPSIS line for '{who}'")
        for option in options:
            if not page.has_term(option):
                problems.append(f"{page_path}: '{who} --help' prints {option}, which the "
                                f"page does not describe (a line starting '*{option}*')")
            elif option not in COMMON and synopsis and not any(
                    f"*{option}*" in line for line in synopsis):
                problems.append(f"{page_path}: {option} of '{who}' is not on its SYNOPSIS "
                                f"line")
    for option in sorted(page.option_terms() - every_option):
        problems.append(f"{page_path}: describes {option}, which no --help of {program} "
                        f"prints")


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    man_dir, programs = argv[1], argv[2:]
    problems = []
    for program in programs:
        check(man_dir, program, problems)
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(programs)} programs: every --help option is in its manual page")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
