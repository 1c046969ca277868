#!/usr/bin/env python3
"""Fails when a file moc reads needs what moc only learns through include paths.

Usage: check_moclight.py FOLDER... [--exclude FOLDER]...

moc runs without include paths (cmake/moc-light.sh.in), so it sees nothing of the headers a
file includes. That is harmless for plain signals, slots and properties of the file's own
types, but these need another header and so fail the build or lose meta-data silently:
  - Q_INTERFACES (the interface's id comes from Q_DECLARE_INTERFACE elsewhere: moc stops with
    "Undefined interface"), Q_PLUGIN_METADATA (its FILE is looked up on the include paths) and
    Q_MOC_INCLUDE (it names a header for moc, which is what the rule does without);
  - a type in Q_PROPERTY, Q_ENUM, Q_FLAG (and their _NS and plural forms) qualified by a scope
    the file does not declare (`Other::Mode`): moc links the scope's meta-object only when it
    has read that class, so the property is no longer an enumeration to the meta-object
    system. The Qt namespace is the exception: moc links it in neither case.
Each finding is printed as `file:line: reason`; the exit status is 1 when there is one.
"""

import os
import re
import sys

MOC_MARK = re.compile(r'\b(Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_NAMESPACE_EXPORT)\b')
NEEDS_PATHS = re.compile(r'\b(Q_INTERFACES|Q_PLUGIN_METADATA|Q_MOC_INCLUDE)\b')
TYPE_MACRO = re.compile(r'\b(Q_PROPERTY|Q_ENUM|Q_ENUMS|Q_ENUM_NS|Q_FLAG|Q_FLAGS|Q_FLAG_NS)\s*\(')
# A definition, not a forward declaration: moc knows a class only from its body.
DECLARED = re.compile(r'\b(?:class|struct|namespace)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*'
                      r'(?:final\s*)?(?=[:{])')
PROPERTY_WORDS = {'READ', 'WRITE', 'MEMBER', 'RESET', 'NOTIFY', 'REVISION', 'DESIGNABLE',
                  'SCRIPTABLE', 'STORED', 'USER', 'BINDABLE', 'CONSTANT', 'FINAL', 'REQUIRED'}


def without_comments(text):
    """Comments blanked out, lines kept, so that a line number still points at the source."""
    def blank(match):
        return re.sub(r'[^\n]', ' ', match.group(0))
    return re.sub(r'//[^\n]*|/\*.*?\*/', blank, text, flags=re.S)


def macro_argument(code, open_paren):
    depth = 0
    for i in range(open_paren, len(code)):
        if code[i] == '(':
            depth += 1
        elif code[i] == ')':
            depth -= 1
            if depth == 0:
                return code[open_paren + 1:i]
    return code[open_paren + 1:]


def named_types(macro, argument):
    """The types a macro hands moc: a property's type, or each enumeration named."""
    if macro == 'Q_PROPERTY':
        words = argument.split()
        end = next((i for i, w in enumerate(words) if w in PROPERTY_WORDS), len(words))
        # The last word before the first keyword is the property's name.
        return [' '.join(words[:end - 1])] if end > 1 else []
    return [t.strip() for t in argument.replace('|', ' ').split() if t.strip()]


def foreign_scope(type_name, declared):
    """The scope of a qualified type that moc would have to find in another header, or None."""
    type_name = re.sub(r'\bconst\b|[&\s]', '', type_name)
    # moc links no meta-object for pointers and templates either way.
    if '::' not in type_name or any(c in type_name for c in '*<>'):
        return None
    first = type_name.lstrip(':').split('::')[0]
    if first == 'Qt' or first in declared:
        return None
    return type_name.rsplit('::', 1)[0]


def findings(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        code = without_comments(f.read())
    if not MOC_MARK.search(code):
        return []
    found = []
    line_of = lambda pos: code.count('\n', 0, pos) + 1
    for m in NEEDS_PATHS.finditer(code):
        found.append((line_of(m.start()), f'{m.group(1)} needs the include paths moc runs without'))
    declared = set(DECLARED.findall(code))
    for m in TYPE_MACRO.finditer(code):
        argument = macro_argument(code, m.end() - 1)
        for type_name in named_types(m.group(1), argument):
            scope = foreign_scope(type_name, declared)
            if scope:
                found.append((line_of(m.start()),
                              f'{m.group(1)} type {type_name.strip()}: moc cannot see {scope}, '
                              'which another header declares'))
    return found


def main(argv):
    folders, excluded = [], []
    args = iter(argv)
    for arg in args:
        if arg == '--exclude':
            excluded.append(os.path.realpath(next(args)))
        else:
            folders.append(arg)
    if not folders:
        print(__doc__.split('\n\n')[1], file=sys.stderr)
        return 2
    count = 0
    for folder in folders:
        for root, dirs, files in os.walk(folder):
            dirs[:] = sorted(d for d in dirs
                             if os.path.realpath(os.path.join(root, d)) not in excluded)
            for name in sorted(files):
                if not name.endswith(('.h', '.hpp', '.cpp')):
                    continue
                path = os.path.join(root, name)
                for line, reason in findings(path):
                    print(f'{path}:{line}: {reason}')
                    count += 1
    print(f'{count} uses moc cannot resolve without include paths')
    return 1 if count else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
