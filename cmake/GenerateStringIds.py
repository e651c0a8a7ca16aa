#!/usr/bin/env python3
"""Writes the header of named string ids from resources/strings/*.txt.

Each line of a string file is "id<TAB>Enum::kName<TAB>text"; lines starting
with '#' and empty lines are comments. The enums are MessageId (messages
10000..10999; an explanation at id + 1000 repeats the name of its message),
ProgressTextId (texts of the progress window) and StringId (every other text).

Usage: GenerateStringIds.py OUTPUT INPUT...
"""
import re
import sys

ENUMS = {
    "MessageId": "Messages of the message dialog: the short text at the id, the explanation at id + 1000.",
    "ProgressTextId": "Texts of the progress window.",
    "StringId": "Every other text of the string table.",
}
SYMBOL = re.compile(r"^(%s)::(k[A-Z][A-Za-z0-9]*)$" % "|".join(ENUMS))
FIRST_MESSAGE, FIRST_EXPLANATION, END_OF_EXPLANATIONS = 10000, 11000, 12000


def fail(where, text):
    sys.exit("%s: %s" % (where, text))


def read_entries(paths):
    entries = []  # (id, enum, name, where)
    for path in paths:
        with open(path, encoding="utf-8") as file:
            for number, line in enumerate(file, 1):
                line = line.rstrip("\r\n")
                if not line or line.startswith("#"):
                    continue
                where = "%s:%d" % (path, number)
                fields = line.split("\t", 2)
                if len(fields) != 3 or not fields[0].isdigit():
                    fail(where, "expected id<TAB>Enum::kName<TAB>text")
                match = SYMBOL.match(fields[1])
                if not match:
                    fail(where, "'%s' is not one of %s followed by ::kName" % (fields[1], ", ".join(ENUMS)))
                entries.append((int(fields[0]), match.group(1), match.group(2), where))
    return entries


def check(entries):
    seen_ids = {}
    names = {}  # (enum, name) -> id
    explanations = []
    for string_id, enum, name, where in entries:
        if string_id in seen_ids:
            fail(where, "id %d is defined again (first at %s)" % (string_id, seen_ids[string_id]))
        seen_ids[string_id] = where
        if enum == "MessageId" and FIRST_EXPLANATION <= string_id < END_OF_EXPLANATIONS:
            explanations.append((string_id, name, where))
            continue
        if enum == "MessageId" and not FIRST_MESSAGE <= string_id < FIRST_EXPLANATION:
            fail(where, "a message id lies in %d..%d" % (FIRST_MESSAGE, FIRST_EXPLANATION - 1))
        if (enum, name) in names:
            fail(where, "%s::%s names %d already" % (enum, name, names[(enum, name)]))
        names[(enum, name)] = string_id
    for string_id, name, where in explanations:
        if names.get(("MessageId", name)) != string_id - 1000:
            fail(where, "the explanation %d must carry the name of message %d" % (string_id, string_id - 1000))


def header(entries):
    out = ["// Generated from resources/strings/*.txt by cmake/GenerateStringIds.py; do not edit.",
           "#pragma once", "", "namespace lumo {", ""]
    for enum, comment in ENUMS.items():
        members = sorted((i, n) for i, e, n, _ in entries
                         if e == enum and not (enum == "MessageId" and i >= FIRST_EXPLANATION))
        out.append("// %s" % comment)
        out.append("enum class %s : int {" % enum)
        out += ["  %s = %d," % (name, string_id) for string_id, name in members]
        out += ["};", ""]
    out.append("}  // namespace lumo")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    entries = read_entries(sys.argv[2:])
    check(entries)
    text = header(entries)
    try:
        with open(sys.argv[1], encoding="utf-8") as existing:
            if existing.read() == text:
                return
    except OSError:
        pass
    with open(sys.argv[1], "w", encoding="utf-8") as file:
        file.write(text)


if __name__ == "__main__":
    main()
