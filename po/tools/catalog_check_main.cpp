// qmon-catalog-check: fails when a text that the code marks for translation has no
// translation in the German catalog.
//
//   qmon-catalog-check <de.po> <source directory>...
//
// Scans the .cpp and .h files under the directories; prints every missing text with
// its file and line, and exits with 1 when there is one.

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "po/tools/catalog_scan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Printable(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <de.po> <source directory>...\n", argv[0]);
        return 2;
    }
    try {
        const auto catalog = qmon::po::ReadPoFile(qmon::platform::ReadWholeFile(argv[1]));
        std::vector<fs::path> files;
        for (int i = 2; i < argc; ++i) {
            if (!fs::is_directory(argv[i])) {
                continue;
            }
            for (const auto& e : fs::recursive_directory_iterator(argv[i])) {
                const auto ext = e.path().extension();
                if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
                    files.push_back(e.path());
                }
            }
        }
        std::sort(files.begin(), files.end());
        int checked = 0;
        int missing = 0;
        for (const auto& f : files) {
            for (const auto& t :
                 qmon::po::ScanMarkedTexts(qmon::platform::ReadWholeFile(f.string()))) {
                ++checked;
                if (catalog.count(t.text) == 0) {
                    ++missing;
                    std::fprintf(stderr, "%s:%d: no German text for \"%s\"\n", f.c_str(), t.line,
                                 Printable(t.text).c_str());
                }
            }
        }
        std::printf("qmon-catalog-check: %d marked texts in %zu files, %d without German text\n",
                    checked, files.size(), missing);
        return missing == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qmon-catalog-check: %s\n", e.what());
        return 1;
    }
}
