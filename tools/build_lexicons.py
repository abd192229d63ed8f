#!/usr/bin/python3
"""Builds assets/lexicons/<lang>.medical.txt and <lang>.common.txt from the seed lists in
tools/lexicons/. Standard library only; the output is deterministic.

    /usr/bin/python3 tools/build_lexicons.py            # writes the five languages
    /usr/bin/python3 tools/build_lexicons.py --check    # fails when the files are stale

Sources (all under tools/lexicons/, written for this project):
  roots.txt               combining roots x suffixes, respelled per language
  drugs.txt               international non-proprietary names (English form), respelled
  <lang>/*.txt            curated terms per language: "terms" files one term per line
                          (several terms may share a line, separated by ";"), "adjectives"
                          files inflected per language, "nouns" files with plurals added
  common/<lang>.txt       everyday words, most frequent first, with their plurals in "s"
                          (fr, en, es); words that are medical terms are left out
"""
import argparse
import pathlib
import re
import sys
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent
SEEDS = ROOT / "lexicons"
ASSETS = ROOT.parent / "assets" / "lexicons"
LANGUAGES = ["fr", "en", "de", "it", "es"]

# How many of the most frequent common words each language keeps. Measured with
# bench/lexicon_bench.cpp (BM_CommonListSize, see assets/lexicons/SOURCES.md): every prefix
# of the lists kept the same true corrections and the whole list avoided the most wrong
# ones, so the whole seed list is kept.
COMMON_SIZE = {"fr": None, "en": None, "de": None, "it": None, "es": None}

