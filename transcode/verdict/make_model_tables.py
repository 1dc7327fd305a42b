#!/usr/bin/env python3
"""Writes transcode/verdict/model_tables.h, the tables of the verdict's
model of Russian text, from a corpus of Russian text that Debian ships.

    python3 transcode/verdict/make_model_tables.py            # the default corpus
    python3 transcode/verdict/make_model_tables.py --check    # the header is current

The default corpus is the Russian sayings of the package fortunes-ru, the
Debian FAQ in Russian (debian-faq-ru) and the New Maintainers' Guide in
Russian (maint-guide-ru): `apt-get install fortunes-ru debian-faq-ru
maint-guide-ru`. The measurement (bench/check_corpus.py) uses other texts,
which the model never saw. Only the Python standard library is needed.

The model reads a text as a chain of symbols: the 32 letters of the
alphabet (Yo counted as Ye, since texts write either), each with its case,
and a few classes of everything else (space, line end, digit, Latin letter,
punctuation, box drawing, blocks, the signs of printed Russian, other signs
of the code pages, other characters). Its tables, all costs in sixteenths
of a bit (-16 log2 p):

- the cost of each symbol after each symbol (letters without case), learned
  from the corpus with add-half smoothing;
- the cost of each letter's case after each symbol and case, and in a text
  in capitals (a reading's letter case costs the cheaper of the two);
- the cost of each character within its class, learned likewise;
- for box drawing after box drawing, the cost of the pair by whether the
  two join: the right arm of the first meets the left arm of the second,
  from the characters' Unicode names. Drawn frames and tables join; the
  same bytes read from letters mostly do not.
- a symbol for a byte of no code page at all (noise), whose costs are those
  of any character above ASCII, so that a text that reads as no text is
  cheaper as noise than as Russian.

The corpus has no box drawing, so every twentieth text is drawn into a
frame first (the shapes of DOS letters and forms: double or single lines,
a separator row, a row of shades), which teaches where box drawing stands
beside text; which box character follows which is the joining rule's.
"""

import argparse
import gzip
import html
import math
import random
import re
import subprocess
import sys
import unicodedata
from pathlib import Path

HEADER = Path(__file__).with_name("model_tables.h")
CORPUS_PACKAGES = ["fortunes-ru", "debian-faq-ru", "maint-guide-ru"]

# The single-byte code pages whose readings the model scores (Python's
# codec names). The tool's own two come first.
CODE_PAGES = [
    ("Cp866", "cp866"),
    ("Cp1251", "cp1251"),
    ("Koi8R", "koi8_r"),
    ("Iso8859_5", "iso8859_5"),
    ("MacCyrillic", "mac_cyrillic"),
]

ALPHABET = "абвгдежзийклмнопрстуфхцчшщъыьэюя"
# The symbols after the 32 letters.
CLASSES = [
    "kSpace",        # space, tab
    "kLineEnd",      # LF, CR, form feed
    "kDigit",
    "kLatin",        # a Latin letter
    "kPunctuation",  # . , : ; ! ?
    "kAsciiSign",    # the other printable ASCII characters
    "kControl",      # the other control characters
    "kBoxLine",      # box drawing: lines, corners, junctions
    "kBlock",        # blocks and shades
    "kPrintedSign",  # quotes, dashes, ellipsis, No., no-break space, degree
    "kOtherSign",    # the other characters of the code pages
    "kOtherCharacter",  # any other character (UTF-8 only)
    "kNoise",        # a byte of no code page
]
SYMBOLS = len(ALPHABET) + len(CLASSES)
SYMBOL = {name: len(ALPHABET) + i for i, name in enumerate(CLASSES)}
PRINTED_SIGNS = "«»„“”‘’‚—–…№\u00a0°·•"
UNIT = 16  # sixteenths of a bit
MAX_COST = 40 * UNIT
# A character outside every code page and outside the blocks below (a rare
# symbol, a script few texts use, a code point no text uses): about one in
# a million, so that the UTF-8 reading of a short Russian word in 866 or
# 1251 (the 866 bytes of "tip" are U+2A2F) stays dearer than the word.
OTHER_CHARACTER_COST = 20 * UNIT

