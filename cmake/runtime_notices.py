#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""NOTICES.txt: the notices of what the link put into linepattern.exe.

    runtime_notices.py --map MAP --build DIR --objdump OBJDUMP --output FILE

The linker's map names every object and archive member it linked. Those
of the program's own build (under DIR) are linepattern's; every other
one must belong to a Debian package, whose copyright file gives its
notice. mingw-w64's copyright file is machine-readable: each member's
source file, as its debugging information names it, picks the paragraph
that covers it, and members without one are import tables, covered by
the package's general terms. GCC's is prose: its copyright, the licence
and the list of runtime libraries it covers (those linked), and the
runtime library exception. A file the link takes that no part here
knows ends the build, so that the notices cannot fall behind the link.
"""

import argparse
import os
import re
import subprocess
import sys
import textwrap

from debian.copyright import Copyright

# GCC's runtime files, each with the name its copyright file lists it by.
GCC_LIBRARIES = {
    "crtbegin.o": "libgcc",
    "crtend.o": "libgcc",
    "libgcc.a": "libgcc",
    "libgcc_eh.a": "libgcc",
    "libstdc++.a": "libstdc++-v3",
    "libsupc++.a": "libstdc++-v3",
}
GCC_HEADING = "GCC's runtime libraries (libstdc++, libgcc)"
GPL_TEXT = "https://www.gnu.org/licenses/gpl-3.0.html"

# The parts of mingw-w64, by the folder of their sources, in the order
# NOTICES.txt gives them. Import tables belong to the C run time's part.
MINGW_PARTS = [
    ("mingw-w64-crt/", "The mingw-w64 runtime (start-up code, C library additions)"),
    ("mingw-w64-libraries/winpthreads/", "winpthreads (mingw-w64's POSIX threads)"),
]
IMPORT_TABLES_PART = "mingw-w64-crt/"


def fail(message):
    sys.exit(f"runtime_notices.py: {message}")


def read_map(map_file):
    """The inputs the link took: {path: set of members}, None for an object linked whole."""
    inputs = {}
    members = False
    with open(map_file, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith("Archive member included"):
                members = True
                continue
            if members and re.match(r"(Discarded input sections|Allocating common symbols|Memory Configuration)", line):
                members = False
            match = re.match(r"([^\s(]+)\(([^)]+)\)", line) if members else None
            if match:
                inputs.setdefault(match.group(1), set()).add(match.group(2))
            load = re.match(r"LOAD (\S+\.o(bj)?)$", line.rstrip("\n"))
            if load:
                inputs[load.group(1)] = None
    if not inputs:
        fail(f"{map_file} names nothing linked: not a linker map?")
    return inputs


def owning_packages(paths):
    """{path: Debian package} for each path, by dpkg's database."""
    owners = {}
    for path in paths:
        for candidate in (path, os.path.realpath(path)):
            result = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
            if result.returncode == 0:
                owners[path] = result.stdout.split(":", 1)[0].split(",")[0].strip()
                break
        else:
            fail(f"{path} is linked into linepattern.exe but belongs to no Debian package: its notice is unknown")
    return owners


def package_version(package):
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package],
                          capture_output=True, text=True, check=True).stdout


def copyright_file(package):
    path = os.path.realpath(f"/usr/share/doc/{package}/copyright")
    if not os.path.isfile(path):
        fail(f"the package {package} has no copyright file")
    return path


def objdump(tool, options, path):
    return subprocess.run([tool, *options, path], capture_output=True, text=True, check=True).stdout


def member_blocks(output):
    """objdump's output cut at each member's (or the object's) header."""
    blocks, name = {}, None
    for line in output.splitlines():
        header = re.match(r"(\S+):\s+file format ", line)
        if header:
            name = header.group(1)
            blocks[name] = []
        elif name:
            blocks[name].append(line)
    return blocks


