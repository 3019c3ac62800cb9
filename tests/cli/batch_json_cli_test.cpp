// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli batch --json and --files-from run as a job runner would: every line on stdout read
// by a real JSON parser, its statuses, sizes and frame counts held against the written files and
// what a decoder makes of them, and names from lists with blanks, line breaks and stray bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "output/test_analysis.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Quoted;
using testing::TempDir;

// Reads a --json output with Python's parser (so every line must be a JSON object of valid UTF-8)
// and prints one tab-separated row per line: for a file its source and target names as hex bytes
// (taken from the *_bytes arrays when given), whether the source came from its bytes, status,
// error and numbers; the summary's counts. A *_bytes array on a UTF-8 name is an error.
constexpr const char* kReadJsonLines = R"(import json, sys
def name(o, key):
    if o[key] is None:
        assert key + '_bytes' not in o
        return '-', 'text'
    if key + '_bytes' not in o:
        return o[key].encode().hex(), 'text'
    raw = bytes(o[key + '_bytes'])
    try:
        raw.decode('utf-8')
        sys.exit(key + '_bytes on a UTF-8 name')
    except UnicodeDecodeError:
        pass
    assert '\ufffd' in o[key]
    return raw.hex(), 'bytes'
for line in open(sys.argv[1], encoding='utf-8'):
    o = json.loads(line)
    if 'summary' in o:
        s = o['summary']
        print('summary', *[s[k] for k in ('loaded', 'processed', 'saved', 'ok', 'failed', 'skipped', 'unchanged')],
              str(s['stopped']).lower(), sep='\t')
        continue
    source, how = name(o, 'source')
    target, _ = name(o, 'target')
    print(source, how, target, o['status'], o['error'], o['frames_cut_begin'], o['frames_cut_end'],
          o['frames_added_begin'], o['frames_added_end'], o['bytes_written'], o.get('exact_samples', '-'), sep='\t')
)";

struct JsonRow {
  std::vector<std::string> fields;
  long Number(size_t i) const { return std::stol(fields.at(i)); }
};

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::vector<JsonRow> ReadJsonLines(const TempDir& dir, const fs::path& lines) {
  testing::WriteBytes(dir / "read_json.py",
                      std::vector<uint8_t>(kReadJsonLines, kReadJsonLines + std::strlen(kReadJsonLines)));
  int status = 0;
  const std::string rows =
      testing::RunCommand("python3 " + Quoted(dir / "read_json.py") + " " + Quoted(lines) + " 2>&1", status);
  EXPECT_EQ(status, 0) << rows;
  std::vector<JsonRow> parsed;
  std::istringstream in(rows);
  for (std::string line; std::getline(in, line);) {
    JsonRow row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) row.fields.push_back(field);
    parsed.push_back(row);
  }
  return parsed;
}

struct CliOutput {
  int status = -1;
  std::string out;  // stdout: the JSON lines
  std::string err;
};

// Runs tarnwick-cli in `dir` with `stdinFile` (or nothing) on standard input.
CliOutput Cli(const TempDir& dir, const std::string& args, const std::string& stdinFile = "/dev/null") {
  CliOutput run;
  int status = 0;
  testing::RunCommand("cd " + Quoted(dir.path()) + " && " + TARNWICK_CLI + " " + args + " <" + Quoted(stdinFile) +
                          " >out.jsonl 2>err.txt",
                      status);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::vector<uint8_t> out = testing::ReadBytes(dir / "out.jsonl");
  const std::vector<uint8_t> err = testing::ReadBytes(dir / "err.txt");
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  return run;
}

long DecodedSamples(const fs::path& file, int channels) {
  int status = 0;
  const std::string pcm =
      testing::RunCommand("ffmpeg -nostdin -v error -i " + Quoted(file) + " -f s16le - 2>/dev/null", status);
  return status == 0 ? static_cast<long>(pcm.size()) / (2 * channels) : -1;
}

// The frames of a file's batch analysis, as `analyze --batch --json` counts them.
long BatchFrames(const fs::path& file) {
  int status = 0;
  const std::string frames =
      testing::RunCommand(std::string(TARNWICK_CLI) + " analyze --batch --json " + Quoted(file) +
                              " | python3 -c 'import json, sys; print(json.load(sys.stdin)[\"frames\"])'",
                          status);
  return status == 0 ? std::stol(frames) : -1;
}

