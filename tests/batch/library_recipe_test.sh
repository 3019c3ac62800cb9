#!/usr/bin/env bash
# The README's recipe for a large library, run over a small tree: find lists the files, GNU
# parallel shares the list among several batch runs, and the merged JSON lines name every file
# exactly once and match the files written, which a decoder plays.
set -u
cli=$1 fixtures=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# parallel keeps its notes in ~/.parallel.
export HOME="$work/home"
mkdir -p "$HOME" "LIB/disc one" "LIB/disc two/bonus tracks" OUT

# Unique file names, since dir:OUT puts every output into one folder; blanks, a line break and a
# file that is no MP3 at all among them.
sources=(cbr64_mono_32k.mp3 vbr_mono_44k.mp3 speech_mono64_32k.mp3 cbr96_stereo_44k.mp3 speech_notag96_44k.mp3)
folders=("LIB" "LIB/disc one" "LIB/disc two" "LIB/disc two/bonus tracks")
for k in $(seq 1 12); do
  cp "$fixtures/${sources[k % ${#sources[@]}]}" "${folders[k % ${#folders[@]}]}/track $k.mp3"
done
cp "$fixtures/cbr64_mono_32k.mp3" "LIB/disc one/line
break.mp3"
head -c 3000 /dev/zero | tr '\0' 'A' >"LIB/disc two/not audio.mp3"
echo "not listed" >"LIB/notes.txt"

find LIB -name '*.mp3' -print0 | parallel -0 -X -j 2 "$cli" batch --json --save-as dir:OUT --begin frames:2 \
  --end frames:2 -- >lines.jsonl 2>human.txt
find LIB -name '*.mp3' -print0 >listed

python3 - <<'EOF' || fail "the JSON lines do not match the tree and the outputs"
import json, os, subprocess, sys
def raw(o, key):
    return bytes(o[key + '_bytes']) if key + '_bytes' in o else o[key].encode()
listed = [name for name in open('listed', 'rb').read().split(b'\0') if name]
files, summaries, problems = [], [], []
for line in open('lines.jsonl', encoding='utf-8'):
    o = json.loads(line)
    (summaries if 'summary' in o else files).append(o)
sources = sorted(raw(o, 'source') for o in files)
if sources != sorted(listed):
    problems.append('sources %r, listed %r' % (sources, sorted(listed)))
if len(summaries) < 2:
    problems.append('%d runs, expected the list shared among at least 2' % len(summaries))
if sum(s['summary']['loaded'] for s in summaries) != len(listed):
    problems.append('the summaries load %d files' % sum(s['summary']['loaded'] for s in summaries))
ok = [o for o in files if o['status'] == 'ok']
failed = [raw(o, 'source') for o in files if o['status'] == 'failed']
if failed != [b'LIB/disc two/not audio.mp3']:
    problems.append('failed: %r' % failed)
if sum(s['summary']['ok'] for s in summaries) != len(ok) or len(ok) != len(listed) - 1:
    problems.append('%d files ok' % len(ok))
targets = set()
for o in ok:
    target = raw(o, 'target')
    targets.add(target)
    if os.path.getsize(target) != o['bytes_written']:
        problems.append('%r holds %d bytes, its line says %d' % (target, os.path.getsize(target), o['bytes_written']))
    decode = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', target, '-f', 'null', '-'], capture_output=True)
    if decode.returncode != 0 or decode.stderr:
        problems.append('%r does not decode cleanly: %r' % (target, decode.stderr))
written = set(os.path.join(b'OUT', name) for name in os.listdir(b'OUT'))
if written != targets:
    problems.append('OUT holds %r, the lines name %r' % (sorted(written), sorted(targets)))
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
EOF

grep -q "files loaded" human.txt || fail "the closing lines did not go to stderr: $(cat human.txt)"
[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