def sources(tool, path, members):
    """{member: its source file as the tree names it, or None for an import table}."""
    dwarf = member_blocks(objdump(tool, ["--dwarf=info", "--dwarf-depth=1"], path))
    headers = member_blocks(objdump(tool, ["-h"], path))
    if members is None:
        members = set(dwarf)
    found = {}
    for member in sorted(members):
        source = None
        for line in dwarf.get(member, []):
            name = re.search(r"DW_AT_name\s*:\s*(?:\([^)]*\):\s*)?(\S.*)$", line)
            if name:
                source = os.path.normpath(name.group(1))
                break
        if source is None:
            if not any(re.search(r"\s\.idata\$\d", line) for line in headers.get(member, [])):
                fail(f"{path}({member}) has no source file named in it and is no import table")
        found[member] = source
    return found


def paragraphs(text):
    return [part.strip("\n") for part in re.split(r"\n\s*\n", text) if part.strip()]


def gcc_notice(copyright_path, names):
    """GCC's notice: its copyright and licence, the runtime libraries linked, the exception."""
    with open(copyright_path, encoding="utf-8") as file:
        text = file.read()
    parts = paragraphs(text)

    def paragraph(start):
        for part in parts:
            if part.startswith(start):
                return part
        fail(f"{copyright_path} has no paragraph that begins \"{start}\"")

    listed = paragraph(" - libgcc")
    items, item = [], None
    for line in listed.splitlines():
        if line.startswith(" - "):
            item = [line]
            items.append(item)
        elif item is not None:
            item.append(line)
    kept = [item for item in items
            if item[0][3:].split()[0].rstrip(".,") in names or item[0].startswith(" - Various config files")]
    if {item[0][3:].split()[0].rstrip(".,") for item in kept} < set(names):
        fail(f"{copyright_path} does not list all of {', '.join(sorted(names))}")
    exception = re.search(r"^GCC RUNTIME LIBRARY EXCEPTION$.*?^requirements of the license of GCC\.$",
                          text, re.MULTILINE | re.DOTALL)
    if not exception:
        fail(f"{copyright_path} holds no GCC Runtime Library Exception")
    return [
        paragraph("GCC is Copyright"),
        paragraph("GCC is free software"),
        paragraph("GCC is distributed in the hope"),
        paragraph("Files that have exception clauses"),
        paragraph("The following runtime libraries are licensed"),
        "\n".join("\n".join(item) for item in kept),
        f"The complete text of the GNU General Public License, version 3, is\nat {GPL_TEXT}",
        exception.group(0),
    ]


def wrapped(label, words):
    return textwrap.fill(", ".join(words), width=72, initial_indent=f"{label}: ",
                         subsequent_indent="  ", break_on_hyphens=False, break_long_words=False)


class Licences:
    """Each licence's text once in the whole file; later uses point back to it."""

    def __init__(self, copyright_text):
        self.copyright = copyright_text
        self.given = set()

    def text(self, license_field):
        name = license_field.synopsis
        if license_field.text:
            return self.once(name, license_field.text)
        texts = []
        for part in re.split(r"\s+(?:and|or)\s+", name):
            standalone = [paragraph.license for paragraph in self.copyright.all_license_paragraphs()
                          if paragraph.license.synopsis == part]
            if not standalone or not standalone[0].text:
                fail(f"no text for the licence {part}")
            texts.append(self.once(part, standalone[0].text))
        return "\n\n".join(texts)

    def once(self, name, text):
        if (name, text) in self.given:
            return f"(The text of {name} is given above.)"
        self.given.add((name, text))
        return text.strip("\n")