# Suffix key -> (fr, en, de, it, es).
SUFFIXES = {
    "itis": ("ite", "itis", "itis", "ite", "itis"),
    "ectomy": ("ectomie", "ectomy", "ektomie", "ectomia", "ectomía"),
    "otomy": ("otomie", "otomy", "otomie", "otomia", "otomía"),
    "ostomy": ("ostomie", "ostomy", "ostomie", "ostomia", "ostomía"),
    "oscopy": ("oscopie", "oscopy", "oskopie", "oscopia", "oscopia"),
    "ography": ("ographie", "ography", "ographie", "ografia", "ografía"),
    "graphy": ("graphie", "graphy", "graphie", "grafia", "grafía"),
    "igraphy": ("igraphie", "igraphy", "igraphie", "igrafia", "igrafía"),
    "cardiography": ("cardiographie", "cardiography", "kardiographie", "cardiografia", "cardiografía"),
    "ogram": ("ogramme", "ogram", "ogramm", "ogramma", "ograma"),
    "ology": ("ologie", "ology", "ologie", "ologia", "ología"),
    "ologist": ("ologue", "ologist", "ologe", "ologo", "ólogo"),
    "atology": ("atologie", "atology", "atologie", "atologia", "atología"),
    "atologist": ("atologue", "atologist", "atologe", "atologo", "atólogo"),
    "atosis": ("atose", "atosis", "atose", "atosi", "atosis"),
    "opathy": ("opathie", "opathy", "opathie", "opatia", "opatía"),
    "oplasty": ("oplastie", "oplasty", "oplastik", "oplastica", "oplastia"),
    "odesis": ("odèse", "odesis", "odese", "odesi", "odesis"),
    "osynthesis": ("osynthèse", "osynthesis", "osynthese", "osintesi", "osíntesis"),
    "algia": ("algie", "algia", "algie", "algia", "algia"),
    "oma": ("ome", "oma", "om", "oma", "oma"),
    "ioma": ("iome", "ioma", "iom", "ioma", "ioma"),
    "angioma": ("angiome", "angioma", "angiom", "angioma", "angioma"),
    "osis": ("ose", "osis", "ose", "osi", "osis"),
    "omegaly": ("omégalie", "omegaly", "omegalie", "omegalia", "omegalia"),
    "orrhagia": ("orragie", "orrhage", "orrhagie", "orragia", "orragia"),
    "orrhea": ("orrhée", "orrhea", "orrhoe", "orrea", "orrea"),
    "iectasis": ("iectasie", "iectasis", "iektasie", "iectasia", "iectasia"),
    "osclerosis": ("osclérose", "osclerosis", "osklerose", "osclerosi", "osclerosis"),
    "angitis": ("angite", "angitis", "angitis", "angite", "angitis"),
    "adenitis": ("adénite", "adenitis", "adenitis", "adenite", "adenitis"),
    "onephritis": ("onéphrite", "onephritis", "onephritis", "onefrite", "onefritis"),
    "onia": ("onie", "onia", "onie", "onia", "onía"),
    "oconus": ("ocône", "oconus", "okonus", "ocono", "ocono"),
    "osynovitis": ("osynovite", "osynovitis", "osynovitis", "osinovite", "osinovitis"),
    "ocalcinosis": ("ocalcinose", "ocalcinosis", "okalzinose", "ocalcinosi", "ocalcinosis"),
    "olisthesis": ("olisthésis", "olisthesis", "olisthesis", "olistesi", "olistesis"),
    "odiscitis": ("odiscite", "odiscitis", "odiszitis", "odiscite", "odiscitis"),
    "osuction": ("osuccion", "osuction", "osuktion", "osuzione", "osucción"),
    "uria": ("urie", "uria", "urie", "uria", "uria"),
    "inuria": ("inurie", "inuria", "inurie", "inuria", "inuria"),
    "osuria": ("osurie", "osuria", "osurie", "osuria", "osuria"),
    "otherapy": ("othérapie", "otherapy", "otherapie", "oterapia", "oterapia"),
    "odeficiency": ("odéficience", "odeficiency", "odefizienz", "odeficienza", "odeficiencia"),
    "ism": ("isme", "ism", "ismus", "ismo", "ismo"),
    "openia": ("opénie", "openia", "openie", "openia", "openia"),
    "ophilia": ("ophilie", "ophilia", "ophilie", "ofilia", "ofilia"),
    "olysis": ("olyse", "olysis", "olyse", "olisi", "olisis"),
    "ocytopenia": ("ocytopénie", "ocytopenia", "ozytopenie", "ocitopenia", "ocitopenia"),
    "ocytosis": ("ocytose", "ocytosis", "ozytose", "ocitosi", "ocitosis"),
    "ophlebitis": ("ophlébite", "ophlebitis", "ophlebitis", "oflebite", "oflebitis"),
    "emia": ("émie", "emia", "ämie", "emia", "emia"),
    "emesis": ("émèse", "emesis", "emesis", "emesi", "emesis"),
    "pnea": ("pnée", "pnea", "pnoe", "pnea", "pnea"),
    "phagia": ("phagie", "phagia", "phagie", "fagia", "fagia"),
    "plasia": ("plasie", "plasia", "plasie", "plasia", "plasia"),
    "rhythmia": ("rythmie", "rhythmia", "rhythmie", "ritmia", "ritmia"),
    "arrhythmia": ("arythmie", "arrhythmia", "arrhythmie", "aritmia", "arritmia"),
    "kinesia": ("kinésie", "kinesia", "kinesie", "cinesia", "cinesia"),
    "arthria": ("arthrie", "arthria", "arthrie", "artria", "artria"),
    "tonia": ("tonie", "tonia", "tonie", "tonia", "tonía"),
    "menorrhea": ("ménorrhée", "menorrhea", "menorrhoe", "menorrea", "menorrea"),
    "tension": ("tension", "tension", "tension", "tensione", "tensión"),
    "trophy": ("trophie", "trophy", "trophie", "trofia", "trofia"),
    "thermia": ("thermie", "thermia", "thermie", "termia", "termia"),
    "thyroidism": ("thyroïdie", "thyroidism", "thyreose", "tiroidismo", "tiroidismo"),
    "cardia": ("cardie", "cardia", "kardie", "cardia", "cardia"),
    "dipsia": ("dipsie", "dipsia", "dipsie", "dipsia", "dipsia"),
    "neuropathy": ("neuropathie", "neuropathy", "neuropathie", "neuropatia", "neuropatía"),
    "arthritis": ("arthrite", "arthritis", "arthritis", "artrite", "artritis"),
    "myositis": ("myosite", "myositis", "myositis", "miosite", "miositis"),
    "orexia": ("orexie", "orexia", "orexie", "oressia", "orexia"),
    "phasia": ("phasie", "phasia", "phasie", "fasia", "fasia"),
    "taxia": ("taxie", "taxia", "taxie", "tassia", "taxia"),
    "iplegia": ("iplégie", "iplegia", "iplegie", "iplegia", "iplejía"),
    "plegia": ("plégie", "plegia", "plegie", "plegia", "plejía"),
    "iparesis": ("iparésie", "iparesis", "iparese", "iparesi", "iparesia"),
    "paresis": ("parésie", "paresis", "parese", "paresi", "paresia"),
    "ianopsia": ("ianopsie", "ianopsia", "ianopsie", "ianopsia", "ianopsia"),
    "ia": ("ie", "ia", "ie", "ia", "ia"),
    "angiography": ("angiographie", "angiography", "angiographie", "angiografia", "angiografía"),
}


