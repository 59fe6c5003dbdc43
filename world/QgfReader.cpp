// Reading a QGF file from disk into an OrbStaticModel, with the console lines for damaged files.
#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "textures/FileBytes.h"
#include "world/QgfFormat.h"

namespace {
// Far above any model we make; a larger file is refused rather than read into memory.
constexpr long long kMaxQgfBytes = 256ll << 20;

void ReportProblem(QgfProblem problem) {
    switch (problem) {
    case QgfProblem::TooManyGeometries:
        ConsolePrintf("OrbStaticModel: to many geoms");
        break;
    case QgfProblem::BadFaceIndex:
        ConsolePrintf("OrbStaticModel error: face index outside its arrays");
        break;
    case QgfProblem::UnterminatedName:
        ConsolePrintf("OrbStaticModel error: texture name without end");
        break;
    default:
        ConsolePrintf("OrbStaticModel error");
        break;
    }
}
} // namespace

bool OrbStaticModel::Read(const char* fileName) {
    *this = OrbStaticModel{};
    if (!FsExists(fileName)) return false;
    FsSetReadOnly(fileName, true);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(fileName, kMaxQgfBytes, &bytes)) {
        // Present but unreadable or oversized.
        ConsolePrintf("OrbStaticModel error");
        return false;
    }
    const QgfParseResult result = ParseQgf(bytes.data(), bytes.size(), this);
    for (QgfProblem p : result.problems) ReportProblem(p);
    return result.ok;
}
