#pragma once
// The ASC MHL examples among the sample files (a folder copied from a card to a travel drive
// and on to a file server, each copy with its history), and xmllint, run as a child, to hold
// what we write against the schemas.

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/program_run.h"
#include "fixtures/realdata.h"
#include "fixtures/temp_folder.h"

namespace mt::fixtures {

inline std::string MhlExamplePath(const std::string& relative = {}) {
    return RealDataPath("mhl/" + relative);
}

// The copies of the example folder, each with its own history.
inline const std::vector<std::string>& MhlExampleRoots() {
    static const std::vector<std::string> roots = {"scenario_02/travel_01/A002R2EC",
                                                   "scenario_02/file_server/A002R2EC"};
    return roots;
}

// The first executable xmllint on PATH; nullopt when there is none.
inline std::optional<std::string> XmllintPath() {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string candidate = folder + "/xmllint";
        if (std::ifstream(candidate).good()) return candidate;
    }
    return std::nullopt;
}

// Runs xmllint with a schema on a file, offline: the chain's schema imports the hash list's
// schema from the web, so an XML catalog made in temp sends that to the local copy.
inline ProgramRun ValidateWithSchema(const TempFolder& temp, const std::string& xmllint,
                                     const std::string& schema, const std::string& file) {
    const std::string catalog = temp.Path("schema-catalog.xml");
    std::ofstream(catalog) << "<?xml version=\"1.0\"?>\n"
                              "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
                              "  <system systemId=\"https://raw.githubusercontent.com/ascmitc/mhl/"
                              "master/xsd/ASCMHL.xsd\" uri=\"file://"
                           << MhlExamplePath("ASCMHL.xsd") << "\"/>\n</catalog>\n";
    return RunProgram("/usr/bin/env", {"XML_CATALOG_FILES=" + catalog, xmllint, "--nonet",
                                       "--noout", "--schema", schema, file});
}

}  // namespace mt::fixtures

// Skips the test, saying why, when xmllint is not installed (package libxml2-utils).
#define MT_REQUIRE_XMLLINT(variable)                                           \
    const std::optional<std::string> variable = ::mt::fixtures::XmllintPath(); \
    if (!variable) GTEST_SKIP() << "xmllint is not installed (Debian: libxml2-utils)"