# The characters outside the code pages that UTF-8 texts of other
# languages are made of, by block: the symbol each reads as and its cost
# within it, in bits. Letters of other alphabets read as Latin letters
# (they form words as Latin ones do), their signs as signs. The costs grow
# as a block's characters are fewer in texts and more in number; the
# blocks that the UTF-8 of short Russian words in 866 reaches (a lower-case
# letter r to ya, then two of A to p: U+x800 to U+xBFF) are dear enough
# that such a word reads better as itself, however common the block.
CODE_POINT_BLOCKS = [
    (0x00A1, 0x00BF, "kOtherSign", 9),      # Latin-1 signs: ordinals, fractions
    (0x00C0, 0x00FF, "kLatin", 6),          # Latin-1 letters (and x, /)
    (0x0100, 0x024F, "kLatin", 8),          # Latin Extended-A and -B
    (0x0250, 0x02FF, "kOtherSign", 12),     # IPA, modifier letters
    (0x0300, 0x036F, "kLatin", 8),          # combining accents
    (0x0370, 0x03FF, "kLatin", 8),          # Greek
    (0x0530, 0x058F, "kLatin", 10),         # Armenian
    (0x0590, 0x05FF, "kLatin", 10),         # Hebrew
    (0x0600, 0x06FF, "kLatin", 10),         # Arabic
    (0x0E00, 0x0E7F, "kLatin", 10),         # Thai
    (0x10A0, 0x10FF, "kLatin", 12),         # Georgian
    (0x1E00, 0x1EFF, "kLatin", 9),          # Latin Extended Additional
    (0x1F00, 0x1FFF, "kLatin", 10),         # Greek Extended
    (0x2000, 0x206F, "kPrintedSign", 8),    # general punctuation
    (0x2070, 0x209F, "kOtherSign", 12),     # superscripts, subscripts
    (0x20A0, 0x20CF, "kOtherSign", 10),     # currency signs
    (0x2100, 0x214F, "kOtherSign", 12),     # letterlike symbols
    (0x2150, 0x218F, "kOtherSign", 12),     # number forms
    (0x2190, 0x21FF, "kOtherSign", 11),     # arrows
    (0x2200, 0x22FF, "kOtherSign", 12),     # mathematical operators
    (0x2300, 0x23FF, "kOtherSign", 13),     # technical signs
    (0x2460, 0x24FF, "kOtherSign", 13),     # enclosed numbers
    (0x25A0, 0x27BF, "kOtherSign", 11),     # shapes, symbols, dingbats
    (0x3000, 0x303F, "kPunctuation", 8),    # CJK punctuation
    (0x3040, 0x30FF, "kLatin", 9),          # hiragana, katakana
    (0x4E00, 0x9FFF, "kLatin", 16),         # CJK ideographs
    (0xAC00, 0xD7A3, "kLatin", 16),         # Hangul syllables
    (0xFE00, 0xFE0F, "kOtherSign", 6),      # variation selectors (emoji)
    (0xFF01, 0xFF60, "kLatin", 10),         # full-width forms
    (0xFFFD, 0xFFFD, "kOtherSign", 12),     # the replacement character
    (0x1F300, 0x1FAFF, "kOtherSign", 11),   # emoji, pictographs
]
NOISE_EMISSION_COST = 7 * UNIT  # one of the 128 upper bytes
FRAME_EVERY = 20
# A text in capitals: a letter in lower case is a rare exception there.
CAPITALS_CASE_COST = (9 * UNIT, 0)


def cost(p):
    return min(MAX_COST, max(0, round(-UNIT * math.log2(p))))


def is_box(ch):
    return 0x2500 <= ord(ch) <= 0x257F


def is_block(ch):
    return 0x2580 <= ord(ch) <= 0x25A0


