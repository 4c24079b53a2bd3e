#!/usr/bin/env python3
"""Generates code from the one colour data file, data/palettes/tables.json.

  gen_tables.py cpp TABLES OUT   the C++ source of the built-in tables
  gen_tables.py js TABLES OUT    the page's palettes script
"""
import json
import sys


def c_string(text):
    # Escape every non-ASCII byte so the generated source does not depend on the compiler's charset.
    out = []
    for byte in text.encode("utf-8"):
        if 32 <= byte < 127 and chr(byte) not in '"\\?':
            out.append(chr(byte))
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)  # dicts keep the file's order


def write_cpp(tables, out):
    lines = [
        "// Generated from data/palettes/tables.json; do not edit.",
        '#include "tovel/colour.hpp"',
        "",
        "namespace tovel {",
        "",
        "const std::vector<std::pair<std::string, Palette>>& builtinTables() {",
        "  static const std::vector<std::pair<std::string, Palette>> tables = {",
    ]
    for key, swatches in tables.items():
        lines.append("      {%s, {" % c_string(key))
        for code, hex_ in swatches:
            lines.append("          {%s, %s}," % (c_string(code), c_string(hex_)))
        lines.append("      }},")
    lines += ["  };", "  return tables;", "}", "", "}  // namespace tovel", ""]
    out.write("\n".join(lines))


def write_js(tables, out):
    out.write("// Generated from data/palettes/tables.json; do not edit.\n")
    out.write("var tableData = ")
    json.dump(tables, out, ensure_ascii=False, separators=(",", ":"))
    out.write(";\n")


def main():
    mode, src, dst = sys.argv[1:4]
    tables = load(src)
    with open(dst, "w", encoding="utf-8") as out:
        {"cpp": write_cpp, "js": write_js}[mode](tables, out)


if __name__ == "__main__":
    main()
