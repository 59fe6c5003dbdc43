// benchreport: the benchmark's report page from its JSON results (scripts/bench writes one per run).
//   benchreport RUN.json OUT.html
//   benchreport --compare A.json B.json OUT.html      B against A, with the ratios B/A
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/benchreport/BenchResults.h"
#include "tools/benchreport/ReportPage.h"

namespace {

// Turns one or two results files into an HTML page on disk. Inputs are loaded completely before a
// page is built, so a bad input leaves the output untouched. The exit code is 0 on success, 1 when
// reading or writing fails and 2 for wrong arguments.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Load(const char* path, BenchResults* out) {
    std::string error;
    if (ReadBenchResults(path, out, &error)) return true;
    std::fprintf(stderr, "benchreport: %s\n", error.c_str());
    return false;
}

bool Write(const char* path, const std::string& page) {
    // The page goes to a neighbouring file and is renamed at the end, so a failed write does not
    // leave a half page under the final name.
    const std::string temp = std::string(path) + ".new";
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f && std::fwrite(page.data(), 1, page.size(), f) == page.size();
    // fclose stands first so that it runs even after a failed write; its result counts because
    // buffered data may only reach the disk here.
    if (f) ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path) == 0;
    if (!ok) {
        std::fprintf(stderr, "benchreport: cannot write %s\n", path);
        std::remove(temp.c_str());
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--compare") == 0) {
        BenchResults a, b;
        if (!Load(argv[2], &a) || !Load(argv[3], &b)) return 1;
        return Write(argv[4], ComparisonPage(a, BaseName(argv[2]), b, BaseName(argv[3]))) ? 0 : 1;
    }
    // The dash test sends a mistyped option to the usage text.
    if (argc == 3 && argv[1][0] != '-') {
        BenchResults run;
        if (!Load(argv[1], &run)) return 1;
        return Write(argv[2], ReportPage(run, BaseName(argv[1]))) ? 0 : 1;
    }
    std::fprintf(
        stderr,
        "usage: benchreport RUN.json OUT.html\n       benchreport --compare A.json B.json OUT.html\n");
    return 2;
}