def respell_root(root, lang):
    """Latin spelling of a root -> its usual spelling in the language."""
    if lang in ("fr", "en"):
        return root
    if lang == "de":
        s = root.replace("ae", "ä").replace("oe", "ö")
        s = re.sub(r"c(?=[eiyä])", "z", s.replace("ch", "\x01"))
        return s.replace("c", "k").replace("\x01", "ch")
    s = root.replace("ph", "f").replace("th", "t").replace("rh", "r").replace("y", "i")
    s = s.replace("ae", "e").replace("oe", "e").replace("k", "c")
    s = re.sub(r"ch(?=[^ei]|$)", "c", s)
    if lang == "it":
        if s.startswith("h"):
            s = s[1:]
        return s
    s = re.sub(r"([^rlc])\1", r"\1", s)  # Spanish keeps rr, ll and cc only
    if re.match(r"s[bcdfgklmnpqrstvz]", s):
        s = "e" + s
    return s


def noun_case(term, lang):
    return term[:1].upper() + term[1:] if lang == "de" else term


def read_roots():
    entries = []
    for line in (SEEDS / "roots.txt").read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        overrides = {}
        match = re.search(r"\[(.*)\]$", line)
        if match:
            for pair in match.group(1).split():
                lang, value = pair.split("=", 1)
                overrides[lang] = value
            line = line[: match.start()].strip()
        root, suffixes = line.split(":", 1)
        entries.append((root.strip(), suffixes.split(), overrides))
    return entries


def root_terms(lang):
    index = LANGUAGES.index(lang)
    terms = []
    for root, suffixes, overrides in read_roots():
        base = overrides.get(lang, respell_root(root, lang))
        for key in suffixes:
            if key not in SUFFIXES:
                raise SystemExit(f"roots.txt: unknown suffix {key!r}")
            terms.append(noun_case(base + SUFFIXES[key][index], lang))
    return terms


# International non-proprietary names: English ending -> (fr, de, it, es) ending, longest
# first; the first rule whose ending matches applies.
DRUG_ENDINGS = [
    ("profen", "profène", "profen", "profene", "profeno"),
    ("fen", "fène", "fen", "fene", "feno"),
    ("cillin", "cilline", "cillin", "cillina", "cilina"),
    ("oxacin", "oxacine", "oxacin", "oxacina", "oxacino"),
    ("mycin", "mycine", "mycin", "micina", "micina"),
    ("micin", "micine", "micin", "micina", "micina"),
    ("cycline", "cycline", "cyclin", "ciclina", "ciclina"),
    ("statin", "statine", "statin", "statina", "statina"),
    ("dipine", "dipine", "dipin", "dipina", "dipino"),
    ("azole", "azole", "azol", "azolo", "azol"),
    ("amine", "amine", "amin", "amina", "amina"),
    ("ine", "ine", "in", "ina", "ina"),
    ("in", "ine", "in", "ina", "ina"),
    ("one", "one", "on", "one", "ona"),
    ("ide", "ide", "id", "ide", "ida"),
    ("ate", "ate", "at", "ato", "ato"),
    ("olol", "olol", "olol", "ololo", "olol"),
    ("ol", "ol", "ol", "olo", "ol"),
    ("ium", "ium", "ium", "io", "io"),
    ("ane", "ane", "an", "ano", "ano"),
    ("ene", "ène", "en", "ene", "eno"),
    ("il", "il", "il", "il", "il"),
    ("am", "am", "am", "am", "am"),
]