def mingw_notices(copyright_path, linked, licences):
    """{part's folder: (its files linked, its notice's paragraphs)} for mingw-w64's sources."""
    copyright_text = licences.copyright
    general = [paragraph for paragraph in copyright_text.all_files_paragraphs() if paragraph.files == ("*",)]
    if not general:
        fail(f"{copyright_path} has no paragraph for all files (Files: *)")
    order = {id(paragraph): index for index, paragraph in enumerate(copyright_text.all_files_paragraphs())}
    by_part = {}
    for path, members in linked:
        for member, source in members.items():
            if source is None:
                part, paragraph, shown = IMPORT_TABLES_PART, general[0], os.path.basename(path)
            else:
                part = next((folder for folder, _ in MINGW_PARTS if source.startswith(folder)), None)
                if part is None:
                    fail(f"{path}({member}) comes from {source}, in no part of mingw-w64 known here")
                paragraph, shown = copyright_text.find_files_paragraph(source), source
                if paragraph is None:
                    fail(f"{copyright_path} covers no file {source}")
            files, covered = by_part.setdefault(part, (set(), {}))
            files.add(os.path.basename(path))
            covered.setdefault(id(paragraph), (paragraph, set(), set()))[1 if source else 2].add(shown)
    notices = {}
    for part, _ in MINGW_PARTS:
        if part not in by_part:
            continue
        files, covered = by_part[part]
        text = []
        for paragraph, shown, tables in sorted(covered.values(), key=lambda entry: order[id(entry[0])]):
            holders = [line.strip() for line in paragraph.copyright.splitlines() if line.strip()]
            shown = sorted(shown)
            if tables:
                shown.append("the import tables of " + ", ".join(sorted(tables)))
            text.append("\n".join([wrapped("Source files", shown),
                                   "Copyright: " + "\n           ".join(holders),
                                   f"Licence: {paragraph.license.synopsis}"]))
            text.append(licences.text(paragraph.license))
        notices[part] = (files, text)
    return notices


def section(heading, files, packages, text):
    versions = ", ".join(f"{package} {package_version(package)}" for package in sorted(packages))
    return "\n\n".join([f"{heading}\n{'-' * len(heading)}",
                        wrapped("Linked in", sorted(files)),
                        textwrap.fill(f"The notices of Debian's packages {versions}.", width=72),
                        *text])


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--map", required=True)
    arguments.add_argument("--build", required=True)
    arguments.add_argument("--objdump", required=True)
    arguments.add_argument("--output", required=True)
    options = arguments.parse_args()

    build = os.path.realpath(options.build)
    linked = {}
    for path, members in read_map(options.map).items():
        absolute = os.path.normpath(os.path.join(build, path))
        if os.path.commonpath([os.path.realpath(absolute), build]) != build:
            linked[absolute] = members
    owners = owning_packages(sorted(linked))

    gcc, mingw = {}, {}
    for path in sorted(linked):
        notice_file = copyright_file(owners[path])
        with open(notice_file, encoding="utf-8") as file:
            machine_readable = file.readline().startswith("Format:")
        if machine_readable:
            mingw.setdefault(notice_file, []).append((path, sources(options.objdump, path, linked[path])))
        elif os.path.basename(path) in GCC_LIBRARIES:
            gcc.setdefault(notice_file, []).append(path)
        else:
            fail(f"{path} is linked into linepattern.exe, and no notice of its is known here")

    sections = []
    for notice_file, paths in gcc.items():
        names = sorted({GCC_LIBRARIES[os.path.basename(path)] for path in paths})
        sections.append(section(GCC_HEADING, {os.path.basename(path) for path in paths},
                                {owners[path] for path in paths}, gcc_notice(notice_file, names)))
    for notice_file, files in mingw.items():
        with open(notice_file, encoding="utf-8") as file:
            licences = Licences(Copyright(file, strict=False))
        notices = mingw_notices(notice_file, files, licences)
        for folder, heading in MINGW_PARTS:
            if folder in notices:
                part_files, text = notices[folder]
                packages = {owners[path] for path, _ in files if os.path.basename(path) in part_files}
                sections.append(section(heading, part_files, packages, text))

    introduction = textwrap.fill(
        "linepattern.exe is linked statically, so that it needs no DLL but "
        "Windows' own: besides linepattern's own code (its licence is "
        "LICENSE.txt) it holds parts of the runtime libraries of the "
        "compiler that built it, GCC and mingw-w64. Their licences ask that "
        "their notices go with the program. Below are the notices of exactly "
        "the parts linked into this linepattern.exe, each once, under the "
        "name of the library it comes from; \"Linked in\" names the files "
        "of the compiler the parts were taken from.", width=72)
    title = "Notices of the libraries linked into linepattern.exe"
    with open(options.output, "w", encoding="utf-8", newline="\n") as output:
        output.write("\n\n\n".join([f"{title}\n{'=' * len(title)}\n\n{introduction}", *sections]) + "\n")


if __name__ == "__main__":
    main()