def symbol_of(ch):
    """The symbol of a character and whether it is an upper-case letter."""
    low = ch.lower()
    if low == "ё":
        low = "е"
    if low in ALPHABET and len(low) == 1:
        return ALPHABET.index(low), ch != ch.lower()
    o = ord(ch)
    if ch in " \t":
        return SYMBOL["kSpace"], False
    if ch in "\n\r\f":
        return SYMBOL["kLineEnd"], False
    if "0" <= ch <= "9":
        return SYMBOL["kDigit"], False
    if ("a" <= ch <= "z") or ("A" <= ch <= "Z"):
        return SYMBOL["kLatin"], False
    if ch in ".,:;!?":
        return SYMBOL["kPunctuation"], False
    if 0x20 < o < 0x7F:
        return SYMBOL["kAsciiSign"], False
    if o < 0x80:
        return SYMBOL["kControl"], False
    if is_box(ch):
        return SYMBOL["kBoxLine"], False
    if is_block(ch):
        return SYMBOL["kBlock"], False
    if ch in PRINTED_SIGNS:
        return SYMBOL["kPrintedSign"], False
    return None, False


def code_page_characters():
    """Every character above ASCII that one of the code pages holds."""
    chars = set()
    for _, codec in CODE_PAGES:
        for b in range(0x80, 0x100):
            try:
                chars.add(bytes([b]).decode(codec))
            except UnicodeDecodeError:
                pass
    return chars


def full_symbol(ch, in_code_pages):
    s, upper = symbol_of(ch)
    if s is None:
        s = SYMBOL["kOtherSign"] if ch in in_code_pages else SYMBOL["kOtherCharacter"]
    return s, upper


# --- the corpus --------------------------------------------------------


