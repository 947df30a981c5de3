#!/bin/sh
# Writes one seed file per case input of markdown/tests/cases/*.cases into DIR (default
# fuzz-corpus-md/seeds at the top of the checkout, which git ignores).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../fuzz-corpus-md/seeds}
mkdir -p "$out"
python3 - "$here/../tests/cases" "$out" <<'PY'
import os, sys
cases_dir, out = sys.argv[1], sys.argv[2]
count = 0
for name in sorted(os.listdir(cases_dir)):
    if not name.endswith('.cases'):
        continue
    case, section, lines = None, None, []
    def flush():
        global count
        if case is not None:
            with open(os.path.join(out, f'{name[:-6]}_{case}'), 'wb') as f:
                f.write(b''.join(l + b'\n' for l in lines))
            count += 1
    for line in open(os.path.join(cases_dir, name), 'rb').read().split(b'\n'):
        if line.startswith(b'~~~ case '):
            flush()
            case, section, lines = line[9:].decode(), None, []
        elif line.startswith(b'~~~ '):
            section = line[4:]
        elif section == b'input':
            lines.append(line)
    flush()
print(f'{count} seeds in {out}')
PY