TEST(CliBatchJson, EveryFileALineWithStatusSizeAndFramesThenTheSummary) {
  // Columns of a file's row.
  enum { kSource, kHow, kTarget, kStatus, kError, kCutBegin, kCutEnd, kAddBegin, kAddEnd, kBytes, kExact };
  struct Case {
    std::string args;
    bool targetExists;                  // out/"a song.mp3" is there before the run (and --no keeps it)
    std::vector<std::string> statuses;  // of "a song.mp3", bad.mp3, the file whose name is not UTF-8
    std::string summary;                // loaded processed saved ok failed skipped unchanged stopped
  };
  const Case cases[] = {
      {"--begin frames:30 --end frames:20 --exact", false, {"ok", "failed", "ok"}, "3 3 2 2 1 0 0 false"},
      {"--begin frames:10 --end frames:5 --leave 2,3 --leave-method replace --no",
       true,
       {"skipped", "failed", "ok"},
       "3 3 1 1 1 1 0 false"},
      {"--begin frames:0 --end frames:0 --remove none --unchanged never",
       false,
       {"unchanged", "failed", "unchanged"},
       "3 3 2 0 1 0 2 false"},
  };
  const std::string oddName = "b \xff\xfe.mp3";  // not UTF-8
  const std::vector<std::string> names = {"a song.mp3", "bad.mp3", oddName};
  const int channels[] = {2, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string printed[2];
    for (const int jobs : {1, 3}) {
      TempDir dir;
      fs::create_directories(dir / "in");
      fs::create_directories(dir / "out");
      fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "speech_cbr128_44k.mp3", dir / "in" / names[0]);
      testing::WriteBytes(dir / "in" / names[1], std::vector<uint8_t>(2000, 0x41));
      fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "speech_mono64_32k.mp3", dir / "in" / names[2]);
      const std::vector<uint8_t> existing = {1, 2, 3};
      if (c.targetExists) testing::WriteBytes(dir / "out" / names[0], existing);
      std::string files;
      for (const std::string& name : names) files += " " + Quoted(fs::path("in") / name);
      const CliOutput run =
          Cli(dir, "batch --json --save-as dir:out --jobs " + std::to_string(jobs) + " " + c.args + files);
      EXPECT_EQ(run.status, 1) << run.err;  // bad.mp3 fails
      EXPECT_NE(run.err.find("3 files loaded, "), std::string::npos) << run.err;
      printed[jobs == 1 ? 0 : 1] = run.out;

      const std::vector<JsonRow> rows = ReadJsonLines(dir, dir / "out.jsonl");
      ASSERT_EQ(rows.size(), names.size() + 1) << run.out;
      for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const JsonRow& row = rows[i];
        ASSERT_EQ(row.fields.size(), 11u) << run.out;
        EXPECT_EQ(row.fields[kSource], Hex((fs::path("in") / names[i]).string()));
        EXPECT_EQ(row.fields[kHow], i == 2 ? "bytes" : "text");
        const std::string& status = c.statuses[i];
        EXPECT_EQ(row.fields[kStatus], status);
        EXPECT_EQ(row.fields[kExact] != "-", c.args.find("--exact") != std::string::npos);
        const fs::path target = fs::path("out") / names[i];
        if (status == "failed") {
          EXPECT_EQ(row.fields[kError].rfind("processing error: ", 0), 0u) << row.fields[kError];
          EXPECT_EQ(row.fields[kTarget], "-");
        } else if (status == "skipped") {
          EXPECT_EQ(row.fields[kError], "saving error: The target file exists and was not replaced.");
          EXPECT_EQ(row.fields[kTarget], Hex(target.string()));
          EXPECT_EQ(testing::ReadBytes(dir / target), existing);
        } else if (status == "unchanged") {
          EXPECT_EQ(row.fields[kError], "");
          EXPECT_EQ(row.fields[kTarget], "-");
          EXPECT_FALSE(fs::exists(dir / target));
        } else {
          EXPECT_EQ(row.fields[kError], "");
          ASSERT_EQ(row.fields[kTarget], Hex(target.string()));
          EXPECT_EQ(row.Number(kBytes), static_cast<long>(fs::file_size(dir / target)));
          const testing::Decoded written = testing::DecodeWithFfmpeg(dir / target);
          EXPECT_TRUE(written.clean) << written.errors;
          if (row.fields[kExact] != "-") {
            EXPECT_EQ(row.Number(kExact), DecodedSamples(dir / target, channels[i]));
          } else {
            // The counts are of the batch's frame table, whose first frame is the source's "Info"
            // frame; with it cut, every frame left is one the decoder plays.
            EXPECT_EQ(written.packets, BatchFrames(dir / "in" / names[i]) - row.Number(kCutBegin) -
                                           row.Number(kCutEnd) + row.Number(kAddBegin) + row.Number(kAddEnd));
          }
          EXPECT_GT(row.Number(kCutBegin), 0);
        }
        if (status != "ok") {
          EXPECT_EQ(row.Number(kBytes), 0);
        }
      }
      const JsonRow& summary = rows.back();
      ASSERT_EQ(summary.fields.size(), 9u);
      std::string counts;
      for (size_t k = 1; k < summary.fields.size(); ++k) counts += (k > 1 ? " " : "") + summary.fields[k];
      EXPECT_EQ(counts, c.summary);
    }
    EXPECT_EQ(printed[1], printed[0]) << "--jobs 3 prints other lines than --jobs 1";
  }
}

