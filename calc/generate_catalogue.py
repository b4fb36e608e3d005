#!/usr/bin/env python3
"""Turns the ring catalogue's tables (data/catalogue/*.tsv) into the C++
constant tables that calc/catalogue.cpp includes.

Usage: generate_catalogue.py DATA_DIR OUTPUT

Numbers are written as the tables write them, so that the compiler reads each
as the nearest double to the table's decimal: a length of «39.88» mm becomes
the literal 39.88e-3 (m). Any row the program could not read as intended
stops the build with its file and line.
"""

import re
import sys

KINDS = {
    "ferrite": "Ferrite",
    "MPP": "Mpp",
    "sendust (Kool Mu-like)": "Sendust",
    "high flux": "HighFlux",
    "iron powder": "IronPowder",
    "other powder": "OtherPowder",
}
BASES = {"nominal": "Nominal", "bare+coated": "BareCoated", "coated-envelope": "CoatedEnvelope"}
COATINGS = {"", "epoxy", "parylene"}

DECIMAL = re.compile(r"-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?")
MILLIMETRES = re.compile(r"[0-9]+(\.[0-9]+)?")


class DataError(Exception):
    pass


def read_table(path, columns):
    """The rows of a table as dicts, checking its header."""
    with open(path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    header = lines[0].split("\t")
    missing = [c for c in columns if c not in header]
    if missing:
        raise DataError(f"{path}: no column {', '.join(missing)}")
    rows = []
    for number, line in enumerate(lines[1:], start=2):
        fields = line.split("\t")
        if len(fields) != len(header):
            raise DataError(f"{path}:{number}: {len(fields)} fields, the header has {len(header)}")
        row = dict(zip(header, fields))
        row["_where"] = f"{path}:{number}"
        rows.append(row)
    return rows


def c_string(text):
    """A C++ string literal of a UTF-8 text, non-ASCII bytes as octal escapes
    (an octal escape is at most three digits, so a digit after it is safe)."""
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def number(row, column):
    text = row[column]
    if not DECIMAL.fullmatch(text):
        raise DataError(f"{row['_where']}: {column} «{text}» is not a decimal number")
    return text


def metres(row, column):
    """The literal of a length in metres from the table's millimetres."""
    text = row[column]
    if not MILLIMETRES.fullmatch(text):
        raise DataError(f"{row['_where']}: {column} «{text}» is not a length in mm")
    return text + "e-3"


def optional(row, column):
    """(has, literal) of a number the table may leave empty."""
    return ("false", "0") if row[column] == "" else ("true", number(row, column))


def main(data_dir, output):
    materials = read_table(f"{data_dir}/materials.tsv",
                           ["maker", "name", "kind", "mu_i", "bsat_25C_T", "bsat_100C_T", "curie_C",
                            "bias_a", "bias_b", "bias_c"])
    ranges = read_table(f"{data_dir}/loss_ranges.tsv",
                        ["maker", "name", "range", "fmin_Hz", "fmax_Hz", "k", "alpha", "beta",
                         "ct0", "ct1", "ct2"])
    rings = read_table(f"{data_dir}/rings.tsv",
                       ["maker", "part_number", "material", "od_mm", "id_mm", "height_mm",
                        "od_coated_mm", "id_coated_mm", "height_coated_mm", "coating", "dims_basis"])
    wires = read_table(f"{data_dir}/wires.tsv", ["nominal_mm", "g1_max_mm", "g1_nom_mm"])

    out = ["// Generated from data/catalogue/*.tsv by calc/generate_catalogue.py: do not edit.", ""]

    # The loss fits, grouped by material in the order of loss_ranges.tsv.
    fits_of = {}
    out.append("constexpr LossFit kLossFits[] = {")
    for index, r in enumerate(ranges):
        key = (r["maker"], r["name"])
        first, count = fits_of.get(key, (index, 0))
        if first + count != index:
            raise DataError(f"{r['_where']}: the fits of {key} are not together")
        if r["range"] != str(count):
            raise DataError(f"{r['_where']}: range {r['range']}, expected {count}")
        fits_of[key] = (first, count + 1)
        has_min, fmin = optional(r, "fmin_Hz")
        has_max, fmax = optional(r, "fmax_Hz")
        temperature = [r["ct0"], r["ct1"], r["ct2"]]
        if all(temperature):
            has_t, cts = "true", [number(r, c) for c in ("ct0", "ct1", "ct2")]
        elif any(temperature):
            raise DataError(f"{r['_where']}: some of ct0, ct1, ct2 but not all")
        else:
            has_t, cts = "false", ["0", "0", "0"]
        out.append(f"    {{{has_min}, {fmin}, {has_max}, {fmax}, {number(r, 'k')}, {number(r, 'alpha')}, "
                   f"{number(r, 'beta')}, {has_t}, {', '.join(cts)}}},  // {r['maker']} {r['name']} {r['range']}")
    out.append("};")
    out.append("")

    index_of = {}
    out.append("constexpr Material kMaterials[] = {")
    for index, m in enumerate(materials):
        key = (m["maker"], m["name"])
        if key in index_of:
            raise DataError(f"{m['_where']}: {key} twice")
        index_of[key] = index
        if m["kind"] not in KINDS:
            raise DataError(f"{m['_where']}: kind «{m['kind']}»")
        has25, bsat25 = optional(m, "bsat_25C_T")
        bias = [m["bias_a"], m["bias_b"], m["bias_c"]]
        if all(bias):
            has_bias, abc = "true", [number(m, c) for c in ("bias_a", "bias_b", "bias_c")]
        elif any(bias):
            raise DataError(f"{m['_where']}: some of bias_a, bias_b, bias_c but not all")
        else:
            has_bias, abc = "false", ["0", "0", "0"]
        first, count = fits_of.get(key, (None, 0))
        fits = f"kLossFits + {first}" if count else "nullptr"
        out.append(f"    {{{c_string(m['maker'])}, {c_string(m['name'])}, MaterialKind::{KINDS[m['kind']]}, "
                   f"{number(m, 'mu_i')}, {c_string(m['mu_i'])}, {has25}, {bsat25}, {number(m, 'bsat_100C_T')}, "
                   f"{number(m, 'curie_C')}, {has_bias}, {', '.join(abc)}, {fits}, {count}}},")
    out.append("};")
    out.append("")
    for key in fits_of:
        if key not in index_of:
            raise DataError(f"loss_ranges.tsv: fits of {key}, which materials.tsv has not")

    out.append("constexpr Ring kRings[] = {")
    for r in rings:
        key = (r["maker"], r["material"])
        if key not in index_of:
            raise DataError(f"{r['_where']}: no material {key}")
        if r["dims_basis"] not in BASES:
            raise DataError(f"{r['_where']}: dims_basis «{r['dims_basis']}»")
        if r["coating"] not in COATINGS:
            raise DataError(f"{r['_where']}: coating «{r['coating']}»")
        coated = [r["od_coated_mm"], r["id_coated_mm"], r["height_coated_mm"]]
        if all(coated):
            has_coated = "true"
            coated = [metres(r, c) for c in ("od_coated_mm", "id_coated_mm", "height_coated_mm")]
        elif any(coated):
            raise DataError(f"{r['_where']}: some of the coated limits but not all")
        else:
            has_coated, coated = "false", ["0", "0", "0"]
        size = [metres(r, c) for c in ("od_mm", "id_mm", "height_mm")]
        texts = [c_string(r[c]) for c in ("od_mm", "id_mm", "height_mm")]
        out.append(f"    {{{c_string(r['maker'])}, {c_string(r['part_number'])}, kMaterials + {index_of[key]}, "
                   f"{', '.join(size)}, {', '.join(texts)}, {has_coated}, {', '.join(coated)}, "
                   f"{c_string(r['coating'])}, DimsBasis::{BASES[r['dims_basis']]}}},")
    out.append("};")
    out.append("")

    out.append("constexpr Wire kWires[] = {")
    for w in wires:
        overall = [c for c in ("g1_max_mm", "g1_nom_mm") if w[c]]
        if len(overall) != 1:
            raise DataError(f"{w['_where']}: needs one of g1_max_mm, g1_nom_mm")
        out.append(f"    {{{metres(w, 'nominal_mm')}, {metres(w, overall[0])}}},")
    out.append("};")

    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        main(sys.argv[1], sys.argv[2])
    except DataError as e:
        sys.exit(f"generate_catalogue.py: {e}")
