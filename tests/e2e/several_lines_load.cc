#include "several_lines_load.h"

#include <stdlib.h>

#include <chrono>
#include <thread>

#include "several_lines_caller.h"

namespace several_lines {

LoadResult RunLoad(const LoadOptions& options) {
  LoadResult result;
  std::string pattern = (std::filesystem::temp_directory_path() / "veko-lines-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    result.start_error = "no temporary directory";
    return result;
  }
  result.dir = pattern;
  const std::filesystem::path board = result.dir / "board";
  Journal seed =
      PrepareBoard(board, options.source_dir, options.numbered_lines ? options.lines : 0);

  LineSet lines(board, result.dir / "logs", options.lines, options.veko, options.environment,
                options.numbered_lines);
  if (!lines.Start(&result.start_error)) return result;

  const int callers = options.callers > 0 ? options.callers : options.lines;
  const double start = SteadySeconds();
  Community community;
  for (const Person& p : seed.registered) community.AddMember(p);
  for (const Post& p : seed.posts) community.AddPost(p.number, p.tag);
  std::vector<Journal> journals(static_cast<std::size_t>(callers) + 1);
  journals.back() = std::move(seed);
  std::vector<CallerOptions> caller_options(static_cast<std::size_t>(callers));
  std::vector<std::thread> threads;
  const bool uploads = !options.sz.empty() && std::filesystem::exists(options.sz);
  for (int i = 0; i < callers; ++i) {
    CallerOptions& o = caller_options[static_cast<std::size_t>(i)];
    o.index = i;
    o.dialer = &lines;
    o.work_dir = result.dir / ("caller-" + std::to_string(i));
    std::filesystem::create_directories(o.work_dir);
    o.stop_at = start + options.seconds;
    o.prompt_wait = options.prompt_wait;
    o.sz = uploads ? options.sz : "";
    o.seed = options.seed * 1000 + static_cast<unsigned>(i);
    threads.emplace_back([&, i] {
      journals[static_cast<std::size_t>(i)] =
          RunCaller(caller_options[static_cast<std::size_t>(i)], community);
    });
  }
  if (options.maintenance_midway) {
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds / 2));
    MakeMaintenanceDue(board);
  }
  for (std::thread& t : threads) t.join();
  const double seconds = SteadySeconds() - start;

  lines.Stop();
  const Journal journal = Merge(std::move(journals));
  result.ends = lines.ends();
  result.sanitizer_reports = lines.SanitizerReports();
  result.findings = Check(board, journal);
  result.findings.lines = options.lines;
  result.findings.seconds = seconds;
  result.findings.console_questions = lines.console_questions();
  for (const RunEnd& end : result.ends) {
    ++result.findings.runs;
    // Every run ends with 0 after its call; the last one of a line is quit
    // at READY with 1.
    if (end.status != (end.stopped ? 1 : 0)) ++result.findings.runs_failed;
  }
  if (!options.keep_dir) {
    std::error_code error;
    std::filesystem::remove_all(result.dir, error);
  }
  return result;
}

}  // namespace several_lines
