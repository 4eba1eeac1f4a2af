#!/usr/bin/env python3
"""Fails when a shared library exports a name that none of its public headers declares, or
does not export a name that its interface requires.

usage: velm_check_exports.py NM LIBRARY [--required FILE] HEADER_DIR...

Every defined dynamic symbol of LIBRARY (nm -D --defined-only, demangled) is reduced to the
name it belongs to: a function or variable, or a member and its class. The name, and the
class of a member, must appear as an identifier in a header under one of the HEADER_DIRs
(searched recursively). Names of the C++ runtime and of the sanitizers are not the
library's own and pass.

FILE lists the names the library must export, one a line ("#" starts a comment): a
function or variable ("VelmTileCreate", "kToolTipHTML") or a member with its class and the
class's template arguments as the demangler writes them ("zRect::Intersection",
"VelmTypeImage<float>::read", "BaseTileSet::BaseTileSet"). A name is exported when some
dynamic symbol carries it, whatever its parameters.
"""
import pathlib
import re
import subprocess
import sys

# Symbols every shared object defines, instrumentation the sanitizers add, and the C++
# runtime's entry points that a library may interpose.
FOREIGN = re.compile(r"^(_init|_fini|_edata|_end|__bss_start|__odr_asan\S*|__asan\S*|__ubsan\S*|__sancov\S*|__cxa_\w+)$")
FOREIGN_SCOPES = ("std", "__gnu_cxx", "__cxxabiv1")
# Qt's own classes and namespaces, whose inline members a library may instantiate.
QT_NAME = re.compile(r"^(Q[A-Z]\w*|Qt\w*)$")
# Members that Q_OBJECT and Q_GADGET declare.
MOC_MEMBERS = {"metaObject", "qt_metacall", "qt_metacast", "staticMetaObject", "qt_static_metacall", "tr"}
PREFIXES = ("vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ", "construction vtable for ",
            "guard variable for ", "non-virtual thunk to ", "virtual thunk to ", "covariant return thunk to ",
            "TLS init function for ", "TLS wrapper function for ", "reference temporary #0 for ")


def strip_brackets(text, opening, closing):
    """Text without the bracketed parts (nested), for template arguments and parameters."""
    out, depth = [], 0
    for ch in text:
        if ch == opening:
            depth += 1
        elif ch == closing and depth:
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def owner_names(symbol):
    """The identifiers a public header has to declare for symbol, or None when it is foreign."""
    name = symbol
    changed = True
    while changed:
        changed = False
        for prefix in PREFIXES:
            if name.startswith(prefix):
                name, changed = name[len(prefix):], True
    if FOREIGN.match(name):
        return None
    # "operator()" and "operator<" would confuse the bracket stripping.
    name = re.sub(r"operator\s*(\(\)|\[\]|<<=?|>>=?|<=>|[<>]=?|->\*?)", "operator", name)
    name = strip_brackets(strip_brackets(name, "(", ")"), "<", ">")
    name = re.sub(r"\[abi:[^\]]*\]", "", name).replace(" const", "").strip()
    name = name.split(" ")[-1]  # a return type of a function template instance
    parts = [p for p in name.split("::") if p]
    if not parts or parts[0] in FOREIGN_SCOPES or QT_NAME.match(parts[0]):
        return None
    last = parts[-1].lstrip("~")
    if last.startswith("operator") or (len(parts) > 1 and last in MOC_MEMBERS):
        last = None
    names = [n for n in (parts[-2] if len(parts) > 1 else None, last) if n]
    return names


def qualified_name(symbol):
    """The symbol's name with its class and template arguments, without parameters, qualifiers
    or return type: "VelmTypeImage<float>::read" for "VelmTypeImage<float>::read(char const*)"."""
    name = re.sub(r"\[abi:[^\]]*\]", "", symbol).strip()
    if any(name.startswith(prefix) for prefix in PREFIXES):
        return name
    name = re.sub(r"(\s+(const|volatile|&&|&))+$", "", name)
    if name.endswith(")"):
        depth = 0
        for index in range(len(name) - 1, -1, -1):
            depth += {")": 1, "(": -1}.get(name[index], 0)
            if depth == 0:
                name = name[:index]
                break
    # A function template instance starts with its return type; the name follows the last
    # blank outside template arguments.
    depth, start = 0, 0
    for index, ch in enumerate(name):
        depth += {"<": 1, ">": -1}.get(ch, 0)
        if ch == " " and depth == 0 and not name[:index].endswith("operator"):
            start = index + 1
    return name[start:]


def required_names(path):
    """The names listed in path, one a line, without comments and blank lines."""
    names = []
    for line in pathlib.Path(path).read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            names.append(line)
    return names


def pasted_names(text):
    """Patterns of the names that the header's macros make by pasting (NAME##Suffix)."""
    patterns = []
    text = text.replace("\\\n", " ")
    for params, body in re.findall(r"#\s*define\s+\w+\(([^)]*)\)(.*)", text):
        params = {p.strip() for p in params.split(",")}
        for pasted in re.findall(r"\w+(?:\s*##\s*\w+)+", body):
            pieces = re.split(r"\s*##\s*", pasted)
            patterns.append("".join(r"\w+" if piece in params else re.escape(piece) for piece in pieces))
    return patterns


def main():
    nm, library, header_dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    required = []
    if header_dirs[:1] == ["--required"]:
        required, header_dirs = required_names(header_dirs[1]), header_dirs[2:]
    identifiers, patterns = set(), []
    for folder in header_dirs:
        for header in pathlib.Path(folder).rglob("*.h"):
            text = header.read_text(errors="replace")
            identifiers.update(re.findall(r"[A-Za-z_]\w*", text))
            patterns.extend(pasted_names(text))
    pasted = re.compile("^(" + "|".join(patterns) + ")$") if patterns else None

    def declared(name):
        return name in identifiers or (pasted is not None and pasted.match(name) is not None)

    listing = subprocess.run([nm, "-D", "--defined-only", "-C", "--format=posix", library],
                             check=True, capture_output=True, text=True).stdout
    undeclared = []
    exported = set()
    count = 0
    for line in listing.splitlines():
        # posix format: "<name> <type> <value> [<size>]"; names may hold spaces.
        entry = re.match(r"^(.*) [A-Za-z] [0-9a-f]+(?: [0-9a-f]+)?\s*$", line)
        symbol = entry.group(1) if entry else line.strip()
        count += 1
        exported.add(qualified_name(symbol))
        names = owner_names(symbol)
        if names is None:
            continue
        if not all(declared(n) for n in names):
            undeclared.append(symbol)
    missing = [name for name in required if name not in exported]
    print(f"{pathlib.Path(library).name}: {count} exported names, {len(undeclared)} undeclared, "
          f"{len(required)} required, {len(missing)} not exported")
    for symbol in sorted(set(undeclared)):
        print(f"  not in a public header: {symbol}")
    for name in missing:
        print(f"  required but not exported: {name}")
    sys.stdout.flush()
    return 1 if undeclared or missing else 0


if __name__ == "__main__":
    sys.exit(main())
