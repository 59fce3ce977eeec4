#pragma once
// mactarnwick-cli: the catalogue and its operations without the window, for scripts,
// archiving reports and end-to-end tests; a thin client of Session. Output is one record a
// line, fields separated by one tab, or with --json one JSON object a line (json_record.h);
// names are printed as the bytes they are on disk, so that a script can pass them back; a tab,
// line end or backslash inside a name is written as \t, \n, \r or \\. Log lines are printed
// as they are made. --dry-run prints what a command would move or copy, and moves nothing.

#include <iosfwd>
#include <string>
#include <vector>

namespace mt {

// Runs one command. Returns 0 when nothing failed, 1 when a message box reported a
// problem, 2 on bad usage (with the usage text on err) or when a volume or folder named on
// the command line is no folder, a bin is not there, the project named is not in its list, or
// the copy target is no folder or cannot be made (saying which on err, before anything moves).
// SIGINT or SIGTERM while it runs stops the command after the file at hand; it then returns
// kStoppedStatus (stop_signals.h). When errIsTerminal, the progress of the scan and of the
// command is drawn on err, on one line that is cleared at the end.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool errIsTerminal = false);

// A field for the tab-separated output: tabs, line ends and backslashes escaped.
std::string CliField(const std::string& text);

// The version of MacTarnwick this program belongs to.
std::string CliVersion();

}  // namespace mt
