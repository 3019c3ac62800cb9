// SPDX-License-Identifier: GPL-3.0-or-later
// What the worker (web/worker.js) calls: the engine's functions as JavaScript sees them (embind).
#include <emscripten/bind.h>
#include <emscripten/heap.h>
#include <emscripten/val.h>

#include <memory>
#include <string>

#include "blob_source.h"
#include "engine/analyze_file.h"
#include "engine/scan_buffer.h"
#include "report/analysis_json.h"
#include "session/trim_session.h"
#include "worker_port.h"

namespace tarnwick::web {
namespace {

// One scan buffer for the worker's lifetime, as the programs keep one.
ScanBuffer& SharedBuffer() {
  static ScanBuffer buffer;
  return buffer;
}

// What analyze() gets back: `json`, the object of `tarnwick-cli analyze --json` for the file, or
// `usage`, the command line's text for a bad option; and the engine's messages.
emscripten::val Result(const std::string& json, const std::string& usage, const WorkerPort* port) {
  emscripten::val result = emscripten::val::object();
  result.set("json", json);
  result.set("usage", usage);
  emscripten::val messages = emscripten::val::array();
  if (port != nullptr) {
    for (const std::string& message : port->messages) messages.call<void>("push", message);
  }
  result.set("messages", messages);
  return result;
}

// `reader` as BlobSource takes it, `name` the file's name, `level` the level method's threshold
// as `--level` takes it (empty: the default).
emscripten::val Analyze(emscripten::val reader, const std::string& name, const std::string& level) {
  double levelDb = kDefaultLevelThresholdDb;
  if (!level.empty()) {
    const LevelOption option = ReadLevelOption(level);
    if (!option.db) return Result({}, option.error, nullptr);
    levelDb = *option.db;
  }
  // The engine's one source for this load: the analysis, the silence detection, the LAME tag and
  // the level method's decoder all read through it.
  auto source = std::make_shared<BlobSource>(std::move(reader));

  WorkerPort port;
  AnalysisContext context{port, SharedBuffer(), {}, OnError::TryToContinue};
  TrimSession session;
  const Outcome loaded = session.Load(std::move(source), name, AnalysisMode::SingleFile, context);
  const AnalyzedFile analyzed = FinishAnalysis(session, loaded, levelDb, true);
  const std::string json = AnalysisJsonFields(name, analyzed, session) + "}";
  session.Unload();
  return Result(json, {}, &port);
}

// The engine's memory in bytes. WebAssembly memory only grows, so this is also its peak.
double HeapBytes() { return static_cast<double>(emscripten_get_heap_size()); }

}  // namespace
}  // namespace tarnwick::web

EMSCRIPTEN_BINDINGS(tarnwick) {
  emscripten::function("analyze", &tarnwick::web::Analyze);
  emscripten::function("heapBytes", &tarnwick::web::HeapBytes);
}
