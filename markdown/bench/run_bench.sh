#!/bin/sh
# Converter throughput and peak memory beside cmark, on the same text at 5, 25 and 50 MB.
#
#   markdown/bench/run_bench.sh [DIR] [RUNS]
#
# DIR (default /tmp/velko-md-bench) receives the documents written by make_site.py
# (velko-big.source in the dialect, markdown-big.md in CommonMark, ~52 MB each) and their 5 and
# 25 MB prefixes, cut at the same fraction of each. RUNS (default 7) runs per program and size,
# alternating Velko and cmark, each under /usr/bin/time -v with its output sent to /dev/null.
# Reported: medians of wall time and of CPU time (user + system) as MB/s, the ratio, and the
# peak resident memory against the input size.
# With CALLGRIND=1 the instruction counts of both programs on the 5 MB pair are added; they do
# not move with the load of a shared machine.
# BUILD (default build-md at the top of the checkout) is the build directory holding
# markdown/markdown_convert_file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
dir=${1:-/tmp/velko-md-bench}
runs=${2:-7}
build=${BUILD:-$top/build-md}
velko=$build/markdown/markdown_convert_file
make_site=${MAKE_SITE:-/work/shared/bench/make_site.py}

[ -x "$velko" ] || { echo "run_bench.sh: build $velko first (cmake --build $build --target markdown_convert_file)" >&2; exit 1; }
command -v cmark >/dev/null || { echo "run_bench.sh: cmark is not installed (apt-get install cmark)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "run_bench.sh: /usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

mkdir -p "$dir"
if [ ! -s "$dir/velko-big.source" ] || [ ! -s "$dir/markdown-big.md" ]; then
    python3 "$make_site" --pages 10 --out "$dir" >/dev/null
fi

python3 - "$dir" "$runs" "$velko" "${CALLGRIND:-0}" <<'PY'
import os, re, statistics, subprocess, sys

dir, runs, velko, callgrind = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4] == '1'
full = {'velko': os.path.join(dir, 'velko-big.source'), 'cmark': os.path.join(dir, 'markdown-big.md')}

def prefix(path, mb):
    out = f'{path}.{mb}mb'
    data = open(path, 'rb').read()
    cut = data.rfind(b'\n', 0, int(len(data) * mb / 50)) + 1
    if not os.path.exists(out) or os.path.getsize(out) != cut:
        with open(out, 'wb') as f:
            f.write(data[:cut])
    return out

sizes = [5, 25, 50]
docs = {mb: {k: (v if mb == 50 else prefix(v, mb)) for k, v in full.items()} for mb in sizes}
command = {'velko': lambda p: [velko, p], 'cmark': lambda p: ['cmark', p]}

def timed(argv):
    r = subprocess.run(['/usr/bin/time', '-v'] + argv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True, check=True)
    field = lambda name: re.search(rf'{name}: (.*)', r.stderr).group(1).strip()
    clock = [float(x) for x in field(r'Elapsed \(wall clock\) time \(h:mm:ss or m:ss\)').split(':')]
    wall = sum(x * 60 ** i for i, x in enumerate(reversed(clock)))
    cpu = float(field(r'User time \(seconds\)')) + float(field(r'System time \(seconds\)'))
    return wall, cpu, int(field(r'Maximum resident set size \(kbytes\)'))

print(f'{runs} alternating runs per program and size; medians; MB = 10^6 bytes')
print(f'{"size":>6} {"program":>7} {"input MB":>9} {"wall s":>7} {"MB/s":>7} {"cpu s":>7} '
      f'{"MB/s":>7} {"peak MB":>8} {"peak/in":>7}')
for mb in sizes:
    samples = {'velko': [], 'cmark': []}
    for _ in range(runs):
        for prog in ('velko', 'cmark'):
            samples[prog].append(timed(command[prog](docs[mb][prog])))
    rate = {}
    for prog in ('velko', 'cmark'):
        size = os.path.getsize(docs[mb][prog]) / 1e6
        wall = statistics.median(s[0] for s in samples[prog])
        cpu = statistics.median(s[1] for s in samples[prog])
        peak = max(s[2] for s in samples[prog]) * 1024 / 1e6
        rate[prog] = (size / wall, size / cpu)
        print(f'{mb:>4}MB {prog:>7} {size:>9.1f} {wall:>7.3f} {size / wall:>7.1f} {cpu:>7.3f} '
              f'{size / cpu:>7.1f} {peak:>8.1f} {peak / size:>7.2f}')
    print(f'{"":>6} {"ratio":>7} {"":>9} {"":>7} {rate["velko"][0] / rate["cmark"][0]:>7.2f} '
          f'{"":>7} {rate["velko"][1] / rate["cmark"][1]:>7.2f}')

if callgrind:
    print('instruction counts under callgrind, 5 MB pair:')
    counts = {}
    for prog in ('velko', 'cmark'):
        r = subprocess.run(['valgrind', '--tool=callgrind', '--callgrind-out-file=/dev/null'] +
                           command[prog](docs[5][prog]), stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, check=True)
        counts[prog] = int(re.search(r'Collected : (\d+)', r.stderr).group(1))
        size = os.path.getsize(docs[5][prog])
        print(f'  {prog:>7}: {counts[prog]:>14,} instructions, {counts[prog] / size:.1f} per byte')
    print(f'  cmark / velko: {counts["cmark"] / counts["velko"]:.2f}')
PY
