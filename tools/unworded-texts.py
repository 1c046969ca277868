#!/usr/bin/env python3
"""Lists the text ids the client's code uses that have no words in the English language file.

Usage: tools/unworded-texts.py [--language FILE] [--source DIR] [--verbose]

An id counts as used where the code writes it as a number:
  - inside a getText(...) call (both ids of a ternary);
  - as the argument of a parameter whose name says it holds a text id (textId, titleId, tipId,
    messageId, filterId, labelId, captionId, ids, ...), in a call of any function declared so;
  - assigned to, or listed in the initialiser of, a name that says it holds text ids
    (messageId, kRowLabelIds, lengthMessage, ...), and the text-id members of table rows
    (`{48, 2114}` of a struct whose second member is `textId`);
  - returned by a function whose name ends in TextId (`regionTextId`).
Operands of arithmetic (`getText(1532 + day)`) name a range that a reading of the source cannot
bound: the walk of every page with the English file (tests/app/wording) covers those.
Ids listed in src/frame/BlankTexts.cpp are meant to be empty and are left out. The last line is
`<n> used ids without words` (0 is the aim); the exit status is 1 when n is not 0.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

ID_NAME = re.compile(
    r'(?i)^(?:k|m_|s_)?\w*(?:text|title|tip|label|message|caption|header|question|filter)'
    r'(?:id|ids|s)?$|^(?:ids|textIds)$')
ID_PARAM = re.compile(r'(?i)(?:text|title|tip|label|message|caption|header|question|filter)id'
                      r's?$|^ids$')
NUMBER = re.compile(r'(?<![\w.#])(\d{1,4})(?![\w.])')
KEYWORDS = {'if', 'for', 'while', 'switch', 'return', 'sizeof', 'catch', 'getText'}


def strip_code(text):
    """Comments and string literals blanked out, line structure kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def balanced(code, start):
    """The text between the bracket at start and its partner, and the index after it."""
    pairs = {'(': ')', '{': '}', '[': ']'}
    stack = [pairs[code[start]]]
    i = start + 1
    while i < len(code) and stack:
        c = code[i]
        if c in pairs:
            stack.append(pairs[c])
        elif stack and c == stack[-1]:
            stack.pop()
        i += 1
    return code[start + 1:i - 1], i


def split_args(args):
    parts, depth, cur = [], 0, []
    for c in args:
        if c in '({[<' and c != '<':
            depth += 1
        elif c in ')}]':
            depth -= 1
        if c == ',' and depth == 0:
            parts.append(''.join(cur))
            cur = []
        else:
            cur.append(c)
    parts.append(''.join(cur))
    return parts


def first_numbers(expr):
    """The ids an expression names: its numbers, except operands of arithmetic (`1532 + day`
    names a range this reading cannot bound) and comparisons."""
    op = r'[-+*/<>=%&|]'
    return [int(m.group(1)) for m in NUMBER.finditer(expr)
            if not re.match(r'\s*' + op, expr[m.end():])
            and not re.search(op + r'\s*$', expr[:m.start()])]


def sources(root):
    for base, _dirs, files in os.walk(root):
        for name in sorted(files):
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(base, name)
                with open(path, encoding='utf-8') as f:
                    yield path, strip_code(f.read())


def id_functions(files):
    """Name -> positions of parameters that hold text ids, from every declaration."""
    found = {}
    decl = re.compile(r'\b(\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*(?:const\s*)?[;{:]')
    for _path, code in files:
        for m in decl.finditer(code):
            params = split_args(m.group(2))
            for pos, p in enumerate(params):
                words = re.findall(r'\w+', p.split('=')[0])
                if len(words) >= 2 and ID_PARAM.search(words[-1]):
                    found.setdefault(m.group(1), set()).add(pos)
    for keyword in KEYWORDS:
        found.pop(keyword, None)
    return found