def drug_form(name, lang):
    if lang == "en":
        return name
    index = ["fr", "de", "it", "es"].index(lang) + 1
    for rule in DRUG_ENDINGS:
        if name.endswith(rule[0]):
            name = name[: -len(rule[0])] + rule[index]
            break
    if lang in ("it", "es"):
        name = name.replace("ph", "f").replace("th", "t").replace("y", "i").replace("rh", "r")
        name = re.sub(r"ch(?=[^ei]|$)", "c", name)
        if lang == "it":
            name = name.replace("ct", "tt")
            if name.startswith("h"):
                name = name[1:]
        name = re.sub(r"k(?=[eiy])", "ch", name) if lang == "it" else re.sub(r"k(?=[ei])", "qu", name)
        name = name.replace("k", "c")
        if lang == "es":
            name = re.sub(r"([^rlc])\1", r"\1", name)
            if re.match(r"s[bcdfgklmnpqrstvz]", name):
                name = "e" + name
    if lang == "de":
        name = name[:1].upper() + name[1:]
    return name


def read_drugs(lang):
    terms = []
    for line in (SEEDS / "drugs.txt").read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        parts = line.split()
        name, overrides = parts[0], dict(p.split("=", 1) for p in parts[1:])
        terms.append(overrides.get(lang, drug_form(name, lang)))
    return terms


def split_terms(path):
    terms = []
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0]
        for term in line.split(";"):
            term = " ".join(term.split())
            if term:
                terms.append(term)
    return terms


def plurals(noun, lang):
    """Plural forms of a single-word noun."""
    if " " in noun:
        return []
    lower = noun.lower()
    if lang == "fr":
        if lower.endswith(("s", "x", "z")):
            return []
        if lower.endswith("al") and not lower.endswith(("bal", "val", "cal")):
            return [noun[:-2] + "aux"]
        if lower.endswith(("eau", "au", "eu")):
            return [noun + "x"]
        return [noun + "s"]
    if lang == "en":
        if lower.endswith(("itis", "us", "ss", "ia", "um")):
            return []
        if lower.endswith("sis"):
            return [noun[:-3] + "ses"]
        if re.search(r"[^aeiou]y$", lower):
            return [noun[:-1] + "ies"]
        if lower.endswith(("s", "x", "ch", "sh")):
            return [noun + "es"]
        return [noun + "s"]
    if lang == "de":
        if lower.endswith("itis"):
            return [noun[:-4] + "itiden"]
        if lower.endswith(("ie", "ose", "ung", "e", "ik", "ion")):
            if lower.endswith("e"):
                return [noun + "n"]
            return [noun + "en"]
        if lower.endswith(("om", "ad", "em")):
            return [noun + "e"]
        return []
    if lang == "it":
        if lower.endswith(("osi", "esi", "isi", "iti")) or lower[-1:] not in "aeo":
            return []
        if lower.endswith(("ca", "ga")):
            return [noun[:-1] + "he"]
        if lower.endswith("a"):
            return [noun[:-1] + "e"]
        if lower.endswith("io"):
            return [noun[:-1]]
        return [noun[:-1] + "i"]
    if lang == "es":
        if lower.endswith(("sis", "itis", "s", "x")):
            return []
        if lower[-1:] in "aeiouáéó":
            return [noun + "s"]
        if lower.endswith("z"):
            return [noun[:-1] + "ces"]
        if lower.endswith("ón"):
            return [noun[:-2] + "ones"]
        return [noun + "es"]
    return []


