#pragma once
// mactarnwick-cli run in this process, and what the tests read of its output: the lines of
// one kind and the tab-separated cells of a line.

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace mt::clitest {

struct CliRun {
    int status = -1;
    std::vector<std::string> lines;  // of the standard output
    std::string err;
};

inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return cells;
        start = tab + 1;
    }
}

inline CliRun Cli(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CliRun run;
    run.status = RunCli(args, out, err);
    run.lines = SplitLines(out.str());
    run.err = err.str();
    return run;
}

// The lines of one kind ("volume", "project", ...), without the kind.
inline std::vector<std::string> Kind(const CliRun& run, const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& line : run.lines) {
        if (line.rfind(kind + "\t", 0) == 0) out.push_back(line.substr(kind.size() + 1));
    }
    return out;
}

}  // namespace mt::clitest