def id_fields(files):
    """Struct name -> positions of its members that hold text ids (`int textId;`)."""
    found = {}
    for _path, code in files:
        for m in re.finditer(r'\b(?:struct|class)\s+(\w+)\s*\{', code):
            body, _end = balanced(code, m.end() - 1)
            members = [d for d in body.split(';') if re.search(r'\w\s+\w+\s*$', d)
                       and '(' not in d]
            names = [re.findall(r'\w+', d)[-1] for d in members]
            positions = {i for i, n in enumerate(names) if ID_PARAM.search(n)}
            if positions:
                found[m.group(1)] = positions
    return found


def table_numbers(init, positions):
    """The ids in a brace initialiser: plain elements, or the given fields of nested ones."""
    ids = []
    for element in split_args(init):
        element = element.strip()
        if element.startswith('{'):
            fields = split_args(balanced(element, 0)[0])
            for pos in positions or ():
                if pos < len(fields):
                    ids += first_numbers(fields[pos])
        elif positions is None:
            ids += first_numbers(element)
    return ids


def used_ids(files):
    used = {}

    def note(ids, path, code, at):
        line = code.count('\n', 0, at) + 1
        for i in ids:
            used.setdefault(i, f'{os.path.relpath(path, ROOT)}:{line}')

    functions = id_functions(files)
    structs = id_fields(files)
    call = re.compile(r'\b(\w+)\s*\(')
    assign = re.compile(r'(?:\b(\w+)\s+)?\b(\w+)\s*(?:\[\s*\w*\s*\])?\s*(=|\{)(?!=)')
    returner = re.compile(r'\b\w*TextId\s*\([^)]*\)\s*(?:const\s*)?\{')
    for path, code in files:
        for m in call.finditer(code):
            name = m.group(1)
            if name != 'getText' and name not in functions:
                continue
            args, _end = balanced(code, m.end() - 1)
            if name == 'getText':
                note(first_numbers(args), path, code, m.start())
                continue
            for pos, arg in enumerate(split_args(args)):
                if pos in functions[name]:
                    note(first_numbers(arg), path, code, m.start())
        for m in assign.finditer(code):
            kind, name = m.group(1), m.group(2)
            if kind in ('namespace', 'class', 'struct', 'enum', 'union'):
                continue
            if kind not in structs and not ID_NAME.search(name):
                continue
            start = m.end() - 1 if m.group(3) == '{' else m.end()
            brace = code.find('{', start)
            if brace >= 0 and not code[start:brace].strip():
                init, _end = balanced(code, brace)
                note(table_numbers(init, structs.get(kind)), path, code, m.start())
            elif kind not in structs:
                end = code.find(';', start)
                note(first_numbers(code[start:end if end >= 0 else len(code)]), path, code,
                     m.start())
        for m in returner.finditer(code):
            body, _end = balanced(code, m.end() - 1)
            for r in re.finditer(r'return\s+([^;]*);', body):
                note(first_numbers(r.group(1)), path, code, m.start())
    return used


def blank_ids(path):
    with open(path, encoding='utf-8') as f:
        return {int(m.group(1)) for m in re.finditer(r'^\s*\{\s*(\d+)\s*,\s*"', f.read(), re.M)}


def language_texts(path):
    with open(path, encoding='utf-8') as f:
        xml = f.read()
    # Text n is the n-th string element; the id attributes only mirror the position.
    return [m.group(1) for m in re.finditer(r'<string[^>]*?(?:/>|>(.*?)</string>)', xml, re.S)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--language',
                        default=os.path.join(ROOT, 'resources/install/Language/ENU.xml'))
    parser.add_argument('--source', default=os.path.join(ROOT, 'src'))
    parser.add_argument('--verbose', action='store_true', help='name where each id is used')
    args = parser.parse_args()

    texts = language_texts(args.language)
    blank = blank_ids(os.path.join(ROOT, 'src/frame/BlankTexts.cpp'))
    used = used_ids(list(sources(args.source)))
    unworded = sorted(i for i in used
                      if i not in blank and (i >= len(texts) or not (texts[i] or '')))
    for i in unworded:
        print(f'{i}\t{used[i]}' if args.verbose else i)
    print(f'{len(unworded)} used ids without words ({len(used)} ids used, '
          f'{sum(1 for t in texts if not t)} of {len(texts)} texts empty)')
    return 1 if unworded else 0


if __name__ == '__main__':
    sys.exit(main())
