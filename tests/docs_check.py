# The documentation against the checkout: every file git tracks under the
# folders docs/contributing.md's Layout table promises to cover is named by
# exactly one of its rows, every path a row names exists, and every link
# between README.md and docs/*.md reaches a file and, where it names one, a
# heading of that file.
#   docs_check.py ROOT [LAYOUT_FILE]
# LAYOUT_FILE (default ROOT/docs/contributing.md) is the file whose Layout
# table is read, so that a test can hand it a table with a row missing.
# Exits 77 (skipped) where ROOT is not a git checkout.
import fnmatch
import glob
import os
import re
import subprocess
import sys

COVERED = ('src/', 'tests/', 'bench/', 'web/', 'cmake/', 'docs/')


def layout_paths(text):
    """The paths in the first column of the Layout section's table."""
    section = text.split('\n## Layout\n', 1)[1].split('\n## ', 1)[0]
    paths = []
    for line in section.splitlines():
        if line.startswith('| `'):
            paths += re.findall(r'`([^`]+)`', line.split('|')[1])
    return paths


def names(path, pattern):
    """A row names a file exactly, by a * pattern, or as a folder ending in /."""
    if pattern.endswith('/'):
        return path.startswith(pattern)
    return fnmatch.fnmatchcase(path, pattern) if '*' in pattern else path == pattern


def layout_faults(root, layout_file):
    tracked = subprocess.run(['git', '-C', root, 'ls-files'], capture_output=True, text=True, check=True).stdout.split()
    paths = layout_paths(open(layout_file, encoding='utf-8').read())
    faults = []
    for path in tracked:
        rows = [p for p in paths if names(path, p)]
        if path.startswith(COVERED) and not rows:
            faults.append(f'not in the Layout table: {path}')
        elif len(rows) > 1:
            faults.append(f'in the Layout table more than once: {path} ({", ".join(rows)})')
    faults += [f'the Layout table names what git does not track: {p}' for p in paths
               if not any(names(path, p) for path in tracked)]
    return faults


def anchor(heading):
    """A heading's anchor as GitHub makes it."""
    return re.sub(r'[^\w\- ]', '', heading.strip().lower()).replace(' ', '-')


def link_faults(root):
    pages = ['README.md'] + sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, 'docs', '*.md')))
    headings = {}
    for page in pages:
        text = re.sub(r'```.*?```', '', open(os.path.join(root, page), encoding='utf-8').read(), flags=re.S)
        headings[page] = {anchor(h) for h in re.findall(r'^#+ (.*)$', text, re.M)}
    faults = []
    for page in pages:
        for link in re.findall(r'\]\(([^)\s]+)\)', open(os.path.join(root, page), encoding='utf-8').read()):
            if re.match(r'[a-z]+:', link):
                continue
            target, _, name = link.partition('#')
            target = os.path.normpath(os.path.join(os.path.dirname(page), target)) if target else page
            if not os.path.exists(os.path.join(root, target)):
                faults.append(f'{page}: link to a missing file: {link}')
            elif name and target in headings and name not in headings[target]:
                faults.append(f'{page}: link to a missing heading: {link}')
    return faults


def main():
    root = sys.argv[1]
    if subprocess.run(['git', '-C', root, 'rev-parse'], capture_output=True).returncode != 0:
        print(f'SKIP: {root} is not a git checkout')
        return 77
    layout_file = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, 'docs', 'contributing.md')
    faults = layout_faults(root, layout_file) + link_faults(root)
    for fault in faults:
        print('FAIL:', fault)
    if not faults:
        print('PASS: the Layout table covers every tracked file once, and every link lands')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