def package_files(package):
    try:
        listing = subprocess.run(["dpkg", "-L", package], check=True,
                                 capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        sys.exit(f"make_model_tables.py: install the corpus first: "
                 f"apt-get install {' '.join(CORPUS_PACKAGES)}")
    return sorted(Path(p) for p in listing.splitlines() if Path(p).is_file())


def read_text(path):
    data = path.read_bytes()
    if path.suffix == ".gz":
        data = gzip.decompress(data)
    return data.decode("utf-8", errors="replace")


def fortunes(package):
    texts = []
    for path in package_files(package):
        if "/fortunes/" not in str(path) or path.suffix == ".dat":
            continue
        texts += [t.strip("\n") for t in read_text(path).split("\n%\n")]
    return [t for t in texts if t.strip()]


def documents(package):
    texts = []
    for path in package_files(package):
        if not path.name.endswith((".txt.gz", ".txt")) or "changelog" in path.name:
            continue
        texts += [p for p in re.split(r"\n\s*\n", read_text(path)) if p.strip()]
    return texts


def corpus():
    texts = fortunes("fortunes-ru")
    for package in CORPUS_PACKAGES[1:]:
        texts += documents(package)
    return texts


# --- frames of box drawing ---------------------------------------------

FRAMES = [  # corners, horizontal, vertical, separator ends and line
    ("╔╗╚╝", "═", "║", "╟╢", "─"),
    ("┌┐└┘", "─", "│", "├┤", "─"),
    ("╓╖╙╜", "─", "║", "╟╢", "─"),
    ("╒╕╘╛", "═", "│", "╞╡", "═"),
    ("╔╗╚╝", "═", "║", "╠╣", "═"),
]


def framed(text, rng):
    corners, horizontal, vertical, ends, separator = rng.choice(FRAMES)
    lines = text.splitlines() or [""]
    width = max(len(line) for line in lines) + 2
    out = [corners[0] + horizontal * width + corners[1]]
    for i, line in enumerate(lines):
        out.append(vertical + " " + line.ljust(width - 2) + " " + vertical)
        if i == 0 and len(lines) > 2 and rng.random() < 0.5:
            out.append(ends[0] + separator * width + ends[1])
    if rng.random() < 0.3:
        shade = "░▒▓█"[: rng.randint(1, 4)]
        out.append(vertical + shade * (width // len(shade)) + " " * (width % len(shade)) + vertical)
    out.append(corners[2] + horizontal * width + corners[3])
    return "\n".join(out)


# --- box drawing: which characters join --------------------------------


def arms(ch):
    """The weight of the left and right arms of a box character: 0 none,
    1 light, 2 heavy, 3 double."""
    name = unicodedata.name(ch, "")
    if not name.startswith("BOX DRAWINGS"):
        return None
    words = name[len("BOX DRAWINGS "):].split()
    weight = {"LIGHT": 1, "HEAVY": 2, "DOUBLE": 3, "SINGLE": 1}
    left = right = 0
    # "DOUBLE DOWN AND HORIZONTAL", "DOWN SINGLE AND LEFT DOUBLE",
    # "LIGHT HORIZONTAL", "DOUBLE UP AND RIGHT", ...
    current = None
    parts = []
    for w in words:
        if w in weight:
            current = weight[w]
            if parts and parts[-1][1] is None:
                parts[-1] = (parts[-1][0], current)
        elif w in ("UP", "DOWN", "LEFT", "RIGHT", "HORIZONTAL", "VERTICAL"):
            parts.append((w, None))
        elif w == "AND":
            current = None
    default = next((weight[w] for w in words if w in weight), 1)
    for direction, w in parts:
        w = w or default
        if direction in ("LEFT", "HORIZONTAL"):
            left = w
        if direction in ("RIGHT", "HORIZONTAL"):
            right = w
    return left, right


def box_pair_costs(box_chars):
    """The cost of each box character after each: a pair that joins (the
    arm between them the same on both sides, or absent on both) takes all
    but a fiftieth of the chance: six tenths for a line that goes on, the
    rest shared among the others that join."""
    table = []
    for a in box_chars:
        ra = arms(a)[1] if arms(a) else 0
        joins = [arms(b) is not None and arms(b)[0] == ra or
                 (arms(b) is None and ra == 0) for b in box_chars]
        n_join = sum(joins)
        n_other = len(box_chars) - n_join
        row = []
        for b, j in zip(box_chars, joins):
            if a == b and ra != 0:
                row.append(cost(0.6))  # a line goes on
            elif j:
                row.append(cost(0.38 / max(1, n_join - 1)))
            else:
                row.append(cost(0.02 / max(1, n_other)))
        table.append(row)
    return table


# --- counting ----------------------------------------------------------


def learn(texts, in_code_pages):
    rng = random.Random(866)
    pair = [[0.0] * SYMBOLS for _ in range(SYMBOLS)]
    # case context: the previous symbol, or for a letter SYMBOLS (lower
    # case) or SYMBOLS + 1 (upper case); value: [lower, upper]
    case = [[0.0, 0.0] for _ in range(SYMBOLS + 2)]
    char_count = {}
    for i, text in enumerate(texts):
        if i % FRAME_EVERY == 0:
            text = framed(text, rng)
        if i % 2 == 1:
            text = text.replace("\n", "\r\n")
        previous = SYMBOL["kLineEnd"]
        previous_case = SYMBOL["kLineEnd"]
        for ch in text + "\n":
            s, upper = full_symbol(ch, in_code_pages)
            pair[previous][s] += 1
            char_count[ch] = char_count.get(ch, 0) + 1
            if s < len(ALPHABET):
                case[previous_case][1 if upper else 0] += 1
                previous_case = SYMBOLS + (1 if upper else 0)
            else:
                previous_case = s
            previous = s
    return pair, case, char_count


def transition_costs(pair):
    noise = SYMBOL["kNoise"]
    high = [s for s in range(SYMBOLS)
            if s < len(ALPHABET) or s >= SYMBOL["kBoxLine"]]
    unigram = [sum(pair[a][b] for a in range(SYMBOLS)) + 0.5 for b in range(SYMBOLS)]
    total_unigram = sum(unigram)
    table = []
    probabilities = []
    for a in range(SYMBOLS):
        row = [pair[a][b] + 0.5 for b in range(SYMBOLS)]
        row[noise] = 0
        total = sum(row)
        p = [x / total for x in row]
        probabilities.append(p)
    for a in range(SYMBOLS):
        p = list(probabilities[a])
        if a == noise:
            p = [u / total_unigram for u in unigram]
        # noise after a symbol is as likely as anything above ASCII there
        p[noise] = sum(p[s] for s in high if s != noise)
        table.append([cost(x) for x in p])
    return table


def case_costs(case):
    table = []
    for lower, upper in case:
        total = lower + upper + 1.0
        table.append([cost((lower + 0.5) / total), cost((upper + 0.5) / total)])
    return table


def emission_costs(char_count, in_code_pages):
    """The cost of each character within its class (letters: none)."""
    members = {}
    for ch in in_code_pages | set(PRINTED_SIGNS):
        s, _ = full_symbol(ch, in_code_pages)
        members.setdefault(s, set()).add(ch)
    for o in range(0x80):
        members.setdefault(full_symbol(chr(o), in_code_pages)[0], set()).add(chr(o))
    costs = {}
    for s, chars in members.items():
        if s < len(ALPHABET):
            for ch in chars:
                costs[ch] = 0
            continue
        if s in (SYMBOL["kBoxLine"], SYMBOL["kBlock"]):
            for ch in chars:
                costs[ch] = cost(1.0 / len(chars))
            continue
        total = sum(char_count.get(ch, 0) + 0.5 for ch in chars)
        for ch in chars:
            costs[ch] = cost((char_count.get(ch, 0) + 0.5) / total)
    return costs


# --- writing the header ------------------------------------------------


def c_array(values, per_line=12, indent="    "):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def header_text(texts):
    in_code_pages = code_page_characters()
    pair, case, char_count = learn(texts, in_code_pages)
    transitions = transition_costs(pair)
    cases = case_costs(case)
    emissions = emission_costs(char_count, in_code_pages)
    box_chars = sorted({bytes([b]).decode("cp866") for b in range(0xB0, 0xE0)
                        if is_box(bytes([b]).decode("cp866"))}, key=ord)
    box_index = {ch: i for i, ch in enumerate(box_chars)}
    box_pairs = box_pair_costs(box_chars)

    def reading(ch):
        s, upper = full_symbol(ch, in_code_pages)
        e = emissions.get(ch, OTHER_CHARACTER_COST)
        return "{%d, %d, %d, %d}" % (s, 1 if upper else 0, e, box_index.get(ch, 255))

    out = []
    out.append("// Generated by transcode/verdict/make_model_tables.py from the Russian")
    out.append("// texts of the Debian packages %s;" % ", ".join(CORPUS_PACKAGES))
    out.append("// %d texts. Do not edit: run the script." % len(texts))
    out.append("#ifndef TROVEL_TRANSCODE_VERDICT_MODEL_TABLES_H_")
    out.append("#define TROVEL_TRANSCODE_VERDICT_MODEL_TABLES_H_")
    out.append("")
    out.append("#include <cstdint>")
    out.append("")
    out.append("namespace trovel::model {")
    out.append("")
    out.append("// clang-format off")
    out.append("// The symbols: the letters a to ya (0 to 31), then the classes.")
    out.append("inline constexpr int kLetters = %d;" % len(ALPHABET))
    for name in CLASSES:
        out.append("inline constexpr int %s = %d;" % (name, SYMBOL[name]))
    out.append("inline constexpr int kSymbols = %d;" % SYMBOLS)
    out.append("inline constexpr int kBoxCharacters = %d;" % len(box_chars))
    out.append("inline constexpr std::uint8_t kNoBoxCharacter = 255;")
    out.append("")
    out.append("// What a character is to the model: its symbol, whether it is a letter in")
    out.append("// upper case, its cost within its class, and its place among the box")
    out.append("// characters (kNoBoxCharacter for any other).")
    out.append("struct Reading {")
    out.append("  std::uint8_t symbol;")
    out.append("  std::uint8_t upper;")
    out.append("  std::uint16_t cost;")
    out.append("  std::uint8_t box;")
    out.append("};")
    out.append("")
    out.append("struct CodePointReading {")
    out.append("  std::uint32_t code_point;")
    out.append("  Reading reading;")
    out.append("};")
    out.append("")
    out.append("inline constexpr int kCostUnitsPerBit = %d;" % UNIT)
    out.append("// No cost in the tables is higher.")
    out.append("inline constexpr std::uint16_t kMaxCost = %d;" % MAX_COST)
    out.append("inline constexpr std::uint16_t kOtherCharacterCost = %d;" % OTHER_CHARACTER_COST)
    out.append("inline constexpr std::uint16_t kNoiseCost = %d;" % NOISE_EMISSION_COST)
    out.append("")
    out.append("// The cost of each symbol (column) after each symbol (row).")
    out.append("inline constexpr std::uint16_t kTransitionCost[kSymbols][kSymbols] = {")
    for row in transitions:
        out.append("  {")
        out.append(c_array(row, 16))
        out.append("  },")
    out.append("};")
    out.append("")
    out.append("// The cost of a letter in lower case and in upper case after each")
    out.append("// symbol, or after a letter in lower case (kAfterLower) or in upper")
    out.append("// case (kAfterUpper).")
    out.append("inline constexpr int kAfterLower = kSymbols;")
    out.append("inline constexpr int kAfterUpper = kSymbols + 1;")
    out.append("inline constexpr std::uint16_t kCaseCost[kSymbols + 2][2] = {")
    for lower, upper in cases:
        out.append("    {%d, %d}," % (lower, upper))
    out.append("};")
    out.append("// The same in a text in capitals, as headings and telegrams are written.")
    out.append("inline constexpr std::uint16_t kCapitalsCaseCost[2] = {%d, %d};"
               % CAPITALS_CASE_COST)
    out.append("")
    out.append("// The cost of each box character (column) after each (row), in the")
    out.append("// order of their code points.")
    out.append("inline constexpr std::uint16_t kBoxPairCost[kBoxCharacters][kBoxCharacters] = {")
    for row in box_pairs:
        out.append("  {")
        out.append(c_array(row, 16))
        out.append("  },")
    out.append("};")
    out.append("")
    for name, codec in CODE_PAGES:
        out.append("// Each byte as code page %s reads it." % codec)
        out.append("inline constexpr Reading k%sReading[256] = {" % name)
        entries = []
        for b in range(256):
            try:
                ch = bytes([b]).decode(codec)
            except UnicodeDecodeError:
                entries.append("{%d, 0, %d, 255}" % (SYMBOL["kOtherSign"], cost(1 / 128)))
                continue
            entries.append(reading(ch))
        out.append(c_array(entries, 4))
        out.append("};")
        out.append("")
    unicode_chars = sorted((in_code_pages | set(PRINTED_SIGNS)) -
                           {chr(o) for o in range(0x80)}, key=ord)
    out.append("// Every character above ASCII of those code pages, by code point, for")
    out.append("// the UTF-8 reading; any other character reads as kOtherCharacter.")
    out.append("inline constexpr CodePointReading kCodePointReading[] = {")
    out.append(c_array(["{0x%04X, %s}" % (ord(ch), reading(ch)) for ch in unicode_chars], 3))
    out.append("};")
    out.append("")
    out.append("// The blocks of characters outside those code pages that texts in other")
    out.append("// languages are made of, by code point: each character's reading.")
    out.append("struct CodePointBlock {")
    out.append("  std::uint32_t first;")
    out.append("  std::uint32_t last;")
    out.append("  Reading reading;")
    out.append("};")
    out.append("inline constexpr CodePointBlock kCodePointBlocks[] = {")
    for first, last, symbol, bits in CODE_POINT_BLOCKS:
        out.append("    {0x%04X, 0x%04X, {%d, 0, %d, 255}}," % (first, last, SYMBOL[symbol], bits * UNIT))
    out.append("};")
    out.append("// clang-format on")
    out.append("")
    out.append("}  // namespace trovel::model")
    out.append("")
    out.append("#endif  // TROVEL_TRANSCODE_VERDICT_MODEL_TABLES_H_")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="fail when the header differs from what the corpus gives")
    args = parser.parse_args()
    text = header_text(corpus())
    if args.check:
        if HEADER.read_text() != text:
            sys.exit("make_model_tables.py: model_tables.h is not what the corpus gives")
        return
    HEADER.write_text(text)
    print(f"make_model_tables.py: wrote {HEADER.name}")


if __name__ == "__main__":
    main()