TEST(CliBatchJson, NamesFromAListFileOrStandardInput) {
  struct Case {
    std::string options;  // {list} is the list file
    std::string list;     // the list's content
    bool onStdin;
    std::vector<std::string> expected;  // the files in the order of their lines, the argument last
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"-0 --files-from -",
       "in/with space.mp3\0in/line\nbreak.mp3\0\0"s,
       true,
       {"in/with space.mp3", "in/line\nbreak.mp3", "in/arg.mp3"}},
      {"--files-from {list}",
       "\nin/with space.mp3\n\nin/plain.mp3\n",
       false,
       {"in/with space.mp3", "in/plain.mp3", "in/arg.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir dir;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    for (const std::string& name : c.expected) {
      fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr64_mono_32k.mp3", dir / name);
    }
    testing::WriteBytes(dir / "names.list", std::vector<uint8_t>(c.list.begin(), c.list.end()));
    std::string options = c.options;
    if (const size_t at = options.find("{list}"); at != std::string::npos) options.replace(at, 6, "names.list");
    const CliOutput run =
        Cli(dir, "batch --json --begin frames:2 --end frames:2 --save-as dir:out " + options + " in/arg.mp3",
            c.onStdin ? (dir / "names.list").string() : "/dev/null");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<JsonRow> rows = ReadJsonLines(dir, dir / "out.jsonl");
    ASSERT_EQ(rows.size(), c.expected.size() + 1) << run.out;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(rows[i].fields.at(0), Hex(c.expected[i])) << c.expected[i];
      EXPECT_EQ(rows[i].fields.at(3), "ok");
      const fs::path written = dir / "out" / fs::path(c.expected[i]).filename();
      EXPECT_EQ(rows[i].Number(9), fs::exists(written) ? static_cast<long>(fs::file_size(written)) : -1);
    }
  }

  // A list that cannot be read is wrong usage, and nothing is written.
  struct Wrong {
    std::string args;
    std::string expect;
  };
  const Wrong wrongs[] = {
      {"--files-from missing.list", "cannot read the list 'missing.list': No such file or directory"},
      {"--files-from in", "cannot read the list 'in': Is a directory"},
      {"-0 in/a.mp3", "-0 (--null) needs --files-from"},
      {"--files-from", "--files-from needs a LIST"},
      {"--files-from empty.list", "no PATH given"},
  };
  for (const Wrong& w : wrongs) {
    SCOPED_TRACE(w.args);
    TempDir dir;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr64_mono_32k.mp3", dir / "in" / "a.mp3");
    testing::WriteBytes(dir / "empty.list", {'\n', '\n'});
    const CliOutput run = Cli(dir, "batch --json --save-as dir:out " + w.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(w.expect), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_empty(dir / "out"));
  }
}

// A run that writes nothing (the one-folder question answered No) still gives every file its line.
TEST(CliBatchJson, DeclinedRunSkipsEveryFile) {
  TempDir dir;
  fs::create_directories(dir / "in" / "sub");
  fs::create_directories(dir / "out");
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr64_mono_32k.mp3", dir / "in" / "a.mp3");
  fs::copy_file(fs::path(TARNWICK_FIXTURE_DIR) / "cbr64_mono_32k.mp3", dir / "in" / "sub" / "b.mp3");
  const CliOutput run = Cli(dir, "batch --json --save-as dir:out in");
  EXPECT_EQ(run.status, 1);
  const std::vector<JsonRow> rows = ReadJsonLines(dir, dir / "out.jsonl");
  ASSERT_EQ(rows.size(), 3u) << run.out;
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rows[i].fields.at(0), Hex(i == 0 ? "in/a.mp3" : "in/sub/b.mp3"));
    EXPECT_EQ(rows[i].fields.at(3), "skipped");
    EXPECT_EQ(rows[i].fields.at(4), "nothing written");
  }
  std::string counts;
  for (size_t k = 1; k < rows[2].fields.size(); ++k) counts += (k > 1 ? " " : "") + rows[2].fields[k];
  EXPECT_EQ(counts, "2 0 0 0 0 2 0 false");
  EXPECT_TRUE(fs::is_empty(dir / "out"));
}

}  // namespace
}  // namespace tarnwick