def adjective_forms(adjective, lang):
    """The inflected forms of an adjective, itself included."""
    a = adjective
    if lang == "fr":
        if a.endswith("al"):
            return [a, a + "e", a[:-2] + "aux", a + "es"]
        if a.endswith("if"):
            return [a, a[:-1] + "ve", a + "s", a[:-1] + "ves"]
        if a.endswith("eux"):
            return [a, a[:-1] + "se", a[:-1] + "ses"]
        if a.endswith("e"):
            return [a, a + "s"]
        if a.endswith(("el", "ien")):
            return [a, a + a[-1] + "e", a + "s", a + a[-1] + "es"]
        if a.endswith("er"):
            return [a, a[:-2] + "ère", a + "s", a[:-2] + "ères"]
        return [a, a + "e", a + "s", a + "es"]
    if lang == "en":
        return [a]
    if lang == "de":
        return [a] + [a + e for e in ("e", "en", "er", "es", "em")]
    if lang == "it":
        if a.endswith("o"):
            stem = a[:-1]
            if stem.endswith(("c", "g")) and len(stem) > 3:
                return [a, stem + "a", stem + "i" if stem.endswith("c") else stem + "hi", stem + "he"]
            return [a, stem + "a", stem + "i", stem + "e"]
        if a.endswith("e"):
            return [a, a[:-1] + "i"]
        return [a]
    if lang == "es":
        if a.endswith("o"):
            return [a, a[:-1] + "a", a + "s", a[:-1] + "as"]
        if a.endswith(("e", "a")):
            return [a, a + "s"]
        if a.endswith("z"):
            return [a, a[:-1] + "ces"]
        return [a, a + "es"]
    return [a]


def medical_terms(lang):
    terms = []
    folder = SEEDS / lang
    for path in sorted(folder.glob("*.txt")):
        seeds = split_terms(path)
        if path.stem.startswith("adjectives"):
            for adjective in seeds:
                terms += adjective_forms(adjective, lang)
        elif path.stem.startswith("nouns"):
            for noun in seeds:
                terms += [noun] + plurals(noun, lang)
        else:
            terms += seeds
    generated = root_terms(lang)
    for term in generated:
        terms += [term] + plurals(term, lang)
    terms += read_drugs(lang)
    return terms


def fold(text):
    text = text.lower()
    for a, b in (("æ", "ae"), ("œ", "oe"), ("ß", "ss")):
        text = text.replace(a, b)
    return "".join(c for c in unicodedata.normalize("NFD", text) if unicodedata.category(c) != "Mn")


def common_words(lang, size):
    """The first `size` seed words, each followed by its plural in "s" for fr, en and es."""
    words = []
    seen = set()

    def add(word):
        key = fold(word)
        if key not in seen:
            seen.add(key)
            words.append(word)

    seeds = []
    for line in (SEEDS / "common" / f"{lang}.txt").read_text(encoding="utf-8").splitlines():
        seeds += line.split("#", 1)[0].split()
    for word in seeds:
        if size is not None and len(seen) >= size:
            break
        add(word)
        if lang in ("fr", "en", "es") and len(word) >= 4 and word[-1] not in "sxz" and word.isalpha():
            add(word + "s")
    return words


def build(lang, common_size=None):
    """(medical lines, common lines): duplicates after folding dropped (first kept), common
    words that are medical terms removed."""
    medical = []
    seen = set()
    for term in medical_terms(lang):
        key = fold(term)
        if key not in seen:
            seen.add(key)
            medical.append(term)
    size = COMMON_SIZE[lang] if common_size is None else common_size
    common = [w for w in common_words(lang, size) if fold(w) not in seen]
    return medical, common


def render(lang, kind, lines):
    header = [
        f"# {kind.capitalize()} words of the lexicon correction, language {lang}.",
        "# Generated by tools/build_lexicons.py; edit the seeds in tools/lexicons/ instead.",
        "# One entry per line; text after a tab or '#' is ignored.",
    ]
    return "\n".join(header + lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="fail when the committed files differ")
    args = parser.parse_args()
    stale = []
    for lang in LANGUAGES:
        medical, common = build(lang)
        for kind, lines in (("medical", medical), ("common", common)):
            path = ASSETS / f"{lang}.{kind}.txt"
            text = render(lang, kind, lines)
            if args.check:
                if not path.exists() or path.read_text(encoding="utf-8") != text:
                    stale.append(str(path))
            else:
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
            print(f"{lang}.{kind}.txt: {len(lines)} entries")
    if stale:
        print("stale: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
